/*
 * Looks up fixed strings by number with a linear scan; the returned views point at literals, so
 * they stay valid while the module is loaded.
 */
#include "control/resources.h"

namespace quarn::control {

namespace {
struct StringEntry {
  int id;
  std::string_view text;
};
constexpr StringEntry kStrings[] = {
    {IDS_QUARNOCX, "Quarnocx Control"},
    {IDS_QUARNOCX_PPG, "Quarnocx Property Page"},
    {IDS_QUARNOCX_PPG_CAPTION, "General"},
};
}  // namespace

std::string_view LoadResString(int id) {
  for (const StringEntry& e : kStrings)
    if (e.id == id) return e.text;
  return {};
}

}  // namespace quarn::control
