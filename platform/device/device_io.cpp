// DeviceIoControl: one request packet out, its reply back, within one bound.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/device/device.h"
#include "platform/device/shared_region.h"
#include "platform/device/socket_io.h"
#include "platform/device/wire.h"

namespace quarn::device {

namespace {

std::atomic<int> g_timeoutMs{IoOptions{}.timeoutMs};
// Initial-exec: the module that links this library is loaded with dlopen,
// and LeakSanitizer's walk of dlopen'd modules' dynamic TLS crashes at exit
// (GCC 12). These few bytes fit the static TLS that glibc keeps spare.
[[gnu::tls_model("initial-exec")]] thread_local IoError t_lastError = IoError::None;

// Request record status words, as the platform leaves them.
constexpr uint32_t kStatusSuccess = 0;
constexpr uint32_t kStatusPending = 0x103;
constexpr uint32_t kStatusUnsuccessful = 0xC0000001;

// Requests of up to this much input go from the stack, and replies of up to
// this much output come back there: the usual call never touches the
// thread's large buffer, nor the memory behind it.
constexpr size_t kStackPayload = 1024;

std::vector<uint8_t>& ReplyBuffer() {
  // On the heap: a 64 KiB thread_local array would eat the static TLS that
  // modules loaded later need.
  [[gnu::tls_model("initial-exec")]] thread_local std::vector<uint8_t> buffer(wire::kMaxReplySize);
  return buffer;
}

// The end of a wait left to poll. The socket's receive timeout runs on the
// kernel's timer wheel, which may end a wait late by up to an eighth of its
// length and a tick; the tail covers both (ticks are 10 ms at the slowest),
// so a long bound is as exact as the usual one.
std::chrono::microseconds PreciseTail(std::chrono::microseconds left) {
  return std::max(std::chrono::microseconds{25000}, left / 8 + std::chrono::microseconds{20000});
}

// Sequence numbers wrap; a reply at most half the space behind is an old one.
bool IsEarlier(uint32_t reply, uint32_t current) { return reply != current && current - reply < 0x80000000u; }

}  // namespace

void SetIoOptions(const IoOptions& options) { g_timeoutMs.store(options.timeoutMs < 0 ? 0 : options.timeoutMs); }

IoOptions CurrentIoOptions() { return IoOptions{g_timeoutMs.load()}; }

IoError LastIoError() { return t_lastError; }

class DeviceIo {
 public:
  static bool RefusesDescriptors(const DeviceHandle& h) { return h.refusesDescriptors_; }

  static uint32_t NextSequence(DeviceHandle& h) {
    uint32_t s = h.nextSequence_++;
    if (h.nextSequence_ == 0) h.nextSequence_ = 1;
    return s;
  }

