#pragma once
// Runs a host script (demo_script.h) on a host's window: the steps start
// once the window has painted its first frame, each after the one before has
// ended. Exists only when QUARN_DEMO_SCRIPT names a script; see
// FromEnvironment. panelbench and formbench both run their scripts here.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "hosts/shared/demo_motion.h"
#include "hosts/shared/demo_script.h"
#include "platform/ui/prompt.h"

namespace quarn::hosts {

class CQuarnocx;

// What a host hands its script: the window the control's widgets live on,
// the control, and how the host ends. `click` finds the host's own buttons
// among the window's direct children, by control id or by object name.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual QWidget& Window() = 0;
  virtual CQuarnocx& Control() = 0;
  // `quit`: as Escape on a dialog, unloading on a form.
  virtual void Quit() = 0;
  // `print status`: the host's status line; none by default.
  virtual std::string StatusText() { return {}; }
};

class DemoRunner final : public QObject, public ui::PromptHandler {
 public:
  inline static constexpr char kEnvironment[] = "QUARN_DEMO_SCRIPT";

  DemoRunner(ScriptHost& host, std::vector<DemoStep> steps, std::ostream& out);
  ~DemoRunner() override;

  // A runner for the script that QUARN_DEMO_SCRIPT names; null when it is
  // unset or empty. A script that cannot be read or parsed gives null and
  // the reason in *error.
  static std::unique_ptr<DemoRunner> FromEnvironment(ScriptHost& host, std::ostream& out, std::string* error);

  // The prompt answers of `answer`.
  int Message(const QString& text, const QString& caption, int buttons) override;
  std::optional<QString> File(const ui::FileDialogRequest& request) override;
  int Modal(QDialog& dialog) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RunSteps();
  // Does one step; false when it is a pause (the next step is then timed).
  bool Run(const DemoStep& step);
  void Click(const DemoStep& step);
  void ClickAt(int x, int y);
  void Picture(const std::string& file);
  void StartMotion(const DemoStep& step);
  void PlaceJogPad(const DemoStep& step);
  void Mouse(int action, int x, int y);
  void Key(int key, int action);
  void Menu(const std::string& path);
  void Print(int what);
  void Report(const std::string& line);

  ScriptHost& host_;
  QWidget& window_;
  std::vector<DemoStep> steps_;
  size_t next_ = 0;
  std::ostream& out_;
  bool started_ = false;
  DemoMotion motion_;
  QTimer motionTimer_;
  QElapsedTimer clock_;
  QPointer<QWidget> mouseTarget_;  // where `mouse down` went, until `mouse up`
};

}  // namespace quarn::hosts
