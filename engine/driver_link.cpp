/*
 * Opens the engine device and sends the two hand-over requests, whose buffers go to the driver
 * directly. Each Send function builds its own DriverCall, so a hung mark does not outlast it.
 */
#include "engine/driver_link.h"

#include <string>
#include <vector>

namespace quarn::engine {

device::DeviceHandle OpenEngineDevice() {
  std::vector<std::string> interfaces = device::EnumerateInterfaces(kEngineInterfaceClass);
  if (interfaces.empty()) return {};
  return device::OpenDevice(interfaces[0]);
}

device::DeviceHandle& DriverHandle() {
  static device::DeviceHandle handle;
  return handle;
}

// Leaves firstWord empty, so FirstWordZero is false even after a successful hand-over; callers
// check ok.
DriverReply DriverCall::Direct(uint32_t code, uint8_t* buffer, uint32_t size) {
  DriverReply r;
  if (hung_) return r;
  uint32_t returned = 0;
  r.ok = device::DeviceIoControl(handle_, code, nullptr, 0, buffer, size, &returned, record_);
  Note(r.ok);
  return r;
}

void DriverCall::Note(bool ok) {
  // Only a pending request marks the link hung. After any other failure, later requests of the
  // same call are still sent.
  if (!ok && device::LastIoError() == device::IoError::Pending) hung_ = true;
}

DriverReply DriverCall::BlockHandOver(uint8_t* block) {
  return Direct(request::kBlockHandOver, block, uint32_t(kEngineBlockSize));
}

DriverReply DriverCall::FillHandOver(uint8_t* fill) {
  return Direct(request::kFillHandOver, fill, uint32_t(kTimeFillSize));
}

DriverReply SendBlockHandOver(uint8_t* block, device::Overlapped* record, device::DeviceHandle& handle) {
  return DriverCall(record, handle).BlockHandOver(block);
}

DriverReply SendFillHandOver(uint8_t* fill, device::Overlapped* record, device::DeviceHandle& handle) {
  return DriverCall(record, handle).FillHandOver(fill);
}

}  // namespace quarn::engine
