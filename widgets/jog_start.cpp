/*
 * Starts, stops and re-speeds a jog by writing fields of one axis record in the engine block, and
 * matches key codes against the pad's hot keys.
 */
#include "widgets/jog_start.h"

#include "widgets/jog_geometry.h"

namespace quarn::widgets {

namespace eb = engine;

bool StartJogIfIdle(const eb::EngineBlock& b, int32_t axis, const JogStart& s) {
  if (!IsJogAxis(axis)) return false;
  if (b.Byte(eb::AxisField(axis, eb::axis::kJogActive)) != 0) return false;
  b.SetI32(eb::AxisField(axis, eb::axis::kJogDir), s.direction);
  b.SetI32(eb::AxisField(axis, eb::axis::kJogSpeed), s.speed);
  b.SetI32(eb::AxisField(axis, eb::axis::kJogAccel), s.acceleration);
  b.SetI32(eb::AxisField(axis, eb::axis::kJogTarget), s.target);
  // A stop request left from the previous jog would otherwise still stand when the new one begins.
  b.SetByte(eb::AxisField(axis, eb::axis::kJogStop), 0);
  // Last, and released after the parameters: the driver starts on it.
  eb::Store<uint8_t>(b.data(), eb::AxisField(axis, eb::axis::kJogActive), 1, std::memory_order_release);
  return true;
}

void RequestJogStop(const eb::EngineBlock& b, int32_t axis) {
  if (IsJogAxis(axis)) b.SetByte(eb::AxisField(axis, eb::axis::kJogStop), 1);
}

void WriteJogSpeed(const eb::EngineBlock& b, int32_t axis, int32_t speed) {
  if (IsJogAxis(axis)) b.SetI32(eb::AxisField(axis, eb::axis::kJogSpeed), speed);
}

std::optional<int> HotKeySlotFor(const HotKeys& keys, int32_t code) {
  // Unassigned slots hold 0, so without this test code 0 would match the first empty slot.
  if (code == 0) return std::nullopt;
  for (int slot = 0; slot < int(keys.size()); ++slot)
    if (keys[size_t(slot)] == code) return slot;
  return std::nullopt;
}

std::optional<JogPair> HotKeyPairFor(const HotKeys& keys, int32_t code) {
  if (code == 0) return std::nullopt;
  // A code held by both pairs counts as horizontal, in agreement with HotKeySlotFor, whose scan
  // meets slots 0 and 1 first.
  if (code == keys[kHotHorizontalPlus] || code == keys[kHotHorizontalMinus]) return JogPair::Horizontal;
  if (code == keys[kHotVerticalPlus] || code == keys[kHotVerticalMinus]) return JogPair::Vertical;
  return std::nullopt;
}

}  // namespace quarn::widgets
