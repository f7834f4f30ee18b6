#pragma once
// Key codes as layout files and the hot-key dialog keep them: the numbers of
// the desktop platform the files come from (letters and digits as their
// upper-case characters, F1 0x70, the arrows 0x25 to 0x28, ...). A key
// without a code (Menu and Meta among them) gives 0, which means "no key".
#include <cstdint>

namespace quarn::widgets {

// `qtKey` is a Qt::Key; `keypad` when the key came from the number pad.
int32_t VirtualKeyFromQt(int qtKey, bool keypad = false);

}  // namespace quarn::widgets
