#pragma once
// What the Machine I/O dialog lists and how its wiring check walks, as plain
// functions over the pin plan and the input levels, so the dialog itself
// only shows them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_block.h"
#include "engine/pin_plan.h"

namespace quarn::settings {

// One configured input or output, by its block entry.
struct IoRow {
  int entry = 0;
  std::string name;
  int32_t port = 0;
  int32_t pin = 0;
  bool negated = false;
  // The other signals on the same port and pin, in plan order.
  std::vector<std::string> sharesWith;
};

// The used inputs (outputs) of `plan`, in the block's entry order. Pin 0
// is no pin and shares with nothing.
std::vector<IoRow> InputRows(const engine::PinPlan& plan);
std::vector<IoRow> OutputRows(const engine::PinPlan& plan);

// "Limit X --  port 1  pin 11  low active  shares pin 11 with Home X",
// then "  changed" when `changed` and "  passed" when `passed`.
std::string InputRowText(const IoRow& row, bool changed, bool passed);
// The same without the marks, for an output's toggle.
std::string OutputRowText(const IoRow& row);

using InputLevels = std::array<bool, engine::input::kCount>;

// The levels the engine writes, one per input entry.
InputLevels ReadInputLevels(const engine::EngineBlock& block);

// When each input's level last changed, to mark a row for a second.
class LevelWatch {
 public:
  static constexpr int64_t kMarkMs = 1000;
  // The first reading sets the levels without marking anything.
  void Update(const InputLevels& levels, int64_t nowMs);
  bool Changed(int entry, int64_t nowMs) const;

 private:
  bool seen_ = false;
  InputLevels levels_{};
  std::array<int64_t, engine::input::kCount> changedAt_{};
  std::array<bool, engine::input::kCount> everChanged_{};
};

// The guided check: each input in turn is to go active and back. One that
// is active when the check starts is not walked: the summary names it with
// the polarity hint, since a normally closed switch read the wrong way round
// looks exactly like that.
class WiringCheck {
 public:
  enum class Outcome { Pending, Passed, Skipped, NeverSeen, ActiveAtStart };

  void Start(const std::vector<IoRow>& rows, const InputLevels& levels);
  // Follows the level of the input being walked; true when the prompt changed.
  bool Update(const InputLevels& levels);
  // The operator gives up on the current input: "skipped" when it went
  // active at least once, "never seen" when it did not.
  void Skip();

  bool Running() const { return running_; }
  bool Finished() const { return finished_; }
  // "Press Limit X --", "Release Limit X --"; empty when not running.
  std::string Prompt() const;
  // One line per kind that has inputs, after the check ends.
  std::string Summary() const;
  Outcome OutcomeOf(int entry) const;

 private:
  void Next();

  struct Item {
    IoRow row;
    Outcome outcome = Outcome::Pending;
  };
  std::vector<Item> items_;
  size_t current_ = 0;
  bool pressed_ = false;  // the current input went active
  bool running_ = false;
  bool finished_ = false;
};

}  // namespace quarn::settings
