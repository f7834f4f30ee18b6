#pragma once
// quarn-engine as a child process of the test, on the test's device
// directory, and the request log it keeps with --log.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/driver_link.h"
#include "files.h"
#include "platform/device/device.h"
#include "wait_for.h"

extern char** environ;

namespace quarn::test {

// Where an engine started with `--name name` listens, in the default device directory.
inline std::string EngineSocket(const std::string& name = "engine0") {
  return device::ClassDirectory(engine::kEngineInterfaceClass) + "/" + name;
}

// The command socket of the engine whose device socket is `socket`:
// <devices dir>/engines/<name>.cmd beside its class directory.
inline std::string CommandSocketOf(const std::string& socket) {
  const size_t name = socket.rfind('/');
  const size_t classDir = socket.rfind('/', name - 1);
  return socket.substr(0, classDir) + "/engines/" + socket.substr(name + 1) + ".cmd";
}

// Whether something accepts connections at the Unix socket `path`.
inline bool SocketAnswers(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::copy(path.begin(), path.end(), addr.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return answers;
}

// The request codes of an engine's log ("0x222000", ...), in order. Each
// request is logged before it is answered.
inline std::vector<std::string> LoggedCodes(const std::string& log) {
  std::vector<std::string> codes;
  std::istringstream in(ReadFile(log));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("code=", 0) == 0) codes.push_back(line.substr(5, line.find(' ') - 5));
  return codes;
}

class EngineProcess {
 public:
  EngineProcess() = default;
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess() { Stop(); }

  // Starts quarn-engine with `args` and waits until `socket` and its
  // command socket answer: a socket left by an engine that was killed does
  // not, and one that never comes is not waited for once the engine has
  // ended.
  ::testing::AssertionResult Start(const std::vector<std::string>& args = {},
                                   const std::string& socket = EngineSocket()) {
    Stop();
    std::vector<std::string> all{std::string(QUARN_BIN_DIR) + "/quarn-engine"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output_.empty())
      posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      return ::testing::AssertionFailure() << "cannot start " << all[0];
    }
    bool ended = false;
    const bool answered = WaitFor(
        [&] {
          int status = 0;
          ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
          return ended || (device::OpenDevice(socket).Valid() && SocketAnswers(CommandSocketOf(socket)));
        },
        std::chrono::seconds(10));
    if (ended) {
      pid_ = -1;
      return ::testing::AssertionFailure() << "quarn-engine ended before its socket " << socket << " answered";
    }
    if (!answered) return ::testing::AssertionFailure() << "no socket at " << socket;
    return ::testing::AssertionSuccess();
  }

  // The same with its requests logged to `log`, a fresh file.
  ::testing::AssertionResult StartLogged(const std::string& log, std::vector<std::string> args = {},
                                         const std::string& socket = EngineSocket()) {
    log_ = log;
    std::remove(log_.c_str());
    args.insert(args.begin(), {"--log", log_});
    return Start(args, socket);
  }

  pid_t Pid() const { return pid_; }

  // Its standard output goes to `path` (a fresh file) from the next Start on.
  void OutputTo(const std::string& path) { output_ = path; }

  void Signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  // The exit status, or -1 when it did not end in time (or died of a signal).
  int Wait(std::chrono::milliseconds limit = kWaitLimit) {
    if (pid_ <= 0) return -1;
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit)) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Ends it with `sig`, with SIGKILL when that has not ended it in time; as Wait.
  int Stop(int sig = SIGTERM) {
    if (pid_ <= 0) return -1;
    Signal(sig);
    const int status = Wait();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    return status;
  }

  // The codes in the log of the last StartLogged, and how often one came.
  std::vector<std::string> Codes() const { return LoggedCodes(log_); }
  int Count(const std::string& code) const {
    const std::vector<std::string> codes = Codes();
    return int(std::count(codes.begin(), codes.end(), code));
  }

 private:
  pid_t pid_ = -1;
  std::string log_;
  std::string output_;
};

}  // namespace quarn::test
