/*
 * Opens a regular file and feeds it to ReadLayout through a callback over its descriptor.
 */
#include "layout/layout_file_io.h"

#include <unistd.h>

#include <cerrno>

#include "platform/files/whole_file.h"

namespace quarn::layout {

std::optional<LayoutRead> ReadLayoutFile(const std::string& path, const ReadLimits& limits, JogRecords jog) {
  files::ReadStatus status;
  const files::Fd fd = files::OpenRegularFile(path, &status);
  if (!fd.valid()) return std::nullopt;

  const ByteSource source = [&fd](char* buffer, size_t size) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer, size);
      // A read interrupted by a signal is retried; other errors pass on as -1.
      if (n >= 0 || errno != EINTR) return n;
    }
  };
  return ReadLayout(source, limits, jog);
}

}  // namespace quarn::layout
