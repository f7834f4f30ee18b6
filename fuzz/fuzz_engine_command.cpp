// Fuzz target for quarn-engine's command lines, which any process of the
// user may send: one input is one packet. A line that parses must name an
// entry, port and pin inside the simulated inputs' tables and read back the
// same from its plain spelling; a refusal is one line that changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/engine_commands.h"
#include "driver/hal_names.h"

namespace dr = quarn::driver;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string ValueWord(const std::optional<bool>& v) { return v ? (*v ? "1" : "0") : "none"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const dr::ParsedEngineCommand p = dr::ParseEngineCommand(line);
  dr::SimInputs inputs;
  const std::string answer = dr::AnswerEngineCommand(line, inputs);
  const dr::SimInputs::Snapshot after = inputs.Read();
  if (!p.error.empty()) {
    Check(answer == "error: " + p.error);
    Check(p.error.find_first_of("\r\n") == std::string::npos);
    Check(after.signal == dr::SimInputs::Snapshot().signal && after.pin == dr::SimInputs::Snapshot().pin);
    return 0;
  }
  Check(answer == "ok");
  const dr::EngineCommand& c = p.command;
  std::string plain;
  if (c.kind == dr::EngineCommand::Kind::Signal) {
    Check(c.entry >= 0 && c.entry < quarn::engine::input::kCount);
    Check(after.signal[size_t(c.entry)] == (c.value ? int8_t(*c.value) : int8_t(-1)));
    plain = std::string("input ") + dr::kHalInputs[size_t(c.entry)] + " " + ValueWord(c.value);
  } else {
    Check(c.port >= 1 && c.port <= dr::kSimPorts && c.pin >= 1 && c.pin < dr::kSimPins);
    Check(after.pin[size_t(c.port - 1)][size_t(c.pin)] == (c.value ? int8_t(*c.value) : int8_t(-1)));
    plain = "pin " + std::to_string(c.port) + " " + std::to_string(c.pin) + " " + ValueWord(c.value);
  }
  const dr::ParsedEngineCommand again = dr::ParseEngineCommand(plain);
  Check(again.error.empty() && again.command == c);
  return 0;
}
