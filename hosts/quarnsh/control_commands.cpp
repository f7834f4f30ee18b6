// create, methods, call: the control and its automation interface.
#include <limits>
#include <ostream>

#include "hosts/quarnsh/session.h"
#include "hosts/quarnsh/values.h"
#include "platform/automation/typelib.h"

namespace quarn::quarnsh {

using namespace automation;

namespace {

// Turns a null type description into a script error, so callers can use the reference without a
// test.
const InterfaceInfo& TypeInfo(IDispatch& d) {
  const InterfaceInfo* info = d.GetTypeInfo();
  if (!info) throw ScriptError("the control has no type information");
  return *info;
}

void Create(Session& s, Words args) {
  const CLSID clsid = s.CreateControl(args.empty() ? std::string_view(kDefaultProgId) : std::string_view(args[0]));
  s.Out() << "created " << ToString(clsid) << "\n";
}

void Methods(Session& s, Words) {
  for (const MethodInfo& m : TypeInfo(s.Dispatch()).methods) s.Out() << FormatSignature(m) << "\n";
  // The second interface's methods, named by their interface: their
  // dispatch ids are their own.
  if (IDispatch* panel = s.Panel()) {
    const InterfaceInfo& info = TypeInfo(*panel);
    for (const MethodInfo& m : info.methods) s.Out() << info.name << ' ' << FormatSignature(m) << "\n";
  }
}

// The results for which Call adds an argument number to its message; after other failures argErr
// is not reported.
bool NamesArgument(HRESULT hr) {
  return hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == DISP_E_PARAMNOTFOUND;
}

// Resolves the target to an interface and a dispatch id, builds the arguments from the method's
// type information, invokes it and prints the result. A failure at any of these steps ends the
// command with a ScriptError.
void Call(Session& s, Words args) {
  IDispatch* callee = &s.Dispatch();
  const std::string& target = args[0];
  DISPID id = DISPID_UNKNOWN;
  // A target that parses as an integer is used as an id on the main interface, so the panel's
  // methods are reached by name only.
  if (Result<int64_t> n = ParseInteger(target)) {
    if (*n < std::numeric_limits<DISPID>::min() || *n > std::numeric_limits<DISPID>::max())
      throw ScriptError("dispatch id " + target + " is out of range");
    id = DISPID(*n);
  } else {
    // _DQuarnocx first, then the jog pads' IQuarnocxPanel.
    const std::string name = target;
    HRESULT hr = callee->GetIDsOfNames(std::span<const std::string>(&name, 1), std::span<DISPID>(&id, 1));
    // The panel is asked only after the main interface refuses the name, so a name known to both
    // goes to the main one. If both refuse, the message describes the main interface's result.
    if (Failed(hr)) {
      IDispatch* panel = s.Panel();
      DISPID panelId = DISPID_UNKNOWN;
      if (panel &&
          Succeeded(panel->GetIDsOfNames(std::span<const std::string>(&name, 1), std::span<DISPID>(&panelId, 1)))) {
        callee = panel;
        id = panelId;
      } else {
        throw ScriptError("unknown method \"" + name + "\": " + DescribeHresult(hr));
      }
    }
  }
  IDispatch& d = *callee;
  // Null when there is no type information or the id is not in it. The label then falls back to
  // the word the script used.
  const MethodInfo* method = d.GetTypeInfo() ? d.GetTypeInfo()->Find(id) : nullptr;
  const std::string label = method ? std::string(method->name) : target;
  Result<CallArguments> call = BuildCallArguments(method, args.subspan(1));
  if (!call) throw ScriptError(call.error());

  Variant result;
  // Starts at the maximum so that, if Invoke leaves it unset, the bounds test below fails and no
  // argument number is added. The index counts from 0, so 0 is reported as argument 1.
  uint32_t argErr = std::numeric_limits<uint32_t>::max();
  const HRESULT hr = d.Invoke(id, DISPATCH_METHOD, call.value().params, &result, &argErr);
  // A dialog that went wrong inside the call is the first thing to tell.
  if (std::optional<std::string> reason = s.Prompts().TakeError()) throw ScriptError(*reason);
  if (Failed(hr)) {
    std::string reason = "call " + label + " failed: " + DescribeHresult(hr);
    if (NamesArgument(hr) && argErr < call.value().params.args.size())
      reason += " at argument " + std::to_string(argErr + 1);
    throw ScriptError(reason);
  }
  s.Out() << "= " << FormatResult(result) << "\n";
}

}  // namespace

void AddControlCommands(Session& s) {
  s.Commands().Add({"create", "create [PROGID|{CLSID}]", 0, 1, [&s](Words a) { Create(s, a); }});
  s.Commands().Add({"methods", "methods", 0, 0, [&s](Words a) { Methods(s, a); }});
  s.Commands().Add({"call", "call <Name|dispid> [args...]", 1, kAnyCount, [&s](Words a) { Call(s, a); }});
}

}  // namespace quarn::quarnsh
