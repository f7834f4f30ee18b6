#include "widgets/vari_jog_display.h"

#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include "engine/engine_block.h"
#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "widgets/jog_ball_picture.h"
#include "widgets/jog_options_dlg.h"
#include "widgets/posted_events.h"
#include "widgets/virtual_keys.h"
#include "widgets/widget_paint.h"

namespace quarn::widgets {

namespace {

constexpr int kFramePen = 5;
constexpr int kCrosshairPen = 2;
constexpr int kLinePen = 4;
constexpr int kBoxPen = 5;

QPen Pen(const QColor& colour, int width) { return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

}  // namespace

VariJogDisplay::VariJogDisplay(const settings::SettingsReader& settings) : settings_(settings) {
  // The paint covers every pixel; nothing erases the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // With this policy Qt delivers the right button as an ordinary press, which opens the options
  // dialog, and does not pass a context menu request to the parent.
  setContextMenuPolicy(Qt::PreventContextMenu);
  setFocusPolicy(Qt::ClickFocus);
}

VariJogDisplay::~VariJogDisplay() {
  // Removed while a drag or a hot key is held: its axes must not go on
  // jogging without their pad.
  if (gate_ != nullptr) gate_->EndJogsOf(*this);
}  // the slot removes a shown sizer

QRect VariJogDisplay::ClientRect() const { return InsideBorder(rect()); }

// Takes off the border, so press and drag points share the origin that the painter translates to.
QPoint VariJogDisplay::ToClient(QPointF p) const { return p.toPoint() - ClientRect().topLeft(); }

bool VariJogDisplay::Create(QWidget* parent, const QRect& rect, int controlId) {
  if (parent == nullptr) return false;
  hasFocus_ = false;
  setParent(parent);
  ui::SetControlId(this, controlId);
  hFraction_ = vFraction_ = 0.0;
  dx_ = dy_ = 0;
  width_ = height_ = 100;
  dragging_ = false;
  deleteRequested_ = 0;
  setGeometry(rect);
  show();
  TakeShowEvents(*this);
  return true;
}

void VariJogDisplay::ReadSpeedTables() {
  // The table has to be read first, because the mouse speeds are copied out of it.
  hotKeySpeeds_ = ReadJogSpeedTable(settings_);
  ReadMouseSpeeds();
}

void VariJogDisplay::ReadMouseSpeeds() {
  // The check guards the array index; an axis that is not a jog axis gets a default JogAxisSpeed
  // instead.
  const auto of = [this](int32_t axis) { return IsJogAxis(axis) ? hotKeySpeeds_[size_t(axis)] : JogAxisSpeed{}; };
  hSpeed_ = of(hAxis_).speed;
  hAccel_ = of(hAxis_).acceleration;
  vSpeed_ = of(vAxis_).speed;
  vAccel_ = of(vAxis_).acceleration;
}

void VariJogDisplay::SetAxes(int32_t horizontal, int32_t vertical) {
  hAxis_ = horizontal;
  vAxis_ = vertical;
  ReadSpeedTables();
}

// --- drawing ----------------------------------------------------------------

void VariJogDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawSunkenEdge(p, rect());
  const QRect client = ClientRect();
  // The frame pen is 5 wide and runs along the client's edge, so without the clip about half of it
  // would paint over the sunken border.
  p.setClipRect(client);
  p.translate(client.topLeft());
  p.fillRect(0, 0, width_, height_, Qt::black);

  QColor frame(255, 0, 0);
  // Red means no focus; with focus, blue is a locked pad and green an unlocked one.
  if (hasFocus_) frame = locked_ ? QColor(0, 0, 255) : QColor(0, 255, 0);

  const QImage& ball = JogBallPicture();
  // The picture is inset by 3 on each side, so at 6 pixels or less nothing would be left to draw
  // into.
  if (width_ > 6 && height_ > 6)
    p.drawImage(QRect(3, 3, width_ - 6, height_ - 6), ball, QRect(0, 0, kJogBallWidth, kJogBallHeight));

  p.setPen(Pen(QColor(255, 255, 255), kCrosshairPen));
  p.drawLine(0, cy_, width_, cy_);
  p.drawLine(cx_, 0, cx_, height_);

  p.setPen(Pen(frame, kFramePen));
  const QPoint outline[] = {{0, 0}, {width_, 0}, {width_, height_}, {0, height_}, {0, 0}};
  p.drawPolyline(outline, 5);

  p.setPen(QPen(QColor(0, 0, 0), 1));
  const QPoint centre[] = {{cx_ - 4, cy_ - 4},
                           {cx_ + 4, cy_ - 4},
                           {cx_ + 4, cy_ + 4},
                           {cx_ - 4, cy_ + 4},
                           {cx_ - 4, cy_ - 4}};
  p.drawPolyline(centre, 5);

