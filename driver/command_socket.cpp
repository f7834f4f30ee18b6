/*
 * Answers command packets from local peers on a thread of its own, using the simulated inputs it
 * was given. Start checks the path, binds, and launches the thread only once the descriptors are
 * ready; Run then polls the stop event, the listening socket and the open connections, and passes
 * connections with something to report to Answer. The destructor signals the stop event and joins
 * before closing anything. The SimInputs are held by reference and must outlive this object, as
 * the thread uses them until that join.
 */
#include "driver/command_socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "driver/engine_commands.h"
#include "platform/device/device.h"
#include "platform/device/device_server.h"

namespace quarn::driver {

namespace {

// Connections served at once; a new one beyond them replaces the oldest, so
// peers that connect and stay silent never lock a test out.
constexpr size_t kMaxConnections = 8;

// Reads errno, so it must run before a close or unlink that may overwrite it; Start therefore
// builds its text first.
std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  *addr = {};
  // The terminating null has to fit too: with Linux's 108-byte sun_path, a path of 107 bytes is
  // the longest taken.
  if (path.size() >= sizeof addr->sun_path) return false;
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A socket at the address that nobody answers any more.
bool IsStale(const sockaddr_un& addr) {
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // ECONNREFUSED means the socket file is there but nobody listens on it. Any other failure, such
  // as a full backlog, counts as in use, so that a busy engine's socket is not unlinked.
  const bool stale = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
  ::close(fd);
  return stale;
}

}  // namespace

std::string CommandSocket::PathFor(const std::string& deviceDir, const std::string& name) {
  return deviceDir + "/engines/" + name + ".cmd";
}

bool CommandSocket::Start(const std::string& deviceDir, const std::string& name, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (listenFd_ >= 0) return fail("the command socket already listens on " + path_);
  if (!device::IsPlainName(name)) return fail("bad engine name \"" + name + "\"");
  path_ = PathFor(deviceDir, name);
  sockaddr_un addr;
  if (!FillAddress(path_, &addr)) return fail("command socket path too long: " + path_);
  std::string why;
  if (!device::PrepareDirectory({deviceDir, {}}, &why) ||
      !device::PreparePrivateDirectory(deviceDir + "/engines", &why))
    return fail("no directory for the command socket: " + why);

  struct stat st;
  // lstat does not follow a symbolic link, so a link at this path is refused as not being a
  // socket.
  if (::lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return fail(path_ + " exists and is not a socket");
    if (st.st_uid != ::geteuid()) return fail(path_ + " is another user's socket");
    if (!IsStale(addr)) return fail(path_ + " is in use by another engine");
    ::unlink(path_.c_str());
  }

  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return fail(ErrnoText("cannot create the stop event for", path_));
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(ErrnoText("cannot create socket for", path_));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const std::string text = ErrnoText("cannot bind", path_);
    ::close(fd);
    return fail(text);
  }
  if (::listen(fd, 16) != 0 || ::lstat(path_.c_str(), &st) != 0) {
    const std::string text = ErrnoText("cannot listen on", path_);
    ::close(fd);
    ::unlink(path_.c_str());
    return fail(text);
  }
  // Run reads listenFd_ and wakeFd_, so both are set before the thread starts. The device and
  // inode identify the socket file made here, for the destructor's check before it unlinks.
  listenFd_ = fd;
  boundDev_ = st.st_dev;
  boundIno_ = st.st_ino;
  thread_ = std::thread([this] { Run(); });
  return true;
}

CommandSocket::~CommandSocket() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    thread_.join();
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    // Only our own socket: another engine may have taken the name since.
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == boundDev_ && st.st_ino == boundIno_) ::unlink(path_.c_str());
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void CommandSocket::Run() {
  std::vector<int> connections;  // oldest first
  std::vector<pollfd> polled;
  for (;;) {
    // Slots 0 and 1 are fixed; connections start at slot 2, in the order of `connections`, which
    // `kept` preserves so that the front remains the oldest.
    polled.assign({{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
    for (const int fd : connections) polled.push_back({fd, POLLIN, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (polled[0].revents) break;
    std::vector<int> kept;
    for (size_t i = 2; i < polled.size(); ++i) {
      const int fd = polled[i].fd;
      if (polled[i].revents == 0 || Answer(fd))
        kept.push_back(fd);
      else
        ::close(fd);
    }
    connections.swap(kept);
    // New connections are taken after the old ones are served, so each is first polled in the next
    // round.
    if (polled[1].revents & POLLIN) {
      for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
          if (errno == EINTR || errno == ECONNABORTED) continue;
          break;  // EAGAIN: no more waiting
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
          ::close(fd);
          continue;
        }
        // With eight connections open, a ninth closes the front one first.
        if (connections.size() >= kMaxConnections) {
          ::close(connections.front());
          connections.erase(connections.begin());
        }
        connections.push_back(fd);
      }
    }
  }
  for (const int fd : connections) ::close(fd);
}

bool CommandSocket::Answer(int fd) {
  std::array<char, kMaxCommandLine> buffer;
  // MSG_TRUNC: the packet's whole length, so a longer one is told apart.
  ssize_t n;
  // A 300-byte packet gives n = 300 with only 256 bytes in the buffer, so n must be checked before
  // it is used as a length.
  do n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
  while (n < 0 && errno == EINTR);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;  // woken for nothing, or gone
  // An empty packet and the end of the stream read alike: a hang-up tells them apart.
  if (n == 0) {
    pollfd p{fd, POLLIN, 0};
    // An empty packet from a peer still connected goes on to AnswerEngineCommand as an empty line.
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR))) return false;
  }
  const std::string reply = size_t(n) > buffer.size()
                                ? "error: a command is at most " + std::to_string(kMaxCommandLine) + " bytes"
                                : AnswerEngineCommand({buffer.data(), size_t(n)}, inputs_);
  // No waiting for room: a peer that leaves its answers unread is dropped.
  return ::send(fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL) == ssize_t(reply.size());
}

}  // namespace quarn::driver
