#pragma once
// One QApplication for the widget tests of this folder (offscreen).
#include <QApplication>

namespace quarn::quarnsh::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "quarnsh-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace quarn::quarnsh::testing
