// The engine requests as the driver receives them, and what the control
// makes of the replies.
#include "engine/driver_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device/shared_region.h"
#include "tests/support/device_test_support.h"

using namespace quarn;
using namespace quarn::engine;
using quarn::device::testing::ServerThread;

namespace {

// Holds copies, so a test can compare a request after the handler has returned. For a region only
// the size and the two end bytes are kept, enough to tell whether it begins and ends where the
// sender's buffer does.
struct Seen {
  uint32_t code = 0;
  std::vector<uint8_t> input;
  uint32_t outputLength = 0;
  size_t regionSize = 0;
  uint8_t regionFirst = 0, regionLast = 0;
};

// Records every request; answers buffered ones with `reply`.
struct Recorder {
  // Held by the handler for a whole request, so a reply and disposition set together under it are
  // also used together. Last() takes it too and it is not recursive: don't call Last() while
  // holding it.
  std::mutex lock;
  std::vector<Seen> seen;
  std::vector<uint8_t> reply = std::vector<uint8_t>(512, 0);
  device::Disposition disposition = device::Disposition::Complete;

  // The returned handler keeps a pointer to this Recorder. The tests declare the Recorder before
  // the ServerThread, so the server is destroyed first and cannot call into a dead object.
  device::RequestHandler Handler() {
    return [this](const device::DeviceRequest& r) {
      std::lock_guard g(lock);
      Seen s{r.code, {r.input.begin(), r.input.end()}, r.outputLength};
      if (r.region) {
        s.regionSize = r.region->size();
        s.regionFirst = r.region->data()[0];
        s.regionLast = r.region->data()[r.region->size() - 1];
      }
      seen.push_back(s);
      device::DeviceReply out;
      out.disposition = disposition;
      if (r.region) {
        // Nothing is written into a region; the full requested length is reported as transferred.
        out.returned = r.outputLength;
      } else {
        // The shorter of the two lengths wins, and it is also the length reported back. A 2-byte
        // reply to a 512-byte request returns 2, which is how a truncated answer is produced.
        const size_t n = std::min(reply.size(), r.output.size());
        std::copy_n(reply.begin(), n, r.output.begin());
        out.returned = uint32_t(n);
      }
      return out;
    };
  }
  // With nothing recorded this yields a default Seen, whose code 0 matches no expected code, so
  // the comparison fails instead of reading an empty vector.
  Seen Last() {
    std::lock_guard g(lock);
    return seen.empty() ? Seen{} : seen.back();
  }
};

}  // namespace

TEST(DriverLink, RequestsCarryTheirCodesAndSizes) {
  Recorder driver;
  ServerThread server(driver.Handler(), "engine0", kEngineInterfaceClass);
  device::DeviceHandle h = OpenEngineDevice();
  ASSERT_TRUE(h.Valid());

  device::SharedRegion block(kEngineBlockSize), fill(kTimeFillSize);
  std::memset(fill.data(), 6, kTimeFillSize);
  block.data()[0] = 0x11;
  block.data()[kEngineBlockSize - 1] = 0x22;

  struct Case {
    const char* name;
    std::function<DriverReply(device::Overlapped*)> send;
    uint32_t code;
    size_t inputLength;
    uint32_t outputLength;
    // Zero marks a request that passes ordinary buffers instead of a shared region.
    size_t regionSize;
  } cases[] = {
      {"start", [&](auto* r) { return SendStart(r, h); }, 0x222000, 512, 512, 0},
      {"block hand-over", [&](auto* r) { return SendBlockHandOver(block.data(), r, h); }, 0x222086, 0, 34048, 34048},
      {"fill hand-over", [&](auto* r) { return SendFillHandOver(fill.data(), r, h); }, 0x22208A, 0, 128000, 128000},
      {"run", [&](auto* r) { return SendRun(r, h); }, 0x222014, 0, 8, 0},
      {"stop", [&](auto* r) { return SendStop(r, h); }, 0x222004, 512, 512, 0},
      {"time fill", [&](auto* r) { return SendTimeFill(r, h); }, 0x22208C, 512, 512, 0},
  };
  // Row order matters: the checks after the loop find the two hand-overs at positions 1 and 2 of
  // the recorded requests.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device::Overlapped record;
    DriverReply reply = c.send(&record);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(record.Internal, 0u);
    Seen s = driver.Last();
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.input, std::vector<uint8_t>(c.inputLength, 0)) << "the inputs carry nothing";
    EXPECT_EQ(s.outputLength, c.outputLength);
    EXPECT_EQ(s.regionSize, c.regionSize);
  }
  std::lock_guard g(driver.lock);
  EXPECT_EQ(driver.seen[1].regionFirst, 0x11);
  EXPECT_EQ(driver.seen[1].regionLast, 0x22);
  EXPECT_EQ(driver.seen[2].regionFirst, 6);
  EXPECT_EQ(driver.seen[2].regionLast, 6);
}

