/*
 * Checks that wire messages decode to what was encoded, and that each malformed one is refused
 * with a particular error. ValidRequest and ValidReply make good packets through the encoder; the
 * tables then overwrite one field at a byte offset, or cut or lengthen the packet, and compare the
 * decoder's answer. The offsets are written out here, so a change of header layout has to be
 * followed in these tables.
 */
#include "platform/device/wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace quarn::device::wire;

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian by hand, like the wire, and without a bounds check: b must reach at + 4.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The defaults make a valid buffered request: the low two bits of 0x222000 are 0, the buffered
// method, which requires a region offset of 0. The input is 3 bytes long, which the length cases
// rely on.
Bytes ValidRequest(uint32_t code = 0x222000, uint32_t outLen = 512, uint64_t offset = 0) {
  static const uint8_t input[3] = {7, 8, 9};
  Request r;
  r.sequence = 41;
  r.code = code;
  r.outputLength = outLen;
  r.regionOffset = offset;
  r.input = input;
  return EncodeRequest(r);
}

// The defaults agree with each other: returned is 2 and the payload has 2 bytes. Callers pass
// values that disagree to get bad replies, and the cast lets status numbers through unchecked.
Bytes ValidReply(uint32_t status = 0, uint32_t returned = 2, Bytes payload = {5, 6}) {
  Reply r;
  r.sequence = 41;
  r.status = ReplyStatus(status);
  r.returned = returned;
  r.payload = payload;
  return EncodeReply(r);
}

}  // namespace

TEST(Wire, MessagesSurviveEncodeAndDecode) {
  Hello ack;
  // Version 7 and status 1 decode without error: the decoder only reports them, and refusing them
  // is left to the code that opens the device.
  auto hb = EncodeHello({Kind::HelloAck, 7, 1});
  ASSERT_EQ(DecodeHello(hb, &ack), WireError::None);
  EXPECT_EQ(ack.kind, Kind::HelloAck);
  EXPECT_EQ(ack.version, 7u);
  EXPECT_EQ(ack.status, 1u);

  // 0x222086 ends in binary 10, the direct output method, so a region offset other than 0 is
  // allowed here.
  Bytes rq = ValidRequest(0x222086, 34048, 4096 + 12);
  Request r;
  ASSERT_EQ(DecodeRequest(rq, &r), WireError::None);
  EXPECT_EQ(r.sequence, 41u);
  EXPECT_EQ(r.code, 0x222086u);
  EXPECT_EQ(r.outputLength, 34048u);
  EXPECT_EQ(r.regionOffset, 4096u + 12);
  EXPECT_EQ(Bytes(r.input.begin(), r.input.end()), (Bytes{7, 8, 9}));
  EXPECT_EQ(RequestSequence(rq), 41u);

  Reply p;
  Bytes rp = ValidReply();
  ASSERT_EQ(DecodeReply(rp, &p), WireError::None);
  EXPECT_EQ(p.sequence, 41u);
  EXPECT_EQ(p.returned, 2u);
  EXPECT_EQ(Bytes(p.payload.begin(), p.payload.end()), (Bytes{5, 6}));
  // Little-endian on the wire, whatever the host.
  EXPECT_EQ(rp[0], 0x51);
  // Low byte of the sequence 41; in big-endian order this byte would be 0.
  EXPECT_EQ(rp[8], 41);
}

struct BadCase {
  const char* name;
  Bytes bytes;
  WireError expected;
};

