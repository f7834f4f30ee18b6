#pragma once
// The one QApplication of a test program, on the offscreen platform. Made
// on first use and kept to the end of the process; a program whose main
// made one already (qt_test_main.cpp) gets that one.
#include <QApplication>
#include <QByteArray>

namespace quarn::test {

inline QApplication& App() {
  static QApplication* app = [] {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    static int argc = 1;
    static char name[] = "quarn-test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace quarn::test
