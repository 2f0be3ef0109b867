/*
 * Builds the Qt widgets that show a dialog's controls and keeps each one in step with the model
 * Control it is bound to. MakeControlWidget picks a widget class from the control's kind and
 * style; every class derives from a Qt widget and from ControlWidget. Model changes arrive as Sync
 * calls, one Aspect at a time: each class handles the aspects it draws and passes every call on to
 * ControlWidget::Sync, which handles enabled state, visibility, geometry, font, tooltip, focus and
 * region. User input runs the other way: a widget calls a Dialog entry point such as Click,
 * UserEdit or ClickRow, then AfterEvent, which refreshes the view's look only while the view still
 * has a dialog. Widgets that push model state into Qt set the m_syncing flag around it, so that
 * their own change signals do not report those updates as user actions.
 */
#include "platform/ui/qt/qt_control_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <map>
#include <type_traits>

#include "platform/ui/dialog.h"
#include "platform/ui/qt/qt_convert.h"
#include "platform/ui/qt/qt_dialog_view.h"
#include "platform/ui/qt/qt_host_impl.h"
#include "platform/ui/qt/qt_journal.h"
#include "platform/ui/qt/qt_list_cells.h"
#include "platform/ui/qt/qt_painter.h"
#include "platform/ui/resource_set.h"

namespace ui::qt {

namespace {

// Background fill used when the colours carry no background of their own.
const QColor kFace(240, 240, 240);

// The model's text as a QString; statics draw it with Qt::TextShowMnemonic, so an ampersand in it
// marks a mnemonic there.
QString DisplayText(const Control& c) { return ToQ(c.text); }

// Colours of check boxes, radio buttons and group boxes, as statics get them.
void ApplyTextColors(QWidget* w, const ControlColors& colors) {
  // Works on a copy of the palette so it can compare it with the widget's current one at the end.
  // Text without an explicit colour is black.
  QPalette pal = w->palette();
  QColor text = colors.hasText ? ToQColor(colors.text) : QColor(0, 0, 0);
  // A disabled control keeps the grey text that tells the user it is disabled. The
  // box and its tick keep their own colours (Text): white text on a dark band would
  // otherwise draw a white tick in a white box, which looks disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::WindowText, text);
    pal.setColor(group, QPalette::ButtonText, text);
  }
  const QColor grey(128, 128, 128);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, grey);
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
  // A transparent control turns off auto-fill, so the parent's background shows through; otherwise
  // the Window role gets the given background, or kFace when there is none.
  bool fill = !colors.transparent;
  if (fill) pal.setColor(QPalette::Window, colors.hasBackground ? ToQColor(colors.background) : kFace);
  // Both writes happen only on a real change, so applying the same colours again costs no palette
  // or repaint work.
  if (pal != w->palette()) w->setPalette(pal);
  if (w->autoFillBackground() != fill) w->setAutoFillBackground(fill);
}

// --- statics ---

