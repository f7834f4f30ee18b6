/*
 * Turns script words into a one-line request and carries it over a local socket in a single
 * exchange. ParseEngineWords checks the words and yields a name and a line, EngineCommandSocket
 * makes the name into a path, and AskEngine connects, sends and waits for one reply. Each call
 * opens and closes its own connection, so no state is kept between requests.
 */
#include "hosts/quarnsh/engine_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarn::quarnsh {

namespace {

// The engine splits its line at blanks: a word holding one would become two.
bool PlainWord(const std::string& w) {
  // The unsigned char matters: with a signed char, UTF-8 bytes above 127 would compare as negative
  // and be refused as blanks.
  return !w.empty() && std::none_of(w.begin(), w.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

// A file name inside the engines directory, never a path.
bool PlainName(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

Error Usage() { return {std::string("usage: ") + kEngineUsage}; }

}  // namespace

Result<EngineRequest> ParseEngineWords(Words words) {
  EngineRequest r;
  if (!words.empty() && words[0] == "--name") {
    if (words.size() < 2) return Usage();
    if (!PlainName(words[1])) return Error{"bad engine name \"" + words[1] + "\": a name, not a path"};
    r.name = words[1];
    words = words.subspan(2);
  }
  if (words.empty()) return Usage();
  // Counts include the command word itself: "input x-limit-plus 1" is 3 words. An unknown command
  // gives 0, which ends in the usage error.
  const size_t count = words[0] == "input" ? 3 : words[0] == "pin" ? 4 : 0;
  if (count == 0 || words.size() != count) return Usage();
  for (size_t i = 0; i < words.size(); ++i) {
    if (!PlainWord(words[i])) return Error{"\"" + words[i] + "\" is not one word of an engine command"};
    r.line += (i ? " " : "") + words[i];
  }
  return r;
}

std::string EngineCommandSocket(const std::string& devicesDir, const std::string& name) {
  return devicesDir + "/engines/" + name + ".cmd";
}

Result<std::string> AskEngine(const std::string& path, const std::string& shown, const std::string& line,
                              int timeoutMs) {
  const auto failed = [&](const std::string& why) { return Error{shown + ": " + why}; };
  struct stat st;
  // lstat() does not follow a symbolic link, so a link at this path is refused as not a socket.
  if (::lstat(path.c_str(), &st) != 0) return failed(std::strerror(errno));
  if (!S_ISSOCK(st.st_mode)) return failed("not a socket");
  if (st.st_uid != ::geteuid()) return failed("another user's socket");
  sockaddr_un addr{};
  // Keeps room for the terminating zero copied below: with the 108 bytes Linux has here, a path of
  // 107 fits and one of 108 does not.
  if (path.size() >= sizeof addr.sun_path) return failed("path too long");
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return failed(std::strerror(errno));
  const auto closeAnd = [fd](Result<std::string> r) {
    ::close(fd);
    return r;
  };
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return closeAnd(failed(std::strerror(errno)));
  // A SOCK_SEQPACKET message keeps its bounds, so the line needs no terminator. MSG_NOSIGNAL turns
  // a closed peer into an error instead of a SIGPIPE that would end the process.
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
    return closeAnd(failed(std::strerror(errno)));
  pollfd p{fd, POLLIN, 0};
  int ready;
  do ready = ::poll(&p, 1, timeoutMs);
  while (ready < 0 && errno == EINTR);
  if (ready <= 0) return closeAnd(failed("the engine did not answer"));
  char buffer[512];
  // One read takes the whole answer, up to the buffer's size, because the socket keeps message
  // bounds.
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n <= 0) return closeAnd(failed("the engine hung up"));
  return closeAnd(std::string(buffer, size_t(n)));
}

}  // namespace quarn::quarnsh
