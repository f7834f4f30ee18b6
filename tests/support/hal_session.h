#pragma once
// A HAL session as a child of the test: halrun running a HAL file, then
// reading halcmd commands from the test. As root it gets IPC and process
// namespaces of its own (HAL's shared memory is one per IPC namespace, and
// halrun will not start while it sees another rtapi_app), so sessions of
// tests that run at once never meet, and rtapi_app's fallback user
// (RTAPI_UID), without which rtapi_app refuses to run as root.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace quarn::test {

// Why HAL sessions cannot run here, or nothing when they can.
inline std::optional<std::string> HalMissing() {
  if (::access("/usr/bin/halrun", X_OK) != 0 || ::access("/usr/bin/rtapi_app", X_OK) != 0)
    return "HAL is not installed (Debian packages linuxcnc-uspace and linuxcnc-uspace-dev; ./quarn test installs them)";
  if (::access((std::string(QUARN_BIN_DIR) + "/quarn-hal").c_str(), X_OK) != 0)
    return "quarn-hal was not built (HAL headers missing at configure time)";
  return std::nullopt;
}

class HalSession {
 public:
  HalSession() = default;
  HalSession(const HalSession&) = delete;
  HalSession& operator=(const HalSession&) = delete;
  ~HalSession() { Stop(); }

  // Runs `halFile` under halrun with the project's programs on PATH; its
  // messages go to `logFile`.
  ::testing::AssertionResult Start(const std::string& halFile, const std::string& logFile) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return ::testing::AssertionFailure() << "no pipes";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      if (s.rfind("PATH=", 0) == 0 || s.rfind("RTAPI_", 0) == 0) continue;
      env.push_back(s);
    }
    const char* path = std::getenv("PATH");
    env.push_back(std::string("PATH=") + QUARN_BIN_DIR + ":" + (path ? path : "/usr/bin:/bin"));
    std::vector<std::string> args;
    if (::geteuid() == 0) {
      // rtapi_app drops to this user, which must be able to bind its fifo.
      const char* sudoUid = std::getenv("SUDO_UID");
      const uid_t uid = sudoUid ? uid_t(std::atoi(sudoUid)) : uid_t(65534);
      char dir[] = "/tmp/quarn-rtapi.XXXXXX";
      if (!::mkdtemp(dir) || ::chown(dir, uid, gid_t(-1)) != 0)
        return ::testing::AssertionFailure() << "cannot make the rtapi fifo directory";
      fifoDir_ = dir;
      env.push_back("RTAPI_UID=" + std::to_string(uid));
      env.push_back("RTAPI_FIFO_PATH=" + fifoDir_ + "/fifo");
      // HAL is one per IPC namespace, and halrun refuses to start while any
      // rtapi_app it can see runs: a namespace of each for this session.
      args = {"unshare", "--ipc", "--pid", "--fork", "--mount-proc"};
    } else {
      // Without namespaces one session at a time on this machine.
      lock_ = ::open("/tmp/quarn-hal-session.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) return ::testing::AssertionFailure() << "cannot lock";
    }
    for (const char* a : {"halrun", "-I", "-f"}) args.push_back(a);
    args.push_back(halFile);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toHal_ = in[1];
    fromHal_ = out[0];
    if (rc != 0) {
      pid_ = -1;
      return ::testing::AssertionFailure() << "cannot start halrun";
    }
    return ::testing::AssertionSuccess();
  }

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  // A halcmd command that prints nothing ("stop"), done before this returns.
  void Command(const std::string& line) {
    Send(line);
    Get("quarn.alive");  // answered only after the command ran
  }

  // A pin's value as getp prints it ("TRUE", "0", "2000"); "" when no answer came.
  std::string Get(const std::string& pin) {
    Send("getp " + pin);
    return ReadLine(std::chrono::seconds(5));
  }
  double GetNumber(const std::string& pin) { return std::atof(Get(pin).c_str()); }

  // What quarn-hal printed on the shared output so far (read along with answers).
  const std::vector<std::string>& DriverLines() const { return driverLines_; }

  // Ends the session as halrun ends: threads stopped, components unloaded.
  void Stop() {
    if (toHal_ >= 0) {
      ::close(toHal_);  // end of input: halcmd exits and halrun cleans up
      toHal_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (::waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() >= end) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        ::usleep(10000);
      }
      pid_ = -1;
    }
    if (fromHal_ >= 0) {
      ::close(fromHal_);
      fromHal_ = -1;
    }
    if (lock_ >= 0) {
      ::close(lock_);  // releases the lock
      lock_ = -1;
    }
    if (!fifoDir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(fifoDir_, ec);
      fifoDir_.clear();
    }
  }

 public:
  // A halcmd command sent, not waited for.
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    if (toHal_ >= 0 && ::write(toHal_, text.data(), text.size()) != ssize_t(text.size())) {
      ::close(toHal_);
      toHal_ = -1;
    }
  }

 private:
  std::string ReadLine(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        // quarn-hal shares halrun's output for its startup line.
        if (line.rfind("quarn-hal: ", 0) == 0) {
          driverLines_.push_back(line);
          continue;
        }
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || fromHal_ < 0) return {};
      pollfd p{fromHal_, POLLIN, 0};
      if (::poll(&p, 1, int(left.count())) <= 0) return {};
      char chunk[512];
      const ssize_t n = ::read(fromHal_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, size_t(n));
    }
  }

  pid_t pid_ = -1;
  int toHal_ = -1;
  int fromHal_ = -1;
  std::string buffer_;
  std::vector<std::string> driverLines_;
  std::string fifoDir_;
  int lock_ = -1;
};

}  // namespace quarn::test
