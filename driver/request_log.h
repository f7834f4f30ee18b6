#pragma once
// One line per request, for tests that check what the engine was asked.
//   code=0x222000 in=512 out=512 result=complete returned=512 reply=0
// result is complete, fail or pending; returned and reply only when complete,
// reply (the first 32-bit word of the answer) only for start and run.
#include <cstdint>
#include <optional>
#include <string>

namespace quarn::driver {

enum class LogResult { Complete, Fail, Pending };

struct LogEntry {
  uint32_t code = 0;
  uint32_t inLength = 0;
  uint32_t outLength = 0;
  LogResult result = LogResult::Complete;
  uint32_t returned = 0;
  std::optional<uint32_t> reply;
};

std::string FormatLogLine(const LogEntry& e);  // with its line feed

// Appends lines to a file; each line reaches the file before Write returns.
class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  bool Open(const std::string& path, std::string* error);
  void Write(const LogEntry& e);

 private:
  int fd_ = -1;
};

}  // namespace quarn::driver
