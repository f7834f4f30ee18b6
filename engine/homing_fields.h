#pragma once
// The fields of the axis extension records that the control fills after
// each configuration load (the load zeroes them): soft limits, home speeds,
// home position and home direction of axes X to C, from the homing settings;
// and the work offsets in the axis records' memories once an axis is homed.
#include <cstdint>

#include "engine/engine_block.h"
#include "settings/settings_reader.h"

namespace quarn::engine {

// `units` x `steps` rounded to the nearest step and saturated to 32 bits.
int32_t UnitsToSteps(double units, double steps);

// Also points every axis's active memory at the active offset set.
void WriteHomingFields(const settings::SettingsReader& settings, const EngineBlock& block);

// The search bound of a home request in steps: 1.5 x the travel, or
// 1000 mm (40 inches with `units` 1) when no travel is set; at least 1.
int32_t HomeSearchBound(const settings::SettingsReader& settings, int axis);

// The memory that makes an axis at `position` (steps) read `value` (units).
int32_t TouchOffMemory(int32_t position, double value, double steps);

// Memories 0 to 5 of axis 0 to 5 from the stored offsets of sets 1 to 6, in
// steps, and the active memory for the active set.
void WriteOffsetMemories(const settings::SettingsReader& settings, const EngineBlock& block, int axis);

}  // namespace quarn::engine
