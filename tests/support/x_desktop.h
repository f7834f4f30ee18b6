#pragma once
// A real X server with a window manager for the length of a test: Xvfb on a
// display number it picks itself, and openbox on it, both children of the
// test, ended with it. Where either is missing or the server does not come
// up, Start says why and the test skips.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quarn::test {

class XDesktop {
 public:
  XDesktop() = default;
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;
  ~XDesktop() { Stop(); }

  // Empty when both run; else the reason they do not.
  std::string Start() {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe for Xvfb's display number";
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    server_ = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, {});
    ::close(fds[1]);
    if (server_ <= 0) {
      ::close(fds[0]);
      return "Xvfb is not installed";
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
      Stop();
      return "Xvfb did not start";
    }
    display_ = ":" + number;
    wm_ = Spawn({"openbox"}, {"DISPLAY=" + display_});
    if (wm_ <= 0) {
      Stop();
      return "openbox is not installed";
    }
    // openbox takes the screen within moments; nothing to ask it without X tools.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    int status = 0;
    if (::waitpid(wm_, &status, WNOHANG) == wm_) {
      wm_ = -1;
      Stop();
      return "openbox did not start";
    }
    return {};
  }

  const std::string& Display() const { return display_; }

  void Stop() {
    for (pid_t* pid : {&wm_, &server_}) {
      if (*pid <= 0) continue;
      ::kill(*pid, SIGTERM);
      ::waitpid(*pid, nullptr, 0);
      *pid = -1;
    }
  }

 private:
  // Found on PATH; -1 when it cannot be started.
  static pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (extraEnv.empty() || std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Quiet: the test's output is its own.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
  }

  pid_t server_ = -1;
  pid_t wm_ = -1;
  std::string display_;
};

}  // namespace quarn::test