  if (dx_ != 0 || dy_ != 0) {
    // The drawing keeps the limited offsets until the next mouse move.
    const JogLine line = LimitJogLine(dx_, dy_, cx_, cy_);
    // Only the drawn line is shortened. The jog speed comes from the fractions, which stay as they
    // were.
    dx_ = line.dx;
    dy_ = line.dy;
    p.setPen(Pen(QColor(0, 0, 255), kLinePen));
    p.drawLine(cx_, cy_, cx_ + dx_, cy_ + dy_);
  }

  if (dragging_) {
    p.setPen(Pen(QColor(0, 255, 255), kBoxPen));
    const QPoint box[] = {{box_.left, box_.top},
                          {box_.left, box_.bottom},
                          {box_.right, box_.bottom},
                          {box_.right, box_.top},
                          {box_.left, box_.top}};
    p.drawPolyline(box, 5);
  }
}

void VariJogDisplay::resizeEvent(QResizeEvent* event) {
  PanelWidget::resizeEvent(event);
  const QRect client = ClientRect();
  // Everything painted or hit-tested later relies on these four values. The centre is an integer
  // half: a width of 101 puts cx_ at 50.
  width_ = client.width();
  height_ = client.height();
  cx_ = width_ / 2;
  cy_ = height_ / 2;
}

// --- mouse ------------------------------------------------------------------

void VariJogDisplay::mousePressEvent(QMouseEvent* event) {
  // Clicks stop here either way; the host's window never sees them.
  event->accept();
  if (event->button() == Qt::LeftButton) {
    Press(ToClient(event->position()));
  } else if (event->button() == Qt::RightButton) {
    if (locked_) return;
    RunOptions();
  }
}

void VariJogDisplay::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // dragging_ is set only after Press has chosen a box, so Drag always has one to measure against.
  if (!dragging_) return;
  Drag(ToClient(event->position()));
}

void VariJogDisplay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Runs for every left release, even when the press began no drag; the stop requests go out then
  // too.
  if (event->button() == Qt::LeftButton) Release();
}

void VariJogDisplay::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is not a press; its release still stops.
  event->accept();
}

void VariJogDisplay::Press(QPoint at) {
  setFocus(Qt::MouseFocusReason);
  hasFocus_ = true;
  const int32_t x = at.x(), y = at.y();
  switch (ClassifyJogPress(x, y, width_, height_, cx_, cy_)) {
    // A press here takes the focus but starts no jog and no drag.
    case JogPressArea::DeadZone: setFocus(Qt::MouseFocusReason); return;
    case JogPressArea::Inner: {
      // The box is chosen once per press and kept, so a drag that crosses the centre is still
      // measured against the quadrant it began in.
      box_ = JogQuadrantBox(x, y, width_, height_, cx_, cy_);
      dragging_ = true;
      const JogDeflection d = DeflectionAt(x, y, box_, cx_, cy_);
      // These must be stored before MouseStart, which reads the directions from dx_ and dy_ and
      // the speeds from the fractions.
      dx_ = d.dx;
      dy_ = d.dy;
      hFraction_ = d.horizontal;
      vFraction_ = d.vertical;
      // The capture: the press's implicit grab keeps every move and the
      // release on the pad until the button comes up, wherever the pointer is.
      MouseStart();
      update();
      return;
    }
    case JogPressArea::Border:
      // On an unlocked pad a border press toggles the sizer; when one opens, it takes over the
      // focus the pad was given above.
      if (locked_) return;
      if (sizer_.IsShown()) {
        sizer_.Close();
      } else {
        sizer_.Open(this);
        if (WidgetSizer* s = sizer_.Get()) s->setFocus(Qt::MouseFocusReason);
      }
      return;
  }
}

void VariJogDisplay::MouseStart() {
  if (gate_ == nullptr) return;
  gate_->StartJog(*this, hAxis_, {JogDirection(dx_), JogSpeedAt(hSpeed_, hFraction_), hAccel_, hSpeed_});
  gate_->StartJog(*this, vAxis_, {JogDirection(dy_), JogSpeedAt(vSpeed_, vFraction_), vAccel_, vSpeed_});
}

void VariJogDisplay::EndJogs() {
  if (gate_ != nullptr) gate_->EndJogsOf(*this);
  DropDrag();
}

void VariJogDisplay::JogsEnded() { DropDrag(); }

void VariJogDisplay::DropDrag() {
  if (!dragging_ && dx_ == 0 && dy_ == 0) return;
  dragging_ = false;
  hFraction_ = vFraction_ = 0.0;
  dx_ = dy_ = 0;
  update();
}

