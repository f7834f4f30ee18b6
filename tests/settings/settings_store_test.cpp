// The settings store on the real profile file: defaults on a fresh store,
// the text that lands in the file, writes seen by a second reader in this
// and another process, and two processes writing at once losing nothing.
#include "settings/settings_store.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ios>
#include <sstream>
#include <vector>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "settings/settings_keys.h"
#include "tests/support/files.h"
#include "tests/support/sandbox.h"

namespace quarn::settings {
namespace {

std::string ConfigHome() { return std::getenv("XDG_CONFIG_HOME"); }

using test::ReadFile;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Runs `body` in a child process and returns its exit status; a child that
// hangs is killed after `limitSeconds` (status -1).
template <class F>
int InChild(F body, unsigned limitSeconds = 0) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (limitSeconds) alarm(limitSeconds);
    _exit(body());
  }
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `body` with prefix "A" and with "B" in two child processes that
// start together; whether both ran to the end.
bool InTwoChildrenAtOnce(const std::function<void(const std::string&)>& body) {
  int go[2];
  if (pipe(go) != 0) return false;
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    if (children[k] == 0) {
      char c;
      if (read(go[0], &c, 1) != 1) _exit(1);
      body(k == 0 ? "A" : "B");
      _exit(0);
    }
  }
  bool ok = write(go[1], "xx", 2) == 2;
  close(go[0]);
  close(go[1]);  // a child still waiting to start reads the end and gives up
  for (pid_t child : children) {
    int status = -1;
    waitpid(child, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(quarn::test::Box().empty()) << "run through tests/isolated.sh"; }
  SettingsStore store{kCompany, "Quarnocx"};
};

TEST_F(SettingsStoreTest, LivesInTheCompanyAndModuleFile) {
  EXPECT_EQ(store.FilePath(), ConfigHome() + "/Quarn/Quarnocx.conf");
  EXPECT_STREQ(kSection, "Preferences");
  store.WriteInt("PulseWidth", 1200);
  store.WriteString("Steps[0]", "1000.");
  const std::string text = ReadFile(store.FilePath());
  EXPECT_NE(text.find("[Preferences]"), std::string::npos) << text;
  EXPECT_NE(text.find("PulseWidth=1200"), std::string::npos) << text;

  // Another module name is another store.
  SettingsStore renamed(kCompany, "Renamed");
  EXPECT_EQ(renamed.GetInt("PulseWidth", 7), 7);
  EXPECT_EQ(renamed.FilePath(), ConfigHome() + "/Quarn/Renamed.conf");
}

TEST_F(SettingsStoreTest, FreshStoreGivesEachReadersDefault) {
  EXPECT_EQ(store.GetInt(kConfigured.name, kConfigured.fallback), 0);
  EXPECT_EQ(store.GetInt("XAxisOn", 1), 1);
  EXPECT_EQ(store.GetInt("XAxisOn", 0), 0);
  EXPECT_EQ(store.GetString("Anything", "dflt"), "dflt");
  EXPECT_EQ(store.GetReal(StepsKey(1), kTuningStepsDefaults[1]), 781.0);
  EXPECT_EQ(store.GetReal(StepsKey(1), kDroStepsDefault), 1000.0);
  EXPECT_EQ(store.GetReal(kEncoders[0].calibration.name, kCalibrationDefault), 1000.5);
  // Reading never creates the file; the first write does.
  EXPECT_FALSE(Exists(store.FilePath()));
}

TEST_F(SettingsStoreTest, ValuesComeBackAsWritten) {
  const int32_t ints[] = {0, 1, -1, 258, INT32_MIN, INT32_MAX};
  for (int32_t v : ints) {
    store.WriteInt("Port1Address", v);
    EXPECT_EQ(SettingsStore(kCompany, "Quarnocx").GetInt("Port1Address", 99), v);
  }
  // Reals go in as text with the key's digits and come back through the parser.
  store.WriteReal(StepsKey(0), 1000, kStepsDigits);
  EXPECT_EQ(store.GetString(StepsKey(0), ""), "1000.");
  EXPECT_EQ(store.GetReal(StepsKey(0), "5"), 1000.0);
  store.WriteReal(VelKey(2), 0.05, kVelDigits);
  EXPECT_EQ(store.GetString(VelKey(2), ""), "5.e-002");
  // Text that is not a number reads 0.0, not the default.
  store.WriteString("Enc0Cal", "not a number");
  EXPECT_EQ(store.GetReal("Enc0Cal", kCalibrationDefault), 0.0);
  // Text the QSettings format treats specially survives.
  for (const char* s : {"a, b", "@Variant(x)", "  padded  ", "quote\"d", "", "semi;colon=eq"}) {
    store.WriteString("Text", s);
    EXPECT_EQ(store.GetString("Text", "dflt"), s);
  }
  // Keys are case-sensitive.
  store.WriteInt("Units", 1);
  EXPECT_EQ(store.GetInt("units", 5), 5);
  EXPECT_EQ(store.GetInt("Units", 5), 1);
}

TEST_F(SettingsStoreTest, TextThatIsNoIntegerReadsAsTheDefault) {
  const char* texts[] = {"abc", "12abc", "1.5", "4294967296", "", "+-3"};
  for (const char* t : texts) {
    store.WriteString("Configured", t);
    EXPECT_EQ(store.GetInt("Configured", 42), 42) << '"' << t << '"';
  }
  store.WriteString("Configured", " 7 ");
  EXPECT_EQ(store.GetInt("Configured", 42), 7);
}

TEST_F(SettingsStoreTest, AnotherProcessSeesWritesAtItsNextRead) {
  // This process has the file loaded before the child changes it.
  store.WriteInt("Configured", 0);
  ASSERT_EQ(store.GetInt("Configured", 5), 0);
  ASSERT_EQ(InChild([] {
              SettingsStore child(kCompany, "Quarnocx");
              if (child.GetInt("Configured", 5) != 0) return 1;
              child.WriteInt("Configured", 1);
              child.WriteInt("Units", 1);
              return 0;
            }),
            0);
  EXPECT_EQ(store.GetInt("Configured", 5), 1);
  EXPECT_EQ(store.GetInt("Units", 5), 1);

  store.WriteInt("PulseWidth", 2500);
  EXPECT_EQ(InChild([] { return SettingsStore(kCompany, "Quarnocx").GetInt("PulseWidth", 0) == 2500 ? 0 : 1; }), 0);
}

TEST_F(SettingsStoreTest, TwoProcessesWritingDifferentKeysLoseNeither) {
  constexpr int kKeys = 40;
  store.WriteInt("Seed", 1);  // both start from an existing file
  ASSERT_TRUE(InTwoChildrenAtOnce([](const std::string& prefix) {
    SettingsStore s(kCompany, "Quarnocx");
    for (int i = 0; i < kKeys; ++i) s.WriteInt(prefix + std::to_string(i), i);
  }));

  SettingsStore reader(kCompany, "Quarnocx");
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(reader.GetInt("A" + std::to_string(i), -1), i);
    EXPECT_EQ(reader.GetInt("B" + std::to_string(i), -1), i);
  }
  EXPECT_EQ(reader.GetInt("Seed", -1), 1);
}

