#include "widgets/led_display.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include "engine/engine_block.h"
#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"
#include "widgets/accessible_factory.h"
#include "widgets/dro_options_dlg.h"
#include "widgets/posted_events.h"
#include "widgets/segment_display.h"
#include "widgets/widget_paint.h"

namespace quarn::widgets {

LedDisplay::LedDisplay(const settings::SettingsReader& settings, QWidget* parent)
    : PanelWidget(parent), settings_(settings) {
  InstallAccessibleFactory();
  setContextMenuPolicy(Qt::PreventContextMenu);
}

LedDisplay::~LedDisplay() {
  sizer_.Close();
  delete digits_;
}

QRect LedDisplay::ClientRect() const { return InsideBorder(rect()); }

bool LedDisplay::Create(QWidget* parent, const QRect& rect, int controlId, bool select) {
  if (parent == nullptr) return false;
  // Made as a child already, it skips a window's setup and a reparenting.
  if (parentWidget() != parent) setParent(parent);
  setGeometry(rect);
  HoldControlId(controlId);
  digits_ = new SegmentDisplay(this, ClientRect().adjusted(2, 2, -2, -2));
  displayMode_ = kDroInches;
  source_ = 0;
  if (select) SelectSource();
  show();
  TakeShowEvents(*this);
  return true;
}

void LedDisplay::SelectSource() { SelectSource(settings_); }

void LedDisplay::SelectSource(const settings::SettingsReader& settings) {
  fields_ = DroFieldsFor(source_, incremental_);
  scale_ = DroScale(source_, scale_, settings);
  const int32_t units = settings.GetInt(settings::kUnits.name, settings::kUnits.fallback);
  divisor_ = DroDivisor(displayMode_, units, scale_, divisor_);
  // A readout of the old selection would be a number in the wrong unit.
  drawn_.reset();
  StillCheckChanged();
}

bool LedDisplay::GetStillCheck(StillCheck* check) const {
  // Until it has drawn once, the read-out has something to do every sweep.
  if (block_ == nullptr || digits_ == nullptr || !drawn_ || !lastColor_) return false;
  if (fields_.value > 0xFFFF || fields_.color > 0xFFFF) return false;
  check->value = static_cast<uint16_t>(fields_.value);
  check->color = static_cast<uint16_t>(fields_.color);
  check->lastValue = drawn_->raw;
  check->lastColor = *lastColor_;
  return true;
}

void LedDisplay::Refresh() {
  if (block_ == nullptr || digits_ == nullptr) return;
  const int32_t raw = engine::Load<int32_t>(block_, fields_.value);
  // A new colour shows even while the value is still: one compare more.
  const uint32_t color = engine::Load<uint32_t>(block_, fields_.color);
  if (lastColor_ != color) {
    lastColor_ = color;
    // 0 is the block before its configuration is loaded: black digits on
    // black would look like an empty read-out.
    digits_->SetColors(color != 0 ? color : SegmentDisplay::kDefaultSegmentColor, 0);
  }
  const int32_t active = engine::Load<int32_t>(block_, fields_.activeMemory);
  const std::optional<size_t> memory = DroMemoryField(fields_, active);
  const DroDrawn now{raw, active, memory ? engine::Load<int32_t>(block_, *memory) : 0};
  if (!DroNeedsRedraw(drawn_, now)) return;

  // A source no entry names (from a layout file) shows no reading rather
  // than the X axis it falls back to.
  const DroReadout readout =
      DroSourceKnown(source_) ? DroReadoutFor(displayMode_, raw, now.offset, divisor_) : DroReadout{};
  switch (readout.kind) {
    case DroReadout::Kind::Real: digits_->SetReal(readout.real, kDroRealFormat); break;
    case DroReadout::Kind::Integer: digits_->SetInteger(readout.integer, kDroCountFormat); break;
    case DroReadout::Kind::Text: digits_->SetText(readout.text); break;
  }
  drawn_ = now;
}

bool LedDisplay::event(QEvent* event) {
  // The face and the digits are drawn here pixel by pixel, without the
  // style, a font or the palette: polishing each of a layout's thousands of
  // read-outs would set up nothing they use.
  if (event->type() == QEvent::Polish) {
    setAttribute(Qt::WA_WState_Polished);
    return true;
  }
  return PanelWidget::event(event);
}

void LedDisplay::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // The 2- and 3-pixel frame around the digits tells locked from unlocked.
  // Drawn once per look and shared: line by line it cost more than the
  // rest of a read-out's first paint.
  const QImage face = BorderedFace(size(), FrameColor(locked_), devicePixelRatioF());
  if (!face.isNull()) {
    p.drawImage(0, 0, face);
  } else {
    p.fillRect(ClientRect(), ToQColor(FrameColor(locked_)));
    DrawSunkenEdge(p, rect());
  }
  // Until the digits have painted once, this painter draws them too.
  if (digits_ != nullptr) digits_->PaintThroughOwner(p, event->rect());
}

void LedDisplay::resizeEvent(QResizeEvent* event) {
  PanelWidget::resizeEvent(event);
  if (digits_ == nullptr) return;
  const QRect c = ClientRect();
  // (2, 3) to (width - 2, height - 3) of the client area.
  digits_->setGeometry(c.x() + 2, c.y() + 3, std::max(0, c.width() - 4), std::max(0, c.height() - 6));
  digits_->show();
  digits_->ComputeGeometry();
  digits_->update();
}

void LedDisplay::mousePressEvent(QMouseEvent* event) {
  // Clicks stop here either way; the host's window never sees them.
  event->accept();
  if (locked_) return;
  if (event->button() == Qt::LeftButton) {
    sizer_.Toggle(this);
  } else if (event->button() == Qt::RightButton) {
    RunOptions();
  }
}

void LedDisplay::mouseDoubleClickEvent(QMouseEvent* event) {
  // Not a press: the second click of a double click only removes the sizer.
  event->accept();
  if (locked_) return;
  if (event->button() == Qt::LeftButton) sizer_.Close();
}

void LedDisplay::RunOptions() {
  DroOptionsDlg dlg;
  dlg.SetIncremental(incremental_ == 1 ? 1 : 0);
  dlg.SetUnitsSelection(displayMode_);
  dlg.SetAxisSelection(source_);
  const QPointer<LedDisplay> self(this);
  ui::RunModal(dlg);
  // The host may have removed every widget while the dialog ran.
  if (!self) return;

  SetDeleteRequested(dlg.DeleteFlag());
  displayMode_ = dlg.UnitsSelection();
  source_ = dlg.AxisSelection();
  incremental_ = dlg.Incremental() == 1 ? 1 : 0;
  if (dlg.Lock() != 0) {
    locked_ = 1;
    // A shown sizer could still move a locked widget.
    sizer_.Close();
  }
  update();
  SelectSource();
}

}  // namespace quarn::widgets
