// The server against raw clients, and who may reach whom: directories,
// enumeration, socket ownership and the peer's user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/device.h"
#include "platform/device/device_server.h"
#include "platform/device/shared_region.h"
#include "platform/device/wire.h"
#include "tests/support/device_test_support.h"
#include "tests/support/sandbox.h"

using namespace quarn::device;
using namespace quarn::device::testing;
namespace wire = quarn::device::wire;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kBuffered = CtlCode(0x22, 0x930, METHOD_BUFFERED, 0);
constexpr uint32_t kDirect = CtlCode(0x22, 0x931, METHOD_OUT_DIRECT, 0);

// The version can be chosen so that a test can greet with one the server does not speak.
Bytes Hello(uint32_t version = wire::kProtocolVersion) {
  auto h = wire::EncodeHello({wire::Kind::Hello, version, 0});
  return Bytes(h.begin(), h.end());
}

// Builds a well-formed request without input. Offset and length are not checked here, so tests can
// ask for ranges that do not exist.
Bytes Request(uint32_t seq, uint32_t code, uint32_t outLen, uint64_t offset = 0) {
  wire::Request r;
  r.sequence = seq;
  r.code = code;
  r.outputLength = outLen;
  r.regionOffset = offset;
  return wire::EncodeRequest(r);
}

// A raw client that has been greeted.
int Greeted(const std::string& path) {
  // On success the descriptor belongs to the caller, who closes it. A result of -1 covers a failed
  // connection as well as a refused greeting.
  int fd = RawConnect(path);
  if (fd < 0 || !RawSend(fd, Hello())) return -1;
  RawPacket ack = RawReceive(fd);
  wire::Hello h;
  // A decodable acknowledgement can still be a refusal; only status 0 admits the client.
  if (!ack.got || wire::DecodeHello(ack.bytes, &h) != wire::WireError::None || h.status != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Neither flag set means that nothing usable came: the send failed, no packet arrived in time, or
// the packet was no reply. The reply has meaning only when got is set.
struct Answer {
  bool got = false;
  bool closed = false;
  wire::Reply reply;
  Bytes bytes;
};

Answer Exchange(int fd, const Bytes& request, int passFd = -1) {
  Answer a;
  if (!RawSend(fd, request, passFd)) return a;
  RawPacket p = RawReceive(fd, 5000);
  a.closed = p.closed;
  // Moved before decoding, so anything in the reply that refers to the buffer points at bytes kept
  // in the same answer.
  a.bytes = std::move(p.bytes);
  a.got = p.got && wire::DecodeReply(a.bytes, &a.reply) == wire::WireError::None;
  return a;
}

// Gives the permission bits as octal text, such as "700". Any failure of stat reads as "missing".
std::string Mode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "missing";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%o", st.st_mode & 07777);
  return buf;
}

}  // namespace

