#pragma once
// How a jog pad talks to the engine besides its starts and stops (which go
// through the control's engine::JogGate): a drag's speed update, a single
// store; an axis index outside X to C touches nothing. Also which hot key a
// key code is. No Qt.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/engine_block.h"
#include "engine/jog_gate.h"

namespace quarn::widgets {

using engine::JogStart;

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
