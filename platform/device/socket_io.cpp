/*
 * Carries one SOCK_SEQPACKET packet per call and turns errno and poll results into an IoStatus. A
 * send tries the socket first and polls for room only after EAGAIN, with one Deadline shared by
 * its retries, so they do not stretch the total wait. The receive loops are inline in the header
 * and come here after the system call: to ReceiveFailed while errno is still the call's own, or to
 * ReceivedMessage and PacketOrEnd with the result. Descriptors that arrive belong to a ReceivedFds
 * until one is taken.
 */
#include "platform/device/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarn::device::detail {

bool FillUnixAddress(const std::string& path, sockaddr_un* addr) {
  *addr = {};
  // The terminating NUL must fit too: with Linux's 108-byte sun_path, 107 characters pass and 108
  // are refused.
  if (path.size() >= sizeof addr->sun_path) return false;
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A zero timeout is over from the start: no clock to read (a server's every
// reply is sent that way).
Deadline::Deadline(int timeoutMs)
    : endless_(timeoutMs < 0),
      over_(timeoutMs == 0),
      end_(timeoutMs > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)
                         : std::chrono::steady_clock::time_point{}) {}

// The end is a fixed instant, so a caller that loops sees the figure shrink: of 50 ms, 20.3 ms
// later, 29.7 are left and this returns 30.
int Deadline::RemainingMs() const {
  if (endless_) return -1;
  if (over_) return 0;
  auto left = end_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Round up so that a wait never returns early just to spin.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7fffffff ? 0x7fffffff : int(ms);
}

std::chrono::microseconds Deadline::Remaining() const {
  // Endless is the largest duration here, not -1 as in RemainingMs; adding to it would overflow.
  if (endless_) return std::chrono::microseconds::max();
  if (over_) return std::chrono::microseconds::zero();
  auto left = end_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return std::chrono::microseconds::zero();
  return std::chrono::ceil<std::chrono::microseconds>(left);
}

// Takes ownership either way: a descriptor beyond kMax is closed at once instead of leaking.
void ReceivedFds::Add(int fd) {
  if (count_ < kMax)
    fd_[count_++] = fd;
  else
    ::close(fd);
}

int ReceivedFds::Take() {
  if (count_ == 0 || fd_[0] < 0) return -1;
  int fd = fd_[0];
  // The slot is emptied but still counted, so CloseAll skips it and a second Take returns -1 even
  // when later slots are filled.
  fd_[0] = -1;
  return fd;
}

void ReceivedFds::CloseAll() {
  for (int i = 0; i < count_; ++i)
    if (fd_[i] >= 0) ::close(fd_[i]);
  count_ = 0;
}

namespace {

ssize_t SendMessage(int fd, const msghdr* msg, int flags) { return ssize_t(::syscall(SYS_sendmsg, fd, msg, flags)); }

// SO_PASSRIGHTS (Linux 6.16), which the C library's headers may not have
// yet; its value differs on a few architectures, where it is left unused.
#if defined(SO_PASSRIGHTS)
constexpr int kPassRights = SO_PASSRIGHTS;
#elif defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || defined(__riscv)
constexpr int kPassRights = 83;
#else
// A negative value makes both descriptor functions below return false without calling the kernel.
constexpr int kPassRights = -1;
#endif

IoStatus WaitFor(int fd, short events, const Deadline& deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    // The time left is worked out anew on each pass, so signals cannot prolong the wait.
    int n = ::poll(&p, 1, deadline.RemainingMs());
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoStatus::Error;
    }
    if (n == 0) return IoStatus::Timeout;
    if (p.revents & POLLNVAL) return IoStatus::Error;
    // A hang-up is reported to the reader, who finds the end of the stream.
    if ((events & POLLOUT) && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLOUT)) return IoStatus::Closed;
    return IoStatus::Ok;
  }
}

}  // namespace

// Must run before anything else changes errno. EAGAIN covers both an empty queue on a call that
// does not block and an expired receive timeout on one that does.
IoStatus ReceiveFailed(bool wait) {
  if (errno == EINTR && wait) return IoStatus::Timeout;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return IoStatus::Timeout;
  if (errno == ECONNRESET || errno == ENOTCONN) return IoStatus::Closed;
  return IoStatus::Error;
}

