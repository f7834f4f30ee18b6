#pragma once
// The engine driver as the control sees it: its device interface class,
// the six request codes and one small call per request.
//
// All of this runs on the host's user-interface thread. Every call is
// synchronous: it counts only when the driver completes it before the call
// returns (a request left pending fails), and nothing waits on the record's
// event.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/engine_block.h"
#include "platform/automation/guid.h"
#include "platform/device/device.h"

namespace quarn::engine {

inline constexpr automation::GUID kEngineInterfaceClass =
    automation::MakeGuid("{0D520929-42A4-4770-BF27-0521E80DF89E}");

inline constexpr uint32_t kEngineDeviceType = 0x22;

// Request codes (any access).
namespace request {
inline constexpr uint32_t kStart = 0x222000;          // buffered, 512 in / 512 out
inline constexpr uint32_t kStop = 0x222004;           // buffered, 512 in / 512 out
inline constexpr uint32_t kRun = 0x222014;            // buffered, no input / 8 out
inline constexpr uint32_t kBlockHandOver = 0x222086;  // direct output: the EngineBlock
inline constexpr uint32_t kFillHandOver = 0x22208A;   // direct output: the TimeFillBuffer
inline constexpr uint32_t kTimeFill = 0x22208C;       // buffered, 512 in / 512 out

using device::CtlCode;
static_assert(kStart == CtlCode(kEngineDeviceType, 0x800, device::METHOD_BUFFERED, 0));
static_assert(kStop == CtlCode(kEngineDeviceType, 0x801, device::METHOD_BUFFERED, 0));
static_assert(kRun == CtlCode(kEngineDeviceType, 0x805, device::METHOD_BUFFERED, 0));
static_assert(kBlockHandOver == CtlCode(kEngineDeviceType, 0x821, device::METHOD_OUT_DIRECT, 0));
static_assert(kFillHandOver == CtlCode(kEngineDeviceType, 0x822, device::METHOD_OUT_DIRECT, 0));
static_assert(kTimeFill == CtlCode(kEngineDeviceType, 0x823, device::METHOD_BUFFERED, 0));
}  // namespace request

// The 512-byte inputs and outputs of start, stop and time fill carry nothing
// the driver or the control looks at, except the start reply's first word.
inline constexpr uint32_t kInfoBytes = 512;
inline constexpr uint32_t kRunReplyBytes = 8;

// The first interface of the class (index 0), opened; an invalid handle when
// there is none or it cannot be opened.
device::DeviceHandle OpenEngineDevice();

// The one driver handle of the library: invalid until something is
// assigned to it (InitEngine), and never closed by the control.
device::DeviceHandle& DriverHandle();

struct DriverReply {
  bool ok = false;                    // the driver completed the call
  std::optional<uint32_t> firstWord;  // the reply's first 32-bit word, when it returned one
  // What "the first word is 0" means to the caller: a reply too short to
  // hold the word does not count as 0.
  bool FirstWordZero() const { return ok && firstWord && *firstWord == 0; }
};

// The requests of one automation call, with the control's request record
// (may be null) on the module-wide handle unless another is given. Once one
// of them is left pending (its reply did not come within the bound) the link
// is presumed hung: the rest of the call fail at once and are never sent, so
// no call blocks for much more than one bound. The record then still says
// pending. The next call tries again.
class DriverCall {
 public:
  explicit DriverCall(device::Overlapped* record, device::DeviceHandle& handle = DriverHandle())
      : record_(record), handle_(handle) {}

  // Inline, as the Send* calls below, so that a request adds no frames of
  // its own above the wait for its reply (see InvokeWith).
  DriverReply Start() { return Buffered(request::kStart, kInfoBytes, kInfoBytes); }
  DriverReply Stop() { return Buffered(request::kStop, kInfoBytes, kInfoBytes); }
  DriverReply Run() { return Buffered(request::kRun, 0, kRunReplyBytes); }
  DriverReply TimeFill() { return Buffered(request::kTimeFill, kInfoBytes, kInfoBytes); }
  // `block` is the first byte of the EngineBlock (kEngineBlockSize bytes) and
  // `fill` of the TimeFillBuffer (kTimeFillSize bytes); each must lie in a
  // SharedRegion, or the request fails.
  DriverReply BlockHandOver(uint8_t* block);
  DriverReply FillHandOver(uint8_t* fill);

 private:
  DriverReply Buffered(uint32_t code, uint32_t inLen, uint32_t outLen) {
    DriverReply r;
    if (hung_) return r;
    // The inputs carry no information: zeros.
    static constexpr std::array<uint8_t, kInfoBytes> in{};
    std::array<uint8_t, kInfoBytes> out;  // written only by a call that succeeds
    uint32_t returned = 0;
    r.ok = device::DeviceIoControl(handle_, code, inLen ? in.data() : nullptr, inLen, out.data(), outLen, &returned,
                                   record_);
    Note(r.ok);
    if (r.ok && returned >= 4) {
      uint32_t word;
      std::memcpy(&word, out.data(), 4);
      r.firstWord = word;
    }
    return r;
  }
  DriverReply Direct(uint32_t code, uint8_t* buffer, uint32_t size);
  void Note(bool ok);

  device::Overlapped* record_;
  device::DeviceHandle& handle_;
  bool hung_ = false;
};

// A call of a single request each.
inline DriverReply SendStart(device::Overlapped* record, device::DeviceHandle& handle = DriverHandle()) {
  return DriverCall(record, handle).Start();
}
inline DriverReply SendStop(device::Overlapped* record, device::DeviceHandle& handle = DriverHandle()) {
  return DriverCall(record, handle).Stop();
}
inline DriverReply SendRun(device::Overlapped* record, device::DeviceHandle& handle = DriverHandle()) {
  return DriverCall(record, handle).Run();
}
inline DriverReply SendTimeFill(device::Overlapped* record, device::DeviceHandle& handle = DriverHandle()) {
  return DriverCall(record, handle).TimeFill();
}
DriverReply SendBlockHandOver(uint8_t* block, device::Overlapped* record,
                              device::DeviceHandle& handle = DriverHandle());
DriverReply SendFillHandOver(uint8_t* fill, device::Overlapped* record, device::DeviceHandle& handle = DriverHandle());

}  // namespace quarn::engine
