#pragma once
// A digital read-out: one value of the engine block as seven-segment digits,
// an axis position or an encoder count in millimetres, inches or counts.
// The control's sweep calls Refresh every 100 ms; while the raw value, the
// active memory and the colour are still it draws nothing. The operator moves it
// with the sizer (left click), removes the sizer with a double click and
// opens its options with a right click, until it is locked.
//
// Life: construct, SetEngineBlock, Create on the host's window (which picks
// inches and the X axis), then the layout loader may set source, display
// mode and incremental and call SelectSource.
#include <cstdint>
#include <optional>

#include <QRect>

#include "widgets/dro_source.h"
#include "widgets/panel_widget.h"
#include "widgets/widget_sizer.h"

namespace quarn::settings {
class SettingsReader;
}

namespace quarn::widgets {

class SegmentDisplay;

class LedDisplay : public PanelWidget {
  Q_OBJECT

 public:
  // `settings` gives the scales and units; it must outlive the widget.
  // Made on its host's window (`parent`), it is a hidden child until Create.
  explicit LedDisplay(const settings::SettingsReader& settings, QWidget* parent = nullptr);
  ~LedDisplay() override;

  Kind kind() const override { return Kind::Dro; }

  // The window: a visible child of `parent` at `rect` (parent's client
  // coordinates) with control id `controlId`. Creation adds the digits and
  // selects inches and the X axis. False when there is no parent.
  // `select` false leaves the selection to the caller, who sets source,
  // mode and incremental and calls SelectSource once (the layout loader).
  bool Create(QWidget* parent, const QRect& rect, int controlId, bool select = true);

  // Block fields, scale and divisor from source, incremental, display mode
  // and the settings. Draws nothing itself: the next refresh draws the new
  // readout, whether the value has moved or not.
  void SelectSource();
  // The same with the settings read from `settings` this once (a snapshot
  // taken for a whole layout).
  void SelectSource(const settings::SettingsReader& settings);
  void Refresh() override;
  bool GetStillCheck(StillCheck* check) const override;
  void CloseSizer() override { sizer_.Close(); }

  // What layout files carry; set directly, then SelectSource.
  int32_t Source() const { return source_; }
  void SetSource(int32_t source) { source_ = source; }
  int32_t DisplayMode() const { return displayMode_; }
  void SetDisplayMode(int32_t mode) { displayMode_ = mode; }
  int32_t Incremental() const { return incremental_; }
  void SetIncremental(int32_t incremental) { incremental_ = incremental; }

  SegmentDisplay* Digits() const { return digits_; }
  WidgetSizer* Sizer() const { return sizer_.Get(); }
  double Scale() const { return scale_; }
  double Divisor() const { return divisor_; }
  const DroFields& Fields() const { return fields_; }
  // The client area inside the border, in widget coordinates.
  QRect ClientRect() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void RunOptions();

  const settings::SettingsReader& settings_;
  SegmentDisplay* digits_ = nullptr;  // owned (a child)
  SizerSlot sizer_;
  int32_t displayMode_ = 0;
  int32_t source_ = 0;
  DroFields fields_;  // the value, memory and colour "pointers", as block offsets
  // Until a selection sets them; a zero divisor shows no reading.
  double scale_ = 0.0;
  double divisor_ = 0.0;
  std::optional<DroDrawn> drawn_;  // empty: the next refresh draws
  int32_t incremental_ = 0;
  std::optional<uint32_t> lastColor_;
};

}  // namespace quarn::widgets
