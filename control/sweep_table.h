#pragma once
// The sweep's view of the WidgetList: one small packed entry per widget, in
// list order, so that walking a panel of still read-outs reads a few cache
// lines of the control's own memory and the block, and touches no widget.
// An entry holds what the widget's still check gave (GetStillCheck): the
// two block offsets and the values last seen there. A widget without a
// still check (an emergency button, a read-out that has not drawn yet) is
// refreshed every sweep.
//
// A read-out also redraws when the active memory of its record, or that
// memory's value, changes; those are few records, not one per read-out, so
// the table watches them once per sweep (MemoriesMoved) rather than in
// every entry, and the walk over still read-outs stays as short.
//
// The table follows the list, not the other way round: whenever the list or
// a widget's still check changes, the control marks the table stale and the
// next sweep rebuilds it. Rebuilding never allocates once Reserve has made
// room for the list; the control reserves when it appends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/widget_list.h"
#include "engine/engine_block.h"
#include "widgets/dro_source.h"
#include "widgets/panel_widget.h"

namespace quarn::control {

class SweepTable {
 public:
  struct Entry {
    uint16_t value = kAlways;  // block offsets; kAlways: refresh every sweep
    uint16_t color = 0;
    int32_t lastValue = 0;
    uint32_t lastColor = 0;
  };
  static constexpr uint16_t kAlways = 0xFFFF;

  SweepTable();

  // Room for `count` widgets, growing geometrically.
  void Reserve(size_t count);
  // The entries of `list`, in its order, from each widget's still check.
  void Rebuild(const WidgetList& list);
  // Entry `i` again from its widget, after a Refresh.
  void Resync(size_t i);

  // The first entry from `from` on that has work: its fields no longer hold
  // what it last saw, or it is refreshed every sweep. Size() when none has.
  // A panel of still read-outs is one tight walk over the entries here.
  size_t FirstMoved(size_t from, const uint8_t* block) const;
  // Whether entry `i` has no work (see FirstMoved).
  bool Still(size_t i, const uint8_t* block) const { return Still(entries_[i], block); }

  // Whether the active memory number of any read-out source's record, or
  // the value of the memory it names, has changed since the last call (the
  // first compares with zeros). When it has, every widget is refreshed once:
  // the still checks do not look at memories.
  bool MemoriesMoved(const uint8_t* block);

  size_t Size() const { return entries_.size(); }
  Entry& At(size_t i) { return entries_[i]; }
  widgets::PanelWidget* Widget(size_t i) const { return widgets_[i]; }
  WidgetList::Position Position(size_t i) const { return positions_[i]; }

 private:
  static Entry EntryFor(const widgets::PanelWidget& widget);
  static bool Still(const Entry& e, const uint8_t* block) {
    // Both fields read and compared without a branch between them.
    return e.value != kAlways &&
           ((static_cast<uint32_t>(engine::Load<int32_t>(block, e.value)) ^ static_cast<uint32_t>(e.lastValue)) |
            (engine::Load<uint32_t>(block, e.color) ^ e.lastColor)) == 0;
  }

  struct MemoryRecord {
    uint16_t activeMemory = 0;  // block offsets
    uint16_t memories = 0;
    int32_t memoryCount = 0;
    int32_t lastActive = 0;
    int32_t lastValue = 0;
  };
  std::array<MemoryRecord, widgets::kDroSourceCount> records_{};
  size_t recordCount_ = 0;

  std::vector<Entry> entries_;                  // walked every sweep
  std::vector<widgets::PanelWidget*> widgets_;  // touched only to refresh
  std::vector<WidgetList::Position> positions_;
};

}  // namespace quarn::control
