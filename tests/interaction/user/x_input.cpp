/*
 * Drives the X server's pointer, buttons and keys through the XTest extension, and reads back
 * server state: the pointer position, window origins, the chain of windows under the pointer and
 * the focused window's title. Get opens one display connection on first use and hands out that
 * same instance, or null, for the rest of the program. Every other method works on that
 * connection, which is held as an opaque pointer and cast back by D. Sending methods flush after
 * queuing, so events leave at once and a following Mark or query sees them already sent.
 */
#include "tests/interaction/user/x_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace qortest {

namespace {
// Casts the opaque pointer, which the header keeps free of X types, back to the Xlib display.
Display* D(void* d) { return static_cast<Display*>(d); }
}  // namespace

XInput::XInput(void* display) : m_display(display) {}

XInput* XInput::Get() {
  // Function-local static: the lambda runs once, on the first call, and its result is kept, null
  // included, so a missing display is never retried.
  static XInput* one = [] () -> XInput* {
    const char* name = std::getenv("DISPLAY");
    // An unset or empty DISPLAY yields null without any attempt to connect.
    if (!name || !*name) return nullptr;
    Display* d = XOpenDisplay(name);
    if (!d) return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTest no events can be faked, so the connection is closed before null is returned.
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
      XCloseDisplay(d);
      return nullptr;
    }
    // Lives as long as the program: the program's own windows live as long.
    return new XInput(d);
  }();
  return one;
}

void XInput::MoveTo(int x, int y) {
  // Screen -1 means the pointer's current screen; x and y are absolute root coordinates, not a
  // relative move.
  XTestFakeMotionEvent(D(m_display), -1, x, y, CurrentTime);
  // XTest requests sit in Xlib's output buffer until flushed; without this the move may not reach
  // the server before PointerAt asks where the pointer is.
  XFlush(D(m_display));
}

bool XInput::PointerAt(int x, int y) {
  Display* d = D(m_display);
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // Compares root coordinates, the same space MoveTo uses; a failed query, such as the pointer
  // being on another screen, counts as not there.
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  return rx == x && ry == y;
}

bool XInput::WindowOrigin(unsigned long window, int& x, int& y) {
  Display* d = D(m_display);
  Window child = 0;
  // Maps the window's own (0, 0) into root coordinates; the returned child is not used.
  return XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child) != 0;
}

std::vector<unsigned long> XInput::WindowsAtPointer() {
  Display* d = D(m_display);
  std::vector<unsigned long> path;
  Window w = DefaultRootWindow(d);
  // Each query on w reports the child of w that contains the pointer, so every pass goes one level
  // deeper; 32 levels cap the walk.
  for (int depth = 0; w && depth < 32; ++depth) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // No child means w is the deepest window under the pointer, so the path runs from the root's
    // child down to w.
    if (!XQueryPointer(d, w, &root, &child, &rx, &ry, &wx, &wy, &mask) || !child) break;
    path.push_back(child);
    w = child;
  }
  return path;
}

void XInput::Click(int button, int count) {
  // All press and release pairs are queued before the single flush, so they go out in one write; a
  // count of 0 sends nothing but still flushes.
  for (int i = 0; i < count; ++i) {
    XTestFakeButtonEvent(D(m_display), static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(D(m_display), static_cast<unsigned>(button), False, CurrentTime);
  }
  XFlush(D(m_display));
}

void XInput::Button(int button, bool down) {
  XTestFakeButtonEvent(D(m_display), static_cast<unsigned>(button), down ? True : False, CurrentTime);
  XFlush(D(m_display));
}

bool XInput::Key(unsigned long keysym, bool down) {
  Display* d = D(m_display);
  const KeyCode code = XKeysymToKeycode(d, keysym);
  if (code == 0) return false;
  // On the shifted level of its key the keysym needs Shift held.
  const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != keysym && XkbKeycodeToKeysym(d, code, 0, 1) == keysym;
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  // Order matters: Shift goes down before the key on press and comes up after it on release, so
  // the key is seen with Shift held in both events.
  if (shifted && down) XTestFakeKeyEvent(d, shift, True, CurrentTime);
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  if (shifted && !down) XTestFakeKeyEvent(d, shift, False, CurrentTime);
  XFlush(d);
  return true;
}

unsigned long XInput::MarkAtom() {
  // Interned once per process; atoms belong to the server, so the value holds for every connection
  // to it.
  static Atom mark = XInternAtom(D(m_display), "_QOR_INPUT_MARK", False);
  return mark;
}

void XInput::Mark(unsigned long window) {
  Display* d = D(m_display);
  const Atom mark = MarkAtom();
  // A counter shared by all calls gives each mark its own value. Format 32 data is an array of
  // long in Xlib, which is why serial is a long.
  static long serial = 0;
  ++serial;
  XChangeProperty(d, window, mark, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&serial), 1);
  XFlush(d);
}

std::string XInput::FocusedTitle() {
  Display* d = D(m_display);
  Window focus = 0;
  int revert = 0;
  // The focus can be None (zero) or PointerRoot, and the loop stops on both.
  XGetInputFocus(d, &focus, &revert);
  static Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  static Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  // The focus may sit on a child of the window that carries the title.
  for (Window w = focus; w && w != PointerRoot;) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks only for a UTF-8 title; a missing property or one of another type gives an empty title,
    // and the search moves on to the parent.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data) {
      std::string title(reinterpret_cast<char*>(data), count);
      XFree(data);
      if (!title.empty()) return title;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    // Walks upward through XQueryTree; the list of children is not needed but must still be freed.
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    // A parent equal to the root means w was top-level and had no title, so the root itself is
    // never searched.
    if (parent == root) break;
    w = parent;
  }
  return std::string();
}

}  // namespace qortest
