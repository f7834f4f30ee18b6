#pragma once
// quarn-panel's status line as plain text from what the control reports:
// the engine, the e-stop, the limits, the unit and the jog mode. No widgets.
#include <cstdint>
#include <string>
#include <vector>

namespace quarn::panel {

inline constexpr char kNoEngine[] = "No engine: start quarn-engine or ./quarn machine --sim";
inline constexpr char kEngineLost[] = "Engine lost";
inline constexpr char kNoAxis[] = "No axis is enabled: Machine > Configure";

struct StatusFacts {
  bool engineFound = false;  // InitEngine and StartEngine succeeded
  int32_t state = 0;         // EngineState()
  // The active limits' captions ("Limit X ++"), in signal order.
  std::vector<std::string> limits;
  int units = 0;  // DisplayUnits()
  int increment = 1;
  int speedPercent = 30;
};

// The parts joined by " | ".
std::string StatusLine(const StatusFacts& facts);

// The limit entries among the input signals: "Limit X ++" to "Limit C --",
// not the home switches.
constexpr bool IsLimitSignal(int signal) { return signal >= 0 && signal < 18 && signal % 3 != 2; }

}  // namespace quarn::panel
