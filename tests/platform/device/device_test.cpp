// The client against a raw peer that answers badly: every bad reply fails
// its own call, never writes past the caller's buffer, and leaves the
// connection good for the next call.
#include <gtest/gtest.h>
#include <sys/eventfd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/device/device.h"
#include "platform/device/shared_region.h"
#include "platform/device/socket_io.h"
#include "platform/device/wire.h"
#include "tests/support/device_test_support.h"

using namespace quarn::device;
using namespace quarn::device::testing;

namespace {

using Bytes = std::vector<uint8_t>;
// The two codes differ in how output travels. A reply to the buffered one carries the bytes in its
// payload, while a reply to the direct one carries only a count, and payload bytes there are an
// error.
constexpr uint32_t kAsk = CtlCode(0x22, 0x910, METHOD_BUFFERED, 0);
constexpr uint32_t kAskDirect = CtlCode(0x22, 0x911, METHOD_OUT_DIRECT, 0);

// Sets the timeout for calls made while it lives. The destructor restores the defaults, not the
// earlier value, so scopes must not be nested; it also undoes a SetIoOptions call made by the test
// body in between.
struct TimeoutScope {
  explicit TimeoutScope(int ms) { SetIoOptions({ms}); }
  ~TimeoutScope() { SetIoOptions({}); }
};

// Writes low byte first by hand, so a patched packet is the same on any host: 0xDEADBEEF at 0
// becomes EF BE AD DE. There is no bounds check, so b must already hold at + 4 bytes.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// make is given the sequence of the request just read, because a reply with an older sequence
// would be skipped as late rather than judged. direct picks both the control code and the kind of
// output buffer.
struct BadReply {
  const char* name;
  bool direct;
  std::function<Bytes(uint32_t seq)> make;
};

}  // namespace

TEST(DeviceReplies, BadRepliesFailOnlyTheirCall) {
  TimeoutScope timeout(2000);
  // The filler 0x77 differs from the 0xEE that the output area is painted with, so a single copied
  // byte shows up.
  auto reply = [](uint32_t seq, size_t n) { return FakeServer::ReplyFor(seq, Bytes(n, 0x77)); };
  // Takes the packet by value, so each case damages its own copy. The offsets used below are those
  // of the reply header: 0 magic, 12 status, 16 returned count, 20 payload length.
  auto patched = [](Bytes b, size_t at, uint32_t v) {
    Put32(b, at, v);
    return b;
  };
  // Sizes are chosen against the 16-byte buffer of the call below: 17 is one byte too many, and a
  // returned count of 16 would fit but has no payload behind it. A sequence ahead of the request
  // (s + 5) is an error, unlike an older one, which LateReplyIsDiscardedBySequence expects to be
  // skipped.
  std::vector<BadReply> cases = {
      {"empty packet", false, [](uint32_t) { return Bytes{}; }},
      {"shorter than a reply header", false,
       [&](uint32_t s) {
         Bytes whole = reply(s, 0);
         return Bytes(whole.begin(), whole.begin() + 10);
       }},
      {"more bytes than the caller's buffer", false, [&](uint32_t s) { return reply(s, 17); }},
      {"payload length beyond the packet", false, [&](uint32_t s) { return patched(reply(s, 4), 20, 100); }},
      {"payload length beyond any bound", false, [&](uint32_t s) { return patched(reply(s, 4), 20, 0xFFFFFFF0); }},
      {"returned claims bytes that are not there", false, [&](uint32_t s) { return patched(reply(s, 0), 16, 16); }},
      {"unknown status", false, [&](uint32_t s) { return patched(reply(s, 4), 12, 9); }},
      {"bad magic", false, [&](uint32_t s) { return patched(reply(s, 4), 0, 0xDEADBEEF); }},
      {"a greeting instead of a reply", false,
       [](uint32_t) {
         auto h = quarn::device::wire::EncodeHello({});
         return Bytes(h.begin(), h.end());
       }},
      {"garbage", false, [](uint32_t) { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; }},
      {"larger than any reply", false, [&](uint32_t s) { return reply(s, 70000); }},
      {"a reply to a request not yet made", false, [&](uint32_t s) { return reply(s + 5, 4); }},
      {"direct output: more returned than handed over", true,
       [&](uint32_t s) {
         // Built by hand because ReplyFor attaches a payload. The count of 17 is one above the 16
         // bytes the call offers, and no bytes follow, so the count is the only thing wrong.
         quarn::device::wire::Reply r;
         r.sequence = s;
         r.returned = 17;
         return quarn::device::wire::EncodeReply(r);
       }},
      {"direct output: bytes in the reply", true, [&](uint32_t s) { return reply(s, 4); }},
  };

  // Counted before the first server exists. Each round's server and handle go out of scope with
  // the round, so the count at the end must be equal again.
  int fdsBefore = OpenFdCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Serves two requests on one connection: the bad reply first, then a good one. Had the client
    // dropped the connection after the bad reply, the second read would fail and the follow-up
    // call below with it.
    FakeServer server([&](int conn) {
      auto first = FakeServer::ReadRequest(conn);
      if (!first.ok) return;
      FakeServer::SendBytes(conn, c.make(first.request.sequence));
      auto second = FakeServer::ReadRequest(conn);
      if (second.ok) FakeServer::SendBytes(conn, FakeServer::ReplyFor(second.request.sequence, {1, 2, 3, 4}));
    });
    DeviceHandle h = OpenDevice(server.Path());
    ASSERT_TRUE(h.Valid());

    // Direct output has to lie in shared memory, so those cases use the region; the others write
    // to plain stack memory of the same size.
    SharedRegion region(48);
    uint8_t plain[48];
    uint8_t* area = c.direct ? region.data() : plain;
    std::memset(area, 0xEE, 48);
    // The caller's 16 bytes sit in the middle of 48, leaving 16 guard bytes on either side to
    // catch writes before or after the buffer.
    uint8_t* out = area + 16;
    // Starts at a value other than 0, so the check below proves that the failed call reset it.
    uint32_t returned = 1234;
    EXPECT_FALSE(DeviceIoControl(h, c.direct ? kAskDirect : kAsk, nullptr, 0, out, 16, &returned, nullptr));
    EXPECT_EQ(LastIoError(), IoError::BadReply);
    EXPECT_EQ(returned, 0u);
    // Covers the caller's own 16 bytes as well as the guards: a refused reply must not be copied
    // even in part.
    for (int i = 0; i < 48; ++i) ASSERT_EQ(area[i], 0xEE) << "byte " << i << " was written";

    uint8_t next[4] = {};
    EXPECT_TRUE(DeviceIoControl(h, kAsk, nullptr, 0, next, 4, &returned, nullptr)) << "the next call failed too";
    // The 4 is the last byte of the second reply, so this also shows that nothing left over from
    // the first was taken for it.
    EXPECT_EQ(next[3], 4);
  }
  EXPECT_EQ(OpenFdCount(), fdsBefore) << "a bad reply left a descriptor open";
}

