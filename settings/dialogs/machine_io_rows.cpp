/*
 * Turns a pin plan into display rows and their text, and follows the input levels over time for
 * the change marks and the wiring check. The rows hold their own copies of names and pins, so they
 * can outlive the plan. LevelWatch and WiringCheck are stepped from outside with whole readings
 * and, for the marks, the time; they touch neither the engine nor a clock. Within a run the
 * check's current_ only moves forward, from one pending input to the next, and Next() ends the run
 * when none is left.
 */
#include "settings/dialogs/machine_io_rows.h"

namespace quarn::settings {

namespace {

namespace eb = engine;

// Every pin the plan uses, for the shared-pin marks.
std::vector<const eb::PlannedPin*> AllPins(const eb::PinPlan& plan) {
  // The pointers lead into the plan, so they hold only while it exists, and their addresses tell
  // one pin from another.
  std::vector<const eb::PlannedPin*> pins;
  for (const auto& a : plan.axes)
    if (a.on) {
      pins.push_back(&a.step);
      pins.push_back(&a.dir);
    }
  for (const auto& s : plan.inputs)
    if (s.used) pins.push_back(&s.pin);
  for (const auto& s : plan.outputs)
    if (s.used) pins.push_back(&s.pin);
  for (const auto& e : plan.encoders)
    if (e.used) {
      pins.push_back(&e.a);
      pins.push_back(&e.b);
    }
  return pins;
}

template <size_t N>
std::vector<IoRow> RowsOf(const std::array<eb::PinPlan::Signal, N>& signals, const eb::PinPlan& plan) {
  const std::vector<const eb::PlannedPin*> all = AllPins(plan);
  std::vector<IoRow> rows;
  for (size_t n = 0; n < N; ++n) {
    // Must stay a reference: the sharing test leaves out the row's own pin by address, and a copy
    // would make each row share with itself.
    const eb::PinPlan::Signal& s = signals[n];
    if (!s.used) continue;
    IoRow row{int(n), s.pin.signal, s.pin.port, s.pin.pin, s.pin.negated, {}};
    // An unreadable pin is left out on both sides. The match needs port and pin, so pin 11 on port
    // 1 and pin 11 on port 2 do not share; step, direction and encoder pins count as well.
    if (row.pin != 0 && !s.pin.unreadable)
      for (const eb::PlannedPin* other : all)
        if (other != &s.pin && !other->unreadable && other->port == row.port && other->pin == row.pin)
          row.sharesWith.push_back(other->signal);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::vector<IoRow> InputRows(const eb::PinPlan& plan) { return RowsOf(plan.inputs, plan); }
std::vector<IoRow> OutputRows(const eb::PinPlan& plan) { return RowsOf(plan.outputs, plan); }

std::string OutputRowText(const IoRow& row) {
  std::string text = row.name + "  port " + std::to_string(row.port) + "  pin " + std::to_string(row.pin);
  if (row.negated) text += "  low active";
  if (!row.sharesWith.empty()) {
    text += "  shares pin " + std::to_string(row.pin) + " with ";
    for (size_t i = 0; i < row.sharesWith.size(); ++i) text += (i ? ", " : "") + row.sharesWith[i];
  }
  return text;
}

std::string InputRowText(const IoRow& row, bool changed, bool passed) {
  std::string text = OutputRowText(row);
  if (changed) text += "  changed";
  if (passed) text += "  passed";
  return text;
}

InputLevels ReadInputLevels(const eb::EngineBlock& block) {
  InputLevels levels{};
  // Any byte other than 0 counts as active.
  for (int n = 0; n < eb::input::kCount; ++n)
    levels[size_t(n)] = block.Byte(eb::InputField(n, eb::input::kDriver8)) != 0;
  return levels;
}

void LevelWatch::Update(const InputLevels& levels, int64_t nowMs) {
  // Before the first reading levels_ is all false, so comparing then would mark every active input
  // as changed.
  for (size_t n = 0; n < levels.size(); ++n)
    if (seen_ && levels[n] != levels_[n]) {
      changedAt_[n] = nowMs;
      everChanged_[n] = true;
    }
  // Stored after the comparison, which needs the previous reading.
  levels_ = levels;
  seen_ = true;
}

bool LevelWatch::Changed(int entry, int64_t nowMs) const {
  if (entry < 0 || entry >= eb::input::kCount) return false;
  const size_t n = size_t(entry);
  // changedAt_ starts at 0, so without everChanged_ every row would be marked during the clock's
  // first second. A change at 5000 is marked up to 5999 and clear at 6000.
  return everChanged_[n] && nowMs - changedAt_[n] < kMarkMs;
}

void WiringCheck::Start(const std::vector<IoRow>& rows, const InputLevels& levels) {
  // Drops the outcomes of an earlier run, and with them its passed marks.
  items_.clear();
  for (const IoRow& row : rows) {
    const bool active = row.entry >= 0 && row.entry < eb::input::kCount && levels[size_t(row.entry)];
    items_.push_back({row, active ? Outcome::ActiveAtStart : Outcome::Pending});
  }
  current_ = 0;
  pressed_ = false;
  running_ = true;
  finished_ = false;
  while (current_ < items_.size() && items_[current_].outcome != Outcome::Pending) ++current_;
  // Nothing is pending when there are no rows or all were active. Next() then finishes the check,
  // which would otherwise run on with no prompt.
  if (current_ == items_.size()) Next();
}

bool WiringCheck::Update(const InputLevels& levels) {
  if (!running_ || current_ >= items_.size()) return false;
  const int entry = items_[current_].row.entry;
  const bool active = entry >= 0 && entry < eb::input::kCount && levels[size_t(entry)];
  // A pass takes two calls: over the readings off, on, on, off, the second sets pressed_, the
  // third changes nothing and the fourth passes the input. A pulse that falls between two readings
  // is not seen.
  if (!pressed_ && active) {
    pressed_ = true;
    return true;
  }
  if (pressed_ && !active) {
    items_[current_].outcome = Outcome::Passed;
    Next();
    return true;
  }
  return false;
}

void WiringCheck::Skip() {
  if (!running_ || current_ >= items_.size()) return;
  // Decided before Next(), which clears pressed_.
  items_[current_].outcome = pressed_ ? Outcome::Skipped : Outcome::NeverSeen;
  Next();
}

void WiringCheck::Next() {
  // Each input starts unpressed. One that is already active when its turn comes counts as pressed
  // at the next Update and then needs only its release.
  pressed_ = false;
  while (current_ < items_.size() && items_[current_].outcome != Outcome::Pending) ++current_;
  if (current_ < items_.size()) return;
  running_ = false;
  finished_ = true;
}

std::string WiringCheck::Prompt() const {
  if (!running_ || current_ >= items_.size()) return {};
  return (pressed_ ? "Release " : "Press ") + items_[current_].row.name;
}

std::string WiringCheck::Summary() const {
  if (!finished_) return {};
  // Names come in row order; an empty list makes the line below drop its heading too.
  const auto names = [this](Outcome o) {
    std::string list;
    for (const Item& i : items_)
      if (i.outcome == o) list += (list.empty() ? "" : ", ") + i.row.name;
    return list;
  };
  std::string text;
  const auto line = [&text](const char* head, const std::string& list) {
    // The line break goes in front of every line but the first, so the text does not end in one.
    if (!list.empty()) text += (text.empty() ? "" : "\n") + std::string(head) + list;
  };
  line("Passed: ", names(Outcome::Passed));
  line("Skipped: ", names(Outcome::Skipped));
  line("Never seen: ", names(Outcome::NeverSeen));
  // These get a line each instead of a shared list, because the hint depends on the input's own
  // polarity.
  for (const Item& i : items_)
    if (i.outcome == Outcome::ActiveAtStart)
      line("", i.row.name + " is active now: is it wired normally closed? Its Low Active box is " +
                   (i.row.negated ? "ticked" : "not ticked"));
  return text;
}

// Outcomes stay after the check ends, until the next Start. An entry that is not in the check
// gives Pending, as does every entry before the first run.
WiringCheck::Outcome WiringCheck::OutcomeOf(int entry) const {
  for (const Item& i : items_)
    if (i.row.entry == entry) return i.outcome;
  return Outcome::Pending;
}

}  // namespace quarn::settings
