#pragma once
// quarn-panel's status line as plain text from what the control reports:
// the engine, the e-stop, the limits, homing, the offset set, the unit and
// the jog mode; and why a home or a touch-off was refused, from the same
// facts. Every text the operator reads of these is here. No widgets.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quarn::panel {

inline constexpr char kNoEngine[] = "No engine: start quarn-engine or ./quarn machine --sim";
inline constexpr char kEngineLost[] = "Engine lost";
inline constexpr char kNoAxis[] = "No axis is enabled: Machine > Configure";
inline constexpr char kHoming[] = "Homing";
inline constexpr char kHomeNotFound[] = "home switch not found";
inline constexpr char kNotHomed[] = "not homed";
inline constexpr char kOffsetSetPart[] = "Offset set ";  // and the number, 1 to 6

// EngineState's bits the panel reads.
namespace state {
inline constexpr int32_t kLatched = 1 << 1;
inline constexpr int32_t kMotion = 1 << 2;
inline constexpr int32_t kLimit = 1 << 3;
inline constexpr int32_t kEstopInput = 1 << 4;
inline constexpr int32_t kLost = 1 << 5;
inline constexpr int32_t kSimulation = 1 << 6;
inline constexpr int32_t kHoming = 1 << 7;
inline constexpr int32_t kHomeNotFound = 1 << 8;
inline constexpr int32_t kUnconfigured = 1 << 9;
}  // namespace state

inline constexpr int kAxisCount = 6;

struct StatusFacts {
  bool engineFound = false;  // InitEngine and StartEngine succeeded
  int32_t state = 0;         // EngineState()
  // The active limits' captions ("Limit X ++"), in signal order.
  std::vector<std::string> limits;
  int units = 0;  // DisplayUnits()
  int increment = 1;
  int speedPercent = 30;
  std::array<bool, kAxisCount> enabled{};  // AxisEnabled(0 to 5)
  std::array<bool, kAxisCount> homed{};    // AxisHomed(0 to 5)
  int offsetSet = 0;                       // ActiveOffsetSet(); outside 1 to 6 not shown
};

// The parts joined by " | ".
std::string StatusLine(const StatusFacts& facts);

// "X" to "C"; "All" for -1 (every enabled axis), "?" for anything else.
const char* AxisName(int axis);

// The message for a refused HomeAxis(axis) (-1: HomeAll), "Home X refused:
// the e-stop is latched", and for a refused TouchOff(axis); the reason is
// read from the facts just after the refusal.
std::string HomeRefusal(const StatusFacts& facts, int axis);
std::string TouchOffRefusal(const StatusFacts& facts, int axis);

// The limit entries among the input signals: "Limit X ++" to "Limit C --",
// not the home switches.
constexpr bool IsLimitSignal(int signal) { return signal >= 0 && signal < 18 && signal % 3 != 2; }

}  // namespace quarn::panel
