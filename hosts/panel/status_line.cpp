#include "hosts/panel/status_line.h"

#include "hosts/panel/panel_keys.h"

namespace quarn::panel {

namespace {
// EngineState's bits this line shows.
constexpr int32_t kLatched = 1 << 1, kEstopInput = 1 << 4, kLost = 1 << 5, kSimulation = 1 << 6;
}  // namespace

std::string StatusLine(const StatusFacts& f) {
  std::vector<std::string> parts;
  if (!f.engineFound)
    parts.emplace_back(kNoEngine);
  else if (f.state & kLost)
    parts.emplace_back(kEngineLost);
  else
    parts.emplace_back(f.state & kSimulation ? "Simulation" : "Machine");
  // Without an engine the block holds nothing loaded: an e-stop state or a
  // limit read from it would be no machine's.
  if (f.engineFound) {
    parts.emplace_back(f.state & kLatched ? "E-stop latched" : "E-stop released");
    if (f.state & kEstopInput) parts.emplace_back("E-stop input pressed");
    for (const std::string& limit : f.limits) parts.push_back(limit + " active");
  }
  parts.emplace_back(f.units == 1 ? "in" : "mm");
  parts.push_back(JogModeText(f.increment, f.units, f.speedPercent));
  std::string line;
  for (const std::string& p : parts) line += (line.empty() ? "" : " | ") + p;
  return line;
}

}  // namespace quarn::panel
