#pragma once
// Device interfaces and device I/O over Unix sockets: the client side that a
// control uses to reach an engine driver process.
//
// Device interfaces of a class are the sockets in
// ${QUARN_DEVICE_DIR:-$XDG_RUNTIME_DIR/quarn/devices}/{class-guid}/, listed in
// name order. Buffered requests carry input and output bytes; direct-output
// requests pass the SharedRegion's file descriptor, offset and length so the
// driver maps the caller's memory. Every request has a sequence number; a
// reply that does not arrive within the timeout fails the call as pending.
//
// Every function here runs on the caller's thread; one handle is used by one
// thread at a time (the control's user-interface thread).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/guid.h"

namespace quarn::device {

using automation::GUID;

// Transfer methods, from a control code's low two bits.
enum TransferMethod : uint32_t { METHOD_BUFFERED = 0, METHOD_IN_DIRECT = 1, METHOD_OUT_DIRECT = 2, METHOD_NEITHER = 3 };
constexpr uint32_t CtlCode(uint32_t deviceType, uint32_t function, uint32_t method, uint32_t access) {
  return (deviceType << 16) | (access << 14) | (function << 2) | method;
}
constexpr TransferMethod MethodOf(uint32_t code) { return TransferMethod(code & 3u); }

// The directory that holds a class's sockets (not created), the same for
// drivers and clients: $QUARN_DEVICE_DIR; else $XDG_RUNTIME_DIR/quarn/devices;
// else /run/user/<uid>/quarn/devices when that runtime directory exists and
// is ours; else <private>/devices in the private fallback directory below.
struct DeviceDirectoryChoice {
  std::string path;
  std::string privateBase;  // the fallback directory when it is used, else empty
};
DeviceDirectoryChoice ChooseDeviceDirectory();
std::string DeviceDirectory();
// The directory of quarn's other runtime files (the machine's HAL file that
// ./quarn machine writes), the same choice without $QUARN_DEVICE_DIR:
// $XDG_RUNTIME_DIR/quarn; else /run/user/<uid>/quarn when that runtime
// directory exists and is ours; else the private fallback directory itself.
DeviceDirectoryChoice ChooseRuntimeDirectory();
// Makes the chosen directory: its missing parts with mode 0700, and a
// private fallback directory checked as PreparePrivateDirectory checks it;
// false with a reason.
bool PrepareDirectory(const DeviceDirectoryChoice& choice, std::string* error);
// Without a runtime directory: ${TMPDIR:-/tmp}/quarn-<uid>.
std::string FallbackRuntimeDirectory();
// Creates `dir` with mode 0700, or checks that the one there is a directory
// (not a link) of ours that nobody else may enter; false with a reason.
bool PreparePrivateDirectory(const std::string& dir, std::string* error);
std::string ClassDirectory(const GUID& interfaceClass);

// Paths of the present interfaces of a class, in name order. Sockets not
// owned by the current user are left out.
std::vector<std::string> EnumerateInterfaces(const GUID& interfaceClass);

// Signalled by nobody on our side; kept because the request record carries it.
class Event {
 public:
  Event(bool manualReset, bool initiallySignalled);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set();
  void Reset();
  bool IsSet() const;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool manual_;
};

// The overlapped request record handed with every request. A completed call
// leaves its status in Internal (0 success, 0x103 left pending, 0xC0000001
// failed) and the bytes returned in InternalHigh; nothing waits on hEvent.
struct Overlapped {
  uint32_t Internal = 0;
  uint32_t InternalHigh = 0;
  uint32_t Offset = 0;
  uint32_t OffsetHigh = 0;
  Event* hEvent = nullptr;
};

// An open device. Move-only; closes on destruction.
class DeviceHandle {
 public:
  DeviceHandle() = default;
  explicit DeviceHandle(int fd);
  DeviceHandle(DeviceHandle&& o) noexcept;
  DeviceHandle& operator=(DeviceHandle&& o) noexcept;
  ~DeviceHandle();
  bool Valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  friend class DeviceIo;
  int fd_ = -1;
  uint32_t nextSequence_ = 1;
  // A reply is awaited in a blocking receive bounded by the socket's receive
  // timeout: set once and kept while the bound stays the same.
  bool blocking_ = false;
  int64_t receiveTimeoutUs_ = -1;
  // The socket refuses descriptors (OpenDevice makes it so where the kernel
  // can): a reply can carry none, and is received without a message header.
  bool refusesDescriptors_ = false;
};

// Opens an interface path: connects to the socket after checking that it is
// a socket owned by the current user, and exchanges the protocol greeting
// (within the request timeout). An invalid handle on any failure.
DeviceHandle OpenDevice(const std::string& path);

struct IoOptions {
  int timeoutMs = 250;  // how long a reply may take before the call fails as pending (negative: 0)
};
// Process-wide; safe to call from any thread.
void SetIoOptions(const IoOptions& options);
IoOptions CurrentIoOptions();

// Issues a request and waits (bounded) for its completion. True when the
// driver completed it with success; *returned holds the output bytes it
// produced. For direct-output codes `out` must lie inside a SharedRegion.
// A dead peer, a malformed, short, long or late reply fail this call only.
// Buffered inputs and outputs are limited to 64 KiB; a buffered `out` is
// written only when the call succeeds. `returned` (0 on failure) and
// `overlapped` may be null.
bool DeviceIoControl(DeviceHandle& handle, uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                     uint32_t* returned, Overlapped* overlapped);

// Why the last DeviceIoControl on this thread failed (for tests and logs).
enum class IoError {
  None,
  InvalidHandle,
  NotInRegion,
  SendFailed,
  PeerClosed,
  Pending,
  BadReply,
  DriverFailed,
  InvalidParameter,  // null buffer with a length, or a buffered length beyond 64 KiB
};
IoError LastIoError();

}  // namespace quarn::device
