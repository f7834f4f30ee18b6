/*
 * Grabs a picture of a widget, shows it in a separate window over that widget and lowers the
 * opacity on each timer tick until the window deletes itself. The opacity arithmetic sits in free
 * functions that need no window. The constructor does all the starting work; after that the timer
 * drives the fade, while focus and activation events pass the focus back to the widget that held
 * it before.
 */
#include "widgets/fade_window.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QTimerEvent>

namespace quarn::widgets {

namespace {

int ClampOpacity(int opacity) { return std::clamp(opacity, 0, 255); }

}  // namespace

int FadePeriodMs(int durationMs, int startOpacity) {
  const int duration = std::max(durationMs, 0);
  const int steps = ClampOpacity(startOpacity) / FadeWindow::kOpacityStep;
  // A duration shorter than the step count gives 0, for example 40 / 51, and the timer then ticks
  // as fast as the event loop allows.
  return steps > 0 ? duration / steps : duration;
}

std::optional<int> FadeStep(int opacity) {
  if (opacity < FadeWindow::kOpacityStep) return std::nullopt;
  return opacity - FadeWindow::kOpacityStep;
}

int FadeTickCount(int startOpacity) {
  int ticks = 0;
  // From 12 the loop visits 12, 7 and 2, so it counts 3 ticks; the last is the one that finds no
  // further step.
  for (std::optional<int> o = ClampOpacity(startOpacity); o; o = FadeStep(*o)) ++ticks;
  return ticks;
}

bool FadeSupportedOn(std::string_view platformName) {
  // The plugins whose windows honour a window opacity; offscreen, minimal
  // and the rest simply have no fade.
  return platformName == "xcb" || platformName == "windows" || platformName == "cocoa";
}

FadeWindow* FadeWindow::Start(QWidget* target, int durationMs, int startOpacity) {
  return Start(target, durationMs, startOpacity, FadeSupportedOn(QGuiApplication::platformName().toStdString()));
}

FadeWindow* FadeWindow::Start(QWidget* target, int durationMs, int startOpacity, bool translucentWindows) {
  if (!translucentWindows || target == nullptr) return nullptr;
  return new FadeWindow(target, durationMs, startOpacity);
}

// The focused widget is recorded in the initialiser list, before show() has any chance to move the
// focus.
FadeWindow::FadeWindow(QWidget* target, int durationMs, int startOpacity)
    // Not a child of the target: the dialog it shows is gone while it fades.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus),
      focusBefore_(QApplication::focusWidget()),
      opacity_(ClampOpacity(startOpacity)),
      periodMs_(FadePeriodMs(durationMs, startOpacity)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // The target's own drawing from its origin, over its client area on screen.
  image_ = target->grab();
  setGeometry(QRect(target->mapToGlobal(QPoint(0, 0)), target->size()));
  // Set before show(), so the window first appears at its starting opacity.
  ApplyOpacity();
  show();
  timer_.start(periodMs_, Qt::PreciseTimer, this);
}

void FadeWindow::ApplyOpacity() { setWindowOpacity(opacity_ / 255.0); }

void FadeWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, image_);
}

void FadeWindow::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  ++ticks_;
  const std::optional<int> next = FadeStep(opacity_);
  if (!next) {
    timer_.stop();
    hide();
    // Deletion waits for the event loop because this runs inside the window's own event handler.
    deleteLater();
    return;
  }
  opacity_ = *next;
  ApplyOpacity();
}

void FadeWindow::GiveFocusBack() {
  // Null when nothing had the focus at the start, or when that widget has been destroyed since.
  if (!focusBefore_) return;
  focusBefore_->activateWindow();
  focusBefore_->setFocus();
}

void FadeWindow::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  GiveFocusBack();
}

void FadeWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) GiveFocusBack();
}

}  // namespace quarn::widgets