class StaticWidget : public QWidget, public ControlWidget {
 public:
  // Paints its own text from the model instead of using a label, so alignment, colours and the
  // border follow the template styles directly.
  StaticWidget(DialogView& v, Control& c, QWidget* parent) : QWidget(parent), ControlWidget(v, c) {}
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    if (a == Aspect::Text || a == Aspect::Style) update();
    ControlWidget::Sync(a);
  }
  // Stores the colours for the next paint; nothing else reads them.
  void ApplyColors(const ControlColors& colors) override {
    m_colors = colors;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // With no dialog behind the view there is nothing to draw from.
    if (!Dlg()) return;
    QPainter p(this);
    if (!m_colors.transparent) p.fillRect(rect(), m_colors.hasBackground ? ToQColor(m_colors.background) : kFace);
    const Control& c = m_control;
    int flags = Qt::TextShowMnemonic;
    // kCenter wins over kRight, and a static with neither is left-aligned. kCenterImage centres
    // vertically, otherwise text starts at the top; long text always wraps.
    flags |= (c.style & style::kCenter) ? Qt::AlignHCenter : (c.style & style::kRight) ? Qt::AlignRight : Qt::AlignLeft;
    flags |= (c.style & style::kCenterImage) ? Qt::AlignVCenter : Qt::AlignTop;
    flags |= Qt::TextWordWrap;
    p.setFont(ToQFont(c.font));
    p.setPen(m_colors.hasText ? ToQColor(m_colors.text) : QColor(0, 0, 0));
    // Disabled text is grey whatever text colour the dialog supplied.
    if (!c.enabled) p.setPen(QColor(128, 128, 128));
    p.drawText(rect(), flags, DisplayText(c));
    if (c.style & style::kBorder) {
      p.setPen(QColor(160, 160, 160));
      // The rectangle is shrunk by one pixel so the right and bottom edges fall inside the widget.
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release outside the static cancels the click, so pressing and dragging off does nothing.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    // Only statics with kNotify report; Dialog::Click gets the control id, and AfterEvent runs
    // only after a report.
    if (Dialog* d = Dlg(); d && (m_control.style & style::kNotify)) {
      d->Click(m_control.id);
      AfterEvent();
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    if (Dialog* d = Dlg(); d && (m_control.style & style::kNotify)) {
      d->DoubleClick(m_control.id);
      AfterEvent();
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // A plain static is part of the dialog's surface (dragging a borderless window).
    if (!(m_control.style & style::kNotify)) e->ignore();
  }

 private:
  ControlColors m_colors;
};

// Shows a bitmap or icon resource chosen by the control's imageId.
class PictureWidget : public QWidget, public ControlWidget {
 public:
  PictureWidget(DialogView& v, Control& c, QWidget* parent) : QWidget(parent), ControlWidget(v, c) {}
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    if (a == Aspect::Image || a == Aspect::Style) update();
    ControlWidget::Sync(a);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!Dlg()) return;
    const Control& c = m_control;
    // kIcon selects the icon loader, otherwise a bitmap is loaded. A missing or null image leaves
    // the widget unpainted.
    const Image* img = (c.style & style::kIcon) ? LoadIcon(c.imageId) : LoadBitmap(c.imageId);
    if (!img || img->IsNull()) return;
    QPainter p(this);
    QImage q = ToQImage(*img);
    // kStretch is tested first and scales to the widget. kCenterImage centres at natural size,
    // e.g. a 32x32 icon in a 40x50 widget is drawn at (4, 9). Otherwise the image sits at the
    // top-left corner.
    if (c.style & style::kStretch) {
      p.drawImage(rect(), q);
    } else if (c.style & style::kCenterImage) {
      p.drawImage(QPoint((width() - q.width()) / 2, (height() - q.height()) / 2), q);
    } else {
      p.drawImage(QPoint(0, 0), q);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    if (Dialog* d = Dlg(); d && (m_control.style & style::kNotify)) {
      d->Click(m_control.id);
      AfterEvent();
    }
  }
  // A picture without kNotify passes presses on to its parent, as a plain static does.
  void mousePressEvent(QMouseEvent* e) override {
    if (!(m_control.style & style::kNotify)) e->ignore();
  }
};

// --- buttons ---

class PushButtonWidget : public QPushButton, public ControlWidget {
 public:
  // A Qt push button that reports its clicks to the dialog by control id.
  PushButtonWidget(DialogView& v, Control& c, QWidget* parent) : QPushButton(parent), ControlWidget(v, c) {
    // Enter is the dialog's business: only a template's default button is default.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, [this] {
      if (Dialog* d = Dlg()) {
        d->Click(m_control.id);
        AfterEvent();
      }
    });
  }
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    if (a == Aspect::Text) setText(DisplayText(m_control));
    // The default look follows kDefault only when the style aspect is synced.
    if (a == Aspect::Style) setDefault((m_control.style & style::kDefault) != 0);
    ControlWidget::Sync(a);
  }
};

