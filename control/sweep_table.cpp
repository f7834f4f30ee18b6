/*
 * Decides cheaply which widgets a sweep has to refresh. Rebuild fills three parallel vectors,
 * where one index means the same widget in each, and FirstMoved scans the entries alone. After a
 * refresh, Resync renews one entry in place. Memory changes are tracked apart, in records gathered
 * once by the constructor.
 */
#include "control/sweep_table.h"

#include <algorithm>

namespace quarn::control {

SweepTable::SweepTable() {
  // One record per distinct memory block the sources read (the spindle and
  // the tool-path entry share the X axis's).
  for (const widgets::DroSourceRow& row : widgets::DroSources()) {
    const auto same = [&](const MemoryRecord& r) { return r.activeMemory == row.activeMemory; };
    if (std::any_of(records_.begin(), records_.begin() + recordCount_, same)) continue;
    records_[recordCount_++] = {uint16_t(row.activeMemory), uint16_t(row.memories), row.memoryCount, 0, 0};
  }
}

// Goes through every record even after a change is found, so that all the last values are brought
// up to date and a change is reported once. An active number outside 0 to memoryCount - 1 counts
// as value 0 and reads nothing from the memories; number 2 reads at memories + 8.
bool SweepTable::MemoriesMoved(const uint8_t* block) {
  bool moved = false;
  for (size_t i = 0; i < recordCount_; ++i) {
    MemoryRecord& r = records_[i];
    const int32_t active = engine::Load<int32_t>(block, r.activeMemory);
    const int32_t value =
        active >= 0 && active < r.memoryCount ? engine::Load<int32_t>(block, r.memories + 4 * size_t(active)) : 0;
    if (active != r.lastActive || value != r.lastValue) {
      r.lastActive = active;
      r.lastValue = value;
      moved = true;
    }
  }
  return moved;
}

void SweepTable::Reserve(size_t count) {
  if (entries_.capacity() >= count) return;
  // Doubling keeps repeated appends cheap: going from 16 to 17 widgets asks for room for 32.
  const size_t room = std::max({count, entries_.capacity() * 2, size_t{16}});
  entries_.reserve(room);
  widgets_.reserve(room);
  positions_.reserve(room);
}

SweepTable::Entry SweepTable::EntryFor(const widgets::PanelWidget& widget) {
  widgets::PanelWidget::StillCheck check;
  if (!widget.GetStillCheck(&check) || check.value == kAlways) return Entry{};
  // Offsets the sweep reads unchecked: anything outside the block is
  // refreshed every sweep instead.
  if (!engine::FieldFits<int32_t>(check.value, engine::kEngineBlockSize) ||
      !engine::FieldFits<uint32_t>(check.color, engine::kEngineBlockSize))
    return Entry{};
  return Entry{check.value, check.color, check.lastValue, check.lastColor};
}

void SweepTable::Rebuild(const WidgetList& list) {
  entries_.clear();
  widgets_.clear();
  positions_.clear();
  for (WidgetList::Position pos = list.HeadPosition(); pos;) {
    // GetNext moves `pos` on, so the widget's own position is kept first.
    const WidgetList::Position here = pos;
    widgets::PanelWidget* widget = list.GetNext(pos);
    entries_.push_back(EntryFor(*widget));
    widgets_.push_back(widget);
    positions_.push_back(here);
  }
}

void SweepTable::Resync(size_t i) { entries_[i] = EntryFor(*widgets_[i]); }

size_t SweepTable::FirstMoved(size_t from, const uint8_t* block) const {
  const Entry* const entries = entries_.data();
  const size_t count = entries_.size();
  for (size_t i = from; i < count; ++i)
    if (!Still(entries[i], block)) return i;
  return count;
}

}  // namespace quarn::control
