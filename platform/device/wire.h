#pragma once
// The messages that a device client and a device server exchange over their
// SOCK_SEQPACKET connection. One message per packet, so a bad message fails
// one call and never desynchronises the stream.
//
// Every message starts with the magic (u32) and its kind (u16) and a zero
// u16; integers are little-endian. After connecting, the client sends Hello
// and the server answers HelloAck with its own version; either side drops a
// peer whose magic or version differs. The server drops a peer whose Hello has
// not come within kHelloTimeoutMs of its connecting.
//
//   Hello, HelloAck (16): magic, kind, 0, version u32, status u32 (ack: 0 accepted)
//   Request (32 + n):     magic, kind, 0, sequence u32, code u32, input length u32,
//                         output length u32, region offset u64, input bytes
//   Reply (24 + n):       magic, kind, 0, sequence u32, status u32 (0 complete,
//                         1 failed), returned u32, payload length u32, payload
//
// Direct-output requests carry the caller's region as one descriptor
// (SCM_RIGHTS) next to the request; the region offset says where the output
// starts in it. Buffered replies carry the output bytes, so returned equals
// the payload length; direct-output replies carry none.
//
// Decoding checks every length against the message size and the bounds below
// before anything is copied or allocated.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarn::device::wire {

inline constexpr uint32_t kMagic = 0x56454451;  // "QDEV"
inline constexpr uint32_t kProtocolVersion = 1;
inline constexpr int kHelloTimeoutMs = 1000;

inline constexpr size_t kHelloSize = 16;
inline constexpr size_t kRequestHeaderSize = 32;
inline constexpr size_t kReplyHeaderSize = 24;
// Largest buffered input or output; big buffers go by direct output.
inline constexpr uint32_t kMaxPayload = 64 * 1024;
inline constexpr size_t kMaxRequestSize = kRequestHeaderSize + kMaxPayload;
inline constexpr size_t kMaxReplySize = kReplyHeaderSize + kMaxPayload;
inline constexpr size_t kMaxMessageSize = kMaxRequestSize;

enum class Kind : uint16_t { Hello = 1, HelloAck = 2, Request = 3, Reply = 4 };

enum class ReplyStatus : uint32_t { Complete = 0, Failed = 1 };

enum class WireError {
  None,
  TooShort,  // smaller than its header
  BadMagic,
  BadKind,    // not the kind the caller expects
  BadLength,  // a length field disagrees with the message size
  TooLarge,   // a length beyond the bounds above
  BadField,   // a reserved field not zero, an unknown status, an inconsistent count
};

struct Hello {
  Kind kind = Kind::Hello;  // Hello or HelloAck
  uint32_t version = kProtocolVersion;
  uint32_t status = 0;
};

struct Request {
  uint32_t sequence = 0;
  uint32_t code = 0;
  uint32_t outputLength = 0;
  uint64_t regionOffset = 0;       // direct output only; 0 otherwise
  std::span<const uint8_t> input;  // a view into the decoded message
};

struct Reply {
  uint32_t sequence = 0;
  ReplyStatus status = ReplyStatus::Complete;
  uint32_t returned = 0;
  std::span<const uint8_t> payload;  // a view into the decoded message
};

// Direct output: the code's low two bits say so.
constexpr bool IsDirectOutput(uint32_t code) { return (code & 3u) == 2u; }

// The kind of a message with a valid magic, or nullopt.
std::optional<Kind> KindOf(std::span<const uint8_t> message);
// The sequence of something that starts like a request, so that a malformed
// request can still be answered with a failure.
std::optional<uint32_t> RequestSequence(std::span<const uint8_t> message);
// The same for a reply, read from its first bytes (it may be cut short).
std::optional<uint32_t> ReplySequence(std::span<const uint8_t> message);

std::array<uint8_t, kHelloSize> EncodeHello(const Hello& hello);
// Headers alone, for sending the body from the caller's buffer.
std::array<uint8_t, kRequestHeaderSize> EncodeRequestHeader(const Request& request);
std::array<uint8_t, kReplyHeaderSize> EncodeReplyHeader(const Reply& reply);
// Whole messages.
std::vector<uint8_t> EncodeRequest(const Request& request);
std::vector<uint8_t> EncodeReply(const Reply& reply);

WireError DecodeHello(std::span<const uint8_t> message, Hello* out);
// Rejects buffered requests whose output length is beyond kMaxPayload and
// buffered requests with a region offset.
WireError DecodeRequest(std::span<const uint8_t> message, Request* out);
// Rejects failed replies that carry bytes and replies whose payload is
// neither empty nor exactly `returned` bytes long.
WireError DecodeReply(std::span<const uint8_t> message, Reply* out);

const char* ToString(WireError error);

}  // namespace quarn::device::wire
