#pragma once
// How a jog pad talks to the engine: the jog fields of an axis record.
// A start is a handshake with the driver: direction, speeds, acceleration
// and the cleared stop request first, jog active = 1 last, and only while
// jog active reads 0 (the driver clears it when the axis has stopped).
// Stops and drag updates are single stores. An axis index outside X to C
// touches nothing. Also which hot key a key code is. No Qt.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/engine_block.h"

namespace quarn::widgets {

struct JogStart {
  int32_t direction = 0;  // 1 plus, 0 minus
  int32_t speed = 0;      // commanded speed
  int32_t acceleration = 0;
  int32_t target = 0;  // target speed
};

// The start rule; false when nothing was written (axis busy or no axis).
bool StartJogIfIdle(const engine::EngineBlock& block, int32_t axis, const JogStart& start);
// Jog stop request = 1.
void RequestJogStop(const engine::EngineBlock& block, int32_t axis);
// The commanded speed of a running drag, whatever jog active says.
void WriteJogSpeed(const engine::EngineBlock& block, int32_t axis, int32_t speed);

// The four hot keys in the pad's order; 0 is no key.
enum HotKeySlot : int { kHotHorizontalPlus = 0, kHotHorizontalMinus, kHotVerticalPlus, kHotVerticalMinus };
using HotKeys = std::array<int32_t, 4>;

// The first slot holding `code`, in slot order; none for code 0.
std::optional<int> HotKeySlotFor(const HotKeys& keys, int32_t code);
// Which pair a released key stops: horizontal when it is either
// horizontal key, else vertical when it is either vertical key.
enum class JogPair { Horizontal, Vertical };
std::optional<JogPair> HotKeyPairFor(const HotKeys& keys, int32_t code);

constexpr bool HotKeyIsHorizontal(int slot) { return slot == kHotHorizontalPlus || slot == kHotHorizontalMinus; }
constexpr int32_t HotKeyDirection(int slot) { return slot == kHotHorizontalPlus || slot == kHotVerticalPlus ? 1 : 0; }

}  // namespace quarn::widgets
