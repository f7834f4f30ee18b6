// quarn-engine's command socket, served in the test's own process: what it
// answers, what it finds at its path, and whom it refuses.
#include "driver/command_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/sandbox.h"

namespace quarn::driver {
namespace {

namespace fs = std::filesystem;

// The zeroed struct keeps sun_path terminated, because strncpy copies at most one byte less than
// the array holds. The path has to fit in that, or the address would name another file.
sockaddr_un Address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

// A connected client, -1 when nothing answers at `path`. Its receives give
// up after a few seconds, so a server that never answers fails the test.
int Connect(const std::string& path) {
  // SOCK_SEQPACKET keeps packet boundaries: one send is one command and one recv takes one whole
  // answer, so neither side needs a length or a line end.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  const timeval bound{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  const sockaddr_un addr = Address(path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    // The descriptor is already closed here, so a caller has only the -1 to check.
    return -1;
  }
  return fd;
}

// The answer to one packet; "(closed)" when the server hung up instead.
std::string Ask(int fd, const std::string& line) {
  // MSG_NOSIGNAL turns a write to a peer that hung up into an error; without it SIGPIPE would end
  // the whole test process. An empty line passes this check, since sending 0 bytes returns 0, and
  // goes on to wait for its answer.
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) return "(closed)";
  char buffer[512];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  // End of connection (0), an error and a receive that timed out (-1) all read as "(closed)".
  return n > 0 ? std::string(buffer, size_t(n)) : "(closed)";
}

// lstat looks at the entry itself, so a link is reported as a link. If nothing is there, the
// zeroed struct gives mode 0, which fails every S_ISSOCK check.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode;
}

// A socket file at `path` that nobody listens on: what an engine that was
// killed leaves behind.
void LeaveStaleSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  const sockaddr_un addr = Address(path);
  // bind creates the file and fails if the name exists, so the directory must be there and the
  // path free. Closing the descriptor afterwards does not remove the file.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

// Each test makes its own server as a local on inputs_, so the inputs outlive the server that
// writes to them.
class CommandSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::TestDir() / "devices";
    ASSERT_FALSE(test::Box().empty()) << "run through tests/isolated.sh";
    path_ = CommandSocket::PathFor(dir_, "engine0");
  }
  void MakeEnginesDir() {
    // Start refuses a directory open to others, so the mode is set outright to 0700 instead of
    // being left to the umask.
    fs::create_directories(dir_ + "/engines");
    fs::permissions(dir_ + "/engines", fs::perms::owner_all);
  }

  std::string dir_;
  std::string path_;
  SimInputs inputs_;
};

TEST_F(CommandSocketTest, AnswersEveryPacketOfAConnection) {
  CommandSocket server(inputs_);
  std::string error;
  ASSERT_TRUE(server.Start(dir_, "engine0", &error)) << error;
  EXPECT_EQ(server.Path(), dir_ + "/engines/engine0.cmd");
  // The mask drops the file type and keeps the permission bits. MakeEnginesDir was not called
  // here, so Start itself made the directory with this mode.
  EXPECT_EQ(ModeOf(dir_ + "/engines") & 07777, 0700u);
  EXPECT_TRUE(S_ISSOCK(ModeOf(path_)));

  const int fd = Connect(path_);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Ask(fd, "input x-limit-plus 1"), "ok");
  EXPECT_EQ(Ask(fd, "pin 1 10 0\n"), "ok");
  EXPECT_EQ(Ask(fd, "input x-limit 1"), "error: unknown signal \"x-limit\"");
  EXPECT_EQ(Ask(fd, "pin 1 26 1"), "error: pin \"26\" is not 1 to 25");
  EXPECT_EQ(Ask(fd, ""), "error: empty command (input <signal> 0|1|none or pin <port> <pin> 0|1|none)");
  // Refused whole, never parsed from its first bytes.
  EXPECT_EQ(Ask(fd, "input x-home 1" + std::string(kMaxCommandLine, ' ')), "error: a command is at most 256 bytes");
  // The oversized packet began with a valid command followed by blanks; had its first bytes been
  // parsed, signal[2] (x-home) would be 1 instead of -1, which means not set.
  const SimInputs::Snapshot s = inputs_.Read();
  EXPECT_EQ(s.signal[0], 1);
  EXPECT_EQ(s.signal[2], -1);
  // Ports count from 0 here and pins keep their number: "pin 1 10 0" lands in pin[0][10].
  EXPECT_EQ(s.pin[0][10], 0);
  ::close(fd);
}

