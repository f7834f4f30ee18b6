#pragma once
// The configuration loader: rebuilds the configuration part of the engine
// block from the machine settings, resets the live fields it owns and leaves
// the engine in the emergency state. It cannot fail: a missing key gives its
// default and every integer is accepted (byte fields keep the low 8 bits),
// except the pulse width, which is never shorter than 1 us of `clockHz`.
//
// The driver may be reading the block meanwhile; the configured flag is 0
// for the whole run and 1 only after the last field. Every store is one
// relaxed atomic store of an aligned field.
#include "engine/engine_block.h"
#include "settings/settings_reader.h"

namespace quarn::engine {

void ConfigLoader(const settings::SettingsReader& settings, const EngineBlock& block, int64_t clockHz);

// The settings of one row as the loader reads them, whole, before they are
// cut to the block's fields: for readers that must see what the block will
// hold and what it could not (quarn-hal's wiring).
struct SignalSetting {
  int32_t select = 0;  // inputs and outputs; 1 for the emergency input, which has no key
  int32_t pin = 0;
  int32_t port = 0;
  int32_t neg = 0;
};
struct AxisSetting {
  int32_t on = 0;  // pins are read only when it is not 0
  SignalSetting step;
  SignalSetting dir;
};
struct EncoderSetting {
  int32_t select = 0;
  int32_t pinA = 0, portA = 0, pinB = 0, portB = 0;
};
struct PortSetting {
  int32_t on = 0;
  int32_t address = 0;        // index into settings::kPortAddresses, or settings::kOtherAddress
  int32_t customAddress = 0;  // read only for settings::kOtherAddress
};
struct PortSettings {
  PortSetting ports[2];
  int32_t spindleOn = 0;  // SpindleControl, read between the on keys and the addresses
};

// `row` 0 to 6 (X to C, the spindle), `entry` and `e` the block's numbers;
// each reads its row's keys with the loader's defaults, in its order.
AxisSetting ReadAxisSetting(const settings::SettingsReader& s, int row);
SignalSetting ReadInputSetting(const settings::SettingsReader& s, int entry);
SignalSetting ReadOutputSetting(const settings::SettingsReader& s, int entry);
EncoderSetting ReadEncoderSetting(const settings::SettingsReader& s, int e);
PortSettings ReadPortSettings(const settings::SettingsReader& s);

}  // namespace quarn::engine