// Whether this kernel lets a socket refuse descriptors.
bool KernelRefusesDescriptors() {
  // Tries the client's own helper on a throwaway socket pair, so the test below can expect what
  // the running kernel allows. If no pair can be made, the answer is no.
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return false;
  const bool can = quarn::device::detail::RefuseDescriptors(sv[0]);
  ::close(sv[0]);
  ::close(sv[1]);
  return can;
}

// A reply has no business carrying a descriptor. An opened handle's socket
// refuses one where the kernel can (the driver's send fails, so the call
// runs out as pending); on a socket that takes them the reply is refused.
// Either way no descriptor is kept and the next call works.
TEST(DeviceReplies, ADescriptorInAReplyIsNeverTaken) {
  // Where the send is refused, the first call gets no reply at all and waits out this whole limit,
  // so it is kept short.
  TimeoutScope timeout(200);
  const int fdsBefore = OpenFdCount();
  for (const bool opened : {true, false}) {
    SCOPED_TRACE(opened ? "a handle from OpenDevice" : "a handle on a plain connected socket");
    // Set by the server's callback and read by the test, hence atomic. It is declared before the
    // server so that it outlives it.
    std::atomic<bool> sent{false};
    FakeServer server([&](int conn) {
      auto first = FakeServer::ReadRequest(conn);
      if (!first.ok) return;
      // Any descriptor would do. The sender closes its own copy straight after sending, so one
      // still open at the end must be a copy the client kept.
      const int extra = ::eventfd(0, EFD_CLOEXEC);
      sent = RawSend(conn, FakeServer::ReplyFor(first.request.sequence, Bytes(4, 0x77)), extra);
      ::close(extra);
      auto second = FakeServer::ReadRequest(conn);
      if (second.ok) FakeServer::SendBytes(conn, FakeServer::ReplyFor(second.request.sequence, {1, 2, 3, 4}));
    });
    DeviceHandle h;
    if (opened) {
      h = OpenDevice(server.Path());
    } else {
      // Greets by hand, so the socket never gets the setting that refuses descriptors. The
      // acknowledgement has to be read here, or it would still be queued and be taken as the reply
      // to the first call.
      const int fd = RawConnect(server.Path());
      const auto hello = quarn::device::wire::EncodeHello({});
      if (fd >= 0 && RawSend(fd, Bytes(hello.begin(), hello.end())) && RawReceive(fd).got) h = DeviceHandle(fd);
    }
    ASSERT_TRUE(h.Valid());

    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    uint32_t returned = 1234;
    EXPECT_FALSE(DeviceIoControl(h, kAsk, nullptr, 0, out, 4, &returned, nullptr));
    // Saved before the second call can replace it.
    const IoError error = LastIoError();
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(out[0], 0xEE) << "a refused reply was written";
    uint8_t next[4] = {};
    EXPECT_TRUE(DeviceIoControl(h, kAsk, nullptr, 0, next, 4, &returned, nullptr)) << "the next call failed too";
    EXPECT_EQ(next[3], 4);

    // Read only now: the server set it before it took the second request.
    const bool refusedAtSend = !sent;
    EXPECT_EQ(refusedAtSend, opened && KernelRefusesDescriptors());
    // With no reply delivered the call times out as Pending; a delivered reply with a descriptor
    // is BadReply, although its four bytes are well formed.
    EXPECT_EQ(error, refusedAtSend ? IoError::Pending : IoError::BadReply);
  }
  EXPECT_EQ(OpenFdCount(), fdsBefore) << "a descriptor that came with a reply was kept";
}

