#pragma once
// The configuration loader: rebuilds the configuration part of the engine
// block from the machine settings, resets the live fields it owns and leaves
// the engine in the emergency state. It cannot fail: a missing key gives its
// default and every integer is accepted (byte fields keep the low 8 bits).
//
// The driver may be reading the block meanwhile; the configured flag is 0
// for the whole run and 1 only after the last field. Every store is one
// relaxed atomic store of an aligned field.
#include "engine/engine_block.h"
#include "settings/settings_reader.h"

namespace quarn::engine {

void ConfigLoader(const settings::SettingsReader& settings, const EngineBlock& block);

}  // namespace quarn::engine
