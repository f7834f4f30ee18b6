// engine: quarn-engine's simulated inputs, set over its command socket.
#include "hosts/quarnsh/engine_link.h"
#include "hosts/quarnsh/session.h"
#include "platform/device/device.h"

namespace quarn::quarnsh {

namespace {

// The engine answers at once; the bound only keeps a wedged one from
// holding the script.
constexpr int kAnswerTimeoutMs = 2000;

void Engine(Words args) {
  const Result<EngineRequest> request = ParseEngineWords(args);
  if (!request) throw ScriptError(request.error());
  const std::string& name = request.value().name;
  // The engine puts it in the same devices directory the control looks in.
  const std::string path = EngineCommandSocket(device::ChooseDeviceDirectory().path, name);
  const Result<std::string> answer =
      AskEngine(path, "engine \"" + name + "\"'s command socket", request.value().line, kAnswerTimeoutMs);
  if (!answer) throw ScriptError(answer.error());
  if (*answer == "ok") return;
  if (answer.value().rfind("error: ", 0) == 0) throw ScriptError(answer.value().substr(7));
  throw ScriptError("engine \"" + name + "\" gave no answer quarnsh knows");
}

}  // namespace

void AddEngineCommands(Session& s) {
  s.Commands().Add({"engine", kEngineUsage, 1, kAnyCount, [](Words a) { Engine(a); }});
}

}  // namespace quarn::quarnsh
