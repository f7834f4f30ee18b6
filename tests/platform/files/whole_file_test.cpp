// Whole files: what is read, what a replacement refuses, the modes it
// gives, and updates under the lock.
#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../support/files.h"
#include "../../support/sandbox.h"

namespace quarn::files {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// Creates or truncates the file and leaves it with exactly `mode`. An ASSERT in here returns from
// this helper alone, so the calling test carries on after a failure.
void Spit(const fs::path& path, const std::string& text, mode_t mode = 0644) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
  ::close(fd);
  // open() uses its mode only when it creates the file, and then less the umask: 0666 under a
  // umask of 022 would come out as 0644. The chmod sets the bits the tests count on.
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// lstat reports on a link itself and not on what it points to. The mask 07777 drops the file type
// and keeps the permissions with the setuid, setgid and sticky bits.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The names in `dir`, so that a test sees any temporary file left behind.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory is iterated in no set order, so the names are sorted and the expected lists must
  // be alphabetical.
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the umask for a scope and puts the old one back at its end. The umask belongs to the whole
// process, so nested objects must end in reverse order, as block scopes make them do.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// The limit is inclusive: four bytes pass a limit of 4 and are too large for 3, and an empty file
// passes a limit of 0.
TEST(ReadFile, ARegularFileWithinItsLimit) {
  const fs::path dir = test::TestDir();
  Spit(dir / "a", "four");
  FileText text = files::ReadFile((dir / "a").string(), 4);
  EXPECT_EQ(text.status, ReadStatus::Ok);
  EXPECT_EQ(text.bytes, "four");
  EXPECT_EQ(text.st.st_size, 4);
  EXPECT_EQ(files::ReadFile((dir / "a").string(), 3).status, ReadStatus::TooLarge);
  Spit(dir / "empty", "");
  EXPECT_EQ(files::ReadFile((dir / "empty").string(), 0).status, ReadStatus::Ok);
  EXPECT_EQ(files::ReadFile((dir / "missing").string(), 10).status, ReadStatus::Missing);
  // Here "a" is a regular file, so the system reports ENOTDIR and not ENOENT. Both count as
  // missing.
  EXPECT_EQ(files::ReadFile((dir / "a/below").string(), 10).status, ReadStatus::Missing);
}

TEST(ReadFile, FilesOfProcAreReadWhateverSizeTheyClaim) {
  // Files under /proc commonly report a size of 0 though they have contents, so the reader cannot
  // take st_size as the number of bytes to expect.
  const FileText text = files::ReadFile("/proc/self/status", 1 << 20);
  ASSERT_EQ(text.status, ReadStatus::Ok);
  EXPECT_NE(text.bytes.find("Pid:"), std::string::npos);
}

TEST(ReadFile, AnythingButARegularFileIsRefusedAtOnce) {
  const fs::path dir = test::TestDir();
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // In a child killed if it hangs: opening a FIFO for reading waits for a writer.
  const pid_t pid = fork();
  if (pid == 0) {
    // If the read blocks, SIGALRM ends the child after ten seconds. WIFEXITED is then false and
    // the test fails instead of hanging the whole run.
    alarm(10);
    // _exit skips the exit handlers and stream flushing, which belong to the parent's test run.
    // The exit code carries the child's verdict, 0 for the expected status.
    _exit(files::ReadFile((dir / "fifo").string(), 10).status == ReadStatus::NotRegular ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(files::ReadFile(dir.string(), 10).status, ReadStatus::NotRegular);
  EXPECT_EQ(files::ReadFile("/dev/null", 10).status, ReadStatus::NotRegular);
}

TEST(ReplaceFile, ANewFileGetsTheModeLessTheUmaskOrExactly) {
  const fs::path dir = test::TestDir();
  // With no umask the default mode shows whole, as 0666. Whatever the test run was started with
  // has no effect on the numbers below.
  const Umask mask(0);
  ASSERT_TRUE(ReplaceFile((dir / "open").string(), "x"));
  EXPECT_EQ(ModeOf(dir / "open"), 0666u);
  ReplaceOptions options;
  options.mode = 0600;
  options.exact = true;
  const WriteResult r = ReplaceFile((dir / "private").string(), "y", options);
  ASSERT_TRUE(r) << r.error;
  EXPECT_TRUE(r.written);
  EXPECT_EQ(r.target, (dir / "private").string());
  EXPECT_EQ(ModeOf(dir / "private"), 0600u);
  EXPECT_EQ(r.st.st_size, 1);
  {
    // The default mode now loses the masked bits: 0666 & ~077 is 0600. The end of the block
    // restores the umask of 0 set above.
    const Umask strict(077);
    ASSERT_TRUE(ReplaceFile((dir / "masked").string(), "z"));
    EXPECT_EQ(ModeOf(dir / "masked"), 0600u);
  }
  EXPECT_EQ(ReadFile(dir / "private"), "y");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"masked", "open", "private"})) << "no temporary file left";
}

