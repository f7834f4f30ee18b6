#include "widgets/emerg_button.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include "engine/engine_block.h"
#include "engine/motion_lease.h"
#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "widgets/emerg_options_dlg.h"
#include "widgets/heartbeat_watch.h"
#include "widgets/posted_events.h"
#include "widgets/widget_paint.h"

namespace quarn::widgets {

namespace {

namespace eb = engine;

}  // namespace

void LatchEmergency(const eb::EngineBlock& b) {
  b.SetByte(eb::block::kEmergency, 1);
  for (int n = 0; n < eb::output::kCount; ++n) b.SetByte(eb::OutputField(n, eb::output::kState), 0);
}

EmergButton::EmergButton() {
  // Nothing erases the background: the paint covers every pixel.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

EmergButton::~EmergButton() = default;  // the slot removes a shown sizer

QRect EmergButton::ClientRect() const { return InsideBorder(rect()); }

bool EmergButton::Create(QWidget* parent, const QRect& rect, int controlId) {
  if (parent == nullptr) return false;
  setParent(parent);
  setGeometry(rect);
  ui::SetControlId(this, controlId);
  if (const QImage* p = EmergPicture(kPictureResetLightToDark)) resetLightToDark_ = *p;
  if (const QImage* p = EmergPicture(kPictureEStop)) eStop_ = *p;
  if (const QImage* p = EmergPicture(kPictureResetDarkToLight)) resetDarkToLight_ = *p;
  blinkPicture_ = kPictureResetLightToDark;
  blinkStep_ = 1;
  blinkPhase_ = 0;
  show();
  TakeShowEvents(*this);
  return true;
}

const QImage& EmergButton::Picture(int resource) const {
  switch (resource) {
    case kPictureResetLightToDark: return resetLightToDark_;
    case kPictureResetDarkToLight: return resetDarkToLight_;
    default: return eStop_;
  }
}

void EmergButton::Refresh() {
  if (block_ == nullptr) return;
  const eb::EngineBlock b(block_);
  const bool beat = watch_ != nullptr ? watch_->Beat(b) : ConsumeHeartbeat(b);
  missedBeats_ = CountMissedBeats(missedBeats_, beat);
  // Latches only; the outputs stay as they are.
  if (HeartbeatLost(missedBeats_)) b.SetByte(eb::block::kEmergency, 1);

  const uint8_t flag = b.Byte(eb::block::kEmergency);
  if (lastShown_ != flag) {
    lastShown_ = flag;
    update();
  }
  if (flag == 0) return;

  const Blink next = NextBlink({blinkStep_, blinkPhase_});
  blinkStep_ = next.step;
  blinkPhase_ = next.phase;
  blinkPicture_ = BlinkPictureFor(blinkPhase_);
  update();
}

void EmergButton::Toggle() {
  if (block_ == nullptr) return;
  const eb::EngineBlock b(block_);
  if (b.Byte(eb::block::kEmergency) != 0) {
    b.SetByte(eb::block::kEmergency, 0);
    // The drive enables only; the digitise trigger and activation pulses stay.
    for (int n = eb::output::kFirstEnable; n <= eb::output::kLastEnable; ++n)
      b.SetByte(eb::OutputField(n, eb::output::kState), 1);
    toggledPicture_ = kPictureEStop;
  } else {
    LatchEmergency(b);
    toggledPicture_ = kPictureResetLightToDark;
  }
  // The engine acts on the flag now, not at its next period.
  engine::RingDoorbell(b);
  // The operator sees the new state before the next sweep; the outline and
  // the blinking follow then.
  const QRect client = ClientRect();
  repaint(EmergPictureRect(client.width(), client.height()).translated(client.topLeft()));
  toggledPicture_ = 0;
}

void EmergButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawSunkenEdge(p, rect());

  const QRect client = ClientRect();
  const int w = client.width(), h = client.height();
  p.setClipRect(client);
  p.translate(client.topLeft());

  const QColor colour = ToQColor(FrameColor(locked_));
  p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  const QPoint outline[] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
  p.drawPolyline(outline, 5);
  // The pen, centred on the edge, stops one pixel short of the picture;
  // that ring gets the outline's colour too, so no pixel is left unpainted.
  const QRect target = EmergPictureRect(w, h);
  if (target.isEmpty()) {
    p.fillRect(0, 0, w, h, colour);
    return;
  }
  p.setPen(QPen(colour, 0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(2, 2, w - 5, h - 5);

  int shown = kPictureEStop;
  if (toggledPicture_ != 0) {
    shown = toggledPicture_;
  } else if (block_ != nullptr && eb::EngineBlock(block_).Byte(eb::block::kEmergency) != 0) {
    shown = blinkPicture_;
  }
  p.drawImage(target, Picture(shown));
}

void EmergButton::resizeEvent(QResizeEvent* event) {
  PanelWidget::resizeEvent(event);
  const QRect client = ClientRect();
  activeArea_ = EmergActiveArea(client.width(), client.height());
}

void EmergButton::mousePressEvent(QMouseEvent* event) {
  // Clicks stop here either way; the host's window never sees them.
  event->accept();
  if (event->button() == Qt::LeftButton) {
    if (sizer_.IsShown()) {
      sizer_.Close();
      return;
    }
    const QPoint at = event->position().toPoint() - ClientRect().topLeft();
    if (locked_ || InEmergArea(activeArea_, at.x(), at.y())) {
      Toggle();
    } else {
      sizer_.Open(this);
    }
  } else if (event->button() == Qt::RightButton) {
    if (locked_) return;
    RunOptions();
  }
}

void EmergButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is not a press: one toggle per
  // double click, and a sizer it opened stays.
  event->accept();
}

void EmergButton::RunOptions() {
  EmergOptionsDlg dlg;
  const QPointer<EmergButton> self(this);
  ui::RunModal(dlg);
  // The host may have removed every widget while the dialog ran.
  if (!self) return;

  SetDeleteRequested(dlg.DeleteFlag() != 0 ? 1 : 0);
  locked_ = dlg.LockFlag() != 0 ? 1 : 0;
  // A locked button must toggle at the next click, wherever it lands; a
  // sizer left from before would take that click instead.
  if (locked_) sizer_.Close();
  update();
}

}  // namespace quarn::widgets