  // Makes the next blocking receive end after `left` at the latest. The
  // timeout is set in whole milliseconds, rounded up, and left alone while
  // the one set is at most a millisecond longer than asked: a call with the
  // usual bound costs no extra system call.
  static bool ArmReceive(DeviceHandle& h, std::chrono::microseconds left) {
    if (!h.blocking_) {
      int flags = ::fcntl(h.fd_, F_GETFL);
      if (flags < 0 || ::fcntl(h.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
      h.blocking_ = true;
    }
    const int64_t us = left.count();
    if (h.receiveTimeoutUs_ >= us && h.receiveTimeoutUs_ - us <= 1000) return true;
    const int64_t set = (us + 999) / 1000 * 1000;
    timeval tv{time_t(set / 1000000), suseconds_t(set % 1000000)};
    if (::setsockopt(h.fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
      h.receiveTimeoutUs_ = -1;
      return false;
    }
    h.receiveTimeoutUs_ = set;
    return true;
  }
};

bool DeviceIoControl(DeviceHandle& handle, uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                     uint32_t* returned, Overlapped* overlapped) {
  auto finish = [&](IoError error, uint32_t bytes) {
    t_lastError = error;
    if (returned) *returned = bytes;
    if (overlapped) {
      overlapped->Internal = error == IoError::None      ? kStatusSuccess
                             : error == IoError::Pending ? kStatusPending
                                                         : kStatusUnsuccessful;
      overlapped->InternalHigh = bytes;
    }
    return error == IoError::None;
  };

  if (!handle.Valid()) return finish(IoError::InvalidHandle, 0);
  if ((!in && inLen) || (!out && outLen) || inLen > wire::kMaxPayload) return finish(IoError::InvalidParameter, 0);

  const bool direct = wire::IsDirectOutput(code);
  wire::Request request;
  request.code = code;
  request.outputLength = outLen;
  request.input = {static_cast<const uint8_t*>(in), inLen};
  int regionFd = -1;
  if (direct) {
    const SharedRegion* region = SharedRegion::Containing(out, outLen);
    if (!region) return finish(IoError::NotInRegion, 0);
    regionFd = region->fd();
    request.regionOffset = uint64_t(static_cast<const uint8_t*>(out) - region->data());
  } else if (outLen > wire::kMaxPayload) {
    return finish(IoError::InvalidParameter, 0);
  }
  request.sequence = DeviceIo::NextSequence(handle);

  // One deadline covers sending and waiting: the caller never waits longer.
  const int timeoutMs = CurrentIoOptions().timeoutMs;
  detail::Deadline deadline(timeoutMs);
  const auto head = wire::EncodeRequestHeader(request);
  // The request leaves from these bytes in one piece and its reply comes
  // back into them, as a bare ping-pong uses one buffer.
  alignas(8) uint8_t local[wire::kRequestHeaderSize + kStackPayload];
  static_assert(wire::kReplyHeaderSize <= wire::kRequestHeaderSize);
  bool waited = false;
  detail::IoStatus sent;
  if (regionFd < 0 && inLen <= kStackPayload) {
    std::memcpy(local, head.data(), head.size());
    if (inLen) std::memcpy(local + head.size(), in, inLen);
    const std::span<const uint8_t> packet(local, head.size() + inLen);
    // One attempt straight from here (packets go whole or not at all); when
    // it fails, SendPacket tries again, waits for room or names the failure,
    // and the wait after it counts what the deadline has left.
    if (detail::SendTo(handle.fd(), packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) {
      sent = detail::IoStatus::Ok;
    } else {
      waited = true;
      sent = detail::SendPacket(handle.fd(), packet, {}, -1, deadline);
    }
  } else {
    sent = detail::SendPacket(handle.fd(), head, request.input, regionFd, deadline, &waited);
  }
  switch (sent) {
    case detail::IoStatus::Ok: break;
    case detail::IoStatus::Timeout: return finish(IoError::Pending, 0);
    case detail::IoStatus::Closed: return finish(IoError::PeerClosed, 0);
    case detail::IoStatus::Error: return finish(IoError::SendFailed, 0);
  }

  // Room for exactly the longest reply this call can take: a longer one
  // arrives cut short and is refused, unless it answers an earlier call.
  const size_t room = wire::kReplyHeaderSize + (direct ? 0 : outLen);
  const std::span<uint8_t> buffer =
      room <= sizeof local ? std::span<uint8_t>(local, room) : std::span<uint8_t>(ReplyBuffer()).first(room);
  for (;;) {
    // A reply is awaited in one blocking receive bounded by the socket's
    // receive timeout, without a poll before it. That timeout counts in
    // kernel ticks, so it ends a little before the deadline and the last
    // stretch, reached only by a call that is about to fail, is waited for
    // with poll's finer clock: the bound stays exact. When the request went
    // out at once, the first wait counts from the start of the call: a send
    // takes far less than that last stretch, so no clock need be read.
    const std::chrono::microseconds left = waited ? deadline.Remaining() : std::chrono::milliseconds(timeoutMs);
    waited = true;  // woken early: read what is left
    const std::chrono::microseconds tail = PreciseTail(left);
    const bool wait = left > tail;
    if (wait && !DeviceIo::ArmReceive(handle, left - tail)) return finish(IoError::BadReply, 0);
    if (!wait) {
      switch (detail::WaitReadable(handle.fd(), deadline)) {
        case detail::IoStatus::Ok: break;
        case detail::IoStatus::Timeout: return finish(IoError::Pending, 0);
        case detail::IoStatus::Closed: return finish(IoError::PeerClosed, 0);
        case detail::IoStatus::Error: return finish(IoError::BadReply, 0);
      }
    }
    // A reply has no business carrying descriptors: the socket refuses them,
    // or the kernel closes them and the reply is refused.
    detail::Received info;
    const detail::IoStatus received = DeviceIo::RefusesDescriptors(handle)
                                          ? detail::ReceivePlain(handle.fd(), buffer, &info, wait)
                                          : detail::ReceivePacket(handle.fd(), buffer, &info, nullptr, wait);
    switch (received) {
      case detail::IoStatus::Ok: break;
      case detail::IoStatus::Timeout:
        if (deadline.Expired()) return finish(IoError::Pending, 0);
        continue;  // woken early (a signal), or the tail is left
      case detail::IoStatus::Closed: return finish(IoError::PeerClosed, 0);
      case detail::IoStatus::Error: return finish(IoError::BadReply, 0);
    }
    const std::span<const uint8_t> message{buffer.data(), info.size};
    if (info.truncated) {
      const std::optional<uint32_t> sequence = wire::ReplySequence(message);
      if (sequence && IsEarlier(*sequence, request.sequence)) continue;
      return finish(IoError::BadReply, 0);
    }
    wire::Reply reply;
    if (wire::DecodeReply(message, &reply) != wire::WireError::None) return finish(IoError::BadReply, 0);
    // The answer to a call that already failed as pending: not ours.
    if (IsEarlier(reply.sequence, request.sequence)) continue;
    if (reply.sequence != request.sequence || info.controlTruncated) return finish(IoError::BadReply, 0);
    if (reply.status == wire::ReplyStatus::Failed) return finish(IoError::DriverFailed, 0);
    if (direct) {
      if (!reply.payload.empty() || reply.returned > outLen) return finish(IoError::BadReply, 0);
      return finish(IoError::None, reply.returned);
    }
    if (reply.returned != reply.payload.size() || reply.payload.size() > outLen) return finish(IoError::BadReply, 0);
    if (!reply.payload.empty()) std::memcpy(out, reply.payload.data(), reply.payload.size());
    return finish(IoError::None, reply.returned);
  }
}

}  // namespace quarn::device