// A button whose whole look comes from the dialog: each paint builds a DrawItemState and hands it
// to Dialog::DrawItem. Mouse tracking is on so that moves arrive without a button held, which
// feeds MouseMove and MouseHover.
class OwnerDrawWidget : public QAbstractButton, public ControlWidget {
 public:
  OwnerDrawWidget(DialogView& v, Control& c, QWidget* parent) : QAbstractButton(parent), ControlWidget(v, c) {
    setMouseTracking(true);
    // Tab and a dialog's first focus reach only buttons that are tab stops (the
    // caption's close box is not); a click focuses any.
    setFocusPolicy((c.style & style::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    connect(this, &QAbstractButton::clicked, [this] {
      if (Dialog* d = Dlg()) {
        d->Click(m_control.id);
        AfterEvent();
      }
    });
  }
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    if (a == Aspect::Text || a == Aspect::Style) update();
    ControlWidget::Sync(a);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    Dialog* d = Dlg();
    if (!d) return;
    QPainter qp(this);
    DrawItemState state;
    // The state's rectangle is the widget's own area in its local coordinates, and the painter
    // draws over the same area.
    state.rect = Rect{0, 0, width(), height()};
    // selected is the pressed look while the mouse button is held on the button.
    state.selected = isDown();
    state.focus = hasFocus();
    state.disabled = !isEnabled();
    state.isDefault = (m_control.style & style::kDefault) != 0;
    state.text = m_control.text;
    state.font = m_control.font;
    QtPainter painter(qp, state.rect);
    // The dialog draws by control id and may choose to draw nothing.
    d->DrawItem(m_control.id, painter, state);
  }
  // Every move is reported. A hover notice is sent at most once while m_tracking holds;
  // m_hoverSent is cleared again on leave.
  void mouseMoveEvent(QMouseEvent* e) override {
    if (Dialog* d = Dlg()) {
      d->MouseMove(m_control.id);
      // The hover time is a millisecond: the notice follows at once.
      if (m_tracking && !m_hoverSent) {
        m_hoverSent = true;
        d->MouseHover(m_control.id);
      }
    }
    QAbstractButton::mouseMoveEvent(e);
  }
  void enterEvent(QEnterEvent* e) override {
    // Entering is turned into a move at the entry point, so a hover can start even when the mouse
    // stops right at the edge.
    QMouseEvent move(QEvent::MouseMove, e->position(), e->globalPosition(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    mouseMoveEvent(&move);
  }
  void leaveEvent(QEvent*) override {
    // A leave is reported only while tracking; clearing both flags lets the next entry hover
    // again.
    Dialog* d = Dlg();
    if (d && m_tracking) {
      m_tracking = false;
      m_hoverSent = false;
      d->MouseLeave(m_control.id);
    }
  }
  // Focus changes repaint so the drawer sees state.focus change.
  void focusInEvent(QFocusEvent* e) override {
    QAbstractButton::focusInEvent(e);
    update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QAbstractButton::focusOutEvent(e);
    update();
  }

 private:
  // Whether the hover notice of the current stay has been sent.
  bool m_hoverSent = false;
};

// The controls of the group that holds c: from the one with kGroup at or before it to
// the one before the next kGroup.
std::vector<Control*> GroupOf(const Dialog& dlg, const Control& c) {
  // Finds c by address among the dialog's controls; a control not in the dialog gets an empty
  // group.
  const auto& all = dlg.Controls();
  size_t at = 0;
  while (at < all.size() && all[at].get() != &c) ++at;
  if (at == all.size()) return {};
  // Walks back to the nearest control with kGroup, or to the first control when none has it.
  size_t first = at;
  while (first > 0 && !(all[first]->style & style::kGroup)) --first;
  std::vector<Control*> group;
  // Collects forward until the next kGroup. With styles [G, -, -, G, -], c at index 2 gives
  // indices 0 to 2 and c at index 4 gives 3 and 4. Controls of every kind are included, not only
  // radio buttons.
  for (size_t i = first; i < all.size() && (i == first || !(all[i]->style & style::kGroup)); ++i)
    group.push_back(all[i].get());
  return group;
}

// A group of radio buttons is one Tab stop: its checked button (the first that is a
// stop when none is checked).
void SetRadioStops(DialogView& view, const Dialog& dlg, const Control& c) {
  // Only radio buttons with a widget are changed; other controls of the group keep their focus
  // policy.
  const std::vector<Control*> group = GroupOf(dlg, c);
  const bool anyChecked = std::any_of(group.begin(), group.end(), [](const Control* g) {
    return g->kind == ControlKind::RadioButton && g->check;
  });
  for (const Control* g : group) {
    ControlWidget* w = g->kind == ControlKind::RadioButton ? view.WidgetOf(g->id) : nullptr;
    if (!w) continue;
    // A radio with kTabStop is a Tab stop when it is checked, or when no radio of the group is
    // checked; in that case every such radio stays one. The others take focus by click only.
    const bool stop = (g->style & style::kTabStop) && (g->check || !anyChecked);
    w->Widget()->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

// Check boxes and radio buttons: the model decides the state and keeps the groups.
template <class Box>
class CheckableWidget : public Box, public ControlWidget {
 public:
  // Auto-exclusion is off for radio buttons: the model, not Qt, keeps one button of a group
  // checked.
  CheckableWidget(DialogView& v, Control& c, QWidget* parent) : Box(parent), ControlWidget(v, c) {
    if constexpr (std::is_same_v<Box, QRadioButton>) this->setAutoExclusive(false);
    QObject::connect(this, &Box::clicked, [this] {
      if (Dialog* d = Dlg()) {
        d->Click(m_control.id);
        // Qt has already toggled its own check on the click, so the model's state is pushed back
        // over it. Dlg() is asked again because handling the click can leave the view without a
        // dialog.
        if (Dlg()) Sync(Aspect::Check);
        AfterEvent();
      }
    });
  }
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    if (a == Aspect::Text) this->setText(DisplayText(m_control));
    if (a == Aspect::Check) this->setChecked(m_control.check != 0);
    // A radio's check or style change recomputes the Tab stops of its whole group.
    if constexpr (kRadio)
      if ((a == Aspect::Check || a == Aspect::Style) && Dlg()) SetRadioStops(m_view, *Dlg(), m_control);
    ControlWidget::Sync(a);
  }
  void ApplyColors(const ControlColors& colors) override { ApplyTextColors(this, colors); }

 protected:
  // The whole control takes the click, beside its text too, as the user expects.
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
  // Only unmodified arrow keys on radio buttons move in the group; all other keys get the box's
  // usual handling.
  void keyPressEvent(QKeyEvent* e) override {
    if constexpr (kRadio)
      if (e->modifiers() == Qt::NoModifier && MoveInGroup(e->key())) {
        e->accept();
        return;
      }
    Box::keyPressEvent(e);
  }

 private:
  // Selects the radio-only behaviour at compile time.
  static constexpr bool kRadio = std::is_same_v<Box, QRadioButton>;

  // The arrows go round the group to the next control that takes the focus; a radio
  // button reached so is checked, as a click checks it.
  bool MoveInGroup(int key) {
    // Down and Right move forward, Up and Left backward; any other key is left to Qt.
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    if (!forward && key != Qt::Key_Up && key != Qt::Key_Left) return false;
    Dialog* d = Dlg();
    if (!d) return false;
    const std::vector<Control*> group = GroupOf(*d, m_control);
    const int n = static_cast<int>(group.size());
    // The control's position in its own group; GroupOf always includes it when the group is not
    // empty.
    const int at = static_cast<int>(std::find(group.begin(), group.end(), &m_control) - group.begin());
    for (int step = 1; step < n; ++step) {
      // Backward steps add n - step so the index stays positive: with n = 4 and at = 1, step 1
      // gives 0 and step 2 gives 3.
      Control* next = group[static_cast<size_t>((at + (forward ? step : n - step)) % n)];
      // Disabled, hidden, widget-less and no-focus controls are skipped.
      ControlWidget* w = next->enabled && next->visible ? m_view.WidgetOf(next->id) : nullptr;
      if (!w || w->Widget()->focusPolicy() == Qt::NoFocus) continue;
      w->Widget()->setFocus(Qt::OtherFocusReason);
      // Only an unchecked radio with kAutoCheck is clicked, so the model handles the arrow like a
      // mouse click and runs the same handlers.
      if (next->kind == ControlKind::RadioButton && !next->check && (next->style & style::kAutoCheck) && Dlg()) {
        Dlg()->Click(next->id);
        if (Dlg()) AfterEvent();
      }
      return true;
    }
    // An arrow is swallowed even when no other control can take the focus, so it never reaches
    // Qt's own arrow handling.
    return true;
  }
};
using CheckWidget = CheckableWidget<QCheckBox>;
using RadioWidget = CheckableWidget<QRadioButton>;

class GroupWidget : public QGroupBox, public ControlWidget {
 public:
  GroupWidget(DialogView& v, Control& c, QWidget* parent) : QGroupBox(parent), ControlWidget(v, c) {
    // The box lets mouse events through to whatever lies beneath it, so it never takes a click
    // from the controls inside its frame.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    if (a == Aspect::Text) setTitle(DisplayText(m_control));
    ControlWidget::Sync(a);
  }
  void ApplyColors(const ControlColors& colors) override { ApplyTextColors(this, colors); }
};

// --- edits ---

// Letters typed or pasted into a lower-case box turn lower case where they land; the
// caret stays where the user put it. ASCII only, as the system's case folding is.
class LowerCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites A to Z in place and always answers Acceptable, so no input is refused; the cursor
  // position is left as it is.
  State validate(QString& input, int&) const override {
    for (QChar& ch : input)
      if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ch = QChar(ch.unicode() + ('a' - 'A'));
    return Acceptable;
  }
};

class LineEditWidget : public QLineEdit, public ControlWidget {
 public:
  // textEdited fires only for user changes, not for setText, so the line edit needs no syncing
  // flag.
  LineEditWidget(DialogView& v, Control& c, QWidget* parent) : QLineEdit(parent), ControlWidget(v, c) {
    connect(this, &QLineEdit::textEdited, [this](const QString& s) {
      if (Dialog* d = Dlg()) {
        d->UserEdit(m_control.id, FromQ(s));
        AfterEvent();
      }
    });
  }
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    // Text is set only when it differs, so a sync with the same text keeps the user's cursor and
    // selection.
    if (a == Aspect::Text && FromQ(text()) != m_control.text) {
      // A box given its text shows the start of it.
      setText(ToQ(m_control.text));
      setCursorPosition(0);
    }
    if (a == Aspect::Style) {
      setEchoMode((m_control.style & style::kPassword) ? QLineEdit::Password : QLineEdit::Normal);
      setReadOnly((m_control.style & style::kReadOnly) != 0);
      const bool lower = (m_control.style & style::kLowerCase) != 0;
      // The validator is made once, parented to the edit, and dropped again when kLowerCase is
      // taken away.
      if (lower && !validator()) setValidator(new LowerCaseValidator(this));
      if (!lower && validator()) setValidator(nullptr);
    }
    if (a == Aspect::SelectAll) selectAll();
    ControlWidget::Sync(a);
  }
};

class TextEditWidget : public QPlainTextEdit, public ControlWidget {
 public:
  // A plain-text box for kMultiline edits; line breaks are converted between the model's text and
  // the box's text.
  TextEditWidget(DialogView& v, Control& c, QWidget* parent) : QPlainTextEdit(parent), ControlWidget(v, c) {
    // In a dialog Tab goes on to the next control, as from any other box.
    setTabChangesFocus(true);
    // textChanged fires for programmatic changes too, which is why the sync below sets m_syncing
    // around setPlainText.
    connect(this, &QPlainTextEdit::textChanged, [this] {
      if (m_syncing) return;
      if (Dialog* d = Dlg()) {
        d->UserEdit(m_control.id, FromQMultiline(toPlainText()));
        AfterEvent();
      }
    });
  }
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    if (a == Aspect::Text && FromQMultiline(toPlainText()) != m_control.text) {
      m_syncing = true;
      setPlainText(ToQMultiline(m_control.text));
      m_syncing = false;
    }
    if (a == Aspect::Style) {
      setReadOnly((m_control.style & style::kReadOnly) != 0);
      // kHScroll turns word wrap off so long lines scroll sideways.
      setLineWrapMode((m_control.style & style::kHScroll) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    }
    if (a == Aspect::SelectAll) selectAll();
    ControlWidget::Sync(a);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // An edit that wants returns starts a new line on every Enter, with Shift or Ctrl
    // or from the keypad too, as one line of text a line.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Alt+Enter, and Enter in a read-only box, go to the usual handling, where the dialog can act
    // on them.
    if (enter && (m_control.style & style::kWantReturn) && !isReadOnly() && !(e->modifiers() & Qt::AltModifier)) {
      insertPlainText(QStringLiteral("\n"));
      ensureCursorVisible();
      e->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(e);
  }
};

// --- list view ---

// A header whose column pictures (the sort arrows) stand right of the caption.
class ListHeader : public QHeaderView {
 public:
  // Keeps one picture per column; the base header draws the caption.
  explicit ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
  // A null pixmap removes the column's picture.
  void SetPicture(int column, const QPixmap& picture) {
    if (picture.isNull()) m_pictures.erase(column);
    else m_pictures[column] = picture;
    viewport()->update();
  }

 protected:
  // The picture goes kMargin after the caption's text but never past kMargin before the right
  // edge, nor left of kMargin from the left edge. A 100-px section from 0 with a 40-px caption and
  // an 8-px picture puts it at min(48, 87) = 48; if the section ends at 39, at min(48, 27) = 27.
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
    QHeaderView::paintSection(painter, rect, logical);
    auto it = m_pictures.find(logical);
    if (it == m_pictures.end()) return;
    const QPixmap& picture = it->second;
    constexpr int kMargin = 4;
    const QString caption = model()->headerData(logical, orientation(), Qt::DisplayRole).toString();
    const int textRight = rect.left() + kMargin + fontMetrics().horizontalAdvance(caption);
    const int x = std::min(textRight + kMargin, rect.right() - kMargin - picture.width());
    painter->save();
    // Clipping keeps a picture in a narrow section from spilling into the next one.
    painter->setClipRect(rect);
    painter->drawPixmap(std::max(rect.left() + kMargin, x), rect.center().y() - picture.height() / 2, picture);
    painter->restore();
  }

 private:
  std::map<int, QPixmap> m_pictures;
};

class ListWidget : public QTableWidget, public ControlWidget {
 public:
  // A table dressed as a report view: whole-row single selection, no cell editing, and a
  // context-menu signal in place of a built-in menu.
  ListWidget(DialogView& v, Control& c, QWidget* parent) : QTableWidget(parent), ControlWidget(v, c) {
    setHorizontalHeader(new ListHeader(this));
    setItemDelegate(new ListCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab goes on to the next control; the arrow keys move inside the list.
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    // Row height follows the control font's pixel size plus 8.
    verticalHeader()->setDefaultSectionSize(ToQFont(c.font).pixelSize() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, [this](int col) {
      if (Dialog* d = Dlg()) {
        d->UserClickColumn(m_control.id, col);
        AfterEvent();
      }
    });
    // A click on a row reports that row; a click beside the rows is reported from
    // mouseReleaseEvent.
    connect(this, &QTableWidget::cellClicked, [this](int row, int) {
      if (Dialog* d = Dlg()) {
        d->ClickRow(m_control.id, row);
        AfterEvent();
      }
    });
    connect(this, &QTableWidget::cellDoubleClicked, [this](int row, int) { DoubleClickRow(row); });
    connect(this, &QTableWidget::customContextMenuRequested, [this](const QPoint& pos) {
      if (Dialog* d = Dlg()) {
        QPoint global = viewport()->mapToGlobal(pos);
        // The row under the cursor, or -1 beside the rows, goes with the screen position, taken
        // from viewport coordinates.
        d->RightClick(m_control.id, rowAt(pos.y()), Point{global.x(), global.y()});
        AfterEvent();
      }
    });
    connect(this, &QTableWidget::itemSelectionChanged, [this] {
      if (m_syncing) return;
      if (Dialog* d = Dlg()) {
        auto rows = selectionModel()->selectedRows();
        // The first selected row, or -1 when nothing is selected. Selection changes made by Flush
        // are not reported.
        d->UserSelectRow(m_control.id, rows.isEmpty() ? -1 : rows.first().row());
        AfterEvent();
      }
    });
    connect(this, &QTableWidget::itemChanged, [this](QTableWidgetItem* item) {
      // Only the check box in column 0 of a list with kCheckBoxes counts; text changes and changes
      // made by Flush are not reported.
      if (m_syncing || item->column() != 0 || !(m_control.list.ExtendedStyle() & list_style::kCheckBoxes)) return;
      const int row = item->row();
      const bool checked = item->checkState() == Qt::Checked;
      if (Dialog* d = Dlg()) {
        d->UserCheckRow(m_control.id, row, checked);
        AfterEvent();
      }
      // The box shows what the dialog keeps, which a handler may have refused.
      if (Dlg() && m_control.list.Check(row) != checked) m_view.ScheduleListFlush(this);
    });
  }
  QWidget* Widget() override { return this; }

 protected:
  // Space ticks the selected row's box, wherever in the row the focus is.
  void keyPressEvent(QKeyEvent* e) override {
    const bool checks = (m_control.list.ExtendedStyle() & list_style::kCheckBoxes) != 0;
    // There is a box only when the list has check boxes and a current row.
    QTableWidgetItem* box = checks && currentRow() >= 0 ? item(currentRow(), 0) : nullptr;
    if (box && e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && (box->flags() & Qt::ItemIsUserCheckable)) {
      // Changing the check state raises itemChanged, which reports the tick to the dialog like a
      // mouse tick.
      box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      e->accept();
      return;
    }
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = e->key();
    // With no row selected, the arrows select the row that shows the focus first.
    if (plain && (key == Qt::Key_Down || key == Qt::Key_Up) && rowCount() > 0 && selectedItems().isEmpty()) {
      // Selects the row that holds the focus, or row 0, without moving; the next arrow then moves
      // from there.
      setCurrentCell(std::max(currentRow(), 0), std::max(currentColumn(), 0));
      e->accept();
      return;
    }
    // Home and End go to the first and the last row.
    if (plain && (key == Qt::Key_Home || key == Qt::Key_End)) {
      // Sent on as Ctrl+Home or Ctrl+End, which moves to the first or last row rather than along
      // the current row; the accepted state is copied back.
      QKeyEvent rows(e->type(), key, e->modifiers() | Qt::ControlModifier, e->text());
      QTableWidget::keyPressEvent(&rows);
      e->setAccepted(rows.isAccepted());
      return;
    }
    QTableWidget::keyPressEvent(e);
  }
  // The keyboard reaches the list at its first row when no row has the focus yet.
  void focusInEvent(QFocusEvent* e) override {
    QTableWidget::focusInEvent(e);
    // Focus from the keyboard or from code sets a current index on row 0 without selecting it; a
    // mouse focus is left to the click.
    if (e->reason() != Qt::MouseFocusReason && !currentIndex().isValid() && rowCount() > 0)
      selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
  }
  // Beside the rows: a click clears the selection and a double click reports no row,
  // as a list view's do.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && !indexAt(e->position().toPoint()).isValid()) clearSelection();
    QTableWidget::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Tested before the base handler runs, on the release position.
    const bool empty = e->button() == Qt::LeftButton && !indexAt(e->position().toPoint()).isValid();
    QTableWidget::mouseReleaseEvent(e);
    if (Dialog* d = empty ? Dlg() : nullptr) {
      d->ClickRow(m_control.id, -1);
      AfterEvent();
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    const bool empty = e->button() == Qt::LeftButton && !indexAt(e->position().toPoint()).isValid();
    QTableWidget::mouseDoubleClickEvent(e);
    if (empty) DoubleClickRow(-1);
  }

 private:
  // Shared by row and empty-area double clicks; a journal line with the template id, control id
  // and row is written first when journaling is on.
  void DoubleClickRow(int row) {
    Dialog* d = Dlg();
    if (!d) return;
    if (JournalEnabled())
      Journal("dblclick " + std::to_string(d->TemplateId()) + " " + std::to_string(m_control.id) + " " + std::to_string(row));
    d->DoubleClick(m_control.id, row);
    AfterEvent();
  }

 public:
  void Sync(Aspect a) override {
    // List changes are only scheduled; the view rebuilds the table later in one Flush, however
    // many changes came in.
    if (a == Aspect::List) m_view.ScheduleListFlush(this);
    ControlWidget::Sync(a);
  }
  // Rebuilds columns, header pictures and rows entirely from the model. m_syncing stays set
  // throughout, so the item and selection signals raised by the rebuild reach no dialog.
  void Flush() override {
    m_syncing = true;
    const ListModel& m = m_control.list;
    const bool checks = (m.ExtendedStyle() & list_style::kCheckBoxes) != 0;
    setShowGrid((m.ExtendedStyle() & list_style::kGridLines) != 0);
    setColumnCount(m.ColumnCount());
    for (int c = 0; c < m.ColumnCount(); ++c) {
      const ListColumn& col = *m.Column(c);
      auto* header = new QTableWidgetItem(ToQ(col.caption));
      // An image index outside the header image list gives no picture and clears the old one.
      const bool pictured = col.image >= 0 && col.image < static_cast<int>(m.HeaderImages().size());
      static_cast<ListHeader*>(horizontalHeader())
          ->SetPicture(c, pictured ? QPixmap::fromImage(ToQImage(m.HeaderImages()[static_cast<size_t>(col.image)])) : QPixmap());
      header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      setHorizontalHeaderItem(c, header);
      // A width of zero or less hides the column; positive widths are set in pixels.
      setColumnHidden(c, col.width <= 0);
      if (col.width > 0) setColumnWidth(c, col.width);
    }
    setRowCount(m.ItemCount());
    clearSelection();
    for (int r = 0; r < m.ItemCount(); ++r) {
      // At least one cell per row is made, so a list with no columns still shows its items' first
      // text.
      for (int c = 0; c < std::max(1, m.ColumnCount()); ++c) {
        auto* item = new QTableWidgetItem(ToQ(m.ItemText(r, c)));
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (c == 0 && checks) {
          flags |= Qt::ItemIsUserCheckable;
          item->setCheckState(m.Check(r) ? Qt::Checked : Qt::Unchecked);
        }
        item->setFlags(flags);
        const ListColumn* col = m.Column(c);
        // m.Column(c) can be null for the extra cell of a list without columns; that cell is
        // left-aligned.
        Align align = col ? col->align : Align::Left;
        item->setTextAlignment((align == Align::Right ? Qt::AlignRight : align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) |
                               Qt::AlignVCenter);
        setItem(r, c, item);
      }
      // Rows are selected to match the model after the selection was cleared above.
      if (m.IsSelected(r)) selectRow(r);
    }
    m_syncing = false;
  }
};

// --- tabs, progress ---

class TabWidget : public QTabBar, public ControlWidget {
 public:
  // The tab strip only: tabs keep their natural width and the base line is drawn.
  TabWidget(DialogView& v, Control& c, QWidget* parent) : QTabBar(parent), ControlWidget(v, c) {
    setExpanding(false);
    setDrawBase(true);
    // The scroll buttons come with icons that a desktop without an icon theme leaves
    // blank; arrows are drawn by the style itself. Like the strip's own arrows they
    // take clicks only, no Tab stop.
    for (QToolButton* b : findChildren<QToolButton*>()) {
      b->setFocusPolicy(Qt::NoFocus);
      if (b->objectName() == QLatin1String("ScrollLeftButton")) b->setArrowType(Qt::LeftArrow);
      if (b->objectName() == QLatin1String("ScrollRightButton")) b->setArrowType(Qt::RightArrow);
    }
    connect(this, &QTabBar::currentChanged, [this](int index) {
      // Index -1 comes when the last tab is removed and is not reported; neither are changes made
      // during a sync.
      if (m_syncing || index < 0) return;
      if (Dialog* d = Dlg()) {
        d->UserSelectTab(m_control.id, index);
        AfterEvent();
      }
    });
  }
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    if (a == Aspect::Geometry || a == Aspect::Font || a == Aspect::Tabs) {
      // The strip is one row of tabs at the top of the control's area; what lies below
      // (a list over the lower part) must not hide its scroll buttons.
      const QRect r = ToQRect(m_control.rect);
      // The strip keeps the control's top-left corner and width, but its height is the hint's, at
      // least 1 and at most the control's. A 200-px-high control with a 24-px hint gets a 24-px
      // strip.
      setGeometry(r.x(), r.y(), r.width(), std::min(r.height(), std::max(1, sizeHint().height())));
      // Geometry stops here; going on to the base sync would stretch the strip over the full
      // rectangle again.
      if (a == Aspect::Geometry) return;
    }
    if (a == Aspect::Tabs) {
      m_syncing = true;
      while (count() > static_cast<int>(m_control.tabs.size())) removeTab(count() - 1);
      for (size_t i = 0; i < m_control.tabs.size(); ++i) {
        if (static_cast<int>(i) < count()) setTabText(static_cast<int>(i), ToQ(m_control.tabs[i]));
        else addTab(ToQ(m_control.tabs[i]));
      }
      // A selection outside the tab range leaves the current tab as it is.
      if (m_control.tabSelection >= 0 && m_control.tabSelection < count()) setCurrentIndex(m_control.tabSelection);
      m_syncing = false;
    }
    ControlWidget::Sync(a);
  }
};

class ProgressWidget : public QProgressBar, public ControlWidget {
 public:
  ProgressWidget(DialogView& v, Control& c, QWidget* parent) : QProgressBar(parent), ControlWidget(v, c) {
    setTextVisible(false);
  }
  QWidget* Widget() override { return this; }
  void Sync(Aspect a) override {
    if (a == Aspect::Progress) {
      // The maximum is raised to at least the minimum, so min 10 and max 5 give the range 10 to
      // 10.
      setRange(m_control.progressMin, std::max(m_control.progressMin, m_control.progressMax));
      setValue(m_control.progressPos);
    }
    ControlWidget::Sync(a);
  }
};

}  // namespace

// The dialog behind this widget's view, or null once the view has none.
Dialog* ControlWidget::Dlg() const { return m_view.Dlg(); }

// Refreshes colours and looks after a reported event, but only when the handler left a dialog
// behind.
void ControlWidget::AfterEvent() {
  if (m_view.Dlg()) m_view.RefreshLook();
}

void ControlWidget::Sync(Aspect a) {
  QWidget* w = Widget();
  switch (a) {
    case Aspect::Enabled: {
      QWidget* focus = w->window()->focusWidget();
      // holds is true when the focus is on this widget or on a child of it, as inside a composite
      // widget.
      const bool holds = focus && (focus == w || w->isAncestorOf(focus));
      if (!m_control.enabled && holds) {
        // A disabled control keeps the focus until the user moves it.
        QtHost::Impl& host = m_view.Host();
        // keepFocus is raised only for the moment of disabling.
        host.keepFocus = true;
        w->setEnabled(false);
        host.keepFocus = false;
      } else {
        w->setEnabled(m_control.enabled);
      }
      // Enabled again, it has the focus back where nothing took it meanwhile.
      if (m_control.enabled && holds && QApplication::focusWidget() != focus) focus->setFocus(Qt::OtherFocusReason);
      break;
    }
    case Aspect::Visible:
      w->setVisible(m_control.visible);
      break;
    case Aspect::Geometry:
      w->setGeometry(ToQRect(m_control.rect));
      break;
    case Aspect::Font:
      w->setFont(ToQFont(m_control.font));
      break;
    case Aspect::Tooltip:
      w->setToolTip(ToQ(m_control.tooltip));
      break;
    case Aspect::Focus:
      w->setFocus(Qt::OtherFocusReason);
      break;
    case Aspect::Region:
      // A rounded mask is made only when both corner sizes are positive; otherwise the mask is
      // cleared. Corner sizes are diameters and halved into radii: 10x10 gives radius 5.
      if (m_control.roundCorners.cx > 0 && m_control.roundCorners.cy > 0) {
        QPainterPath path;
        // The path is one pixel larger than the widget so its right and bottom edges stay inside
        // the mask.
        path.addRoundedRect(QRectF(0, 0, w->width() + 1, w->height() + 1), m_control.roundCorners.cx / 2.0,
                            m_control.roundCorners.cy / 2.0);
        w->setMask(QRegion(path.toFillPolygon().toPolygon()));
      } else {
        w->clearMask();
      }
      break;
    default:
      break;
  }
}

// Widgets that take no dialog colours ignore them.
void ControlWidget::ApplyColors(const ControlColors&) {}

void ControlWidget::SyncAll() {
  // Geometry and font come first so later aspects see the final size, e.g. Region builds its mask
  // from the widget's width and height. Enabled and Visible come last.
  for (Aspect a : {Aspect::Geometry, Aspect::Font, Aspect::Style, Aspect::Text, Aspect::Check, Aspect::Tooltip,
                   Aspect::Image, Aspect::Progress, Aspect::List, Aspect::Tabs, Aspect::Region, Aspect::Enabled,
                   Aspect::Visible})
    Sync(a);
}

// Picks the widget class by kind; owner-drawn buttons and multi-line edits get their own classes.
// The widget is created with parent as its Qt parent.
ControlWidget* MakeControlWidget(DialogView& view, Control& c, QWidget* parent) {
  switch (c.kind) {
    case ControlKind::Static:
      return new StaticWidget(view, c, parent);
    case ControlKind::Picture:
      return new PictureWidget(view, c, parent);
    case ControlKind::Button:
      if (c.IsOwnerDrawn()) return new OwnerDrawWidget(view, c, parent);
      return new PushButtonWidget(view, c, parent);
    case ControlKind::CheckBox:
      return new CheckWidget(view, c, parent);
    case ControlKind::RadioButton:
      return new RadioWidget(view, c, parent);
    case ControlKind::GroupBox:
      return new GroupWidget(view, c, parent);
    case ControlKind::Edit:
      if (c.IsMultiline()) return new TextEditWidget(view, c, parent);
      return new LineEditWidget(view, c, parent);
    case ControlKind::ListView:
      return new ListWidget(view, c, parent);
    case ControlKind::Tab:
      return new TabWidget(view, c, parent);
    case ControlKind::Progress:
      return new ProgressWidget(view, c, parent);
  }
  // A kind outside the enumeration falls back to a static.
  return new StaticWidget(view, c, parent);
}

}  // namespace ui::qt
