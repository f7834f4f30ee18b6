/*
 * Sets and reads the encoder fields of the engine block, and the colour of an axis. A reading is
 * the raw count less the value in the encoder's active memory. Numbers out of range make a setter
 * do nothing and a getter return 0.
 */
#include "engine/encoder_methods.h"

namespace quarn::engine {

namespace {

size_t CountField(EncoderCount which) { return which == EncoderCount::Abs ? encoder::kAbs : encoder::kInc; }

}  // namespace

void AxisChangeColor(EngineBlock block, int axis, int32_t color) {
  if (!ValidAxis(axis)) return;
  block.SetU32(AxisField(axis, axis::kColor), static_cast<uint32_t>(color));
}

void EncoderSetColor(EngineBlock block, int encoder, int32_t color) {
  if (!ValidEncoder(encoder)) return;
  block.SetU32(EncoderField(encoder, encoder::kColor), static_cast<uint32_t>(color));
}

// Writes the raw count, not the reading: with 100 in the active memory, setting 500 reads back as
// 400.
void EncoderSetCount(EngineBlock block, int encoder, EncoderCount which, int32_t count) {
  if (!ValidEncoder(encoder)) return;
  block.SetI32(EncoderField(encoder, CountField(which)), count);
}

void EncoderSetMemory(EngineBlock block, int encoder, int memory, int32_t value) {
  if (!ValidEncoder(encoder) || !ValidEncoderMemory(memory)) return;
  block.SetI32(EncoderMemory(encoder, memory), value);
}

void EncoderUseMemory(EngineBlock block, int encoder, int memory) {
  if (!ValidEncoder(encoder) || !ValidEncoderMemory(memory)) return;
  block.SetI32(EncoderField(encoder, encoder::kActiveMemory), memory);
}

int32_t EncoderActiveOffset(EngineBlock block, int encoder) {
  if (!ValidEncoder(encoder)) return 0;
  // Read once: the number may change under us, the slot must match it.
  const int32_t active = block.EncoderActiveMemory(encoder);
  // An active number outside the valid range counts as no offset.
  return ValidEncoderMemory(active) ? block.I32(EncoderMemory(encoder, active)) : 0;
}

int32_t EncoderGetCount(EngineBlock block, int encoder, EncoderCount which) {
  if (!ValidEncoder(encoder)) return 0;
  const uint32_t count = block.U32(EncoderField(encoder, CountField(which)));
  // Subtracts unsigned so that overflow wraps instead of being undefined: -2147483648 less 1 reads
  // as 2147483647.
  return static_cast<int32_t>(count - static_cast<uint32_t>(EncoderActiveOffset(block, encoder)));
}

int16_t EncoderGetActiveMemory(EngineBlock block, int encoder) {
  if (!ValidEncoder(encoder)) return 0;
  // Gives the number as stored, even one that EncoderActiveOffset would ignore.
  return static_cast<int16_t>(block.EncoderActiveMemory(encoder));
}

double EncoderGetLength(EngineBlock block, int encoder, EncoderCount which, LengthUnit unit,
                        const double (&cal)[encoder::kCount], int32_t units) {
  if (!ValidEncoder(encoder)) return 0.0;
  // A double holds any 32-bit value exactly, so this difference does not wrap as in
  // EncoderGetCount: the same case gives -2147483649.
  const double difference = static_cast<double>(block.I32(EncoderField(encoder, CountField(which)))) -
                            static_cast<double>(EncoderActiveOffset(block, encoder));
  return difference / ConversionDivisor(unit, cal[encoder], units);
}

}  // namespace quarn::engine
