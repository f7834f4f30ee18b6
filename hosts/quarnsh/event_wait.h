#pragma once
// quarnsh's wait: the event loop runs (timers, the sweep, the engine's
// replies) for at least the given time, never less.
#include <cstdint>

namespace quarn::quarnsh {

void WaitMilliseconds(int32_t ms);

}  // namespace quarn::quarnsh
