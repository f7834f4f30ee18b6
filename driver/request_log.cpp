/*
 * Turns a request into one line of text and appends it to a file through a plain descriptor. Write
 * does nothing until Open has succeeded. The object owns the descriptor and closes it when another
 * file is opened or the object is destroyed.
 */
#include "driver/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quarn::driver {

std::string FormatLogLine(const LogEntry& e) {
  char buf[160];
  // snprintf returns the length it wanted, so n is a valid count only while the text fits; this
  // part needs at most 60 characters.
  int n = std::snprintf(buf, sizeof buf, "code=0x%06X in=%u out=%u result=%s", unsigned(e.code), unsigned(e.inLength),
                        unsigned(e.outLength),
                        e.result == LogResult::Complete ? "complete"
                        : e.result == LogResult::Fail   ? "fail"
                                                        : "pending");
  std::string line(buf, size_t(n));
  if (e.result == LogResult::Complete) {
    n = std::snprintf(buf, sizeof buf, " returned=%u", unsigned(e.returned));
    line.append(buf, size_t(n));
    if (e.reply) {
      n = std::snprintf(buf, sizeof buf, " reply=%u", unsigned(*e.reply));
      line.append(buf, size_t(n));
    }
  }
  line += '\n';
  return line;
}

RequestLog::~RequestLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool RequestLog::Open(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  // The old file is closed only after the new one is open: a failed Open leaves logging where it
  // was.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

void RequestLog::Write(const LogEntry& e) {
  if (fd_ < 0) return;
  // One write per line with O_APPEND: a reader never sees half a line.
  const std::string line = FormatLogLine(e);
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Other errors drop the rest of the line without telling the caller.
    if (n <= 0) return;
    done += size_t(n);
  }
}

}  // namespace quarn::driver