TEST(DeviceServer, DirectRequestsWithoutAUsableRegionFail) {
  std::atomic<int> calls{0};
  ServerThread server([&](const DeviceRequest& r) -> DeviceReply {
    ++calls;
    return {Disposition::Complete, r.outputLength};
  });
  int fd = Greeted(server.Path());
  ASSERT_GE(fd, 0);

  SharedRegion good(8192);
  // Carries no seals, so its owner could still shrink it. Touching a mapping beyond the end of a
  // shrunk file raises SIGBUS, which is why the server insists on a region of fixed size.
  int unsealed = ::memfd_create("unsealed", MFD_CLOEXEC);
  ASSERT_EQ(::ftruncate(unsealed, 8192), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // The region has 8192 bytes. Offset 12288 lies beyond it, and 200 + 8092 ends at 8292. The last
  // offset is 2^64 - 11: adding 64 wraps to 53, which would look valid to a check that simply adds
  // the two.
  struct Case {
    const char* name;
    Bytes request;
    int fd;
  } cases[] = {
      {"no descriptor", Request(1, kDirect, 64), -1},
      {"a region that could shrink", Request(2, kDirect, 64), unsealed},
      {"not a region at all", Request(3, kDirect, 64), pipeFds[0]},
      {"offset beyond the region", Request(4, kDirect, 64, 8192 + 4096), good.fd()},
      {"length beyond the region", Request(5, kDirect, 8192 - 100, 200), good.fd()},
      {"offset so large it wraps", Request(6, kDirect, 64, ~uint64_t(0) - 10), good.fd()},
      {"a buffered request with a descriptor", Request(7, kBuffered, 64), good.fd()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one connection, so each refusal must also leave the client connected for the
    // next.
    Answer a = Exchange(fd, c.request, c.fd);
    ASSERT_TRUE(a.got);
    EXPECT_EQ(a.reply.status, wire::ReplyStatus::Failed);
    EXPECT_EQ(a.reply.sequence, wire::RequestSequence(c.request));
  }
  // The server answers these requests itself, without calling the handler.
  EXPECT_EQ(calls, 0) << "a bad request reached the driver";

  // Offset 4104 is 8 bytes past a page boundary, which is allowed: the range only has to lie
  // inside the region.
  Answer ok = Exchange(fd, Request(9, kDirect, 64, 4096 + 8), good.fd());
  ASSERT_TRUE(ok.got);
  EXPECT_EQ(ok.reply.status, wire::ReplyStatus::Complete);
  EXPECT_EQ(ok.reply.returned, 64u);
  ::close(unsealed);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ::close(fd);
}

TEST(DeviceServer, MalformedRequestsAreFailedOrDropped) {
  ServerThread server([](const DeviceRequest&) { return DeviceReply{}; });

  // Decodable enough to answer: a failure for that sequence.
  int fd = Greeted(server.Path());
  ASSERT_GE(fd, 0);
  Bytes wrongLength = Request(21, kBuffered, 4);
  // The header claims 9 bytes of input where none follow. The sequence can still be read, so the
  // server can say which request failed.
  wrongLength[16] = 9;  // claims input that is not there
  Answer a = Exchange(fd, wrongLength);
  ASSERT_TRUE(a.got);
  EXPECT_EQ(a.reply.sequence, 21u);
  EXPECT_EQ(a.reply.status, wire::ReplyStatus::Failed);
  Bytes huge(wire::kMaxMessageSize + 100, 0);
  // A valid header at the front of an oversized message: the sequence survives even though the
  // message is too long to accept.
  std::memcpy(huge.data(), Request(22, kBuffered, 4).data(), wire::kRequestHeaderSize);
  a = Exchange(fd, huge);
  ASSERT_TRUE(a.got);
  EXPECT_EQ(a.reply.sequence, 22u);
  EXPECT_EQ(a.reply.status, wire::ReplyStatus::Failed);
  // Not a request at all: the client is dropped.
  a = Exchange(fd, Bytes(40, 0x5A));
  EXPECT_TRUE(a.closed);
  ::close(fd);

  // Requests before the greeting, and a greeting of another version.
  fd = RawConnect(server.Path());
  // A well-formed request, yet the greeting has to come first, so the connection is closed without
  // a reply.
  EXPECT_TRUE(Exchange(fd, Request(1, kBuffered, 4)).closed);
  ::close(fd);
  fd = RawConnect(server.Path());
  ASSERT_TRUE(RawSend(fd, Hello(7)));
  RawPacket ack = RawReceive(fd);
  wire::Hello h;
  ASSERT_TRUE(ack.got);
  ASSERT_EQ(wire::DecodeHello(ack.bytes, &h), wire::WireError::None);
  // The server names its own version along with the refusal, so the client can tell why it was
  // turned away before the connection closes.
  EXPECT_EQ(h.version, wire::kProtocolVersion);
  EXPECT_NE(h.status, 0u);
  EXPECT_TRUE(RawReceive(fd).closed);
  ::close(fd);

  // The server is none the worse for it.
  DeviceHandle handle = OpenDevice(server.Path());
  ASSERT_TRUE(handle.Valid());
  // Both the returned count and the record are optional and may be null.
  EXPECT_TRUE(DeviceIoControl(handle, kBuffered, nullptr, 0, nullptr, 0, nullptr, nullptr));
}

TEST(DeviceServer, DirectoriesSocketAndItsRemoval) {
  // Neither directory exists yet; Listen has to create the whole chain, open to the owner alone.
  std::string base = quarn::test::Box() + "/fresh/devices";
  std::string path;
  {
    DeviceServer server(kTestClass, "dev0", base);
    std::string error;
    ASSERT_TRUE(server.Listen(&error)) << error;
    path = server.SocketPath();
    EXPECT_EQ(path, base + "/" + quarn::automation::ToString(kTestClass) + "/dev0");
    EXPECT_EQ(Mode(base), "700");
    EXPECT_EQ(Mode(base + "/" + quarn::automation::ToString(kTestClass)), "700");

    // Same class, name and directory while the first server is still listening. An existing socket
    // may be replaced only when nobody answers on it.
    DeviceServer second(kTestClass, "dev0", base);
    EXPECT_FALSE(second.Listen(&error)) << "took over a live server's socket";
    EXPECT_FALSE(error.empty());
  }
  // Uses the copied path, since both servers are destroyed by now. The failed second one must not
  // have taken the socket away either, and the first removes its own.
  EXPECT_EQ(Mode(path), "missing") << "the socket outlived its server";

  // The name becomes one component of the socket path, so names that are empty, point to another
  // directory or contain a slash are refused.
  for (const char* bad : {"", ".", "..", "a/b"}) {
    DeviceServer server(kTestClass, bad, base);
    std::string error;
    EXPECT_FALSE(server.Listen(&error)) << bad;
  }
  {
    // A Unix socket address holds only about a hundred bytes of path, so this name must give an
    // error rather than be cut short.
    DeviceServer server(kTestClass, std::string(200, 'x'), base);
    std::string error;
    EXPECT_FALSE(server.Listen(&error));
  }
}

TEST(DeviceServer, StaleSocketIsReplaced) {
  std::string path;
  {
    ForkedServer dead([](const DeviceRequest&) { return DeviceReply{}; });
    path = dead.Path();
    // A killed process cannot clean up, so the socket file stays with nobody listening. That is
    // what tells it from the live one in the previous test.
    dead.Kill();  // leaves its socket behind
    ASSERT_NE(Mode(path), "missing");
    DeviceServer server(kTestClass, "dev0");
    std::string error;
    ASSERT_TRUE(server.Listen(&error)) << error;
  }
  // A file that is not a socket is never removed.
  std::ofstream(path) << "keep me";
  DeviceServer server(kTestClass, "dev0");
  std::string error;
  EXPECT_FALSE(server.Listen(&error));
  EXPECT_NE(Mode(path), "missing");
  ::unlink(path.c_str());
}

TEST(DeviceAccess, InterfacesAreListedInNameOrder) {
  EXPECT_TRUE(EnumerateInterfaces(kTestClass).empty());
  // Started in an order other than the sorted one, so the listing cannot come out right by chance.
  ServerThread b([](const DeviceRequest&) { return DeviceReply{}; }, "b");
  ServerThread a([](const DeviceRequest&) { return DeviceReply{}; }, "a10");
  ServerThread c([](const DeviceRequest&) { return DeviceReply{}; }, "a9");
  std::string dir = ClassDirectory(kTestClass);
  // The leading 0 would put these entries first if the listing let them through.
  std::ofstream(dir + "/0-not-a-socket") << "x";
  ::mkdir((dir + "/0-directory").c_str(), 0700);
  // Declared after the servers and so destroyed before them; it clears the directory even when an
  // assertion ends the test early.
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      ::unlink((dir + "/0-not-a-socket").c_str());
      ::rmdir((dir + "/0-directory").c_str());
    }
  } cleanup{dir};
  // Names compare character by character, not as numbers: "a10" comes before "a9" because '1' is
  // less than '9'.
  EXPECT_EQ(EnumerateInterfaces(kTestClass), (std::vector<std::string>{dir + "/a10", dir + "/a9", dir + "/b"}));
  EXPECT_EQ(DeviceDirectory(), std::getenv("QUARN_DEVICE_DIR"));

  EXPECT_FALSE(OpenDevice(dir + "/0-not-a-socket").Valid());
  EXPECT_FALSE(OpenDevice(dir + "/0-directory").Valid());
  EXPECT_FALSE(OpenDevice(dir + "/nothing").Valid());
  EXPECT_FALSE(OpenDevice("").Valid());
  EXPECT_FALSE(OpenDevice(dir + "/" + std::string(200, 'y')).Valid());
  EXPECT_TRUE(OpenDevice(dir + "/a9").Valid());
}