TEST(ReplaceFile, AnExistingFileKeepsItsModeUnlessItIsTightened) {
  const fs::path dir = test::TestDir();
  Spit(dir / "f", "old", 0640);
  ASSERT_TRUE(ReplaceFile((dir / "f").string(), "new"));
  EXPECT_EQ(ReadFile(dir / "f"), "new");
  EXPECT_EQ(ModeOf(dir / "f"), 0640u);
  // For an existing file `mode` counts only when the old mode has one of the `tighten` bits. 0640
  // & 022 is 0, so 0640 stays; 0664 & 022 is 020, so the file gets 0600, which is `mode` itself
  // and not 0664 less the offending bits.
  ReplaceOptions options;
  options.mode = 0600;
  options.tighten = S_IWGRP | S_IWOTH;
  ASSERT_TRUE(ReplaceFile((dir / "f").string(), "newer", options));
  EXPECT_EQ(ModeOf(dir / "f"), 0640u) << "nobody but its owner may write it";
  ASSERT_EQ(::chmod((dir / "f").c_str(), 0664), 0);
  ASSERT_TRUE(ReplaceFile((dir / "f").string(), "newest", options));
  EXPECT_EQ(ModeOf(dir / "f"), 0600u);
}

TEST(ReplaceFile, ANewFileTakesTheOldNameAndAHardLinkKeepsTheOldBytes) {
  const fs::path dir = test::TestDir();
  Spit(dir / "f", "old bytes");
  // Both names share one inode. Writing in place would change the backup too, so its old bytes
  // show that the name "f" has moved to a new file.
  ASSERT_EQ(::link((dir / "f").c_str(), (dir / "backup").c_str()), 0);
  ASSERT_TRUE(ReplaceFile((dir / "f").string(), "new"));
  EXPECT_EQ(ReadFile(dir / "f"), "new");
  EXPECT_EQ(ReadFile(dir / "backup"), "old bytes");
}

TEST(ReplaceFile, WhatIsNotARegularFileIsNeverReplaced) {
  const fs::path dir = test::TestDir();
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "dir");
  for (const fs::path& p : {dir / "fifo", dir / "dir"}) {
    const WriteResult r = ReplaceFile(p.string(), "x");
    EXPECT_EQ(r.status, WriteStatus::NotRegular) << p;
    EXPECT_EQ(r.error, "not a regular file");
  }
  // The refusal must also leave the node as it was. This matters most for /dev/null: a root user
  // could rename a plain file over the device.
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(ReplaceFile("/dev/null", "x").status, WriteStatus::NotRegular);
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"dir", "fifo"}));
}

TEST(ReplaceFile, ALinkIsFollowedOrRefusedAsAsked) {
  const fs::path dir = test::TestDir();
  Spit(dir / "real", "old");
  // The link's text is relative and is resolved from the link's own folder, so it leads to
  // dir/real.
  fs::create_symlink("real", dir / "link");
  const WriteResult followed = ReplaceFile((dir / "link").string(), "through the link");
  ASSERT_TRUE(followed) << followed.error;
  // The target is the resolved path. canonical() is applied on this side too, since the test
  // folder may itself lie below a link.
  EXPECT_EQ(followed.target, fs::canonical(dir / "real").string());
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "real"), "through the link");

  ReplaceOptions refuse;
  refuse.links = Links::Refuse;
  EXPECT_EQ(ReplaceFile((dir / "link").string(), "x", refuse).status, WriteStatus::NotRegular);
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "real"), "through the link");

  // Following a link that leads nowhere is a failure. It must not create the file the link names.
  fs::create_symlink("nowhere", dir / "dangling");
  EXPECT_EQ(ReplaceFile((dir / "dangling").string(), "x").status, WriteStatus::Failed);
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(ReplaceFile, AFileThatCannotBeMadeFailsAndLeavesNothing) {
  const fs::path dir = test::TestDir();
  const WriteResult r = ReplaceFile((dir / "no-such-dir/f").string(), "x");
  EXPECT_EQ(r.status, WriteStatus::Failed);
  // The error is the system's text for the errno value, here that of the missing parent folder.
  EXPECT_EQ(r.error, std::strerror(ENOENT));
  EXPECT_FALSE(ReplaceFile("", "x"));
  EXPECT_TRUE(Names(dir).empty());
}