IoStatus PacketOrEnd(int fd, const Received& info, bool anyControl) {
  // Control data or truncation already proves that a packet came; only a bare zero needs the poll,
  // which does not block.
  if (info.size == 0 && !anyControl && !info.truncated) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR))) return IoStatus::Closed;
  }
  return IoStatus::Ok;
}

IoStatus SendPacket(int fd, std::span<const uint8_t> head, std::span<const uint8_t> body, int passFd,
                    const Deadline& deadline, bool* waited) {
  iovec iov[2] = {{const_cast<uint8_t*>(head.data()), head.size()}, {const_cast<uint8_t*>(body.data()), body.size()}};
  msghdr msg{};
  msg.msg_iov = iov;
  msg.msg_iovlen = body.empty() ? 1 : 2;
  // A small packet goes as one piece: the kernel takes a single buffer faster.
  uint8_t joined[4096];
  // With a 24-byte header, bodies up to 4072 bytes are joined; a larger one goes as two pieces
  // without a copy.
  if (!body.empty() && head.size() + body.size() <= sizeof joined) {
    std::memcpy(joined, head.data(), head.size());
    std::memcpy(joined + head.size(), body.data(), body.size());
    iov[0] = {joined, head.size() + body.size()};
    msg.msg_iovlen = 1;
  }
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  // The receiver gets a descriptor of its own, so passFd stays the caller's to close.
  if (passFd >= 0) {
    std::memset(control, 0, sizeof control);
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
  }
  // One buffer and no descriptor: send() spares the kernel reading a message
  // header and an iovec array from us.
  const bool plain = msg.msg_iovlen == 1 && passFd < 0;
  for (;;) {
    // MSG_DONTWAIT leaves all waiting to the deadline, even on a blocking socket; MSG_NOSIGNAL
    // turns the SIGPIPE of a vanished peer into EPIPE.
    ssize_t n = plain ? SendTo(fd, iov[0].iov_base, iov[0].iov_len, MSG_NOSIGNAL | MSG_DONTWAIT)
                      : SendMessage(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return IoStatus::Ok;  // packets go whole or not at all
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (waited) *waited = true;
      IoStatus s = WaitFor(fd, POLLOUT, deadline);
      if (s != IoStatus::Ok) return s;
      // Room seen by poll may be gone again before the next attempt, so the send is retried rather
      // than assumed to succeed.
      continue;
    }
    if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) return IoStatus::Closed;
    return IoStatus::Error;
  }
}

IoStatus WaitReadable(int fd, const Deadline& deadline) { return WaitFor(fd, POLLIN, deadline); }

bool RefuseDescriptors(int fd) {
  const int off = 0;
  return kPassRights >= 0 && ::setsockopt(fd, SOL_SOCKET, kPassRights, &off, sizeof off) == 0;
}

bool RefusesDescriptors(int fd) {
  int value = 1;
  socklen_t size = sizeof value;
  return kPassRights >= 0 && ::getsockopt(fd, SOL_SOCKET, kPassRights, &value, &size) == 0 && value == 0;
}

IoStatus ReceivedMessage(int fd, const msghdr& msg, size_t length, size_t room, Received* info, ReceivedFds* fds) {
  bool anyControl = false;
  // When fds is null, ReceivePacket supplied no control buffer, so this loop finds no header and
  // never touches fds.
  for (const cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&msg), const_cast<cmsghdr*>(c))) {
    anyControl = true;
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The length includes the header: where CMSG_LEN(0) is 16, a cmsg_len of 24 means two
    // descriptors.
    size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int received;
      std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      fds->Add(received);
    }
  }
  info->size = length < room ? length : room;
  info->truncated = (msg.msg_flags & MSG_TRUNC) != 0;
  info->controlTruncated = (msg.msg_flags & MSG_CTRUNC) != 0;
  return PacketOrEnd(fd, *info, anyControl);
}

}  // namespace quarn::device::detail