TEST_F(CommandSocketTest, SilentPeersNeverLockOthersOut) {
  CommandSocket server(inputs_);
  std::string error;
  ASSERT_TRUE(server.Start(dir_, "engine0", &error)) << error;
  // These peers connect and send nothing. The one after them must still be served, so the server
  // has to drop a silent one rather than turn the newcomer away.
  std::vector<int> silent(20);
  for (int& s : silent) s = Connect(path_);
  const int fd = Connect(path_);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Ask(fd, "input emergency 1"), "ok");
  // The oldest went to make room.
  EXPECT_EQ(Ask(silent.front(), "input emergency 0"), "(closed)");
  // Still 1: the dropped peer's "emergency 0" was neither answered nor applied.
  EXPECT_EQ(inputs_.Read().signal[25], 1);
  for (const int s : silent) ::close(s);
  ::close(fd);
}

TEST_F(CommandSocketTest, ReplacesAStaleSocketOfOursAndRemovesItsOwnOnExit) {
  MakeEnginesDir();
  LeaveStaleSocket(path_);
  {
    CommandSocket server(inputs_);
    std::string error;
    ASSERT_TRUE(server.Start(dir_, "engine0", &error)) << error;
    const int fd = Connect(path_);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Ask(fd, "input emergency 1"), "ok");
    ::close(fd);
  }
  // symlink_status looks at the name itself, so even a dangling link left there would count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path_)));
}

TEST_F(CommandSocketTest, LeavesAloneASocketThatAnotherTookTheNameWith) {
  // Held by pointer so that reset() can run the destructor in mid-test, once the path holds a
  // different socket.
  auto server = std::make_unique<CommandSocket>(inputs_);
  std::string error;
  ASSERT_TRUE(server->Start(dir_, "engine0", &error)) << error;
  fs::remove(path_);
  LeaveStaleSocket(path_);
  server.reset();
  EXPECT_TRUE(S_ISSOCK(ModeOf(path_)));
}

// One scene that Start must refuse: prepare builds it, error is the reason expected.
struct RefusedCase {
  // Becomes part of the test's name, so it may hold only letters and digits.
  const char* label;
  // Returns a descriptor to close after the attempt, or -1.
  std::function<int(const std::string& dir, const std::string& path)> prepare;
  std::string error;  // after the devices directory
};

class CommandSocketRefuses : public CommandSocketTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CommandSocketRefuses, WhatIsNotAStaleSocketOfOurs) {
  // The cases create "engines" with calls that make one level only, so its parent must exist
  // first.
  fs::create_directories(dir_);
  const int keep = GetParam().prepare(dir_, path_);
  // In the two directory cases nothing is at the path, so the comparison at the end also proves
  // that no socket was created.
  const auto before = fs::symlink_status(path_).type();
  CommandSocket server(inputs_);
  std::string error;
  EXPECT_FALSE(server.Start(dir_, "engine0", &error));
  // Closed only after the attempt: the live socket must still be listening while Start looks at
  // it.
  if (keep >= 0) ::close(keep);
  // Cuts everything through "/devices" (8 characters), so the expected texts need not know where
  // the test directory lies.
  EXPECT_EQ(error.substr(error.find("/devices") + 8), GetParam().error);
  EXPECT_EQ(fs::symlink_status(path_).type(), before) << "the path was touched";
}

