#pragma once
// One run of quarnsh: the host window, the control created on it, the
// prompt answers and the command table the script runs through.
//
// Nothing runs the event loop between two commands, so the control's timer
// fires only through `sweep`, while `wait` runs and while a modal dialog is
// open: a script sees the same control state every time it runs.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include <QWidget>

#include "control/host_access.h"
#include "hosts/quarnsh/command_table.h"
#include "hosts/quarnsh/options.h"
#include "hosts/quarnsh/script_prompts.h"
#include "hosts/quarnsh/script_runner.h"
#include "platform/automation/com_ptr.h"

namespace quarn::automation {
class ControlContainer;
}

namespace quarn::quarnsh {

inline constexpr char kDefaultProgId[] = "QUARNOCX.QuarnocxCtrl.1";

class Session {
 public:
  Session(const Options& options, std::ostream& out, std::ostream& err);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the script; the exit status.
  int Run(std::istream& in);

  CommandTable& Commands() { return commands_; }
  ScriptRunner& Runner() { return runner_; }
  ScriptPrompts& Prompts() { return prompts_; }
  std::ostream& Out() { return out_; }
  QWidget& HostWindow() { return host_; }

  // Creates the control by ProgID or braced class id, replacing any
  // control made before; returns its class id. Throws ScriptError.
  automation::CLSID CreateControl(std::string_view target);
  void ReleaseControl();
  // The control's interfaces; throw ScriptError when there is no control.
  automation::IDispatch& Dispatch();
  control::IQuarnocxHostAccess& HostAccess();
  // The control's jog-pad interface IQuarnocxPanel; null when the control
  // has none (throws ScriptError when there is no control).
  automation::IDispatch* Panel();

 private:
  std::ostream& out_;
  CommandTable commands_;
  ScriptRunner runner_;
  ScriptPrompts prompts_;
  QWidget host_;
  std::unique_ptr<automation::ControlContainer> container_;
  automation::ComPtr<automation::IDispatch> dispatch_;
  automation::ComPtr<control::IQuarnocxHostAccess> access_;
  automation::ComPtr<automation::IDispatch> panel_;
};

// The command families; each adds its commands to the session's table.
void AddControlCommands(Session& session);   // create, methods, call
void AddBufferCommands(Session& session);    // block, fill, sweep
void AddSettingsCommands(Session& session);  // settings
void AddPromptCommands(Session& session);    // messages, answer
void AddFlowCommands(Session& session);      // wait, echo, help, quit
void AddWidgetCommands(Session& session);    // widgets, click, drag, mouse, key, focus, hide, show, window, grab
void AddEngineCommands(Session& session);    // engine

}  // namespace quarn::quarnsh
