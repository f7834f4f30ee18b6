#pragma once
// Packet I/O on non-blocking SOCK_SEQPACKET sockets, shared by the device
// client and server: one message per call, an optional descriptor beside it,
// EINTR retried, and every wait bounded by one deadline.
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
IoStatus ReceivePacket(int fd, std::span<uint8_t> buffer, Received* info, ReceivedFds* fds, bool wait = false);
// The same for a socket that refuses descriptors: a plain recv(), no message
// header to read and write back (controlTruncated is never set).
IoStatus ReceivePlain(int fd, std::span<uint8_t> buffer, Received* info, bool wait = false);

}  // namespace quarn::device::detail
