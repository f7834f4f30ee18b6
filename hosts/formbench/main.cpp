// formbench: the form test host of the Quarnocx control.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <QApplication>

#include "hosts/formbench/form1.h"
#include "hosts/formbench/formbench_resources.h"
#include "hosts/shared/demo_runner.h"
#include "hosts/shared/quarnocx.h"
#include "hosts/shared/quarnocx_calls.h"
#include "hosts/shared/termination_signals.h"
#include "platform/automation/guid.h"

namespace {

using namespace quarn;

// The form as its script sees it; `quit` unloads it.
class FormScriptHost final : public hosts::ScriptHost {
 public:
  // Keeps only a reference, so the form must outlive this object.
  explicit FormScriptHost(formbench::Form1& form) : form_(form) {}
  QWidget& Window() override { return form_; }
  hosts::CQuarnocx& Control() override { return form_.Control(); }
  // Going through close() raises closeEvent, which stops a running engine just as closing the
  // window by hand does.
  void Quit() override { form_.close(); }

 private:
  formbench::Form1& form_;
};

}  // namespace

int main(int argc, char** argv) {
  // No command line: Qt sees only the program's name.
  int qtArgc = 1;
  (void)argc;
  QApplication app(qtArgc, argv);
  app.setApplicationName(QString::fromLatin1(formbench::kProgramName));

  formbench::Form1 form;
  FormScriptHost scriptHost(form);
  std::string error;
  const std::unique_ptr<hosts::DemoRunner> script = hosts::DemoRunner::FromEnvironment(scriptHost, std::cout, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n", formbench::kProgramName, error.c_str());
    return 2;
  }
  if (!form.Initialise()) {
    std::fprintf(stderr, "%s: cannot create the control %s (0x%08X); is Quarnocx.so registered (quarn-regsvr)?\n",
                 formbench::kProgramName, automation::ToString(hosts::kClsidQuarnocx).c_str(),
                 static_cast<unsigned>(form.CreateResult()));
    return 1;
  }
  // Closed as its close box closes it: the unload stops a started engine.
  const hosts::TerminationSignals closeOnSignals([&form] { form.close(); });
  form.show();
  return app.exec();
}