TEST(ReplaceFile, AnotherUsersFileIsRefusedWhenAskedTo) {
  // Only root may give a file away, and the test needs a file whose owner is not the user running
  // it.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const fs::path dir = test::TestDir();
  Spit(dir / "theirs", "theirs");
  ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
  ReplaceOptions options;
  options.ownOnly = true;
  const WriteResult r = ReplaceFile((dir / "theirs").string(), "ours", options);
  EXPECT_EQ(r.status, WriteStatus::NotOurs);
  EXPECT_EQ(r.owner, 65534u);
  EXPECT_EQ(ReadFile(dir / "theirs"), "theirs");
  // Without ownOnly the same file is replaced, so the refusal above came from the option and not
  // from the file's permissions.
  ASSERT_TRUE(ReplaceFile((dir / "theirs").string(), "ours"));
  EXPECT_EQ(ReadFile(dir / "theirs"), "ours");
}

TEST(UpdateFile, MakesPrivateFoldersAndSeesWhatIsThere) {
  const fs::path dir = test::TestDir();
  // A umask of 0 means the 0700 and 0600 checked below come from the code under test and not from
  // a mask.
  const Umask mask(0);
  const std::string path = (dir / "a/b/file").string();
  int calls = 0;
  // The edit reads the present contents itself. The first call finds no file and gives "line\n";
  // the second finds those five bytes and gives "line\nline\n". One that ran on stale contents
  // would lose a line.
  const auto append = [&](const std::string& target, std::string* bytes) {
    ++calls;
    EXPECT_EQ(target, path);
    const FileText now = files::ReadFile(target, 100);
    *bytes = now.bytes + "line\n";
    return Edit::Write;
  };
  ReplaceOptions options;
  options.mode = 0600;
  options.exact = true;
  ASSERT_TRUE(UpdateFile(path, options, append));
  ASSERT_TRUE(UpdateFile(path, options, append));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReadFile(path), "line\nline\n");
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(dir / "a"), 0700u);
  EXPECT_EQ(ModeOf(dir / "a/b"), 0700u);
  EXPECT_EQ(ModeOf(path + ".lock"), 0600u);
  // The lock file stays beside the target after the update, and no temporary file does.
  EXPECT_EQ(Names(dir / "a/b"), (std::vector<std::string>{"file", "file.lock"}));
}

TEST(UpdateFile, KeepLeavesTheBytesButTightensAndFailLeavesAll) {
  const fs::path dir = test::TestDir();
  Spit(dir / "f", "same", 0666);
  ReplaceOptions options;
  options.mode = 0600;
  options.tighten = S_IWGRP | S_IWOTH;
  // Keep counts as success with `written` false, but the mode rule still applies: 0666 & 022 is
  // not 0, so the file goes to 0600 with its bytes unchanged.
  const WriteResult kept =
      UpdateFile((dir / "f").string(), options, [](const std::string&, std::string*) { return Edit::Keep; });
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept.written);
  EXPECT_EQ(ReadFile(dir / "f"), "same");
  EXPECT_EQ(ModeOf(dir / "f"), 0600u);
  // What the edit put into `bytes` is dropped when it returns Fail.
  const WriteResult failed = UpdateFile((dir / "f").string(), options, [](const std::string&, std::string* bytes) {
    *bytes = "never";
    return Edit::Fail;
  });
  EXPECT_EQ(failed.status, WriteStatus::Failed);
  EXPECT_EQ(ReadFile(dir / "f"), "same");
}

TEST(UpdateFile, ALockThatIsALinkIsNotOpened) {
  const fs::path dir = test::TestDir();
  Spit(dir / "elsewhere", "not a lock");
  // The lock's name is the target's name plus ".lock", so this link sits where the update of "f"
  // wants its lock. Opening it would lock a file somewhere else, so the update fails before "f" is
  // made.
  fs::create_symlink("elsewhere", dir / "f.lock");
  EXPECT_FALSE(UpdateFile((dir / "f").string(), {}, [](const std::string&, std::string* bytes) {
    *bytes = "x";
    return Edit::Write;
  }));
  EXPECT_FALSE(fs::exists(dir / "f"));
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "not a lock");
}

TEST(UpdateFile, NeitherAFifoNorAnotherUsersFileGetsALockBesideIt) {
  const fs::path dir = test::TestDir();
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // The count shows that the target is checked before the edit runs, and the missing .lock file
  // that it is checked before a lock is made.
  int calls = 0;
  const auto edit = [&](const std::string&, std::string* bytes) {
    ++calls;
    *bytes = "x";
    return Edit::Write;
  };
  EXPECT_EQ(UpdateFile((dir / "fifo").string(), {}, edit).status, WriteStatus::NotRegular);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(dir / "fifo.lock"));
  // The FIFO half has already run for an ordinary user, so this returns with a pass and does not
  // mark the test as skipped.
  if (::geteuid() != 0) return;
  Spit(dir / "theirs", "theirs");
  ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
  ReplaceOptions options;
  options.ownOnly = true;
  EXPECT_EQ(UpdateFile((dir / "theirs").string(), options, edit).status, WriteStatus::NotOurs);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(dir / "theirs.lock"));
}

}  // namespace
}  // namespace quarn::files
