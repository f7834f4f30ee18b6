/*
 * Supplies the control's fixed answers and decides which stored versions load.
 */
#include "control/control_hooks.h"

#include "control/quarnocx_ids.h"
#include "control/resources.h"

namespace quarn::control {

VersionExchange LoadVersion(std::optional<uint32_t> stored) {
  // A stored 0x00010001 is refused and handed back unchanged; 0x00000005 or nothing continues as
  // 0x00010000.
  if (stored && *stored > kControlVersion) return {false, *stored};
  return {true, kControlVersion};
}

std::string_view UserTypeName() { return LoadResString(IDS_QUARNOCX); }

std::vector<automation::CLSID> PropertyPages() { return {kClsidPropPage}; }

std::vector<automation::OleVerb> Verbs() {
  return {{automation::OLEIVERB_PRIMARY, "&Edit"}, {automation::OLEIVERB_PROPERTIES, "&Properties..."}};
}

}  // namespace quarn::control
