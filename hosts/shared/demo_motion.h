#pragma once
// The demo's motion: keeps axes jogging back and forth in the engine block,
// so that the read-outs show the engine's values moving. The simulated
// engine moves an axis only while it is jogged, and drops every jog while
// the emergency is latched; the demo starts its jogs only once the
// configuration is loaded and the machine released, and starts them again
// after every release.
//
// The block is the control's, reached through its host access; the fields
// are those of an axis record, written as the jog handshake wants them:
// parameters first, the jog-active byte last with release order. The engine
// clears jog active when a jog has stopped.
#include <cstdint>
#include <vector>

namespace quarn::hosts {

namespace demo_block {
inline constexpr int kAxisRecords = 32796;
inline constexpr int kAxisRecordSize = 72;
inline constexpr int kJogSpeed = 16;      // 1/256 step per second
inline constexpr int kJogTarget = 20;     // 1/256 step per second
inline constexpr int kJogAccel = 24;      // speed units per 40 us period
inline constexpr int kJogStop = 30;       // 1 asks the engine to stop
inline constexpr int kJogActive = 32;     // 1 starts; the engine clears it
inline constexpr int kJogDirection = 36;  // 1 the "++" direction, 0 "--"
inline constexpr int kConfiguredFlag = 32784;
inline constexpr int kEmergencyFlag = 33999;
inline constexpr int kBlockSize = 34048;
}  // namespace demo_block

struct DemoJog {
  int axis = 0;                // 0 to 5: X, Y, Z, A, B, C
  int32_t stepsPerSecond = 0;  // 1 to 25000
  int32_t turnMs = 1000;       // how long each way lasts before the stop
};

class DemoMotion {
 public:
  // Replaces an earlier jog of the same axis. Axes outside 0 to 5 and
  // speeds outside 1 to 25000 are left out.
  void Add(const DemoJog& jog);
  bool Empty() const { return axes_.empty(); }

  // One look at the block (kBlockSize bytes) at time `nowMs`: starts jogs
  // once the machine is configured and released, asks for a stop when a
  // jog has run its time, and starts the other way when the engine has
  // stopped it.
  void Tick(uint8_t* block, int64_t nowMs);

 private:
  struct Axis {
    DemoJog jog;
    int32_t direction = 1;
    bool ours = false;      // our jog is in the block
    bool stopping = false;  // we asked it to stop
    int64_t startedMs = 0;
  };
  std::vector<Axis> axes_;
};

}  // namespace quarn::hosts
