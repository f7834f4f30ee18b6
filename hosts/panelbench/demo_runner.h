#pragma once
// Runs a demo script (demo_script.h) on the dialog: the steps start once the
// dialog has painted its first frame, each after the one before has ended.
// Exists only when QUARN_DEMO_SCRIPT names a script; see FromEnvironment.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QTimer>

#include "hosts/panelbench/demo_motion.h"
#include "hosts/panelbench/demo_script.h"
#include "platform/ui/prompt.h"

namespace quarn::panelbench {

class PanelbenchDlg;

class DemoRunner final : public QObject, public ui::PromptHandler {
 public:
  inline static constexpr char kEnvironment[] = "QUARN_DEMO_SCRIPT";

  DemoRunner(PanelbenchDlg& dialog, std::vector<DemoStep> steps, std::ostream& out);
  ~DemoRunner() override;

  // A runner for the script that QUARN_DEMO_SCRIPT names; null when it is
  // unset or empty. A script that cannot be read or parsed gives null and
  // the reason in *error.
  static std::unique_ptr<DemoRunner> FromEnvironment(PanelbenchDlg& dialog, std::ostream& out,
                                                     std::string* error);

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
  void Click(int id);
  void ClickAt(int x, int y);
  void Picture(const std::string& file);
  void StartMotion(const DemoStep& step);
  void PlaceJogPad(const DemoStep& step);
  void Mouse(int action, int x, int y);
  void Report(const std::string& line);

  PanelbenchDlg& dialog_;
  std::vector<DemoStep> steps_;
  size_t next_ = 0;
  std::ostream& out_;
  bool started_ = false;
  DemoMotion motion_;
  QTimer motionTimer_;
  QElapsedTimer clock_;
  QPointer<QWidget> mouseTarget_;  // where `mouse down` went, until `mouse up`
};

}  // namespace quarn::panelbench
