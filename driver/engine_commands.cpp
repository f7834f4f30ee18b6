#include "driver/engine_commands.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "driver/hal_names.h"

namespace quarn::driver {

namespace {

static_assert(kHalInputs.size() == size_t(engine::input::kCount));

constexpr char kUsage[] = "input <signal> 0|1|none or pin <port> <pin> 0|1|none";

std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

std::string Quoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

// Decimal digits only: no sign, no blanks, nothing after them.
std::optional<int> Number(std::string_view word) {
  int n = 0;
  if (word.empty() || word.front() < '0' || word.front() > '9') return std::nullopt;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return n;
}

bool InRange(std::string_view word, int low, int high, int* out) {
  const std::optional<int> n = Number(word);
  if (!n || *n < low || *n > high) return false;
  *out = *n;
  return true;
}

bool Value(std::string_view word, std::optional<bool>* out) {
  if (word == "0" || word == "1") {
    *out = word == "1";
    return true;
  }
  if (word == "none") {
    out->reset();
    return true;
  }
  return false;
}

std::string ValueError(std::string_view word) { return "value " + Quoted(word) + " is not 0, 1 or none"; }

}  // namespace

ParsedEngineCommand ParseEngineCommand(std::string_view line) {
  ParsedEngineCommand r;
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  // A reply quotes words back: nothing in them may start a line or a sequence.
  if (std::any_of(line.begin(), line.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; })) {
    r.error = "the command holds a control character";
    return r;
  }
  const std::vector<std::string_view> w = SplitWords(line);
  if (w.empty()) {
    r.error = std::string("empty command (") + kUsage + ")";
    return r;
  }
  EngineCommand& c = r.command;
  if (w[0] == "input") {
    if (w.size() != 3) {
      r.error = "usage: input <signal> 0|1|none";
      return r;
    }
    const auto it = std::find_if(kHalInputs.begin(), kHalInputs.end(), [&](const char* n) { return w[1] == n; });
    if (it == kHalInputs.end()) {
      r.error = "unknown signal " + Quoted(w[1]);
      return r;
    }
    c.kind = EngineCommand::Kind::Signal;
    c.entry = int(it - kHalInputs.begin());
    if (!Value(w[2], &c.value)) r.error = ValueError(w[2]);
    return r;
  }
  if (w[0] == "pin") {
    if (w.size() != 4) {
      r.error = "usage: pin <port> <pin> 0|1|none";
      return r;
    }
    c.kind = EngineCommand::Kind::Pin;
    if (!InRange(w[1], 1, kSimPorts, &c.port))
      r.error = "port " + Quoted(w[1]) + " is not 1 to " + std::to_string(kSimPorts);
    else if (!InRange(w[2], 1, kSimPins - 1, &c.pin))
      r.error = "pin " + Quoted(w[2]) + " is not 1 to " + std::to_string(kSimPins - 1);
    else if (!Value(w[3], &c.value))
      r.error = ValueError(w[3]);
    return r;
  }
  r.error = "unknown command " + Quoted(w[0]) + " (" + kUsage + ")";
  return r;
}

void ApplyEngineCommand(const EngineCommand& command, SimInputs& inputs) {
  if (command.kind == EngineCommand::Kind::Signal)
    inputs.SetSignal(command.entry, command.value);
  else
    inputs.SetPin(command.port, command.pin, command.value);
}

std::string AnswerEngineCommand(std::string_view line, SimInputs& inputs) {
  const ParsedEngineCommand parsed = ParseEngineCommand(line);
  if (!parsed.error.empty()) return "error: " + parsed.error;
  ApplyEngineCommand(parsed.command, inputs);
  return "ok";
}

}  // namespace quarn::driver
