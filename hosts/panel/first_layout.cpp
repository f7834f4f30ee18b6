/*
 * Turns layout records into the text of a layout file, with no widget or control involved.
 * FirstLayoutText starts from an empty list and WithReadOut from the records it parses out of a
 * given text. Both place read-outs with the same margins and finish in layout::WriteLayout.
 */
#include "hosts/panel/first_layout.h"

#include <algorithm>
#include <cstdint>
#include <variant>
#include <vector>

#include "layout/layout_file.h"

namespace quarn::panel {

namespace {
constexpr int kMargin = 10, kDroWidth = 240, kDroHeight = 44, kRowGap = 8;
constexpr int kEstopWidth = 128, kEstopHeight = 96, kPadSize = 160;
// Display modes of the read-outs' records: 0 millimetres, 1 inches.
layout::Rect At(int x, int y, int w, int h) { return {x, x + w, y, y + h}; }
}  // namespace

std::string FirstLayoutText(const std::array<bool, 6>& enabled, int units) {
  std::vector<layout::LayoutRecord> records;
  int y = kMargin;
  for (int a = 0; a < 6; ++a) {
    if (!enabled[size_t(a)]) continue;
    layout::DroRecord dro;
    dro.rect = At(kMargin + kLabelWidth, y, kDroWidth, kDroHeight);
    dro.source = a;
    dro.displayMode = units == 1 ? 1 : 0;
    records.push_back(dro);
    // Only an enabled axis moves y on, so disabled ones leave no gap: with X and Z on, X sits at
    // 10 and Z at 62.
    y += kDroHeight + kRowGap;
  }
  const int right = kMargin + kLabelWidth + kDroWidth + 2 * kMargin;
  layout::EmgRecord estop;
  estop.rect = At(right, kMargin, kEstopWidth, kEstopHeight);
  records.push_back(estop);
  // The pad drives both axes, so either one being enabled is enough to place it.
  if (enabled[0] || enabled[1]) {
    layout::JogRecord pad;
    pad.rect = At(right, kMargin + kEstopHeight + kMargin, kPadSize, kPadSize);
    pad.horizontalAxis = 0;
    pad.verticalAxis = 1;
    records.push_back(pad);
  }
  return layout::WriteLayout(records);
}

std::string WithReadOut(std::string_view text, const std::array<bool, 6>& enabled, int units) {
  std::vector<layout::LayoutRecord> records = layout::ReadLayout(text, layout::JogRecords::Read);
  std::array<bool, 6> shown{};
  // 64 bits wide, so that adding the gap to a very large bottom cannot overflow before the cap.
  int64_t bottom = 0;
  for (const layout::LayoutRecord& r : records) {
    std::visit([&](const auto& rec) { bottom = std::max<int64_t>(bottom, rec.rect.bottom); }, r);
    if (const auto* d = std::get_if<layout::DroRecord>(&r); d && d->source >= 0 && d->source < 6)
      shown[size_t(d->source)] = true;
  }
  // With X and Y enabled and only X shown, the first loop picks 1; the second runs only when every
  // enabled axis is shown.
  int source = -1;
  for (int a = 0; a < 6 && source < 0; ++a)
    if (enabled[size_t(a)] && !shown[size_t(a)]) source = a;
  for (int a = 0; a < 6 && source < 0; ++a)
    if (enabled[size_t(a)]) source = a;
  layout::DroRecord dro;
  // Kept inside the 16 bits a placement takes.
  const int y = int(std::min<int64_t>(bottom + kRowGap, 30000));
  dro.rect = At(kMargin + kLabelWidth, y, kDroWidth, kDroHeight);
  dro.source = source < 0 ? 0 : source;
  dro.displayMode = units == 1 ? 1 : 0;
  records.push_back(dro);
  return layout::WriteLayout(records);
}

}  // namespace quarn::panel
