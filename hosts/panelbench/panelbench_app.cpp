#include "hosts/panelbench/panelbench_app.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "hosts/panelbench/panelbench_dlg.h"
#include "hosts/panelbench/panelbench_resources.h"
#include "hosts/shared/demo_runner.h"
#include "hosts/shared/quarnocx.h"
#include "hosts/shared/quarnocx_calls.h"
#include "hosts/shared/termination_signals.h"
#include "platform/automation/guid.h"

namespace quarn::panelbench {

namespace {

// The dialog as its script sees it; `quit` closes it as Escape does.
class DialogScriptHost final : public hosts::ScriptHost {
 public:
  explicit DialogScriptHost(PanelbenchDlg& dialog) : dialog_(dialog) {}
  QWidget& Window() override { return dialog_; }
  hosts::CQuarnocx& Control() override { return dialog_.Control(); }
  void Quit() override { dialog_.reject(); }

 private:
  PanelbenchDlg& dialog_;
};

}  // namespace

PanelbenchApp::PanelbenchApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromLatin1(kProgramName));
}

int PanelbenchApp::InitInstance() {
  // Control hosting and the dialogs' look need no set-up on this platform.
  PanelbenchDlg dialog;
  DialogScriptHost scriptHost(dialog);
  std::string error;
  // The demo's automation, and nothing else, comes in through here.
  const std::unique_ptr<hosts::DemoRunner> demo = hosts::DemoRunner::FromEnvironment(scriptHost, std::cout, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
    return 2;
  }
  const hosts::TerminationSignals closeOnSignals([&dialog] { dialog.CloseBySignal(); });
  if (dialog.DoModal() == -1) {
    // Without the control there is no dialog; say why instead of ending quietly.
    std::fprintf(stderr, "%s: cannot create the control %s (0x%08X); is Quarnocx.so registered (quarn-regsvr)?\n",
                 kProgramName, automation::ToString(hosts::kClsidQuarnocx).c_str(),
                 static_cast<unsigned>(dialog.CreateResult()));
    return 1;
  }
  return 0;
}

}  // namespace quarn::panelbench
