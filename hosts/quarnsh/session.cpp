/*
 * Sets up the window, command table, runner and prompt handler for one script run, and holds at
 * most one control for the commands to work on. The constructor fills the table that Run later
 * executes from. CreateControl stores the control's container with three interface pointers, which
 * the accessors lend to commands. All accessors test dispatch_ to decide whether a control exists,
 * so a script has to create one before using them.
 */
#include "hosts/quarnsh/session.h"

#include <ostream>

#include "control/quarnocx_ids.h"
#include "hosts/quarnsh/values.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/control_container.h"

namespace quarn::quarnsh {

using namespace automation;

namespace {

// Looks the class up again only to name its module in the message; without a registry entry the
// module reads "(none)". The result code is appended in every case, so unlisted codes can still be
// told apart.
std::string CreateFailure(HRESULT hr, const CLSID& clsid) {
  const std::string id = ToString(clsid);
  const std::optional<ClassEntry> entry = LookupClass(clsid);
  const std::string module = entry ? "\"" + entry->serverPath + "\"" : std::string("(none)");
  std::string what;
  switch (hr) {
    case REGDB_E_CLASSNOTREG: what = "class " + id + " is not registered"; break;
    case CO_E_DLLNOTFOUND: what = "cannot load the server module " + module + " of class " + id; break;
    case CO_E_ERRORINDLL: what = "the server module " + module + " of class " + id + " has no class factory"; break;
    case REGDB_E_READREGDB: what = "cannot read the class registry \"" + RegistryPath() + "\""; break;
    default: what = "cannot create class " + id; break;
  }
  return what + ": " + DescribeHresult(hr);
}

}  // namespace

Session::Session(const Options& options, std::ostream& out, std::ostream& err)
    : out_(out), runner_(commands_, out, err), prompts_(out) {
  host_.setWindowTitle(QStringLiteral("quarnsh"));
  host_.resize(options.size.width, options.size.height);
  host_.show();
  // An error raised inside a dialog is kept by prompts_ and fails the command that was running.
  runner_.SetAfterCommand([this] { return prompts_.TakeError(); });
  AddControlCommands(*this);
  AddBufferCommands(*this);
  AddSettingsCommands(*this);
  AddPromptCommands(*this);
  AddFlowCommands(*this);
  AddWidgetCommands(*this);
  AddEngineCommands(*this);
}

Session::~Session() { ReleaseControl(); }

int Session::Run(std::istream& in) { return runner_.Run(in); }

// A target starting with "{" is parsed as a class id, anything else is looked up as a ProgID. A
// target that does not resolve throws before the release below, so the current control survives; a
// failure after it leaves the session with no control.
CLSID Session::CreateControl(std::string_view target) {
  CLSID clsid;
  if (target.starts_with("{")) {
    const std::optional<GUID> g = GuidFromString(target);
    if (!g) throw ScriptError("\"" + std::string(target) + "\" is not a class id");
    clsid = *g;
  } else {
    const HRESULT hr = CLSIDFromProgID(target, &clsid);
    if (hr == REGDB_E_READREGDB)
      throw ScriptError("cannot read the class registry \"" + RegistryPath() + "\": " + DescribeHresult(hr));
    if (Failed(hr)) throw ScriptError("unknown ProgID \"" + std::string(target) + "\": " + DescribeHresult(hr));
  }
  ReleaseControl();
  auto container = std::make_unique<ControlContainer>(&host_, &host_);
  const HRESULT hr = container->CreateControl(clsid);
  if (Failed(hr)) throw ScriptError(CreateFailure(hr, clsid));
  ComPtr<IDispatch> dispatch(container->Dispatch());
  if (!dispatch) throw ScriptError("the object of class " + ToString(clsid) + " has no dispatch interface");
  access_ = ComPtr<IUnknown>(container->Control()).As<control::IQuarnocxHostAccess>();
  // Jog pads come through a second dispatch interface; a control without
  // it still runs every other command.
  if (IUnknown* object = container->Control()) object->QueryInterface(control::kIidQuarnocxPanel, panel_.Out());
  // Stored only once nothing further can throw ScriptError, so dispatch_ never marks a half-made
  // control.
  dispatch_ = std::move(dispatch);
  container_ = std::move(container);
  return clsid;
}

// Drops the interface pointers before the container that supplied them. Calling it with no control
// does nothing.
void Session::ReleaseControl() {
  panel_.Reset();
  access_.Reset();
  dispatch_.Reset();
  container_.reset();
}

IDispatch& Session::Dispatch() {
  if (!dispatch_) throw ScriptError("no control (use create first)");
  return *dispatch_.Get();
}

// Null here means a control without jog pads, so callers must check the pointer; a missing control
// throws instead.
IDispatch* Session::Panel() {
  if (!dispatch_) throw ScriptError("no control (use create first)");
  return panel_.Get();
}

control::IQuarnocxHostAccess& Session::HostAccess() {
  if (!dispatch_) throw ScriptError("no control (use create first)");
  if (!access_) throw ScriptError("the control offers no host access");
  return *access_.Get();
}

}  // namespace quarn::quarnsh
