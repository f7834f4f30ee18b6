#include "engine/driver_link.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace quarn::engine {

namespace {

DriverReply Buffered(device::DeviceHandle& handle, uint32_t code, uint32_t inLen, uint32_t outLen,
                     device::Overlapped* record) {
  // The inputs carry no information: zeros.
  std::array<uint8_t, kInfoBytes> in{};
  std::array<uint8_t, kInfoBytes> out{};
  uint32_t returned = 0;
  DriverReply r;
  r.ok = device::DeviceIoControl(handle, code, inLen ? in.data() : nullptr, inLen, out.data(), outLen, &returned,
                                 record);
  if (r.ok && returned >= 4) {
    uint32_t word;
    std::memcpy(&word, out.data(), 4);
    r.firstWord = word;
  }
  return r;
}

DriverReply Direct(device::DeviceHandle& handle, uint32_t code, uint8_t* buffer, uint32_t size,
                   device::Overlapped* record) {
  uint32_t returned = 0;
  DriverReply r;
  r.ok = device::DeviceIoControl(handle, code, nullptr, 0, buffer, size, &returned, record);
  return r;
}

}  // namespace

device::DeviceHandle OpenEngineDevice() {
  std::vector<std::string> interfaces = device::EnumerateInterfaces(kEngineInterfaceClass);
  if (interfaces.empty()) return {};
  return device::OpenDevice(interfaces[0]);
}

device::DeviceHandle& DriverHandle() {
  static device::DeviceHandle handle;
  return handle;
}

DriverReply SendStart(device::Overlapped* record, device::DeviceHandle& handle) {
  return Buffered(handle, request::kStart, kInfoBytes, kInfoBytes, record);
}

DriverReply SendStop(device::Overlapped* record, device::DeviceHandle& handle) {
  return Buffered(handle, request::kStop, kInfoBytes, kInfoBytes, record);
}

DriverReply SendRun(device::Overlapped* record, device::DeviceHandle& handle) {
  return Buffered(handle, request::kRun, 0, kRunReplyBytes, record);
}

DriverReply SendTimeFill(device::Overlapped* record, device::DeviceHandle& handle) {
  return Buffered(handle, request::kTimeFill, kInfoBytes, kInfoBytes, record);
}

DriverReply SendBlockHandOver(uint8_t* block, device::Overlapped* record, device::DeviceHandle& handle) {
  return Direct(handle, request::kBlockHandOver, block, uint32_t(kEngineBlockSize), record);
}

DriverReply SendFillHandOver(uint8_t* fill, device::Overlapped* record, device::DeviceHandle& handle) {
  return Direct(handle, request::kFillHandOver, fill, uint32_t(kTimeFillSize), record);
}

}  // namespace quarn::engine
