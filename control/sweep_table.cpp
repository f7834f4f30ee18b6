#include "control/sweep_table.h"

#include <algorithm>

namespace quarn::control {

void SweepTable::Reserve(size_t count) {
  if (entries_.capacity() >= count) return;
  const size_t room = std::max({count, entries_.capacity() * 2, size_t{16}});
  entries_.reserve(room);
  widgets_.reserve(room);
  positions_.reserve(room);
}

SweepTable::Entry SweepTable::EntryFor(const widgets::PanelWidget& widget) {
  widgets::PanelWidget::StillCheck check;
  if (!widget.GetStillCheck(&check) || check.value == kAlways) return Entry{};
  return Entry{check.value, check.color, check.lastValue, check.lastColor};
}

void SweepTable::Rebuild(const WidgetList& list) {
  entries_.clear();
  widgets_.clear();
  positions_.clear();
  for (WidgetList::Position pos = list.HeadPosition(); pos;) {
    const WidgetList::Position here = pos;
    widgets::PanelWidget* widget = list.GetNext(pos);
    entries_.push_back(EntryFor(*widget));
    widgets_.push_back(widget);
    positions_.push_back(here);
  }
}

void SweepTable::Resync(size_t i) { entries_[i] = EntryFor(*widgets_[i]); }

}  // namespace quarn::control
