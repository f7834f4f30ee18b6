// DeviceIoControl against a real DeviceServer: in-process on a thread, or
// forked when the peer has to die or be another process.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

#include "platform/device/device.h"
#include "platform/device/device_server.h"
#include "platform/device/shared_region.h"
#include "tests/support/device_test_support.h"

using namespace quarn::device;
using namespace quarn::device::testing;

namespace {

constexpr uint32_t kEcho = CtlCode(0x22, 0x900, METHOD_BUFFERED, 0);
constexpr uint32_t kRefuse = CtlCode(0x22, 0x901, METHOD_BUFFERED, 0);
constexpr uint32_t kHold = CtlCode(0x22, 0x902, METHOD_BUFFERED, 0);
constexpr uint32_t kSlow = CtlCode(0x22, 0x903, METHOD_BUFFERED, 0);
// The one code here with direct output: the driver writes into the caller's shared memory instead
// of sending the bytes back in the reply.
constexpr uint32_t kMapOut = CtlCode(0x22, 0x920, METHOD_OUT_DIRECT, 0);

// Restores the default timeout after a test that changes it.
struct TimeoutScope {
  // The timeout is shared by all calls, and the destructor sets the default rather than the
  // earlier value, so scopes do not nest. Tests declare it first, which makes it outlive the
  // server and the handle.
  explicit TimeoutScope(int ms) { SetIoOptions({ms}); }
  ~TimeoutScope() { SetIoOptions({}); }
};

// Echo: the reply is the input reversed, cut to what the caller takes.
// Map: writes 0xA0 + i into the caller's buffer and keeps the mapping.
struct Driver {
  // Guards kept, which the server's thread assigns while the test thread may read it.
  std::mutex lock;
  std::shared_ptr<MappedRegion> kept;
  // Counts before the code is looked at, so refused requests count too. An unchanged value proves
  // that a call was stopped before the driver.
  std::atomic<int> calls{0};

  DeviceReply operator()(const DeviceRequest& r) {
    ++calls;
    // A reply left as constructed means success with nothing returned; the cases below change only
    // what differs.
    DeviceReply reply;
    switch (r.code) {
      case kEcho: {
        // With 16 bytes in and room for 8, n is 8 and the reply holds input bytes 15 down to 8.
        const size_t n = std::min(r.input.size(), r.output.size());
        std::copy_n(r.input.rbegin(), n, r.output.begin());
        reply.returned = uint32_t(n);
        break;
      }
      case kRefuse: reply.disposition = Disposition::Fail; break;
      // Pending does not end the caller's wait: the call lasts until its timeout or until the peer
      // dies.
      case kHold: reply.disposition = Disposition::Pending; break;
      case kSlow:
        // Longer than the 50 ms timeout of the pending test, yet far below the 5 s of the signal
        // test, so the same code serves as a late answer and as a normal one.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (size_t i = 0; i < 4 && i < r.output.size(); ++i) r.output[i] = uint8_t(i + 1);
        reply.returned = 4;
        break;
      case kMapOut: {
        if (!r.region) return {Disposition::Fail, 0};
        for (size_t i = 0; i < r.region->size(); ++i) r.region->data()[i] = uint8_t(0xA0 + i);
        std::lock_guard g(lock);
        // Sharing ownership keeps the mapping alive after the request is over, so the test can
        // look at the driver's side of it later.
        kept = r.region;
        reply.returned = uint32_t(r.region->size());
        break;
      }
      default: reply.disposition = Disposition::Fail;
    }
    return reply;
  }
};

// Holds the driver by reference, so the driver must outlive the server. Tests declare it before
// the ServerThread, which is then destroyed first.
RequestHandler Handler(Driver& d) {
  return [&d](const DeviceRequest& r) { return d(r); };
}

}  // namespace

