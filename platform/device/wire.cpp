/*
 * Turns device messages into bytes and back, field by field at fixed offsets, so neither the
 * host's byte order nor struct padding reaches the wire. Encoders start from a zeroed array, let
 * PutCommon write the shared first 8 bytes and add their own fields. Decoders run CheckCommon
 * before reading further, then compare the lengths, and write to `out` only when every check has
 * passed. Decoded input and payload are views, so the message buffer must outlive them.
 */
#include "platform/device/wire.h"

#include <cstring>

namespace quarn::device::wire {

namespace {

// The Get helpers check no bounds: the caller must have compared the message size first.
uint16_t Get16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
  // fit an int. Bytes 04 03 02 01 give 0x01020304.
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint64_t Get64(std::span<const uint8_t> b, size_t at) {
  return uint64_t(Get32(b, at)) | uint64_t(Get32(b, at + 4)) << 32;
}

void Put16(uint8_t* b, uint16_t v) {
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
}
void Put64(uint8_t* b, uint64_t v) {
  Put32(b, uint32_t(v));
  Put32(b + 4, uint32_t(v >> 32));
}

void PutCommon(uint8_t* b, Kind kind) {
  Put32(b, kMagic);
  Put16(b + 4, uint16_t(kind));
  Put16(b + 6, 0);
}

// Magic, kind and the reserved half-word of a message at least `header` long.
WireError CheckCommon(std::span<const uint8_t> m, size_t header, Kind a, Kind b) {
  // Only the common 8 bytes are required at first, so a 10-byte message with a foreign magic is
  // reported as BadMagic, and one with a good start as TooShort further down.
  if (m.size() < 8) return WireError::TooShort;
  if (Get32(m, 0) != kMagic) return WireError::BadMagic;
  Kind k = Kind(Get16(m, 4));
  if (k != a && k != b) return WireError::BadKind;
  if (Get16(m, 6) != 0) return WireError::BadField;
  if (m.size() < header) return WireError::TooShort;
  return WireError::None;
}

}  // namespace

std::optional<Kind> KindOf(std::span<const uint8_t> m) {
  if (m.size() < 8 || Get32(m, 0) != kMagic) return std::nullopt;
  uint16_t k = Get16(m, 4);
  // The cast relies on the kinds being numbered without gaps from Hello to Reply; a new kind
  // outside that range needs this test changed.
  if (k < uint16_t(Kind::Hello) || k > uint16_t(Kind::Reply)) return std::nullopt;
  return Kind(k);
}

namespace {

// Requests and replies both carry their sequence right after the kind.
std::optional<uint32_t> SequenceOf(std::span<const uint8_t> m, Kind kind) {
  // Twelve bytes are the common 8 plus the sequence. A bad magic makes KindOf return nullopt,
  // which never equals `kind`, so it is refused here too.
  if (m.size() < 12 || KindOf(m) != kind) return std::nullopt;
  return Get32(m, 8);
}

}  // namespace

std::optional<uint32_t> RequestSequence(std::span<const uint8_t> m) { return SequenceOf(m, Kind::Request); }

std::optional<uint32_t> ReplySequence(std::span<const uint8_t> m) { return SequenceOf(m, Kind::Reply); }

std::array<uint8_t, kHelloSize> EncodeHello(const Hello& h) {
  std::array<uint8_t, kHelloSize> b{};
  // Any kind other than HelloAck is sent as Hello.
  PutCommon(b.data(), h.kind == Kind::HelloAck ? Kind::HelloAck : Kind::Hello);
  Put32(b.data() + 8, h.version);
  Put32(b.data() + 12, h.status);
  return b;
}

// The fields add up to 8 + 4 * 4 + 8 = 32 bytes; a new one means changing kRequestHeaderSize and
// the offsets in DecodeRequest together. The input length is narrowed to 32 bits and not checked
// against kMaxPayload here.
std::array<uint8_t, kRequestHeaderSize> EncodeRequestHeader(const Request& r) {
  std::array<uint8_t, kRequestHeaderSize> b{};
  PutCommon(b.data(), Kind::Request);
  Put32(b.data() + 8, r.sequence);
  Put32(b.data() + 12, r.code);
  Put32(b.data() + 16, uint32_t(r.input.size()));
  Put32(b.data() + 20, r.outputLength);
  Put64(b.data() + 24, r.regionOffset);
  return b;
}

std::array<uint8_t, kReplyHeaderSize> EncodeReplyHeader(const Reply& r) {
  std::array<uint8_t, kReplyHeaderSize> b{};
  PutCommon(b.data(), Kind::Reply);
  Put32(b.data() + 8, r.sequence);
  Put32(b.data() + 12, uint32_t(r.status));
  // Written apart from the payload length because a direct-output reply reports bytes that it does
  // not carry.
  Put32(b.data() + 16, r.returned);
  Put32(b.data() + 20, uint32_t(r.payload.size()));
  return b;
}

std::vector<uint8_t> EncodeRequest(const Request& r) {
  const auto head = EncodeRequestHeader(r);
  // Sized once and copied into: GCC 12 misreads an insert behind the header
  // as a write past it once the header's encoder is inlined here.
  std::vector<uint8_t> out(head.size() + r.input.size());
  std::memcpy(out.data(), head.data(), head.size());
  // An empty span may hold a null pointer, which memcpy does not accept even for zero bytes.
  if (!r.input.empty()) std::memcpy(out.data() + head.size(), r.input.data(), r.input.size());
  return out;
}

std::vector<uint8_t> EncodeReply(const Reply& r) {
  const auto head = EncodeReplyHeader(r);
  // Sized once and copied into: GCC 12 misreads an insert behind the header
  // as a write past it once the header's encoder is inlined here.
  std::vector<uint8_t> out(head.size() + r.payload.size());
  std::memcpy(out.data(), head.data(), head.size());
  if (!r.payload.empty()) std::memcpy(out.data() + head.size(), r.payload.data(), r.payload.size());
  return out;
}

WireError DecodeHello(std::span<const uint8_t> m, Hello* out) {
  if (WireError e = CheckCommon(m, kHelloSize, Kind::Hello, Kind::HelloAck); e != WireError::None) return e;
  // CheckCommon proves only a minimum size; this refuses trailing bytes. The version is handed on
  // unjudged, for the caller to compare.
  if (m.size() != kHelloSize) return WireError::BadLength;
  out->kind = Kind(Get16(m, 4));
  out->version = Get32(m, 8);
  out->status = Get32(m, 12);
  return WireError::None;
}

WireError DecodeRequest(std::span<const uint8_t> m, Request* out) {
  if (WireError e = CheckCommon(m, kRequestHeaderSize, Kind::Request, Kind::Request); e != WireError::None) return e;
  uint32_t code = Get32(m, 12);
  uint32_t inLen = Get32(m, 16);
  uint32_t outLen = Get32(m, 20);
  uint64_t offset = Get64(m, 24);
  // Bounded before the sum below, which therefore cannot wrap. An input length of 10 then needs a
  // message of exactly 42 bytes.
  if (inLen > kMaxPayload) return WireError::TooLarge;
  if (m.size() != kRequestHeaderSize + inLen) return WireError::BadLength;
  // Direct output lands in the caller's region, so kMaxPayload does not limit it. Its offset and
  // length are passed on without being compared with the region's size, which is not known here.
  if (!IsDirectOutput(code)) {
    if (outLen > kMaxPayload) return WireError::TooLarge;
    if (offset != 0) return WireError::BadField;
  }
  out->sequence = Get32(m, 8);
  out->code = code;
  out->outputLength = outLen;
  out->regionOffset = offset;
  out->input = m.subspan(kRequestHeaderSize, inLen);
  return WireError::None;
}

WireError DecodeReply(std::span<const uint8_t> m, Reply* out) {
  if (WireError e = CheckCommon(m, kReplyHeaderSize, Kind::Reply, Kind::Reply); e != WireError::None) return e;
  uint32_t status = Get32(m, 12);
  uint32_t returned = Get32(m, 16);
  uint32_t length = Get32(m, 20);
  if (length > kMaxPayload) return WireError::TooLarge;
  if (m.size() != kReplyHeaderSize + length) return WireError::BadLength;
  // Checked before the cast further down, so `out` never holds a status outside the enum.
  if (status > uint32_t(ReplyStatus::Failed)) return WireError::BadField;
  if (status == uint32_t(ReplyStatus::Failed) && (returned != 0 || length != 0)) return WireError::BadField;
  // A returned count of 1000 with no payload passes, as direct output needs; 10 with a payload of
  // 8 does not. The reply does not say which kind of request it answers, so only the caller can
  // tell whether an empty payload fits.
  if (length != 0 && returned != length) return WireError::BadField;
  out->sequence = Get32(m, 8);
  out->status = ReplyStatus(status);
  out->returned = returned;
  out->payload = m.subspan(kReplyHeaderSize, length);
  return WireError::None;
}

const char* ToString(WireError e) {
  switch (e) {
    case WireError::None: return "none";
    case WireError::TooShort: return "message too short";
    case WireError::BadMagic: return "bad magic";
    case WireError::BadKind: return "unexpected message kind";
    case WireError::BadLength: return "length does not match the message";
    case WireError::TooLarge: return "length out of bounds";
    case WireError::BadField: return "bad field";
  }
  // Reached only by a value that is not one of the enumerators.
  return "unknown";
}

}  // namespace quarn::device::wire