// A configuration as the store writes it, for the damaged-file cases.
constexpr char kGoodStore[] =
    "[Preferences]\n"
    "AAxisOn=0\n"
    "Configured=0\n"
    "Port1Address=888\n"
    "Steps%5B0%5D=1000.\n"
    "Text=\"a, b\"\n"
    "Units=1\n";

TEST_F(SettingsStoreTest, LinesItCannotReadSurviveAWriteByteForByte) {
  const struct {
    const char* name;
    std::string damaged;  // put in as the second line of the store
  } cases[] = {
      {"stray quote", "\""},
      {"quote in a key", "K0]\"=1000"},
      {"no equals sign", "just words"},
      {"continued line", "Tail=ends with \\"},
      {"binary junk", std::string("\x01\xff\"\x00\x7f;=\x80\\", 9)},
      {"carriage return inside", "A=1\rB=2"},
      {"over-long line", "Long=" + std::string(size_t{200} * 1024, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = kGoodStore;
    text.insert(text.find('\n') + 1, c.damaged + "\n");
    ASSERT_EQ(::mkdir((ConfigHome() + "/Quarn").c_str(), 0700) == 0 || errno == EEXIST, true);
    WriteFile(store.FilePath(), text);

    // Every readable key reads as before; the damaged line gives nothing.
    EXPECT_EQ(store.GetInt("Port1Address", -1), 888);
    EXPECT_EQ(store.GetString("Steps[0]", ""), "1000.");
    EXPECT_EQ(store.GetString("Text", ""), "a, b");
    EXPECT_EQ(store.GetInt("Units", -1), 1);
    EXPECT_EQ(store.GetInt("K0]", -1), -1);
    EXPECT_EQ(store.GetInt("Long", -1), -1);

    store.WriteInt("Configured", 1);
    // Reported as written, because it was.
    EXPECT_TRUE(profile::Profile(kCompany, "Quarnocx").WriteInt(kSection, "NewKey", 7));
    const std::string after = ReadFile(store.FilePath());
    std::vector<std::string> expected = Lines(text);
    for (std::string& line : expected)
      if (line == "Configured=0") line = "Configured=1";
    expected.insert(expected.begin() + 4, "NewKey=7");  // in key order after Configured
    EXPECT_EQ(Lines(after), expected);
    EXPECT_EQ(store.GetInt("Configured", -1), 1);
    EXPECT_EQ(store.GetInt("NewKey", -1), 7);
    EXPECT_EQ(store.GetInt("Units", -1), 1);
  }
}

TEST_F(SettingsStoreTest, KeysUnderAHeaderItCannotReadStayUnread) {
  // Whose keys follow a damaged header is unknown: they are kept, not read,
  // and never taken for the section above.
  ASSERT_EQ(::mkdir((ConfigHome() + "/Quarn").c_str(), 0700), 0);
  const std::string text = "[Preferences]\nUnits=1\n[Oth\"er]\nUnits=2\nPulseWidth=5\n";
  WriteFile(store.FilePath(), text);
  EXPECT_EQ(store.GetInt("Units", -1), 1);
  EXPECT_EQ(store.GetInt("PulseWidth", -1), -1);
  store.WriteInt("PulseWidth", 9);
  EXPECT_EQ(ReadFile(store.FilePath()), "[Preferences]\nPulseWidth=9\nUnits=1\n[Oth\"er]\nUnits=2\nPulseWidth=5\n");
  EXPECT_EQ(store.GetInt("PulseWidth", -1), 9);
}

TEST_F(SettingsStoreTest, AFifoOrDirectoryReadsAsMissingAndIsNeverReplaced) {
  ASSERT_EQ(::mkdir((ConfigHome() + "/Quarn").c_str(), 0700), 0);
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "directory");
    const std::string path = store.FilePath();
    ASSERT_EQ(fifo ? ::mkfifo(path.c_str(), 0600) : ::mkdir(path.c_str(), 0700), 0);
    // In a child that is killed if it hangs: opening a FIFO for reading
    // waits for a writer.
    EXPECT_EQ(InChild(
                  [] {
                    profile::Profile p(kCompany, "Quarnocx");
                    SettingsStore s(kCompany, "Quarnocx");
                    if (s.GetInt("Units", 5) != 5 || p.GetString("Preferences", "Units")) return 1;
                    return p.WriteInt("Preferences", "Units", 1) ? 2 : 0;
                  },
                  10),
              0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    ASSERT_EQ(fifo ? ::unlink(path.c_str()) : ::rmdir(path.c_str()), 0);
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// What a child writes on standard error while it runs `body`.
std::string ErrorsOf(const std::function<void()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    body();
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(pipeFds[0]);
  waitpid(pid, nullptr, 0);
  return text;
}

// The settings say what drives a machine's pins: under umask 000 the file
// was made 0666 and its folder 0777, for anyone to rewrite.
TEST_F(SettingsStoreTest, TheFileIsItsUsersAloneWhateverTheUmask) {
  const mode_t saved = ::umask(0);
  store.WriteInt("Units", 1);
  ::umask(saved);
  EXPECT_EQ(ModeOf(store.FilePath()), 0600u);
  EXPECT_EQ(ModeOf(ConfigHome() + "/Quarn"), 0700u);
  EXPECT_EQ(store.GetInt("Units", 0), 1);
}

TEST_F(SettingsStoreTest, AFileOthersMayWriteIsMadeOursAloneAtItsNextWrite) {
  ASSERT_EQ(::mkdir((ConfigHome() + "/Quarn").c_str(), 0755), 0);
  WriteFile(store.FilePath(), "[Preferences]\nUnits=1\n");
  for (const mode_t open : {0666, 0620, 0602}) {
    ASSERT_EQ(::chmod(store.FilePath().c_str(), open), 0);
    store.WriteInt("PulseWidth", int32_t(open));
    EXPECT_EQ(ModeOf(store.FilePath()), 0600u) << std::oct << open;
  }
  ASSERT_EQ(::chmod(store.FilePath().c_str(), 0666), 0);
  store.WriteInt("PulseWidth", 0602);  // no change to the text
  EXPECT_EQ(ModeOf(store.FilePath()), 0600u) << "a write that changes nothing still tightens it";
  // A file nobody else may write keeps its mode.
  ASSERT_EQ(::chmod(store.FilePath().c_str(), 0644), 0);
  store.WriteInt("PulseWidth", 1);
  EXPECT_EQ(ModeOf(store.FilePath()), 0644u);
  EXPECT_EQ(ModeOf(ConfigHome() + "/Quarn"), 0755u) << "an existing folder is left as it is";
  EXPECT_EQ(store.GetInt("Units", 0), 1);
}

TEST_F(SettingsStoreTest, AnotherUsersFileIsReadButNeverWrittenBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the file to another user needs root";
  ASSERT_EQ(::mkdir((ConfigHome() + "/Quarn").c_str(), 0755), 0);
  const std::string text = "[Preferences]\nUnits=1\n";
  WriteFile(store.FilePath(), text);
  ASSERT_EQ(::chown(store.FilePath().c_str(), 65534, 65534), 0);
  const std::string errors = ErrorsOf([] {
    SettingsStore s(kCompany, "Quarnocx");
    profile::Profile p(kCompany, "Quarnocx");
    if (s.GetInt("Units", 0) != 1) std::fputs("not read\n", stderr);
    s.WriteInt("Units", 2);
    s.WriteInt("PulseWidth", 3);
    if (p.WriteInt("Preferences", "Units", 2)) std::fputs("written\n", stderr);
  });
  EXPECT_EQ(errors, "quarn: the settings file " + store.FilePath() +
                        " belongs to user 65534, not to user 0: it is read but never written\n");
  EXPECT_EQ(ReadFile(store.FilePath()), text);
  struct stat st {};
  ASSERT_EQ(::stat(store.FilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_FALSE(Exists(store.FilePath() + ".lock"));
}

TEST_F(SettingsStoreTest, ABatchIsStoredAtOnceWhenItEnds) {
  store.WriteInt("Seed", 1);
  struct stat before {};
  ASSERT_EQ(::stat(store.FilePath().c_str(), &before), 0);
  {
    SettingsBatch batch(store);
    store.WriteInt("Units", 1);
    {
      SettingsBatch inner(store);  // nested: the outer batch stores
      store.WriteReal(StepsKey(0), 1000, kStepsDigits);
    }
    store.WriteInt("Units", 0);
    // The batch's own reads see its writes; the file has none of them yet.
    EXPECT_EQ(store.GetInt("Units", 5), 0);
    EXPECT_EQ(store.GetString(StepsKey(0), ""), "1000.");
    EXPECT_EQ(SettingsStore(kCompany, "Quarnocx").GetInt("Units", 5), 5);
    struct stat during {};
    ASSERT_EQ(::stat(store.FilePath().c_str(), &during), 0);
    EXPECT_EQ(during.st_ino, before.st_ino);
  }
  SettingsStore other(kCompany, "Quarnocx");
  EXPECT_EQ(other.GetInt("Units", 5), 0);
  EXPECT_EQ(other.GetString(StepsKey(0), ""), "1000.");
  EXPECT_EQ(other.GetInt("Seed", 5), 1);
}

TEST_F(SettingsStoreTest, TwoProcessesSavingBatchesOfDifferentKeysLoseNeither) {
  constexpr int kRounds = 15, kKeys = 12;
  store.WriteInt("Seed", 1);
  ASSERT_TRUE(InTwoChildrenAtOnce([](const std::string& prefix) {
    SettingsStore s(kCompany, "Quarnocx");
    for (int round = 0; round < kRounds; ++round) {
      SettingsBatch batch(s);
      for (int i = 0; i < kKeys; ++i) s.WriteInt(prefix + std::to_string(i), round * 100 + i);
    }
  }));
  SettingsStore reader(kCompany, "Quarnocx");
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(reader.GetInt("A" + std::to_string(i), -1), (kRounds - 1) * 100 + i);
    EXPECT_EQ(reader.GetInt("B" + std::to_string(i), -1), (kRounds - 1) * 100 + i);
  }
  EXPECT_EQ(reader.GetInt("Seed", -1), 1);
}

TEST(Profile, UnwritableStoreGivesDefaultsAndReportsWriteFailures) {
  // The config home is a plain file: nothing can be created under it.
  const std::string file = quarn::test::Box() + "/not-a-dir";
  std::ofstream(file) << "x";
  setenv("XDG_CONFIG_HOME", file.c_str(), 1);
  profile::Profile p("Quarn", "Quarnocx");
  EXPECT_FALSE(p.WriteInt("Preferences", "Units", 1));
  EXPECT_FALSE(p.WriteString("Preferences", "Steps[0]", "1000."));
  EXPECT_EQ(p.GetInt("Preferences", "Units", 3), 3);
  EXPECT_EQ(p.GetString("Preferences", "Steps[0]"), std::nullopt);
  SettingsStore s("Quarn", "Quarnocx");
  s.WriteInt("Units", 1);  // goes unreported
  EXPECT_EQ(s.GetInt("Units", 3), 3);
}

TEST(Profile, RemoveAndSections) {
  profile::Profile p("Quarn", "Quarnocx");
  ASSERT_TRUE(p.WriteInt("Preferences", "Units", 1));
  ASSERT_TRUE(p.WriteInt("Other", "Units", 2));
  EXPECT_EQ(p.GetInt("Preferences", "Units", 0), 1);
  EXPECT_EQ(p.GetInt("Other", "Units", 0), 2);
  ASSERT_TRUE(p.Remove("Preferences", "Units"));
  EXPECT_EQ(p.GetInt("Preferences", "Units", 9), 9);
  EXPECT_EQ(p.GetInt("Other", "Units", 0), 2);
}

TEST(Profile, ParseInt) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {{"0", 0},
               {"-1", -1},
               {"+5", 5},
               {" 12\t", 12},
               {"2147483647", INT32_MAX},
               {"-2147483648", INT32_MIN},
               {"2147483648", std::nullopt},
               {"", std::nullopt},
               {"  ", std::nullopt},
               {"1 2", std::nullopt},
               {"0x10", std::nullopt},
               {"+-1", std::nullopt},
               {"++1", std::nullopt},
               {"1.0", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(profile::ParseInt(c.text), c.value) << '"' << c.text << '"';
}

void Anchor() {}

TEST(Profile, ModuleStemNamesTheFileWithoutItsExtension) {
  EXPECT_EQ(profile::ModuleStem(reinterpret_cast<const void*>(&Anchor)), "settings_store_test");
  EXPECT_EQ(profile::ModuleStem(nullptr), "");
}

}  // namespace
}  // namespace quarn::settings