TEST(DeviceIo, BufferedRequestRoundTrips) {
  Driver driver;
  ServerThread server(Handler(driver));
  DeviceHandle h = OpenDevice(server.Path());
  ASSERT_TRUE(h.Valid());

  uint8_t in[512];
  // The values wrap at 256, so in[511] is 255 and in[0] is 0. Reversed, these become out[0] and
  // out[511].
  std::iota(in, in + 512, uint8_t(0));
  // Eight bytes more than the call is told about; their 0xEE shows any write past the stated
  // length.
  uint8_t out[520];
  std::memset(out, 0xEE, sizeof out);
  uint32_t returned = 99;
  Event event(false, false);
  Overlapped record{0, 0, 0, 0, &event};
  ASSERT_TRUE(DeviceIoControl(h, kEcho, in, 512, out, 512, &returned, &record));
  EXPECT_EQ(LastIoError(), IoError::None);
  EXPECT_EQ(returned, 512u);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[511], 0);
  EXPECT_EQ(out[512], 0xEE) << "wrote past the output length";
  EXPECT_EQ(record.Internal, 0u);
  EXPECT_EQ(record.InternalHigh, 512u);
  // The call finished before it returned, and the event in the record is not signalled for it.
  EXPECT_FALSE(event.IsSet());

  // A driver that produces more than the caller takes is cut to the caller's length.
  ASSERT_TRUE(DeviceIoControl(h, kEcho, in, 16, out, 8, &returned, nullptr));
  EXPECT_EQ(returned, 8u);
  EXPECT_EQ(out[0], 15);
  // Left over from the first call, where out[8] received in[503], and 503 mod 256 is 247.
  EXPECT_EQ(out[8], 255 - 8) << "bytes beyond the reply are left alone";

  // No input, no output.
  ASSERT_TRUE(DeviceIoControl(h, kEcho, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(returned, 0u);
}

TEST(DeviceIo, FailuresAreReportedAsSuch) {
  Driver driver;
  ServerThread server(Handler(driver));
  DeviceHandle h = OpenDevice(server.Path());
  ASSERT_TRUE(h.Valid());
  uint8_t buf[16] = {};
  // Starts nonzero, so the later check for zero proves that a failed call clears it.
  uint32_t returned = 7;
  Overlapped record;

  EXPECT_FALSE(DeviceIoControl(h, kRefuse, buf, 16, buf, 16, &returned, &record));
  EXPECT_EQ(LastIoError(), IoError::DriverFailed);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(record.Internal, 0xC0000001u);

  DeviceHandle none;
  EXPECT_FALSE(DeviceIoControl(none, kEcho, buf, 16, buf, 16, &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::InvalidHandle);

  // A null buffer is accepted only with length zero; here it comes with four bytes.
  EXPECT_FALSE(DeviceIoControl(h, kEcho, nullptr, 4, buf, 16, &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::InvalidParameter);
  std::vector<uint8_t> big(70000);
  EXPECT_FALSE(DeviceIoControl(h, kEcho, buf, 4, big.data(), uint32_t(big.size()), &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::InvalidParameter);

  // Direct output into memory that is not a shared region never leaves the process.
  int calls = driver.calls;
  EXPECT_FALSE(DeviceIoControl(h, kMapOut, nullptr, 0, buf, 16, &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::NotInRegion);
  SharedRegion region(64);
  // Starts inside the region but ends at 68 of 64 bytes. A range has to lie in the region as a
  // whole.
  EXPECT_FALSE(DeviceIoControl(h, kMapOut, nullptr, 0, region.data() + 60, 8, &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::NotInRegion);
  EXPECT_EQ(driver.calls, calls);

  // The handle still works after all that.
  EXPECT_TRUE(DeviceIoControl(h, kEcho, buf, 4, buf, 4, &returned, nullptr));
}

TEST(DeviceIo, DirectOutputMapsTheCallersRegion) {
  Driver driver;
  ServerThread server(Handler(driver));
  DeviceHandle h = OpenDevice(server.Path());
  ASSERT_TRUE(h.Valid());

  SharedRegion region(34048);
  // Offset 5000 is 904 bytes into the second 4096-byte page. A mapping can begin only on a page
  // boundary, so the server has to map from 4096 and hand the driver a pointer 904 bytes further
  // on.
  uint8_t* out = region.data() + 5000;  // not on a page boundary
  uint32_t returned = 0;
  ASSERT_TRUE(DeviceIoControl(h, kMapOut, nullptr, 0, out, 100, &returned, nullptr));
  EXPECT_EQ(returned, 100u);
  EXPECT_EQ(out[0], 0xA0);
  // 160 + 99 is 259, which wraps to 3 in a byte.
  EXPECT_EQ(out[99], uint8_t(0xA0 + 99));
  // A new region is zero-filled, so a nonzero byte on either side of the 100 would come from the
  // driver.
  EXPECT_EQ(out[100], 0) << "the driver saw more than it was handed";
  EXPECT_EQ(out[-1], 0);

  // The driver keeps its view: later writes on either side are seen by the other.
  std::shared_ptr<MappedRegion> view;
  {
    std::lock_guard g(driver.lock);
    // The copy shares ownership, so the view stays mapped once the lock is released.
    view = driver.kept;
  }
  ASSERT_TRUE(view);
  EXPECT_EQ(view->size(), 100u);
  view->data()[50] = 0x5A;
  EXPECT_EQ(out[50], 0x5A);
  out[51] = 0xC3;
  EXPECT_EQ(view->data()[51], 0xC3);
}

TEST(DeviceIo, DirectOutputReachesAnotherProcess) {
  // The child keeps the block and writes a counter into it on each echo request.
  std::shared_ptr<MappedRegion> block;
  // The lambda runs in the child and fills the child's copy of block; the one in this process
  // stays null. Only the shared memory carries the counter back.
  ForkedServer server([&block](const DeviceRequest& r) -> DeviceReply {
    if (r.code == kMapOut) {
      block = r.region;
      return {Disposition::Complete, r.outputLength};
    }
    // Any code other than kMapOut counts as a beat, and it fails until a block has been handed
    // over.
    if (!block) return {Disposition::Fail, 0};
    uint32_t beat = 0;
    // The four bytes end at 33988, within the 34048 of the block, and start at zero like the rest
    // of a new region.
    std::memcpy(&beat, block->data() + 33984, 4);
    beat += 1;
    std::memcpy(block->data() + 33984, &beat, 4);
    return {Disposition::Complete, 0};
  });
  DeviceHandle h = OpenDevice(server.Path());
  ASSERT_TRUE(h.Valid());
  SharedRegion region(34048);
  uint32_t returned = 0;
  ASSERT_TRUE(DeviceIoControl(h, kMapOut, nullptr, 0, region.data(), 34048, &returned, nullptr));
  EXPECT_EQ(returned, 34048u);
  // Each call returns only after the child has replied, so all three increments are done before
  // the counter is read.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(DeviceIoControl(h, kEcho, nullptr, 0, nullptr, 0, &returned, nullptr));
  uint32_t beat;
  std::memcpy(&beat, region.data() + 33984, 4);
  EXPECT_EQ(beat, 3u);
}

TEST(DeviceIo, PendingRequestFailsAndTheNextCallWorks) {
  TimeoutScope timeout(50);
  Driver driver;
  ServerThread server(Handler(driver));
  DeviceHandle h = OpenDevice(server.Path());
  ASSERT_TRUE(h.Valid());
  uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t returned = 5;
  Overlapped record;
  EXPECT_FALSE(DeviceIoControl(h, kHold, buf, 8, buf, 8, &returned, &record));
  EXPECT_EQ(LastIoError(), IoError::Pending);
  EXPECT_EQ(record.Internal, 0x103u);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(buf[0], 1) << "a failed call wrote the output";

  // A slow answer beyond the timeout is pending too; its late reply must not
  // be taken for the next call's.
  EXPECT_FALSE(DeviceIoControl(h, kSlow, nullptr, 0, buf, 8, &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::Pending);
  // The slow handler needs 150 ms and the call gave up after 50, so by now the late reply has been
  // sent and comes ahead of the answer to the next request.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  uint8_t in[2] = {9, 10};
  ASSERT_TRUE(DeviceIoControl(h, kEcho, in, 2, buf, 8, &returned, nullptr));
  // The late reply would give 4 bytes starting 1, 2; the echo of {9, 10} gives 2 bytes, 10 and 9.
  EXPECT_EQ(returned, 2u);
  EXPECT_EQ(buf[0], 10);
  EXPECT_EQ(buf[1], 9);
}

TEST(DeviceIo, DeadPeerFailsTheCallAtOnce) {
  // A long timeout: only the peer's death can end the call early.
  TimeoutScope timeout(60000);
  ForkedServer server([](const DeviceRequest& r) -> DeviceReply {
    if (r.code == kHold) return {Disposition::Pending, 0};
    return {};
  });
  DeviceHandle h = OpenDevice(server.Path());
  ASSERT_TRUE(h.Valid());
  std::thread killer([&] {
    // Gives the main thread time to be waiting inside the call when the peer dies.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Kill();
  });
  uint8_t buf[8] = {};
  uint32_t returned;
  // Checked with EXPECT, not ASSERT: an early return would destroy the killer thread unjoined,
  // which terminates the program.
  EXPECT_FALSE(DeviceIoControl(h, kHold, buf, 8, buf, 8, &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::PeerClosed) << "the call waited for its timeout instead";
  killer.join();
  // Every later call fails the same way, without waiting.
  EXPECT_FALSE(DeviceIoControl(h, kEcho, buf, 8, buf, 8, &returned, nullptr));
  EXPECT_EQ(LastIoError(), IoError::PeerClosed);
}

namespace {
// A signal handler takes no user argument, so the count has to be global. It is atomic because the
// handler can interrupt code on any thread.
std::atomic<int> g_signals{0};
void CountSignal(int) { ++g_signals; }
}  // namespace

TEST(DeviceIo, SignalsWhileWaitingDoNotFailTheCall) {
  TimeoutScope timeout(5000);
  Driver driver;
  ServerThread server(Handler(driver));

  struct sigaction sa {
  }, old{};
  sa.sa_handler = CountSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: every wait comes back with EINTR
  // Installed before the sending thread starts, since the default action of SIGUSR1 ends the
  // process. For the same reason the old action comes back only after the join.
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);

  pthread_t self = pthread_self();
  std::atomic<bool> done{false};
  g_signals = 0;
  std::thread pest([&] {
    while (!done) {
      // Aimed at the test thread, the one that waits inside the call, rather than at the process,
      // where any thread could receive it.
      pthread_kill(self, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  DeviceHandle h = OpenDevice(server.Path());
  uint8_t out[8] = {};
  uint32_t returned = 0;
  // The result is stored instead of asserted, so that the thread is joined and the signal action
  // restored whatever happens.
  bool ok = h.Valid() && DeviceIoControl(h, kSlow, nullptr, 0, out, 8, &returned, nullptr);
  IoError error = LastIoError();
  done = true;
  pest.join();
  sigaction(SIGUSR1, &old, nullptr);

  EXPECT_TRUE(ok) << int(error);
  EXPECT_EQ(returned, 4u);
  EXPECT_EQ(out[3], 4);
  // At one signal every 2 ms the 150 ms call sees several dozen, so more than 5 leaves a wide
  // margin on a busy machine.
  EXPECT_GT(g_signals.load(), 5) << "the call was not interrupted at all";
}

TEST(DeviceIo, SignalsDoNotStretchTheTimeout) {
  // With interruptions all the time, a pending call still ends as pending
  // rather than waiting on (each wait restarts with what is left).
  TimeoutScope timeout(100);
  Driver driver;
  ServerThread server(Handler(driver));
  struct sigaction sa {
  }, old{};
  sa.sa_handler = CountSignal;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  DeviceHandle h = OpenDevice(server.Path());
  ASSERT_TRUE(h.Valid());
  pthread_t self = pthread_self();
  std::atomic<bool> done{false};
  std::thread pest([&] {
    while (!done) {
      // Signals come every millisecond, far more often than the 100 ms timeout. A wait that began
      // again with the full time after each one would not end, so such an error shows as a hang.
      pthread_kill(self, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  uint32_t returned;
  bool ok = DeviceIoControl(h, kHold, nullptr, 0, nullptr, 0, &returned, nullptr);
  IoError error = LastIoError();
  done = true;
  pest.join();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, IoError::Pending);
}

TEST(DeviceIo, ClientsAreServedSideBySide) {
  Driver driver;
  ServerThread server(Handler(driver));
  DeviceHandle a = OpenDevice(server.Path());
  DeviceHandle b = OpenDevice(server.Path());
  ASSERT_TRUE(a.Valid() && b.Valid());
  uint8_t in[1] = {42}, out[1] = {};
  uint32_t returned;
  EXPECT_TRUE(DeviceIoControl(a, kEcho, in, 1, out, 1, &returned, nullptr));
  // Assigning an empty handle closes the first connection while the server goes on with the
  // second.
  a = DeviceHandle();  // one client going away leaves the other alone
  EXPECT_TRUE(DeviceIoControl(b, kEcho, in, 1, out, 1, &returned, nullptr));
  EXPECT_EQ(out[0], 42);
}

TEST(SharedRegion, ContainingFindsOnlyWholeRanges) {
  SharedRegion a(100), b(5000);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 4096, 0u);
  // The size stays as requested, although the memory behind it is mapped in whole pages.
  EXPECT_EQ(a.size(), 100u);
  EXPECT_EQ(a.data()[99], 0);
  // An empty range may sit exactly at the end (offset 100) but not beyond it (101). With length
  // SIZE_MAX, start plus length would wrap round, so the length has to be compared with what is
  // left of the region.
  struct Case {
    const void* p;
    size_t len;
    const SharedRegion* expected;
  } cases[] = {
      {a.data(), 100, &a},         {a.data() + 99, 1, &a},       {a.data() + 100, 0, &a},
      {a.data() + 99, 2, nullptr}, {a.data() + 101, 0, nullptr}, {a.data(), SIZE_MAX, nullptr},
      {b.data() + 4999, 1, &b},    {nullptr, 0, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(SharedRegion::Containing(cases[i].p, cases[i].len), cases[i].expected) << "case " << i;
  const uint8_t* gone;
  {
    SharedRegion c(10);
    // Used only as an address after the region is gone, never read through. The lookup must forget
    // a region when it is destroyed.
    gone = c.data();
    EXPECT_EQ(SharedRegion::Containing(gone, 10), &c);
  }
  EXPECT_EQ(SharedRegion::Containing(gone, 10), nullptr);
}

TEST(Event, SignalledStateIsKept) {
  Event manual(true, true);
  EXPECT_TRUE(manual.IsSet());
  EXPECT_TRUE(manual.IsSet()) << "looking consumed the signal";
  manual.Reset();
  EXPECT_FALSE(manual.IsSet());
  Event event(false, false);
  event.Set();
  // An event is a state, not a counter: the second Set adds nothing, and one Reset clears both.
  event.Set();
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.IsSet()) << "two sets left two signals";
}
