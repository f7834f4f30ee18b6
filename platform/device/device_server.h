#pragma once
// The driver's side of a device interface: a Unix socket in the class
// directory that answers device I/O requests. Peers of another user are
// refused (SO_PEERCRED). Each connection has a thread of its own that waits
// in a blocking receive, so a request costs one receive and one send; the
// handler is called for one request at a time, and only while a Serve or
// ServeOnce call runs. A client whose reply finds no room (one that does not
// read its replies) is disconnected, never waited for. A direct-output
// request whose region descriptor is missing, unusable or too small for its
// offset and length fails without reaching the handler; so does a request
// that does not decode. A connection that has not said hello within
// wire::kHelloTimeoutMs is dropped; when every slot is taken, a new
// connection takes the slot of the oldest one still waiting to say hello, so
// silent peers never lock greeted clients out.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/device/device.h"

namespace quarn::device {

// A caller's SharedRegion as the driver maps it for a direct-output request.
// The driver may keep it (for example as its view of the shared block); it is
// unmapped when the last reference goes.
class MappedRegion {
 public:
  // `data` is the start of a mapping of `size` bytes that this object owns.
  MappedRegion(uint8_t* data, size_t size) : data_(data), size_(size), mapBase_(data), mapLength_(size) {}
  // The caller's bytes lie at `data` within a larger, page-aligned mapping.
  MappedRegion(uint8_t* mapBase, size_t mapLength, uint8_t* data, size_t size)
      : data_(data), size_(size), mapBase_(mapBase), mapLength_(mapLength) {}
  ~MappedRegion();
  MappedRegion(const MappedRegion&) = delete;
  MappedRegion& operator=(const MappedRegion&) = delete;
  // The caller's output buffer: exactly the bytes it handed over.
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_;
  size_t size_;
  uint8_t* mapBase_;
  size_t mapLength_;
};

// Valid for the duration of the handler call (keep `region` to hold on to
// the caller's memory).
struct DeviceRequest {
  uint64_t client = 0;  // the connection it came on: never reused by a server
  uint32_t code = 0;
  std::span<const uint8_t> input;  // buffered input bytes
  uint32_t outputLength = 0;       // what the caller can take
  // Buffered requests: outputLength bytes of room for the reply, which the
  // handler writes in place (the server sends them from there). It holds
  // whatever was left in it before: the handler writes every byte it returns.
  std::span<uint8_t> output;
  std::shared_ptr<MappedRegion> region;  // direct-output requests with a non-zero length only
};

// What a handler decides for a request.
enum class Disposition {
  Complete,  // success: `returned` bytes are the reply
  Fail,      // the request fails
  Pending,   // never answered: the caller's call fails when its timeout runs out
};

struct DeviceReply {
  Disposition disposition = Disposition::Complete;
  // The bytes the driver produced: the first `returned` bytes of the
  // request's `output`, or of its region for direct output. Cut to
  // outputLength.
  uint32_t returned = 0;
};

using RequestHandler = std::function<DeviceReply(const DeviceRequest&)>;
// Told once when a connection has gone, after its last request, in turn with
// the requests (never at the same time as the handler).
using ClientGoneHandler = std::function<void(uint64_t client)>;

// An interface name becomes a file name inside the class directory, never a
// path: not empty, not "." or "..", no '/' and no NUL.
bool IsPlainName(std::string_view name);

class DeviceServer {
 public:
  // The socket is <deviceDir>/{class-guid}/<name>; the directories are created 0700.
  DeviceServer(const GUID& interfaceClass, std::string name, std::string deviceDir = DeviceDirectory());
  ~DeviceServer();  // closes and removes the socket
  DeviceServer(const DeviceServer&) = delete;
  DeviceServer& operator=(const DeviceServer&) = delete;

  // Creates and binds the socket; false with a reason on failure. A stale
  // socket left at the path by a server that died is replaced; a live one
  // is not.
  bool Listen(std::string* error);
  const std::string& SocketPath() const { return path_; }

  // Serves clients until Stop() is called (from any thread or a signal
  // handler); ServeOnce is the alternative for drivers with their own loop.
  void Serve(const RequestHandler& handler, const ClientGoneHandler& gone = {});
  // Serves for up to timeoutMs (negative: until something connects or
  // Stop), taking new connections; for drivers that run their own loop.
  // Returns false once stopped.
  bool ServeOnce(const RequestHandler& handler, int timeoutMs, const ClientGoneHandler& gone = {});
  void Stop();  // async-signal-safe

  // Whether connection `client` is still there: false once its peer has hung
  // up, even before its gone handler has run. Any thread.
  bool Connected(uint64_t client) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
};

}  // namespace quarn::device
