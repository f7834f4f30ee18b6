#include "settings/free_pins.h"

#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

namespace {

// The signal pages count what the ports page has applied, so they read the
// keys as the loader does: absent means not in use.
int32_t PortsInUse(const SettingsReader& s) {
  int32_t n = 0;
  for (const PortKeys& port : kPorts) n += s.IsSelected(port.on, port.loaderOn) ? 1 : 0;
  return n;
}

}  // namespace

int32_t FreeInputPins(const SettingsReader& s) { return kInputPinsPerPort * PortsInUse(s); }

int32_t FreeOutputPins(const SettingsReader& s) {
  int32_t free = kOutputPinsPerPort * PortsInUse(s);
  for (const AxisSignals& axis : kAxisSignals) free -= s.IsSelected(axis.on, axis.loader.on) ? kPinsPerAxis : 0;
  return free;
}

}  // namespace quarn::settings
