#pragma once
// Packet I/O on non-blocking SOCK_SEQPACKET sockets, shared by the device
// client and server: one message per call, an optional descriptor beside it,
// EINTR retried, and every wait bounded by one deadline.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct sockaddr_un;

namespace quarn::device::detail {

// The address of the socket at `path`; false when the path does not fit.
bool FillUnixAddress(const std::string& path, sockaddr_un* addr);

class Deadline {
 public:
  // A negative timeout waits without end (servers); clients always pass one.
  explicit Deadline(int timeoutMs);
  // What is left for poll(): -1 without end, else 0 or more.
  int RemainingMs() const;
  // The same to the microsecond, for socket timeouts: 0 once expired.
  std::chrono::microseconds Remaining() const;
  bool Expired() const { return RemainingMs() == 0; }

 private:
  bool endless_;
  bool over_;
  std::chrono::steady_clock::time_point end_;
};

enum class IoStatus { Ok, Timeout, Closed, Error };

// Descriptors that came with a message; closed unless taken.
class ReceivedFds {
 public:
  static constexpr int kMax = 4;
  ReceivedFds() = default;
  ~ReceivedFds() { CloseAll(); }
  ReceivedFds(const ReceivedFds&) = delete;
  ReceivedFds& operator=(const ReceivedFds&) = delete;
  int count() const { return count_; }
  void Add(int fd);
  int Take();  // the first one, or -1; the others stay owned here
  void CloseAll();

 private:
  int fd_[kMax] = {-1, -1, -1, -1};
  int count_ = 0;
};

struct Received {
  size_t size = 0;
  bool truncated = false;         // the message was larger than the buffer
  bool controlTruncated = false;  // descriptors were lost (too many)
};

// Sends head + body as one packet, with `passFd` when it is not -1, waiting
// for room until the deadline. Closed when the peer has gone. `*waited`
// (when given) is set once the send had to wait for room.
IoStatus SendPacket(int fd, std::span<const uint8_t> head, std::span<const uint8_t> body, int passFd,
                    const Deadline& deadline, bool* waited = nullptr);

// Waits until the socket is readable or has hung up.
IoStatus WaitReadable(int fd, const Deadline& deadline);

// Makes the socket refuse descriptors: a peer's send that carries any fails
// (SO_PASSRIGHTS off). False where the kernel cannot (before Linux 6.16).
bool RefuseDescriptors(int fd);
// Whether the socket refuses them (set by RefuseDescriptors).
bool RefusesDescriptors(int fd);

// Receives one packet if one is queued (Timeout when none is). Closed at the
// end of the stream; a zero-length packet from a live peer is Ok with size 0.
// With `wait` the call blocks on a blocking socket until a packet comes, the
// socket's receive timeout runs out or a signal arrives (all three of the
// latter are Timeout): one system call where a poll and a receive were two.
// `fds` may be null when no descriptor is wanted: any that came are closed
// and the packet is marked controlTruncated.
inline IoStatus ReceivePacket(int fd, std::span<uint8_t> buffer, Received* info, ReceivedFds* fds, bool wait = false);
// The same for a socket that refuses descriptors: a plain recv(), no message
// header to read and write back (controlTruncated is never set).
//
// Both are inline, so that a caller waits in the kernel with no frames of
// ours between it and the system call: every return through one after a
// switch of tasks is a return the processor mispredicts.
inline IoStatus ReceivePlain(int fd, std::span<uint8_t> buffer, Received* info, bool wait = false);

// The packet calls straight to the kernel: libc's wrappers are cancellation
// points, which in a process with threads costs two atomic updates around
// every call, and no thread here is ever cancelled.
inline ssize_t SendTo(int fd, const void* data, size_t size, int flags) {
  return ssize_t(::syscall(SYS_sendto, fd, data, size, flags, nullptr, 0));
}
inline ssize_t ReceiveFrom(int fd, void* data, size_t size, int flags) {
  return ssize_t(::syscall(SYS_recvfrom, fd, data, size, flags, nullptr, nullptr));
}
inline ssize_t ReceiveMessage(int fd, msghdr* msg, int flags) {
  return ssize_t(::syscall(SYS_recvmsg, fd, msg, flags));
}

// A receive that failed with errno. A waiting caller decides from its
// deadline whether to wait on after a signal.
IoStatus ReceiveFailed(bool wait);
// A packet received: both the end of the stream and an empty packet read as
// 0 bytes; a hang-up tells them apart.
IoStatus PacketOrEnd(int fd, const Received& info, bool anyControl);
// The rest of ReceivePacket once recvmsg gave `length` bytes into `room`:
// the descriptors that came taken into `fds`, the size and flags into `info`.
IoStatus ReceivedMessage(int fd, const msghdr& msg, size_t length, size_t room, Received* info, ReceivedFds* fds);

inline IoStatus ReceivePacket(int fd, std::span<uint8_t> buffer, Received* info, ReceivedFds* fds, bool wait) {
  *info = Received{};
  iovec iov{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * ReceivedFds::kMax)];
  for (;;) {
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // Without room for descriptors the kernel closes any that come, and
    // says so with MSG_CTRUNC.
    if (fds) {
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
    }
    const ssize_t n = ReceiveMessage(fd, &msg, (wait ? 0 : MSG_DONTWAIT) | MSG_CMSG_CLOEXEC);
    if (n < 0) {
      if (errno == EINTR && !wait) continue;
      return ReceiveFailed(wait);
    }
    return ReceivedMessage(fd, msg, size_t(n), buffer.size(), info, fds);
  }
}

inline IoStatus ReceivePlain(int fd, std::span<uint8_t> buffer, Received* info, bool wait) {
  *info = Received{};
  for (;;) {
    // MSG_TRUNC: the packet's whole length, so a cut one is told apart.
    const ssize_t n = ReceiveFrom(fd, buffer.data(), buffer.size(), (wait ? 0 : MSG_DONTWAIT) | MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR && !wait) continue;
      return ReceiveFailed(wait);
    }
    info->truncated = size_t(n) > buffer.size();
    info->size = info->truncated ? buffer.size() : size_t(n);
    return n == 0 ? PacketOrEnd(fd, *info, false) : IoStatus::Ok;
  }
}

}  // namespace quarn::device::detail
