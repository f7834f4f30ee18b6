// quarn-panel: the operator program of the Quarnocx control.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include "hosts/panel/panel_window.h"
#include "hosts/shared/demo_runner.h"
#include "hosts/shared/quarnocx_calls.h"
#include "platform/automation/guid.h"

namespace {

using namespace quarn;

// Lets the host script drive the panel window. It keeps only a reference, so the window has to
// outlive it; main declares the window first.
class WindowScriptHost final : public hosts::ScriptHost {
 public:
  explicit WindowScriptHost(panel::PanelWindow& window) : window_(window) {}
  QWidget& Window() override { return window_; }
  hosts::CQuarnocx& Control() override { return window_.Control(); }
  // Closing the window rather than ending the program runs closeEvent, which stops the motions and
  // saves a changed layout.
  void Quit() override { window_.close(); }
  std::string StatusText() override { return window_.StatusText().toStdString(); }

 private:
  panel::PanelWindow& window_;
};

// Starts the window once its first frame is up, after the host script's
// first steps (an `answer` among them) have run.
class FirstFrame final : public QObject {
 public:
  explicit FirstFrame(panel::PanelWindow& window) : window_(window) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && watched == &window_ && event->type() == QEvent::Paint) {
      done_ = true;
      // Two zero timers: the first runs Start's turn after this paint has returned to the event
      // loop, the second puts it behind whatever was queued in the meantime.
      QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { window_.Start(); }); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  panel::PanelWindow& window_;
  bool done_ = false;
};

// An unset or empty XDG_DATA_HOME falls back to .local/share under the home directory.
QString LayoutFile() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
  return data + QStringLiteral("/quarn/panel.lay");
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication keeps a reference to this count, so it must live as long as app.
  int qtArgc = 1;
  (void)argc;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("quarn-panel"));
  panel::PanelWindow window(LayoutFile());
  if (!window.Created()) {
    std::fprintf(stderr,
                 "quarn-panel: cannot create the control %s (0x%08X); is Quarnocx.so registered (quarn-regsvr)?\n",
                 automation::ToString(hosts::kClsidQuarnocx).c_str(), static_cast<unsigned>(window.CreateResult()));
    return 1;
  }
  // Installed on the application, so it sees the events of dialogs and menus too. It refers to the
  // window and is therefore declared after it.
  panel::PanelKeyFilter keys(window);
  app.installEventFilter(&keys);
  WindowScriptHost scriptHost(window);
  std::string error;
  const std::unique_ptr<hosts::DemoRunner> script = hosts::DemoRunner::FromEnvironment(scriptHost, std::cout, &error);
  // A script error ends the program with 2 before anything is shown; a control that cannot be
  // created ends it with 1.
  if (!error.empty()) {
    std::fprintf(stderr, "quarn-panel: %s\n", error.c_str());
    return 2;
  }
  FirstFrame first(window);
  window.resize(640, 480);
  window.show();
  window.activateWindow();
  const int rc = app.exec();
  app.removeEventFilter(&keys);
  return rc;
}
