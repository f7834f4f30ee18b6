#include "hosts/panel/status_line.h"

#include "hosts/panel/panel_keys.h"

namespace quarn::panel {

namespace {

bool AxisIndex(int axis) { return axis >= 0 && axis < kAxisCount; }

// Until every enabled axis is homed, soft limits do not hold on all of them.
// A lost engine's flags are stale, and the load that finds it again clears
// them.
bool NotHomed(const StatusFacts& f) {
  for (int a = 0; a < kAxisCount; ++a)
    if (f.enabled[size_t(a)] && (!f.homed[size_t(a)] || (f.state & state::kLost))) return true;
  return false;
}

bool AnyEnabled(const StatusFacts& f) {
  for (bool on : f.enabled)
    if (on) return true;
  return false;
}

// Why the control would not move or set `axis`, most basic reason first.
std::string Reason(const StatusFacts& f, int axis, bool motion) {
  if (!f.engineFound || (f.state & state::kLost)) return "no engine";
  if (axis == -1 && !AnyEnabled(f)) return "no axis is enabled";
  if (AxisIndex(axis) && !f.enabled[size_t(axis)]) return std::string(AxisName(axis)) + " is off";
  if (!AxisIndex(axis) && axis != -1) return "no such axis";
  if (motion) {
    if (f.state & state::kLatched) return "the e-stop is latched";
    if (f.state & state::kHoming) return "a homing runs";
    if (f.state & state::kMotion) return "a motion runs";
  }
  return "the control refused it";
}

}  // namespace

const char* AxisName(int axis) {
  static constexpr const char* kNames[] = {"X", "Y", "Z", "A", "B", "C"};
  if (axis == -1) return "All";
  return AxisIndex(axis) ? kNames[axis] : "?";
}

std::string StatusLine(const StatusFacts& f) {
  std::vector<std::string> parts;
  if (!f.engineFound)
    parts.emplace_back(kNoEngine);
  else if (f.state & state::kLost)
    parts.emplace_back(kEngineLost);
  else
    parts.emplace_back(f.state & state::kSimulation ? "Simulation" : "Machine");
  // Without an engine the block holds nothing loaded: an e-stop state, a
  // limit or a homed flag read from it would be no machine's.
  if (f.engineFound) {
    parts.emplace_back(f.state & state::kLatched ? "E-stop latched" : "E-stop released");
    if (f.state & state::kEstopInput) parts.emplace_back("E-stop input pressed");
    for (const std::string& limit : f.limits) parts.push_back(limit + " active");
    if (f.state & state::kHoming) parts.emplace_back(kHoming);
    if (f.state & state::kHomeNotFound) parts.emplace_back(kHomeNotFound);
    if (NotHomed(f)) parts.emplace_back(kNotHomed);
  }
  // A setting, known with or without an engine.
  if (f.offsetSet >= 1 && f.offsetSet <= 6) parts.push_back(kOffsetSetPart + std::to_string(f.offsetSet));
  parts.emplace_back(f.units == 1 ? "in" : "mm");
  parts.push_back(JogModeText(f.increment, f.units, f.speedPercent));
  std::string line;
  for (const std::string& p : parts) line += (line.empty() ? "" : " | ") + p;
  return line;
}

std::string HomeRefusal(const StatusFacts& f, int axis) {
  return std::string("Home ") + AxisName(axis) + " refused: " + Reason(f, axis, true);
}

std::string TouchOffRefusal(const StatusFacts& f, int axis) {
  return std::string("Touch off ") + AxisName(axis) + " refused: " + Reason(f, axis, false);
}

}  // namespace quarn::panel
