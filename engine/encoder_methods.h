#pragma once
// The arithmetic of the encoder and colour methods, on the block alone: the
// control's automation methods are one-line calls to these.
//
// Numbers come straight from the host. An encoder outside 0 to 2, an axis
// outside 0 to 6 or a memory outside 0 to 15 has no record or slot to touch:
// writers change nothing and readers give 0. The active-memory number is
// written by the driver and by hosts alike; one outside 0 to 15 selects no
// memory and 0 is subtracted.
//
// All on the user-interface thread, each field one relaxed access, while the
// driver writes the counts at the same time.
#include <cstdint>
#include <optional>

#include "engine/engine_block.h"

namespace quarn::engine {

enum class EncoderCount { Abs, Inc };
enum class LengthUnit { Millimetres, Inches };

constexpr bool ValidEncoder(int e) { return e >= 0 && e < encoder::kCount; }
constexpr bool ValidAxis(int a) { return a >= 0 && a < axis::kCount; }
constexpr bool ValidEncoderMemory(int m) { return m >= 0 && m < encoder::kMemoryCount; }

// A calibration in counts per inch times the first gives counts per
// millimetre; one in counts per millimetre times the second, counts per inch.
inline constexpr double kInchesPerMillimetre = 0.03937007874015748;
inline constexpr double kMillimetresPerInch = 25.4;

void AxisChangeColor(EngineBlock block, int axis, int32_t color);
void EncoderSetColor(EngineBlock block, int encoder, int32_t color);
void EncoderSetCount(EngineBlock block, int encoder, EncoderCount which, int32_t count);
void EncoderSetMemory(EngineBlock block, int encoder, int memory, int32_t value);
// Keeps the active memory as it was when `memory` is outside 0 to 15.
void EncoderUseMemory(EngineBlock block, int encoder, int memory);

// The value of the active memory: 0 when the encoder or the active number is
// out of range.
int32_t EncoderActiveOffset(EngineBlock block, int encoder);
// Count less the active memory, wrapping in 32 bits.
int32_t EncoderGetCount(EngineBlock block, int encoder, EncoderCount which);
// The active memory's number, narrowed to 16 bits as the interface returns it.
int16_t EncoderGetActiveMemory(EngineBlock block, int encoder);

// What a reading is divided by: `cal` counts per unit of the settings' units
// (0 millimetres, 1 inches). Any other units value leaves `cal` as it is.
constexpr double ConversionDivisor(LengthUnit unit, double cal, int32_t units) {
  if (unit == LengthUnit::Millimetres) return units == 1 ? cal * kInchesPerMillimetre : cal;
  return units == 0 ? cal * kMillimetresPerInch : cal;
}

// (count - active memory) / divisor, the difference taken in floating point
// so it does not wrap; encoder e divides by cal[e]. 0 for an encoder out of
// range.
double EncoderGetLength(EngineBlock block, int encoder, EncoderCount which, LengthUnit unit,
                        const double (&cal)[encoder::kCount], int32_t units);

}  // namespace quarn::engine