TEST(DriverLink, FirstReplyWordDecidesOnlyWhenItCame) {
  Recorder driver;
  ServerThread server(driver.Handler(), "engine0", kEngineInterfaceClass);
  device::DeviceHandle h = OpenEngineDevice();
  ASSERT_TRUE(h.Valid());
  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    device::Disposition disposition;
    bool ok;
    // Empty when fewer than four bytes came. That differs from a word of 0: the two-byte reply
    // still counts as ok, yet FirstWordZero() must be false for it.
    std::optional<uint32_t> word;
    bool zero;
  } cases[] = {
      {"accepted", std::vector<uint8_t>(512, 0), device::Disposition::Complete, true, 0u, true},
      {"refused", {1, 0, 0, 0, 0, 0, 0, 0}, device::Disposition::Complete, true, 1u, false},
      {"word is little-endian", {0, 0, 0, 0x80}, device::Disposition::Complete, true, 0x80000000u, false},
      {"too short to hold a word", {0, 0}, device::Disposition::Complete, true, std::nullopt, false},
      {"failed", {}, device::Disposition::Fail, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The guard's scope ends before the sends, because the handler needs the same lock to answer
      // them.
      std::lock_guard g(driver.lock);
      driver.reply = c.reply;
      driver.disposition = c.disposition;
    }
    // The two requests have room for 512 and 8 bytes, so the 512-byte reply is cut to 8 for the
    // second and both must still read the same first word.
    for (DriverReply r : {SendStart(nullptr, h), SendRun(nullptr, h)}) {
      EXPECT_EQ(r.ok, c.ok);
      EXPECT_EQ(r.firstWord, c.word);
      EXPECT_EQ(r.FirstWordZero(), c.zero);
    }
  }
}

TEST(DriverLink, FirstInterfaceOfTheClassIsOpened) {
  EXPECT_FALSE(OpenEngineDevice().Valid()) << "no driver present";
  EXPECT_FALSE(DriverHandle().Valid());
  // The accessor has to return one and the same object each time, otherwise the assignment further
  // down would not reach SendStart's default handle.
  EXPECT_EQ(&DriverHandle(), &DriverHandle());
  EXPECT_FALSE(SendStart(nullptr).ok) << "the module handle before it is set";

  // Another class's interface is not the engine's.
  ServerThread other([](const device::DeviceRequest&) { return device::DeviceReply{}; }, "engine0");
  // The other server uses the name "engine0" as well but is given no engine interface class, so a
  // match by name alone would fail here.
  EXPECT_FALSE(OpenEngineDevice().Valid());

  Recorder first, second;
  // Different first words reveal which server answered. "engine-b" is started before "engine-a",
  // so picking by start order would give 2 where name order gives 1.
  first.reply = {1, 0, 0, 0};
  second.reply = {2, 0, 0, 0};
  ServerThread b(second.Handler(), "engine-b", kEngineInterfaceClass);
  ServerThread a(first.Handler(), "engine-a", kEngineInterfaceClass);
  DriverHandle() = OpenEngineDevice();
  ASSERT_TRUE(DriverHandle().Valid());
  EXPECT_EQ(SendStart(nullptr).firstWord, 1u) << "not the first interface in name order";
  // The handle outlives the test, and the check near the top expects it to be invalid, so it is
  // cleared for a repeated run.
  DriverHandle() = device::DeviceHandle();
}

TEST(DriverLink, HandOverNeedsSharedMemory) {
  Recorder driver;
  ServerThread server(driver.Handler(), "engine0", kEngineInterfaceClass);
  device::DeviceHandle h = OpenEngineDevice();
  ASSERT_TRUE(h.Valid());
  // Full size on purpose: the length is right, so only the kind of memory can be the reason for
  // the refusal.
  auto plain = std::make_unique<uint8_t[]>(kTimeFillSize);
  device::SharedRegion small(1000);
  EXPECT_FALSE(SendBlockHandOver(plain.get(), nullptr, h).ok);
  EXPECT_FALSE(SendFillHandOver(small.data(), nullptr, h).ok) << "a region smaller than the buffer";
  // The refusal must come before anything is sent, so the driver sees no request at all.
  EXPECT_TRUE(driver.seen.empty());
}