TEST(DeviceAccess, SocketOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a socket away";
  ServerThread mine([](const DeviceRequest&) { return DeviceReply{}; }, "b-mine");
  // This name sorts before "b-mine", so a listing that ignored ownership would offer it first.
  ServerThread theirs([](const DeviceRequest&) { return DeviceReply{}; }, "a-theirs");
  ASSERT_EQ(::chown(theirs.Path().c_str(), 65534, 65534), 0);
  EXPECT_EQ(EnumerateInterfaces(kTestClass), std::vector<std::string>{mine.Path()});
  // Root may connect to any socket whatever its mode, so the refusal has to come from the check of
  // the owner.
  EXPECT_FALSE(OpenDevice(theirs.Path()).Valid());
  EXPECT_TRUE(OpenDevice(mine.Path()).Valid());
}

TEST(DeviceAccess, ServerRefusesPeersOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  ServerThread server([](const DeviceRequest&) { return DeviceReply{}; });
  // Let the other user reach the socket at all, so that only the server's
  // own check stands in the way.
  const std::string& p = server.Path();
  std::string box = quarn::test::Box();
  // Makes sure that the loop below changes modes only on the box and what lies inside it.
  ASSERT_EQ(p.rfind(box, 0), 0u);
  // Starts at the slash right after the box, so the box itself is opened first and then each
  // directory down to the socket. Mode 0711 lets others pass through without listing.
  for (size_t at = p.find('/', box.size()); at != std::string::npos; at = p.find('/', at + 1))
    ::chmod(p.substr(0, at).c_str(), 0711);
  ::chmod(p.c_str(), 0777);

  pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    int fd = RawConnect(p);
    if (fd < 0) ::_exit(4);
    // The result is ignored, because the server may already have closed the connection. The
    // receive below decides, and only a close without a greeting exits with 0.
    RawSend(fd, Hello());
    RawPacket ack = RawReceive(fd, 5000);
    ::_exit(ack.got ? 1 : ack.closed ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: greeted, 2: no answer, 3: setuid, 4: could not connect";

  // Our own user still gets in.
  EXPECT_TRUE(OpenDevice(server.Path()).Valid());
}

TEST(DeviceServer, QueuedRequestsAreAllAnsweredInOrder) {
  ServerThread server([](const DeviceRequest& r) {
    // The function number starts at bit 2 of the code, so 0x940 answers with 0x40 and 0x944 with
    // 0x44. Each reply thus shows which request produced it.
    r.output[0] = uint8_t(r.code >> 2);
    return DeviceReply{Disposition::Complete, 1};
  });
  int fd = Greeted(server.Path());
  ASSERT_GE(fd, 0);
  // All five are sent before the first reply is read, so several can be waiting at the server at
  // once.
  for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(RawSend(fd, Request(100 + i, CtlCode(0x22, 0x940 + i, 0, 0), 1)));
  for (uint32_t i = 0; i < 5; ++i) {
    RawPacket p = RawReceive(fd);
    wire::Reply reply;
    ASSERT_TRUE(p.got);
    ASSERT_EQ(wire::DecodeReply(p.bytes, &reply), wire::WireError::None);
    EXPECT_EQ(reply.sequence, 100 + i);
    ASSERT_EQ(reply.payload.size(), 1u);
    EXPECT_EQ(reply.payload[0], uint8_t(0x940 + i));
  }
  ::close(fd);
}

TEST(DeviceServer, AClientThatReadsNoRepliesIsDisconnected) {
  // Reports the full output length, so each short request brings a much longer reply and the
  // unread ones fill the socket quickly.
  ServerThread server([](const DeviceRequest& r) { return DeviceReply{Disposition::Complete, r.outputLength}; });
  DeviceHandle normal = OpenDevice(server.Path());
  ASSERT_TRUE(normal.Valid());
  const int stalled = Greeted(server.Path());
  ASSERT_GE(stalled, 0);

  // Requests without end, never a reply read, until the server hangs up.
  std::atomic<bool> cut{false}, flooded{false};
  std::thread flood([&] {
    const Bytes request = Request(1, kBuffered, 512);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Bounded by five seconds, so a server that keeps the client fails the test instead of hanging
    // it.
    while (!cut && std::chrono::steady_clock::now() < end) {
      pollfd p{stalled, POLLOUT, 0};
      // The short wait lets the loop look at its time limit again. A hang-up is reported even
      // though only POLLOUT was asked for.
      if (::poll(&p, 1, 50) == 1 && (p.revents & (POLLHUP | POLLERR))) cut = true;
      // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a fatal signal, and MSG_DONTWAIT
      // keeps a full socket from blocking the thread. Other errors, such as a full buffer, just
      // lead to another try.
      if (::send(stalled, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
          (errno == EPIPE || errno == ECONNRESET))
        cut = true;
    }
    flooded = true;
  });
  // The other client's calls meanwhile, at the default bound.
  uint8_t in[512] = {}, out[512];
  int failed = 0;
  // At least 60 calls, and more until the flood ends, so the normal client is active during the
  // whole stall and past the disconnection.
  for (int i = 0; i < 60 || !flooded; ++i) {
    uint32_t returned = 0;
    if (!DeviceIoControl(normal, kBuffered, in, 512, out, 512, &returned, nullptr)) ++failed;
  }
  // Joined before the descriptor is closed, as the thread still uses it and a closed number could
  // be given to another file.
  flood.join();
  ::close(stalled);
  EXPECT_TRUE(cut) << "the client that reads nothing was kept";
  EXPECT_EQ(failed, 0) << "calls of the other client waited for it";
}

TEST(DeviceServer, PeersThatNeverSayHelloGiveWayToClients) {
  ServerThread server([](const DeviceRequest& r) { return DeviceReply{Disposition::Complete, r.outputLength}; });
  // Every slot taken by peers that connect and say nothing.
  std::vector<int> silent;
  for (int i = 0; i < 64; ++i) {
    int fd = RawConnect(server.Path());
    ASSERT_GE(fd, 0);
    silent.push_back(fd);
  }
  // A client still gets in, well before any silent peer's time is up.
  DeviceHandle client = OpenDevice(server.Path());
  ASSERT_TRUE(client.Valid()) << "silent peers locked the client out";
  uint8_t out[4];
  uint32_t returned = 0;
  EXPECT_TRUE(DeviceIoControl(client, kBuffered, nullptr, 0, out, sizeof out, &returned, nullptr));

  // And a second silent peer cannot take the greeted client's slot: it is
  // the silent ones that are dropped, each when its time for a hello is up.
  int late = RawConnect(server.Path());
  ASSERT_GE(late, 0);
  silent.push_back(late);
  for (int fd : silent) {
    EXPECT_TRUE(RawReceive(fd, 5000).closed) << "a peer that never said hello was kept";
    ::close(fd);
  }
  EXPECT_TRUE(DeviceIoControl(client, kBuffered, nullptr, 0, out, sizeof out, &returned, nullptr));
}
