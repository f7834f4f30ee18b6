// The settings store on the real profile file: defaults on a fresh store,
// the text that lands in the file, writes seen by a second reader in this
// and another process, and two processes writing at once losing nothing.
#include "settings/settings_store.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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

// Runs `body` in a child process and returns its exit status.
template <class F>
int InChild(F body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  auto writer = [&](const char* prefix) {
    char c;
    if (read(go[0], &c, 1) != 1) return 1;  // start together
    SettingsStore s(kCompany, "Quarnocx");
    for (int i = 0; i < kKeys; ++i) s.WriteInt(prefix + std::to_string(i), i);
    return 0;
  };
  const pid_t a = fork();
  if (a == 0) _exit(writer("A"));
  const pid_t b = fork();
  if (b == 0) _exit(writer("B"));
  ASSERT_EQ(write(go[1], "xx", 2), 2);
  int sa = -1, sb = -1;
  waitpid(a, &sa, 0);
  waitpid(b, &sb, 0);
  ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
  ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);

  SettingsStore reader(kCompany, "Quarnocx");
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(reader.GetInt("A" + std::to_string(i), -1), i);
    EXPECT_EQ(reader.GetInt("B" + std::to_string(i), -1), i);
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
  } cases[] = {{"0", 0},           {"-1", -1},          {"+5", 5},           {" 12\t", 12},
               {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt},
               {"", std::nullopt}, {"  ", std::nullopt}, {"1 2", std::nullopt}, {"0x10", std::nullopt},
               {"+-1", std::nullopt}, {"++1", std::nullopt}, {"1.0", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(profile::ParseInt(c.text), c.value) << '"' << c.text << '"';
}

void Anchor() {}

TEST(Profile, ModuleStemNamesTheFileWithoutItsExtension) {
  EXPECT_EQ(profile::ModuleStem(reinterpret_cast<const void*>(&Anchor)), "settings_store_test");
  EXPECT_EQ(profile::ModuleStem(nullptr), "");
}

}  // namespace
}  // namespace quarn::settings
