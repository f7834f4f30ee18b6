#pragma once
// Reading a layout file from disk. Only a regular file is read: a FIFO, a
// device or a directory in its place reads as a missing file, at once,
// without waiting for a writer. Plain POSIX, no Qt.
#include <optional>
#include <string>

#include "layout/layout_file.h"

namespace quarn::layout {

// nullopt when `path` (the file name's bytes) cannot be opened or is not a
// regular file; otherwise what ReadLayout makes of it, within `limits`,
// JOG records as `jog` says.
std::optional<LayoutRead> ReadLayoutFile(const std::string& path, const ReadLimits& limits = {},
                                         JogRecords jog = JogRecords::Skip);

}  // namespace quarn::layout
