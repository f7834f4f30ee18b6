#pragma once
// quarn-engine's command socket: the simulated inputs set from outside while
// the engine runs (quarnsh `engine input|pin`, docs/engine.md). A
// SOCK_SEQPACKET socket at <devices dir>/engines/<name>.cmd, outside every
// device class directory, where a socket would count as a device interface.
// A thread of its own answers each packet, one command line
// (driver/engine_commands.h), with "ok" or "error: <reason>"; a connection
// may send any number of them. Peers of another user are refused
// (SO_PEERCRED), as the device server refuses them.
#include <sys/types.h>

#include <string>
#include <thread>

#include "driver/sim_inputs.h"

namespace quarn::driver {

// Longest command line taken; a longer packet is answered with an error.
inline constexpr size_t kMaxCommandLine = 256;

class CommandSocket {
 public:
  explicit CommandSocket(SimInputs& inputs) : inputs_(inputs) {}
  ~CommandSocket();  // ends the thread and removes the socket
  CommandSocket(const CommandSocket&) = delete;
  CommandSocket& operator=(const CommandSocket&) = delete;

  // <deviceDir>/engines/<name>.cmd
  static std::string PathFor(const std::string& deviceDir, const std::string& name);

  // Makes the engines directory (0700, or checks the one there is private
  // and ours), replaces a socket of ours that nobody answers, refuses
  // anything else at the path, then listens and starts the thread. False
  // with a one-line reason.
  bool Start(const std::string& deviceDir, const std::string& name, std::string* error);
  const std::string& Path() const { return path_; }

 private:
  void Run();
  // False when the connection is to be closed.
  bool Answer(int fd);

  SimInputs& inputs_;
  std::string path_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  dev_t boundDev_ = 0;
  ino_t boundIno_ = 0;
  std::thread thread_;
};

}  // namespace quarn::driver