INSTANTIATE_TEST_SUITE_P(
    CommandSocket, CommandSocketRefuses,
    ::testing::Values(RefusedCase{"AFile",
                                  [](const std::string& dir, const std::string& path) {
                                    ::mkdir((dir + "/engines").c_str(), 0700);
                                    std::ofstream(path) << "mine\n";
                                    return -1;
                                  },
                                  "/engines/engine0.cmd exists and is not a socket"},
                      RefusedCase{"ALiveSocket",
                                  [](const std::string& dir, const std::string& path) {
                                    ::mkdir((dir + "/engines").c_str(), 0700);
                                    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
                                    const sockaddr_un addr = Address(path);
                                    // EXPECT rather than ASSERT, because ASSERT returns without a
                                    // value and this lambda must return a descriptor.
                                    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
                                    // Listening is what sets this apart from a stale socket: a
                                    // connect succeeds even though nobody accepts it.
                                    EXPECT_EQ(::listen(fd, 1), 0);
                                    return fd;
                                  },
                                  "/engines/engine0.cmd is in use by another engine"},
                      RefusedCase{"AnOpenDirectory",
                                  [](const std::string& dir, const std::string&) {
                                    fs::create_directory(dir + "/engines");
                                    // Mode 0701: the search bit alone, given to others, is enough
                                    // for a refusal.
                                    fs::permissions(dir + "/engines", fs::perms::owner_all | fs::perms::others_exec);
                                    return -1;
                                  },
                                  "/engines: open to other users (mode must be 0700)"},
                      RefusedCase{"ALinkForTheDirectory",
                                  [](const std::string& dir, const std::string&) {
                                    fs::create_directory(dir + "/elsewhere", dir);
                                    // The link leads to a real directory and is refused all the
                                    // same, so the entry itself is judged and not its target.
                                    fs::create_directory_symlink(dir + "/elsewhere", dir + "/engines");
                                    return -1;
                                  },
                                  "/engines: not a directory"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.label; });

// Stale or not, it is not ours to remove; only root can make one to try.
TEST_F(CommandSocketTest, LeavesAStaleSocketOfAnotherUserAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a socket to another user";
  MakeEnginesDir();
  LeaveStaleSocket(path_);
  // Must succeed, or the socket would still be ours and Start would rightly replace it.
  ASSERT_EQ(::lchown(path_.c_str(), 65534, 65534), 0);
  CommandSocket server(inputs_);
  std::string error;
  EXPECT_FALSE(server.Start(dir_, "engine0", &error));
  EXPECT_EQ(error, path_ + " is another user's socket");
  EXPECT_TRUE(S_ISSOCK(ModeOf(path_)));
}

TEST_F(CommandSocketTest, RefusesANameThatIsAPath) {
  CommandSocket server(inputs_);
  std::string error;
  EXPECT_FALSE(server.Start(dir_, "../engine0", &error));
  EXPECT_EQ(error, "bad engine name \"../engine0\"");
  // Where the name would have led: "engines/../engine0.cmd" is engine0.cmd in the devices
  // directory.
  EXPECT_FALSE(fs::exists(dir_ + "/engine0.cmd"));
}

// Only root can be another user for a moment: a child that gives up root
// and connects through a path opened to everybody is hung up on unanswered.
TEST(CommandSocketPeers, AnotherUserIsHungUpOnUnanswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // An array, since mkdtemp writes the final name over the X's.
  char base[] = "/tmp/quarn-peer.XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  const std::string dir = std::string(base) + "/devices";
  // Declared outside the block because it is read after the server is gone.
  SimInputs inputs;
  int status = -1;
  {
    CommandSocket server(inputs);
    std::string error;
    ASSERT_TRUE(server.Start(dir, "engine0", &error)) << error;
    // Only after Start, which refuses an engines directory open to others. 0711 lets another user
    // pass through each level, and the socket itself needs write permission to be connected to.
    for (const std::string& d : {std::string(base), dir, dir + "/engines"}) ::chmod(d.c_str(), 0711);
    ::chmod(server.Path().c_str(), 0777);

    const pid_t child = ::fork();
    // The group is changed first, as a process that has given up root may no longer change it.
    // Leaving by _exit skips destructors, so the child's copy of the server cannot remove the
    // parent's socket.
    if (child == 0) {
      // Straight system calls: the child of a process with threads.
      if (::syscall(SYS_setresgid, 65534, 65534, 65534) != 0 || ::syscall(SYS_setresuid, 65534, 65534, 65534) != 0)
        ::_exit(3);
      const int fd = Connect(server.Path());
      if (fd < 0) ::_exit(2);
      ::_exit(Ask(fd, "input emergency 1") == "(closed)" ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, &status, 0);
  }
  // Removed before the assertions, so that a failing one does not leave the directory behind.
  fs::remove_all(base);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: cannot change user; 2: cannot connect; 1: answered";
  EXPECT_EQ(inputs.Read().signal[25], -1);
}

}  // namespace
}  // namespace quarn::driver
