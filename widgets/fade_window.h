#pragma once
// A picture of a window that fades out over it: the options dialog shows one
// when it opens and when it closes. It is a frameless, topmost tool window
// that lets every click through and never keeps the focus; it steps its
// opacity down by 5 on a timer and deletes itself when it reaches the end.
// Nobody keeps a pointer to it.
#include <optional>
#include <string_view>

#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace quarn::widgets {

// The tick period: duration / (start opacity / 5) ms, both integer
// divisions, so 500 ms from 255 ticks every 9 ms. A start below 5 has no
// step to divide by and ticks once after the whole duration.
int FadePeriodMs(int durationMs, int startOpacity);
// One tick: the opacity 5 lower, or nullopt when the window goes (the
// opacity is below 5).
std::optional<int> FadeStep(int opacity);
// Ticks from `startOpacity` until the window goes, the last one included:
// 52 from 255 (255, 250, ..., 5, 0, then gone).
int FadeTickCount(int startOpacity);
// Whether Qt can give windows of this platform plugin a constant opacity.
bool FadeSupportedOn(std::string_view platformName);

class FadeWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOpacityStep = 5;

  // Starts a fade of `target` over its screen rectangle, from `startOpacity`
  // (0 to 255) over about `durationMs`. Where the platform has no
  // translucent windows nothing is made or shown. The returned window is
  // for tests; it deletes itself.
  static FadeWindow* Start(QWidget* target, int durationMs, int startOpacity);
  // The same with the platform's answer given (tests run it on offscreen).
  static FadeWindow* Start(QWidget* target, int durationMs, int startOpacity, bool translucentWindows);

  int Opacity() const { return opacity_; }
  int PeriodMs() const { return periodMs_; }
  int Ticks() const { return ticks_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  FadeWindow(QWidget* target, int durationMs, int startOpacity);
  void ApplyOpacity();
  void GiveFocusBack();

  QPixmap image_;
  QBasicTimer timer_;
  QPointer<QWidget> focusBefore_;
  int opacity_ = 255;
  int periodMs_ = 0;
  int ticks_ = 0;
};

}  // namespace quarn::widgets
