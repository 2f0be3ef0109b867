/*
 * Builds an in-memory model of a dialog from a template and hands it to a Host, which draws it and
 * feeds user input back. The model holds controls with pixel rectangles, a caption and a window
 * rectangle that includes any frame. Build creates the model and Unbuild tears it down: child
 * dialogs first, then control bindings are detached. DoModal and Create wrap these two for modal
 * and modeless use. Setters change the model and report each change through Changed, which does
 * nothing while the dialog is not created. Input entry points update the model first, then route
 * an Event through Notify, which tries the control's binding, then a registered handler, then the
 * default OK/Cancel behaviour.
 */
#include "platform/ui/dialog.h"

#include <algorithm>
#include <vector>

#include "platform/gbk.h"
#include "platform/ui/ui_hooks.h"
#include "platform/ui/control_ref.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/modal_runs.h"
#include "platform/ui/resource_set.h"

namespace ui {

namespace {
// Background used by Paint when OnCtlColor sets neither a pattern nor a background colour.
const Color kFaceColor = Rgb(240, 240, 240);

// A null template counts as having no caption, so no frame adjustment is applied.
bool HasCaption(const DialogTemplate* t) { return t && (t->style & dialog_style::kCaption) != 0; }

// Modal runs nest on the user-interface thread only.
std::vector<Dialog*>& ModalRuns() {
  // DoModal pushes before RunModal and erases afterwards, so back() is always the innermost loop
  // still running.
  static std::vector<Dialog*> runs;
  return runs;
}
}  // namespace

// Returns nullptr when no modal loop is running.
Dialog* InnermostModal() { return ModalRuns().empty() ? nullptr : ModalRuns().back(); }

Dialog::Dialog(int templateId) : m_templateId(templateId) {}

Dialog::~Dialog() {
  // Tearing down here removes this object from its parent's child list and clears control bindings
  // that point back at it.
  if (m_created) Unbuild();
}

// m_host stays set after Unbuild; gating on m_created makes every host-forwarding call a no-op on
// an unbuilt dialog.
Host* Dialog::CurrentOrNull() const { return m_created ? m_host : nullptr; }

// A second Build on a live dialog fails untouched. A missing template or host also fails, but only
// after m_template and m_host have been overwritten; m_created stays false. Controls are rebuilt
// from scratch on every successful call.
bool Dialog::Build(Dialog* parent) {
  if (m_created) return false;
  m_template = FindDialogTemplate(m_templateId);
  m_host = CurrentHost();
  if (!m_template || !m_host) return false;
  const BaseUnits units = BaseUnitsFor(m_template->fontFace, m_template->fontPoints);
  const Font font{m_template->fontFace, m_template->fontPoints};
  m_controls.clear();
  for (const auto& t : m_template->controls) {
    auto c = std::make_unique<Control>();
    c->id = t.id;
    c->kind = t.kind;
    c->style = t.style;
    c->text = t.text;
    // The template stores an origin and an extent, so a control at (10,5) sized 50×14 dialog units
    // becomes Rect{10,5,60,19} before scaling by the template font's base units.
    c->rect = DialogUnitsToPixels(Rect{t.x, t.y, t.x + t.cx, t.y + t.cy}, units);
    c->visible = (t.style & style::kHidden) == 0;
    c->enabled = (t.style & style::kDisabled) == 0;
    c->font = font;
    c->imageId = t.imageId;
    m_controls.push_back(std::move(c));
  }
  m_caption = m_template->caption;
  // The template size is the client area; a caption adds the frame on both sides and the caption
  // bar on top, giving client.cx + 2*kFrameWidth by client.cy + kCaptionHeight + 2*kFrameWidth.
  Size client = DialogUnitsToPixels(Size{m_template->cx, m_template->cy}, units);
  Size outer = client;
  if (HasCaption(m_template)) {
    outer.cx += 2 * kFrameWidth;
    outer.cy += kCaptionHeight + 2 * kFrameWidth;
  }
  if (parent) {
    m_windowRect = Rect::FromSize(0, 0, outer.cx, outer.cy);
  } else {
    // A top-level dialog is centred in the host work area: a work area 1920 wide starting at 0
    // with an outer width of 400 gives left = 760.
    Rect work = m_host->WorkArea();
    m_windowRect = Rect::FromSize(work.left + (work.Width() - outer.cx) / 2, work.top + (work.Height() - outer.cy) / 2,
                                  outer.cx, outer.cy);
  }
  m_parent = parent;
  // Registration lets the parent's Unbuild destroy this child first, and lets KeyDown walk up
  // through m_parent.
  if (parent) parent->m_children.push_back(this);
  // Per-run state is reset so a dialog reused after DoModal starts unended, with result 0 and no
  // focus.
  m_visible = false;
  m_minimized = false;
  m_ended = false;
  m_result = 0;
  m_focusId = 0;
  m_created = true;
  // The view is created last so the host sees the complete model.
  m_host->CreateView(*this);
  return true;
}

void Dialog::Unbuild() {
  // Iterates a copy because each child's Unbuild erases itself from this vector.
  auto children = m_children;
  for (Dialog* child : children) child->DestroyWindow();
  // OnDestroy runs while the controls and the host view still exist.
  OnDestroy();
  if (m_host) m_host->DestroyView(*this);
  // Bindings are detached both ways so a binding that outlives the dialog no longer points into
  // freed controls.
  for (auto& c : m_controls) {
    if (c->binding) {
      c->binding->m_dialog = nullptr;
      c->binding->m_control = nullptr;
      c->binding = nullptr;
    }
  }
  m_controls.clear();
  if (m_parent) {
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_parent = nullptr;
  }
  m_created = false;
  m_visible = false;
}

int Dialog::DoModal() {
  // Known before the window is made, so that the host makes it modal from the start.
  m_modal = true;
  // Returns -1 if the template or host is missing.
  if (!Build(nullptr)) {
    m_modal = false;
    return -1;
  }
  OnInitDialog();
  // OnInitDialog may already have called EndDialog; then no loop starts and the recorded result is
  // returned directly.
  if (!m_ended) {
    // m_runsHidden lets a modal dialog run without being shown. Show is also skipped if
    // OnInitDialog already made the dialog visible.
    if (!m_visible && !m_runsHidden) ShowWindow(ShowMode::Show);
    ModalRuns().push_back(this);
    // Blocks until EndDialog calls the host's EndModal.
    m_host->RunModal(*this);
    ModalRuns().erase(std::find(ModalRuns().begin(), ModalRuns().end(), this));
  }
  // The result is taken before Unbuild, so a value set during OnDestroy is not returned.
  int result = m_result;
  Unbuild();
  m_modal = false;
  return result;
}

// Modeless dialog: it is shown only if the template carries kVisible, and it lives until
// DestroyWindow or the destructor.
bool Dialog::Create(Dialog* parent) {
  if (!Build(parent)) return false;
  m_modal = false;
  OnInitDialog();
  if (m_template->style & dialog_style::kVisible) ShowWindow(ShowMode::Show);
  return true;
}

void Dialog::DestroyWindow() {
  if (m_created) Unbuild();
}

// The result and the ended flag are recorded even on an unbuilt dialog; that is how DoModal sees
// an EndDialog made during OnInitDialog. A modeless dialog is only hidden here, not destroyed.
void Dialog::EndDialog(int result) {
  m_result = result;
  m_ended = true;
  if (!m_created) return;
  if (m_modal) {
    m_host->EndModal(*this);
  } else {
    ShowWindow(ShowMode::Hide);
  }
}

// --- overridables ---

bool Dialog::OnInitDialog() {
  // The default init pushes member values into the controls (save = false).
  UpdateData(false);
  return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

// Returns true when the key is consumed. For Enter the target is chosen in order: the focused
// button, otherwise the first button styled kDefault, otherwise kIdOk. Enter is not consumed when
// the focused control wants it, i.e. a multiline control with kWantReturn.
bool Dialog::PreTranslateKey(const KeyEvent& key) {
  // With m_keysToHolder set, a page lets Enter and Esc pass straight to the dialog holding it.
  if (m_keysToHolder && IsChild() && (key.key == Key::Enter || key.key == Key::Escape)) return false;
  const Control* focus = key.focusId ? Item(key.focusId) : nullptr;
  if (key.key == Key::Enter) {
    if (key.focusWantsEnter || (focus && focus->IsMultiline() && (focus->style & style::kWantReturn))) return false;
    int id = kIdOk;
    if (focus && focus->kind == ControlKind::Button) {
      id = focus->id;
    } else if (IsChild()) {
      // A page has no default button of its own: the dialog that holds it decides.
      return false;
    } else {
      for (const auto& c : m_controls) {
        if (c->kind == ControlKind::Button && (c->style & style::kDefault)) {
          id = c->id;
          break;
        }
      }
    }
    const Control* button = Item(id);
    // A disabled or hidden target swallows the key and sends nothing. A target missing from the
    // controls still gets its command, which can reach OnOK through Notify.
    if (button && (!button->enabled || !button->visible)) return true;
    SendCommand(id);
    return true;
  }
  if (key.key == Key::Escape) {
    // A page has no Cancel of its own: Esc cancels the dialog that holds it.
    if (IsChild()) return false;
    const Control* cancel = Item(kIdCancel);
    // Only a disabled Cancel swallows Esc; a hidden one still cancels.
    if (cancel && !cancel->enabled) return true;
    SendCommand(kIdCancel);
    return true;
  }
  return false;
}

void Dialog::OnTimer(int) {}

void Dialog::OnOK() {
  // A page never ends itself. If UpdateData(true) fails, the dialog stays open.
  if (IsChild()) return;
  if (UpdateData(true)) EndDialog(kIdOk);
}

void Dialog::OnCancel() {
  if (IsChild()) return;
  EndDialog(kIdCancel);
}

// Returning false lets Paint fill the background.
bool Dialog::OnEraseBackground(Painter&) { return false; }
void Dialog::OnPaint(Painter&) {}
void Dialog::OnCtlColor(const Control*, ControlColors&) {}
Cursor Dialog::OnSetCursor(int) { return Cursor::Default; }
void Dialog::OnLButtonDown(Point) {}
void Dialog::OnSize(int, int) {}
void Dialog::OnSysCommand(int) {}
void Dialog::OnDestroy() {}

bool Dialog::UpdateData(bool save) {
  // Returns false on an unbuilt dialog; otherwise the exchange's failure flag decides.
  if (!m_created) return false;
  DataExchange dx(*this, save);
  DoDataExchange(dx);
  return !dx.Failed();
}

// --- handlers ---

void Dialog::On(int id, ui::Notify code, Handler handler) { m_handlers[{id, code}] = std::move(handler); }

// Wraps a no-argument callback as the Clicked handler; On assigns by key, so it replaces any
// earlier handler for the same id.
void Dialog::OnCommand(int id, std::function<void()> handler) {
  On(id, Notify::Clicked, [h = std::move(handler)](Event&) { h(); });
}

// --- controls ---

Control* Dialog::Item(int id) {
  // Linear search; with duplicate ids the first control in template order wins.
  for (auto& c : m_controls)
    if (c->id == id) return c.get();
  return nullptr;
}

const Control* Dialog::Item(int id) const {
  for (const auto& c : m_controls)
    if (c->id == id) return c.get();
  return nullptr;
}

void Dialog::Changed(int id, Aspect aspect) {
  if (Host* h = CurrentOrNull()) h->Changed(*this, id, aspect);
}

void Dialog::SetItemText(int id, const std::string& text) {
  Control* c = Item(id);
  if (!c) return;
  c->text = text;
  Changed(id, Aspect::Text);
}

std::string Dialog::ItemText(int id) const {
  const Control* c = Item(id);
  return c ? c->text : std::string();
}

void Dialog::EnableItem(int id, bool enable) {
  Control* c = Item(id);
  // Setting the same value again sends nothing to the host.
  if (!c || c->enabled == enable) return;
  c->enabled = enable;
  Changed(id, Aspect::Enabled);
}

bool Dialog::IsItemEnabled(int id) const {
  const Control* c = Item(id);
  return c && c->enabled;
}

void Dialog::ShowItem(int id, bool show) {
  Control* c = Item(id);
  if (!c || c->visible == show) return;
  c->visible = show;
  Changed(id, Aspect::Visible);
}

bool Dialog::IsItemVisible(int id) const {
  const Control* c = Item(id);
  return c && c->visible;
}

// Unlike EnableItem and ShowItem, this reports a change even when the value is the same.
void Dialog::CheckItem(int id, int check) {
  Control* c = Item(id);
  if (!c) return;
  c->check = check;
  Changed(id, Aspect::Check);
}

int Dialog::IsItemChecked(int id) const {
  const Control* c = Item(id);
  return c ? c->check : 0;
}

// The group runs from firstId's control up to, not including, the next control styled kGroup. Only
// radio buttons are collected; other controls in between are skipped rather than ending the run.
// For [A radio kGroup, B radio, C edit, D radio, E radio kGroup], firstId A gives {A,B,D}. Returns
// false only when firstId is absent.
bool Dialog::RadioGroup(int firstId, std::vector<Control*>& group) {
  group.clear();
  size_t i = 0;
  while (i < m_controls.size() && m_controls[i]->id != firstId) ++i;
  if (i == m_controls.size()) return false;
  for (size_t j = i; j < m_controls.size(); ++j) {
    if (j > i && (m_controls[j]->style & style::kGroup)) break;
    if (m_controls[j]->kind == ControlKind::RadioButton) group.push_back(m_controls[j].get());
  }
  return true;
}

void Dialog::CheckRadio(int id) {
  size_t i = 0;
  while (i < m_controls.size() && m_controls[i]->id != id) ++i;
  if (i == m_controls.size()) return;
  size_t start = i;
  while (start > 0 && !(m_controls[start]->style & style::kGroup)) --start;
  std::vector<Control*> group;
  RadioGroup(m_controls[start]->id, group);
  for (Control* c : group) {
    int want = c->id == id ? 1 : 0;
    if (c->check != want) {
      c->check = want;
      Changed(c->id, Aspect::Check);
    }
  }
}

int Dialog::RadioIndex(int firstId) const {
  std::vector<Control*> group;
  // RadioGroup only reads m_controls; the cast lets this const method reuse it.
  if (!const_cast<Dialog*>(this)->RadioGroup(firstId, group)) return -1;
  for (size_t k = 0; k < group.size(); ++k)
    if (group[k]->check) return static_cast<int>(k);
  return -1;
}

void Dialog::SetRadioIndex(int firstId, int index) {
  std::vector<Control*> group;
  if (!RadioGroup(firstId, group)) return;
  for (size_t k = 0; k < group.size(); ++k) {
    // An out-of-range index such as -1 unchecks every member.
    int want = static_cast<int>(k) == index ? 1 : 0;
    if (group[k]->check != want) {
      group[k]->check = want;
      Changed(group[k]->id, Aspect::Check);
    }
  }
}

void Dialog::SetItemFont(int id, const Font& font) {
  if (Control* c = Item(id)) {
    c->font = font;
    Changed(id, Aspect::Font);
  }
}

void Dialog::SetItemTooltip(int id, const std::string& text) {
  if (Control* c = Item(id)) {
    c->tooltip = text;
    Changed(id, Aspect::Tooltip);
  }
}

void Dialog::SetItemStyle(int id, unsigned add, unsigned remove) {
  if (Control* c = Item(id)) {
    // remove is applied before add, so a bit present in both ends up set.
    c->style = (c->style & ~remove) | add;
    Changed(id, Aspect::Style);
  }
}

Rect Dialog::ItemRect(int id) const {
  const Control* c = Item(id);
  return c ? c->rect : Rect{};
}

void Dialog::MoveItem(int id, const Rect& r) {
  if (Control* c = Item(id)) {
    c->rect = r;
    Changed(id, Aspect::Geometry);
  }
}

void Dialog::InvalidateItem(int id, bool erase) {
  if (const Control* c = Item(id)) InvalidateRect(c->rect, erase);
}

void Dialog::SetFocusItem(int id) {
  // Only the model and the host change here; KillFocus/SetFocus events come from UserFocus alone.
  if (!Item(id)) return;
  m_focusId = id;
  Changed(id, Aspect::Focus);
}

void Dialog::SelectAllText(int id) {
  if (Item(id)) Changed(id, Aspect::SelectAll);
}

// --- the window ---

void Dialog::SetWindowText(const std::string& text) {
  m_caption = text;
  // Id 0 marks window-level aspects rather than a control.
  Changed(0, Aspect::WindowText);
}

Rect Dialog::ClientRect() const {
  int w = m_windowRect.Width(), h = m_windowRect.Height();
  // Inverse of the frame added in Build; a child gets no frame deduction even if its template has
  // a caption.
  if (HasCaption(m_template) && !IsChild()) {
    w -= 2 * kFrameWidth;
    h -= kCaptionHeight + 2 * kFrameWidth;
  }
  // Sizes are clamped so a window smaller than its frame yields an empty rect, never a negative
  // one.
  return Rect{0, 0, std::max(0, w), std::max(0, h)};
}

void Dialog::SetWindowPos(const Rect& r) {
  m_windowRect = r;
  Changed(0, Aspect::WindowGeometry);
}

void Dialog::SetWindowSize(int width, int height) {
  // Keeps the current top-left corner.
  SetWindowPos(Rect::FromSize(m_windowRect.left, m_windowRect.top, width, height));
}

// Show and Hide leave m_minimized as it was; only ShowNormal and Restore clear it.
void Dialog::ShowWindow(ShowMode mode) {
  switch (mode) {
    case ShowMode::Hide:
      m_visible = false;
      break;
    case ShowMode::Show:
      m_visible = true;
      break;
    case ShowMode::ShowNormal:
    case ShowMode::Restore:
      m_visible = true;
      m_minimized = false;
      break;
    case ShowMode::Minimize:
      m_visible = true;
      m_minimized = true;
      break;
  }
  // The host is notified even when the state did not change.
  Changed(0, Aspect::WindowShow);
}

void Dialog::BringToFront() { Changed(0, Aspect::Activate); }

void Dialog::SetIcon(int iconId) {
  m_iconId = iconId;
  Changed(0, Aspect::WindowIcon);
}

void Dialog::InvalidateRect(const Rect& r, bool erase) {
  if (Host* h = CurrentOrNull()) h->Invalidate(*this, r, erase);
}

void Dialog::BeginWindowDrag() {
  if (Host* h = CurrentOrNull()) h->BeginWindowDrag(*this);
}

// Entries are only stored; the host is not told.
void Dialog::AppendSystemMenu(int id, const std::string& text) { m_systemMenu.emplace_back(id, text); }

// False when the dialog is not built or the host refuses.
bool Dialog::SetTimer(int id, int ms) {
  Host* h = CurrentOrNull();
  return h && h->SetTimer(*this, id, ms);
}

bool Dialog::KillTimer(int id) {
  Host* h = CurrentOrNull();
  return h && h->KillTimer(*this, id);
}

// --- entry points ---

bool Dialog::KeyDown(const KeyEvent& key) {
  // Works on a copy so focusWantsEnter can be settled once, from the focused control of this
  // dialog; outer dialogs cannot look that control up.
  KeyEvent ev = key;
  if (const Control* focus = key.focusId ? Item(key.focusId) : nullptr)
    ev.focusWantsEnter = ev.focusWantsEnter || (focus->IsMultiline() && (focus->style & style::kWantReturn));
  // Walks from this dialog out through its parents and stops at the first that consumes the key. A
  // page returns false for Enter and Esc, so its holder's default button or Cancel handles them.
  for (Dialog* d = this; d; d = d->m_parent) {
    if (d->PreTranslateKey(ev)) return true;
    ev.focusId = 0;  // the focus is not on a control of the outer dialogs
  }
  return false;
}

// The model changes before the Clicked event, so handlers see the new check state. Static and
// Picture controls notify only with kNotify, and other kinds return false without an event.
bool Dialog::Click(int id) {
  Control* c = Item(id);
  if (!c || !c->enabled || !c->visible) return false;
  switch (c->kind) {
    case ControlKind::Button:
      break;
    case ControlKind::CheckBox:
      if (c->style & style::kAutoCheck) {
        // Toggles between 0 and 1; any non-zero state becomes 0.
        c->check = c->check ? 0 : 1;
        Changed(id, Aspect::Check);
      }
      break;
    case ControlKind::RadioButton:
      // Checks this button and unchecks the rest of its group.
      if (c->style & style::kAutoCheck) CheckRadio(id);
      break;
    case ControlKind::Static:
    case ControlKind::Picture:
      if (!(c->style & style::kNotify)) return false;
      break;
    default:
      return false;
  }
  Event ev;
  ev.id = id;
  ev.code = Notify::Clicked;
  Notify(ev);
  return true;
}

bool Dialog::DoubleClick(int id, int row) {
  Control* c = Item(id);
  if (!c || !c->enabled || !c->visible) return false;
  // A negative row leaves the selection unchanged but still notifies.
  if (c->kind == ControlKind::ListView && row >= 0) c->list.SelectOnly(row);
  Event ev;
  ev.id = id;
  ev.code = Notify::DoubleClicked;
  ev.row = row;
  Notify(ev);
  return true;
}

bool Dialog::ClickRow(int id, int row) {
  Control* c = Item(id);
  if (!c || c->kind != ControlKind::ListView || !c->enabled || !c->visible) return false;
  if (row >= 0) c->list.SelectOnly(row);
  Event ev;
  ev.id = id;
  ev.code = Notify::Clicked;
  ev.row = row;
  Notify(ev);
  return true;
}

bool Dialog::RightClick(int id, int row, Point screen) {
  Control* c = Item(id);
  if (!c || !c->enabled || !c->visible) return false;
  // Right-clicking a row that is already selected keeps a multi-row selection intact.
  if (c->kind == ControlKind::ListView && row >= 0 && !c->list.IsSelected(row)) c->list.SelectOnly(row);
  Event ev;
  ev.id = id;
  ev.code = Notify::RightClicked;
  ev.row = row;
  ev.point = screen;
  Notify(ev);
  return true;
}

void Dialog::UserEdit(int id, const std::string& typed) {
  Control* c = Item(id);
  if (!c) return;
  // Comparing after lowercasing means typing that differs only in case on a kLowerCase control
  // sends no Changed event.
  const std::string text = (c->style & style::kLowerCase) ? gbk::ToLower(typed) : typed;
  if (c->text == text) return;
  c->text = text;
  Event ev;
  ev.id = id;
  ev.code = Notify::Changed;
  Notify(ev);
}

void Dialog::UserSelectRow(int id, int row) {
  Control* c = Item(id);
  if (!c || c->kind != ControlKind::ListView) return;
  c->list.SelectOnly(row);
  Event ev;
  ev.id = id;
  ev.code = Notify::ItemChanged;
  ev.row = row;
  Notify(ev);
}

void Dialog::UserCheckRow(int id, int row, bool checked) {
  Control* c = Item(id);
  // Notifies only when SetCheck reports that it applied the change.
  if (!c || c->kind != ControlKind::ListView || !c->list.SetCheck(row, checked)) return;
  Event ev;
  ev.id = id;
  ev.code = Notify::ItemChanged;
  ev.row = row;
  Notify(ev);
}

bool Dialog::UserClickColumn(int id, int column) {
  Control* c = Item(id);
  if (!c || c->kind != ControlKind::ListView || column < 0 || column >= c->list.ColumnCount()) return false;
  Event ev;
  ev.id = id;
  ev.code = Notify::ColumnClick;
  ev.column = column;
  Notify(ev);
  return true;
}

bool Dialog::UserSelectTab(int id, int index) {
  Control* c = Item(id);
  // SelChanging goes first; a handler vetoes by setting result to non-zero, and tabSelection then
  // stays untouched.
  if (!c || c->kind != ControlKind::Tab || index < 0 || index >= static_cast<int>(c->tabs.size())) return false;
  Event changing;
  changing.id = id;
  changing.code = Notify::SelChanging;
  Notify(changing);
  if (changing.result != 0) {
    Changed(id, Aspect::Tabs);  // the host shows the old selection again
    return false;
  }
  c->tabSelection = index;
  Event changed;
  changed.id = id;
  changed.code = Notify::SelChanged;
  Notify(changed);
  return true;
}

void Dialog::UserFocus(int id) {
  // Refocusing the current id sends nothing.
  if (id == m_focusId) return;
  int old = m_focusId;
  m_focusId = id;
  // m_focusId is updated before the events, so both handlers already see the new focus. KillFocus
  // is sent only if the old control still exists.
  if (old && Item(old)) {
    Event ev;
    ev.id = old;
    ev.code = Notify::KillFocus;
    Notify(ev);
  }
  if (id && Item(id)) {
    Event ev;
    ev.id = id;
    ev.code = Notify::SetFocus;
    Notify(ev);
  }
}

// Takes the same path as a clicked button but skips Click's enabled/visible check and any check
// toggle.
void Dialog::SendCommand(int id) {
  Event ev;
  ev.id = id;
  ev.code = Notify::Clicked;
  Notify(ev);
}

void Dialog::SysCommand(int id) { OnSysCommand(id); }

// Order is binding reflection, then the registered handler, then the defaults. A handler
// registered for kIdOk or kIdCancel therefore replaces OnOK/OnCancel.
void Dialog::Notify(Event& ev) {
  Control* c = Item(ev.id);
  if (c && c->binding && c->binding->OnReflect(ev)) return;
  auto it = m_handlers.find({ev.id, ev.code});
  if (it != m_handlers.end()) {
    Handler h = it->second;  // the handler may register others
    h(ev);
    return;
  }
  if (ev.code == Notify::Clicked) {
    if (ev.id == kIdOk) OnOK();
    else if (ev.id == kIdCancel) OnCancel();
  }
}

void Dialog::DispatchTimer(int id) {
  // Timer ticks that arrive after Unbuild are dropped.
  if (m_created) OnTimer(id);
}

void Dialog::Paint(Painter& painter) {
  // A true return from OnEraseBackground skips the fill. The dialog's own colours are asked for
  // with a null control.
  if (!OnEraseBackground(painter)) {
    ControlColors colors = ColorsOf(nullptr);
    Rect client = ClientRect();
    // A pattern takes precedence over any background colour.
    if (colors.pattern) {
      painter.FillPattern(client, *colors.pattern);
    } else {
      painter.FillRect(client, colors.hasBackground ? colors.background : kFaceColor);
    }
  }
  OnPaint(painter);
}

void Dialog::DrawItem(int id, Painter& painter, const DrawItemState& state) {
  Control* c = Item(id);
  // Owner drawing happens only for controls with a binding.
  if (c && c->binding) c->binding->DrawItem(painter, state);
}

ControlColors Dialog::ColorsOf(const Control* control) {
  ControlColors colors;
  OnCtlColor(control, colors);
  return colors;
}

void Dialog::MouseMove(int id) {
  Control* c = Item(id);
  if (c && c->binding) c->binding->OnMouseMove();
}

void Dialog::MouseHover(int id) {
  Control* c = Item(id);
  if (c && c->binding) c->binding->OnMouseHover();
}

void Dialog::MouseLeave(int id) {
  Control* c = Item(id);
  if (c && c->binding) c->binding->OnMouseLeave();
}

void Dialog::LButtonDown(Point client) { OnLButtonDown(client); }

// Inverse of ClientRect: the client size is grown by the frame, the window's top-left is kept, and
// OnSize receives the client size.
void Dialog::HostResized(int clientWidth, int clientHeight) {
  int w = clientWidth, h = clientHeight;
  if (HasCaption(m_template) && !IsChild()) {
    w += 2 * kFrameWidth;
    h += kCaptionHeight + 2 * kFrameWidth;
  }
  m_windowRect.right = m_windowRect.left + w;
  m_windowRect.bottom = m_windowRect.top + h;
  OnSize(clientWidth, clientHeight);
}

}  // namespace ui