TEST(Wire, MalformedRequestsAreRejected) {
  auto with = [](Bytes b, size_t at, uint32_t v) {
    Put32(b, at, v);
    return b;
  };
  Bytes good = ValidRequest();
  // The 3 input bytes make a length of 4 too long and 2 too short. Writing 0x00010003 at offset 4
  // leaves the kind in the low half-word as it was and sets only the reserved half. The length
  // 0xFFFFFFF0 must give TooLarge, not BadLength: the bound is checked first, before a sum with
  // the header could wrap in 32 bits.
  std::vector<BadCase> cases = {
      {"empty", {}, WireError::TooShort},
      {"header cut short", Bytes(good.begin(), good.begin() + 20), WireError::TooShort},
      {"bad magic", with(good, 0, 0x12345678), WireError::BadMagic},
      {"a reply where a request belongs", ValidReply(), WireError::BadKind},
      {"reserved half-word set", with(good, 4, 0x00010003), WireError::BadField},
      {"input longer than the packet", with(good, 16, 4), WireError::BadLength},
      {"input shorter than the packet", with(good, 16, 2), WireError::BadLength},
      {"input length beyond the bound", with(good, 16, 0xFFFFFFF0), WireError::TooLarge},
      {"buffered output beyond the bound", with(good, 20, kMaxPayload + 1), WireError::TooLarge},
      {"buffered request with a region offset", with(good, 24, 8), WireError::BadField},
  };
  for (const auto& c : cases) {
    Request r;
    EXPECT_EQ(DecodeRequest(c.bytes, &r), c.expected) << c.name;
  }
  // Direct output may ask for any length; the server checks it against the region.
  Request r;
  // 0x22208A also selects direct output, so neither the payload bound nor the zero-offset rule
  // applies.
  EXPECT_EQ(DecodeRequest(ValidRequest(0x22208A, 0xFFFFFFFF, 1u << 20), &r), WireError::None);
}

TEST(Wire, MalformedRepliesAndGreetingsAreRejected) {
  auto with = [](Bytes b, size_t at, uint32_t v) {
    Put32(b, at, v);
    return b;
  };
  Bytes good = ValidReply();
  Bytes tooLong = ValidReply();
  tooLong.push_back(0);
  // A successful reply with a payload must return exactly its size, so 3 against 2 bytes is
  // refused. A failed one must have neither bytes nor a count.
  std::vector<BadCase> cases = {
      {"header only partly there", Bytes(good.begin(), good.begin() + 12), WireError::TooShort},
      {"payload length beyond the packet", with(good, 20, 3), WireError::BadLength},
      {"packet beyond the payload length", tooLong, WireError::BadLength},
      {"payload length beyond the bound", with(good, 20, kMaxPayload + 1), WireError::TooLarge},
      {"unknown status", with(good, 12, 2), WireError::BadField},
      {"returned disagrees with the payload", with(good, 16, 3), WireError::BadField},
      {"failed reply with bytes", ValidReply(1, 2, {5, 6}), WireError::BadField},
      {"failed reply claiming bytes", ValidReply(1, 9, {}), WireError::BadField},
      {"a request where a reply belongs", ValidRequest(), WireError::BadKind},
  };
  for (const auto& c : cases) {
    Reply r;
    EXPECT_EQ(DecodeReply(c.bytes, &r), c.expected) << c.name;
  }
  // Direct-output replies: a count and no bytes.
  Reply r;
  // The decoder does not know which control code was asked, so it must accept a count without
  // bytes. Whether that suits the call is for the client to check.
  EXPECT_EQ(DecodeReply(ValidReply(0, 34048, {}), &r), WireError::None);

  auto hello = EncodeHello({});
  Bytes longHello(hello.begin(), hello.end());
  longHello.push_back(0);
  Hello h;
  // A greeting has a fixed size, so even one extra byte is an error.
  EXPECT_EQ(DecodeHello(longHello, &h), WireError::BadLength);
  EXPECT_EQ(DecodeHello(Bytes(hello.begin(), hello.begin() + 10), &h), WireError::TooShort);
  EXPECT_EQ(DecodeHello(ValidRequest(), &h), WireError::BadKind);
  EXPECT_FALSE(KindOf(Bytes{1, 2, 3}).has_value());
  // The reply does hold sequence 41, but the helper reads it from requests only.
  EXPECT_FALSE(RequestSequence(ValidReply()).has_value());
}