TEST(DeviceReplies, LateReplyIsDiscardedBySequence) {
  // The server holds back its first reply until the second request, so the first call is certain
  // to run out, after only 50 ms.
  TimeoutScope timeout(50);
  FakeServer server([](int conn) {
    auto first = FakeServer::ReadRequest(conn);
    // Answer the first only once the second has come: the caller has given up on it.
    auto second = FakeServer::ReadRequest(conn);
    if (!first.ok || !second.ok) return;
    // Longer than the second call takes: still told apart by its sequence.
    FakeServer::SendBytes(conn, FakeServer::ReplyFor(first.request.sequence, {'L', 'A', 'T', 'E', 'L', 'A', 'T', 'E'}));
    FakeServer::SendBytes(conn, FakeServer::ReplyFor(second.request.sequence, {'G', 'O', 'O', 'D'}));
  });
  DeviceHandle h = OpenDevice(server.Path());
  ASSERT_TRUE(h.Valid());
  char out[8] = {};
  uint32_t returned;
  EXPECT_FALSE(DeviceIoControl(h, kAsk, nullptr, 0, out, 8, &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::Pending);
  // Raised before the second call, which has to succeed even on a slow machine.
  SetIoOptions({2000});
  // Asks for 4 bytes while the late reply ahead in the queue has 8. The sequence must therefore be
  // compared before the size, or this call would fail with BadReply.
  ASSERT_TRUE(DeviceIoControl(h, kAsk, nullptr, 0, out, 4, &returned, nullptr));
  EXPECT_EQ(std::string(out, 4), "GOOD");
}

TEST(DeviceReplies, PeerThatClosesMidCallFailsIt) {
  // Far longer than the test should take: the hang-up itself has to end the call, with PeerClosed
  // and not the Pending of a timeout.
  TimeoutScope timeout(60000);
  FakeServer server([](int conn) {
    FakeServer::ReadRequest(conn);
    ::shutdown(conn, SHUT_RDWR);
  });
  DeviceHandle h = OpenDevice(server.Path());
  ASSERT_TRUE(h.Valid());
  uint8_t out[4];
  uint32_t returned;
  EXPECT_FALSE(DeviceIoControl(h, kAsk, nullptr, 0, out, 4, &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::PeerClosed);
}

TEST(DeviceReplies, GreetingMustMatch) {
  // The silent peer keeps the connection open for up to 300 ms, three times this limit, so
  // OpenDevice has to give up by itself.
  TimeoutScope timeout(100);
  // Builds a well-formed acknowledgement. The two cases that use it, (2, 0) and (1, 1), each have
  // one field wrong, so version and status are tested apart.
  auto ack = [](uint32_t version, uint32_t status) {
    auto h = quarn::device::wire::EncodeHello({quarn::device::wire::Kind::HelloAck, version, status});
    return Bytes(h.begin(), h.end());
  };
  struct Case {
    const char* name;
    std::function<void(int)> answer;
  } cases[] = {
      {"another protocol version", [&](int c) { FakeServer::SendBytes(c, ack(2, 0)); }},
      {"greeting refused", [&](int c) { FakeServer::SendBytes(c, ack(1, 1)); }},
      {"a hello instead of an acknowledgement",
       [](int c) {
         auto h = quarn::device::wire::EncodeHello({});
         FakeServer::SendBytes(c, Bytes(h.begin(), h.end()));
       }},
      {"garbage", [](int c) { FakeServer::SendBytes(c, Bytes(16, 0x41)); }},
      {"silence", [](int c) { FakeServer::ReadRequest(c, 300); }},
      {"hang-up", [](int c) { ::shutdown(c, SHUT_RDWR); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With greet off the server leaves the handshake to the callback, which takes the client's
    // hello first and then answers in the way of the case.
    FakeServer server(
        [&](int conn) {
          if (RawReceive(conn).got) c.answer(conn);
        },
        /*greet=*/false);
    EXPECT_FALSE(OpenDevice(server.Path()).Valid());
  }
}
