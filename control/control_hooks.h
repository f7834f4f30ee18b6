#pragma once
// How the control answers its container: version, flags, status, type name,
// pages and verbs. Plain values so tests and hosts can read them.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/automation/interfaces.h"

namespace quarn::control {

// Persisted control version: major in the high 16 bits, minor in the low.
inline constexpr uint32_t kControlVersion = 0x00010000;

// Property exchange. The control has no properties of its own; only the
// version travels. Loading accepts what an older version of the control
// stored (and data with no version at all) and carries on as the current
// version; data stored by a newer version is refused.
struct VersionExchange {
  bool accepted;
  uint32_t version;  // the version the control continues with
};
VersionExchange LoadVersion(std::optional<uint32_t> stored);
inline constexpr uint32_t SaveVersion() { return kControlVersion; }

// Control flags, as the base class offers them.
enum ControlFlag : uint32_t {
  kFastBeginPaint = 0x1,
  kClipPaintDC = 0x2,
  kPointerInactive = 0x4,
  kNoFlickerActivate = 0x8,
  kWindowlessActivate = 0x10,
  kCanOptimizeDraw = 0x20,
};
inline constexpr uint32_t kBaseControlFlags = kClipPaintDC;
// Paint is not clipped; pointer notifications while inactive; no flicker
// on activation.
constexpr uint32_t ControlFlags(uint32_t base = kBaseControlFlags) {
  return (base & ~uint32_t(kClipPaintDC)) | kPointerInactive | kNoFlickerActivate;
}

inline constexpr uint32_t kMiscStatus = automation::OLEMISC_RECOMPOSEONRESIZE | automation::OLEMISC_CANTLINKINSIDE |
                                        automation::OLEMISC_INSIDEOUT | automation::OLEMISC_INVISIBLEATRUNTIME |
                                        automation::OLEMISC_SETCLIENTSITEFIRST;
static_assert(kMiscStatus == 0x20491);

// The control's type name (string 1).
std::string_view UserTypeName();

// The property pages the control lists: just its own.
std::vector<automation::CLSID> PropertyPages();

// The standard Edit and Properties verbs.
std::vector<automation::OleVerb> Verbs();

}  // namespace quarn::control
