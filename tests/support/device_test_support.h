#pragma once
// Servers for the transport tests: a DeviceServer on a thread of its own, a
// DeviceServer in a forked process, and a raw socket peer that says exactly
// what a test scripts, valid or not.
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/guid.h"
#include "platform/device/device.h"
#include "platform/device/device_server.h"
#include "platform/device/wire.h"

namespace quarn::device::testing {

inline constexpr GUID kTestClass = automation::MakeGuid("{3A1F0C52-6B7D-4E18-9C2A-5D4E3F201B77}");

// A DeviceServer serving on its own thread until destroyed.
class ServerThread {
 public:
  explicit ServerThread(RequestHandler handler, std::string name = "dev0", GUID cls = kTestClass);
  ~ServerThread();
  const std::string& Path() const { return server_.SocketPath(); }
  DeviceServer& Server() { return server_; }

 private:
  DeviceServer server_;
  RequestHandler handler_;
  std::thread thread_;
};

// A DeviceServer in a child process; killed and reaped on destruction.
class ForkedServer {
 public:
  explicit ForkedServer(RequestHandler handler, std::string name = "dev0", GUID cls = kTestClass);
  ~ForkedServer();
  pid_t Pid() const { return pid_; }
  const std::string& Path() const { return path_; }
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// A raw SOCK_SEQPACKET peer on one connection. The script runs on a thread
// with the accepted connection after the greeting (when `greet`).
class FakeServer {
 public:
  using Script = std::function<void(int conn)>;
  explicit FakeServer(Script script, bool greet = true, std::string name = "fake0");
  ~FakeServer();
  const std::string& Path() const { return path_; }

  // Helpers for scripts.
  struct Received {
    bool ok = false;
    wire::Request request;
    std::vector<uint8_t> bytes;  // the raw packet; request.input points into it
  };
  static Received ReadRequest(int conn, int timeoutMs = 5000);
  static void SendBytes(int conn, const std::vector<uint8_t>& bytes, int passFd = -1);
  static std::vector<uint8_t> ReplyFor(uint32_t sequence, const std::vector<uint8_t>& payload);

 private:
  std::string path_;
  int listenFd_ = -1;
  int conn_ = -1;  // kept open after the script until destruction
  std::thread thread_;
};

// A connected raw client socket to `path` (no greeting), or -1.
int RawConnect(const std::string& path);
// Sends one packet with an optional descriptor; reads one packet (bounded wait).
bool RawSend(int fd, const std::vector<uint8_t>& bytes, int passFd = -1);
// One received packet; neither `got` nor `closed` on timeout.
struct RawPacket {
  bool got = false;
  bool closed = false;
  std::vector<uint8_t> bytes;
};
RawPacket RawReceive(int fd, int timeoutMs = 5000);

// Number of open descriptors of this process.
int OpenFdCount();

}  // namespace quarn::device::testing