void VariJogDisplay::Drag(QPoint at) {
  const JogDeflection d = DeflectionAt(at.x(), at.y(), box_, cx_, cy_);
  dx_ = d.dx;
  dy_ = d.dy;
  hFraction_ = d.horizontal;
  vFraction_ = d.vertical;
  update();
  if (block_ == nullptr) return;
  const engine::EngineBlock b(block_);
  // Only speeds are written during a drag; the directions were passed once, by MouseStart.
  WriteJogSpeed(b, hAxis_, JogSpeedAt(hSpeed_, hFraction_));
  WriteJogSpeed(b, vAxis_, JogSpeedAt(vSpeed_, vFraction_));
}

void VariJogDisplay::Release() {
  hFraction_ = vFraction_ = 0.0;
  dx_ = dy_ = 0;
  update();
  // Whoever started them: a release always stops its axes.
  if (gate_ != nullptr) {
    gate_->StopJog(hAxis_);
    gate_->StopJog(vAxis_);
  }
  dragging_ = false;
}

// --- focus and keys ---------------------------------------------------------

void VariJogDisplay::focusInEvent(QFocusEvent* event) {
  PanelWidget::focusInEvent(event);
  hasFocus_ = true;
  update();
}

void VariJogDisplay::focusOutEvent(QFocusEvent* event) {
  // A hot key's release now goes elsewhere.
  EndJogs();
  PanelWidget::focusOutEvent(event);
  hasFocus_ = false;
  update();
}

void VariJogDisplay::hideEvent(QHideEvent* event) {
  // Hiding drops the press's grab: the release would never come.
  EndJogs();
  PanelWidget::hideEvent(event);
}

bool VariJogDisplay::event(QEvent* event) {
  // Another window or application took the input; the release may never reach us.
  if (event->type() == QEvent::WindowDeactivate) EndJogs();
  if (HotKey(event)) return true;
  return PanelWidget::event(event);
}

bool VariJogDisplay::HotKey(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  // Until the dialog has been closed once, keys take their usual way.
  if (!hotKeysSet_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  event->accept();
  // Keep every key from the host's shortcuts and from focus changes.
  if (type == QEvent::ShortcutOverride) return true;
  // A held key repeats its presses and sends releases between them: only
  // the real release ends the jog, and only a real press starts one, so a
  // jog ended while the key stayed down does not start again by itself.
  if (key->isAutoRepeat()) return true;
  if (gate_ == nullptr) return true;
  const int32_t code = VirtualKeyFromQt(key->key(), key->modifiers() & Qt::KeypadModifier);
  if (type == QEvent::KeyPress) {
    if (const std::optional<int> slot = HotKeySlotFor(keys_, code)) {
      const int32_t axis = HotKeyIsHorizontal(*slot) ? hAxis_ : vAxis_;
      if (IsJogAxis(axis)) {
        const JogAxisSpeed s = hotKeySpeeds_[size_t(axis)];
        gate_->StartJog(*this, axis, {HotKeyDirection(*slot), s.speed, s.acceleration, s.speed});
      }
    }
  } else if (const std::optional<JogPair> pair = HotKeyPairFor(keys_, code)) {
    gate_->StopJog(*pair == JogPair::Horizontal ? hAxis_ : vAxis_);
  }
  return true;
}

// --- configuration ----------------------------------------------------------

void VariJogDisplay::RunOptions() {
  // The dialog swallows the release, and may change the axes: what runs
  // ends first, on the axes it runs on.
  EndJogs();
  JogOptionsDlg dlg;
  dlg.SetAxes(hAxis_, vAxis_);
  dlg.SetKeys(keys_[kHotHorizontalPlus], keys_[kHotHorizontalMinus], keys_[kHotVerticalPlus], keys_[kHotVerticalMinus]);
  const QPointer<VariJogDisplay> self(this);
  ui::RunModal(dlg);
  // The host may have removed every widget while the dialog ran.
  if (!self) return;

  SetDeleteRequested(dlg.DeleteFlag() == 1 ? 1 : 0);
  hAxis_ = dlg.HorizontalAxis();
  vAxis_ = dlg.VerticalAxis();
  locked_ = dlg.LockFlag() == 1 ? 1 : 0;
  keys_ = {dlg.HorizontalPlusKey(), dlg.HorizontalMinusKey(), dlg.VerticalPlusKey(), dlg.VerticalMinusKey()};
  hotKeysSet_ = true;
  ReadSpeedTables();
  // A locked pad takes no border press that could remove a shown sizer.
  if (locked_) sizer_.Close();
  setFocus(Qt::OtherFocusReason);
  update();
}

}  // namespace quarn::widgets
