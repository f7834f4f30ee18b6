/*
 * Exercises the automation class registry through real files: entries are written with the
 * register calls, read back by class id, ProgID or library id, and used to load modules with
 * CoCreateInstance. The fixture gives each test a registry path and the folder around it, where
 * the tests put modules, links and blockers of their own. Much of the code is about refusal: a
 * damaged, unwritable, oddly typed or wrongly owned registry must give a definite error code and
 * be left byte for byte as it was. Some tests change environment variables or file modes, so the
 * order of steps within a test matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/automation/class_registry.h"
#include "platform/automation/com_ptr.h"
#include "tests/platform/automation/fixture_ids.h"
#include "tests/support/files.h"
#include "tests/support/sandbox.h"

using namespace quarn::automation;
namespace fs = std::filesystem;

namespace {

constexpr CLSID kClsid = MakeGuid("{5B2E4C1A-7D3F-4E8B-9A60-1C2D3E4F5A6B}");
constexpr CLSID kOther = MakeGuid("{0E1D2C3B-4A59-4867-8F90-A1B2C3D4E5F6}");
constexpr GUID kLibId = MakeGuid("{9C8B7A69-5847-4362-A1B0-C9D8E7F6A5B4}");

using quarn::test::ReadFile;

// Replaces whatever the file held. Binary mode keeps the bytes as given, so later comparisons with
// ReadFile are exact.
void Spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every test gets its own registry file in the test box.
class Registry : public ::testing::Test {
 protected:
  // An empty path means there is no test box. The fatal assertion then keeps the test body from
  // running at all, so no test goes on without a registry path of its own.
  void SetUp() override {
    path_ = quarn::test::UseTestRegistry().string();
    ASSERT_FALSE(path_.empty()) << "run through tests/isolated.sh";
    dir_ = fs::path(path_).parent_path();
  }

  // Fills the fields with values that differ from empty or zero, so a field lost on the way to the
  // file shows up. Callers vary just the class, the ProgID and the server; `propertyPage` is left
  // alone on purpose of the round trip below, which expects it false.
  static ClassEntry Entry(const CLSID& clsid, std::string progId, std::string server) {
    ClassEntry e;
    e.clsid = clsid;
    e.typeName = "Test Control";
    e.serverPath = std::move(server);
    e.progId = std::move(progId);
    e.threadingModel = "Apartment";
    e.control = true;
    e.insertable = true;
    e.miscStatus = 0x20491;
    e.toolboxBitmap = 1;
    e.typeLib = kLibId;
    e.typeLibVersion = "1.0";
    return e;
  }

  // The library id and name stay the same on each call, so entries differ by version and locale
  // alone.
  static TypeLibInfo Lib(uint16_t major, uint16_t minor, uint32_t lcid) {
    return TypeLibInfo{kLibId, "TESTLib", major, minor, lcid, "Test module", "Test.hlp", {}, {}};
  }

  fs::path dir_;
  std::string path_;
};

}  // namespace

TEST_F(Registry, ClassRoundTrip) {
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/opt/test/Test.so")), S_OK);
  auto e = LookupClass(kClsid);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->clsid, kClsid);
  EXPECT_EQ(e->typeName, "Test Control");
  EXPECT_EQ(e->serverPath, "/opt/test/Test.so");
  EXPECT_EQ(e->progId, "Quarn.Test.1");
  EXPECT_EQ(e->threadingModel, "Apartment");
  EXPECT_TRUE(e->control);
  EXPECT_TRUE(e->insertable);
  EXPECT_FALSE(e->propertyPage);
  EXPECT_EQ(e->miscStatus, 0x20491u);
  EXPECT_EQ(e->toolboxBitmap, 1);
  EXPECT_EQ(e->typeLib, kLibId);
  EXPECT_EQ(e->typeLibVersion, "1.0");
  // This class was never registered; the lookup must not answer with the one entry that exists.
  EXPECT_FALSE(LookupClass(kOther));

  CLSID found;
  EXPECT_EQ(CLSIDFromProgID("Quarn.Test.1", &found), S_OK);
  EXPECT_EQ(found, kClsid);
  EXPECT_EQ(CLSIDFromProgID("quarn.TEST.1", &found), S_OK) << "ProgIDs compare case-insensitively";
  EXPECT_EQ(found, kClsid);

  // Removing the class must take its ProgID along; the lookup by name below would otherwise still
  // lead to a class that is gone.
  ASSERT_EQ(UnregisterClassEntry(kClsid), S_OK);
  EXPECT_FALSE(LookupClass(kClsid));
  EXPECT_EQ(CLSIDFromProgID("Quarn.Test.1", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(UnregisterClassEntry(kClsid), S_OK) << "absent is fine";
}

// The comparison is of the whole file, byte for byte. A second section for the same class or
// library, or fields written in another order, would make it fail.
TEST_F(Registry, RegisteringAgainRewritesTheSameFile) {
  ASSERT_EQ(RegisterClassEntry(Entry(kOther, "Quarn.Other.1", "/b.so")), S_OK);
  ASSERT_EQ(RegisterTypeLibEntry(Lib(1, 0, 1033), "/a.so"), S_OK);
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")), S_OK);
  const std::string once = ReadFile(path_);
  ASSERT_EQ(RegisterTypeLibEntry(Lib(1, 0, 1033), "/a.so"), S_OK);
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")), S_OK);
  EXPECT_EQ(ReadFile(path_), once);
}

TEST_F(Registry, ANewProgIdReplacesTheOldOne) {
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")), S_OK);
  // The same class under a new name: the old name must stop resolving, not linger as an alias.
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.2", "/a.so")), S_OK);
  CLSID found;
  EXPECT_EQ(CLSIDFromProgID("Quarn.Test.1", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID("Quarn.Test.2", &found), S_OK);
  // A ProgID taken over by another class now names that class.
  ASSERT_EQ(RegisterClassEntry(Entry(kOther, "QUARN.TEST.2", "/b.so")), S_OK);
  // Registered as "QUARN.TEST.2" and asked for as "Quarn.Test.2": the takeover has to ignore case
  // as the lookup does, or the old class would still answer here.
  EXPECT_EQ(CLSIDFromProgID("Quarn.Test.2", &found), S_OK);
  EXPECT_EQ(found, kOther);
  EXPECT_EQ(RegisterClassEntry(Entry(kOther, "Bad ProgID", "/b.so")), E_INVALIDARG);
  // ProgIDs stand in section heads such as "[ProgID Quarn.Broken.1]", where a bracket inside the
  // name would end the head early.
  EXPECT_EQ(RegisterClassEntry(Entry(kOther, "Bad]ProgID", "/b.so")), E_INVALIDARG);
}

// The path is resolved against the current directory when registering, with "./" folded away, and
// the file need not exist. A relative path that does get into the file is not loaded, as
// GarbageInsideAnEntry shows.
TEST_F(Registry, RelativeServerPathsAreStoredAbsolute) {
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "", "lib/./Test.so")), S_OK);
  EXPECT_EQ(LookupClass(kClsid)->serverPath, (fs::current_path() / "lib/Test.so").string());
}

TEST_F(Registry, TypeLibraries) {
  ASSERT_EQ(RegisterTypeLibEntry(Lib(1, 0, 1033), "/a/Test.so"), S_OK);
  ASSERT_EQ(RegisterTypeLibEntry(Lib(1, 2, 1033), "/a/Test2.so"), S_OK);
  auto lib = LookupTypeLib(kLibId);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->libid, kLibId);
  EXPECT_EQ(lib->name, "TESTLib");
  EXPECT_EQ(lib->version, "1.2") << "the highest version";
  EXPECT_EQ(lib->helpString, "Test module");
  EXPECT_EQ(lib->path, "/a/Test2.so");

  // Version 1.2 exists for locale 1033 only. Asking to remove it for 1031 succeeds without
  // touching anything.
  EXPECT_EQ(UnregisterTypeLibEntry(kLibId, 1, 2, 1031), S_OK);
  EXPECT_EQ(LookupTypeLib(kLibId)->version, "1.2") << "another locale's entry stays";
  EXPECT_EQ(UnregisterTypeLibEntry(kLibId, 1, 2, 1033), S_OK);
  // With 1.2 gone, the highest version left is 1.0, so the older entry must have survived the
  // newer registration.
  EXPECT_EQ(LookupTypeLib(kLibId)->version, "1.0");
  EXPECT_EQ(UnregisterTypeLibEntry(kLibId, 1, 0, 0), S_OK) << "the neutral locale removes any";
  EXPECT_FALSE(LookupTypeLib(kLibId));
  EXPECT_EQ(UnregisterTypeLibEntry(kLibId, 1, 0, 0), S_OK) << "absent is fine";
}

TEST_F(Registry, DefaultLocationAndPrivateDirectories) {
  // With the override gone the path comes from XDG_DATA_HOME, and from HOME when that is relative
  // or unset. The three expectations below take these cases in turn.
  unsetenv("QUARN_AUTOMATION_REGISTRY");
  setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  EXPECT_EQ(RegistryPath(), (dir_ / "data/quarn/automation/registry.ini").string());
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", (dir_ / "home").c_str(), 1);
  EXPECT_EQ(RegistryPath(), (dir_ / "home/.local/share/quarn/automation/registry.ini").string());
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(RegistryPath(), (dir_ / "home/.local/share/quarn/automation/registry.ini").string());

  // HOME names a folder that does not exist yet, so this call has to create every level down to
  // the registry's own folder.
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")), S_OK);
  EXPECT_TRUE(LookupClass(kClsid));
  for (const char* d :
       {"home", "home/.local", "home/.local/share", "home/.local/share/quarn", "home/.local/share/quarn/automation"}) {
    struct stat st;
    ASSERT_EQ(::stat((dir_ / d).c_str(), &st), 0) << d;
    // The mask drops the file type bits. Each created level must be open to its owner alone;
    // folders made with default modes under the common umask 022 would show 0755.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
  }
}

TEST_F(Registry, GarbageIsNeitherTrustedNorOverwritten) {
  // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
  // the E of "ELF" would become part of the escape.
  const std::string junk =
      "\x7f"
      "ELF\x02\x01\x01 [CLSID\nnot a registry\n";
  Spit(path_, junk);
  EXPECT_FALSE(LookupClass(kClsid));
  CLSID found;
  EXPECT_EQ(CLSIDFromProgID("Quarn.Test.1", &found), REGDB_E_READREGDB);
  ComPtr<IUnknown> obj;
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, IUnknown::kIID, obj.Out()), REGDB_E_READREGDB);
  // Registering has to read the old content before it can rewrite the file, and junk it can't
  // parse must stop it. Reads report a read error, registering a write error.
  EXPECT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")), REGDB_E_WRITEREGDB);
  EXPECT_EQ(RegisterTypeLibEntry(Lib(1, 0, 1033), "/a.so"), TYPE_E_REGISTRYACCESS);
  EXPECT_EQ(UnregisterClassEntry(kClsid), REGDB_E_READREGDB);
  EXPECT_EQ(ReadFile(path_), junk);
}

TEST_F(Registry, GarbageInsideAnEntry) {
  // Well-formed file, nonsense values: clear answers, no crash.
  Spit(path_, "[CLSID " + ToString(kClsid) +
                  "]\nServer=relative/Test.so\nMiscStatus=lots\nTypeLib=nope\n"
                  "[CLSID " +
                  ToString(kOther) +
                  "]\nTypeName=no server\n"
                  "[ProgID Quarn.Broken.1]\nCLSID={not-a-guid}\n"
                  "[ProgID Quarn.Empty.1]\n");
  auto e = LookupClass(kClsid);
  ASSERT_TRUE(e);
  // "lots" is no number and "nope" no GUID: each bad value falls back to its default while the
  // rest of the entry stays usable.
  EXPECT_EQ(e->miscStatus, 0u);
  EXPECT_FALSE(e->typeLib);
  ComPtr<IUnknown> obj;
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, IUnknown::kIID, obj.Out()), CO_E_DLLNOTFOUND)
      << "a relative server path is never searched for";
  // This entry has a type name but no server, which counts as not registered, unlike a server that
  // can't be found.
  EXPECT_EQ(CoCreateInstance(kOther, nullptr, IUnknown::kIID, obj.Out()), REGDB_E_CLASSNOTREG);
  CLSID found;
  // A malformed class id, a missing one, an empty name and an unknown name all give the same
  // answer.
  EXPECT_EQ(CLSIDFromProgID("Quarn.Broken.1", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID("Quarn.Empty.1", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID("", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID("Quarn.Unknown.1", &found), CO_E_CLASSSTRING);
  // This ProgID isn't in the file either, so the result shows that the null pointer is noticed
  // before the name is looked up.
  EXPECT_EQ(CLSIDFromProgID("Quarn.Test.1", nullptr), E_POINTER);
}

TEST_F(Registry, UnwritableRegistryWritesNothing) {
  // Tests run as root, which a read-only directory does not stop; a parent
  // that is a regular file stops everyone.
  const fs::path blocker = dir_ / "blocker";
  Spit(blocker.string(), "a file, not a directory\n");
  const std::string path = (blocker / "registry.ini").string();
  setenv("QUARN_AUTOMATION_REGISTRY", path.c_str(), 1);
  EXPECT_EQ(RegisterTypeLibEntry(Lib(1, 0, 1033), "/a.so"), TYPE_E_REGISTRYACCESS);
  EXPECT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")), REGDB_E_WRITEREGDB);
  // A path that leads through a regular file can't be opened; the lookup treats that as an empty
  // registry and not as a damaged one.
  EXPECT_FALSE(LookupClass(kClsid));
  EXPECT_EQ(UnregisterClassEntry(kClsid), S_OK) << "nothing to remove, nothing to write";
  EXPECT_EQ(ReadFile(blocker.string()), "a file, not a directory\n");

  // A registry path that is a directory reads as a missing file and is
  // never replaced.
  fs::create_directories(dir_ / "adir");
  setenv("QUARN_AUTOMATION_REGISTRY", (dir_ / "adir").c_str(), 1);
  EXPECT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")), REGDB_E_WRITEREGDB);
  ComPtr<IUnknown> obj;
  // A missing registry means the class is not registered. The read error is kept for a file that
  // is there but can't be parsed.
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, IUnknown::kIID, obj.Out()), REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(fs::is_directory(dir_ / "adir"));
}

// Goes through the failures in the order a load meets them: no entry, no file, a file that is no
// library, and a library without the entry points. The first three steps before loading share no
// state with the last but the registry entry, which each registration replaces.
TEST_F(Registry, ModulesThatCannotServe) {
  ComPtr<IUnknown> obj;
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, IUnknown::kIID, obj.Out()), REGDB_E_CLASSNOTREG) << "unknown class";

  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "", (dir_ / "missing.so").string())), S_OK);
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, IUnknown::kIID, obj.Out()), CO_E_DLLNOTFOUND) << "missing module";
  // The result code alone doesn't say which file was missing; the error text must name it.
  EXPECT_NE(LastModuleError().find("missing.so"), std::string::npos);

  Spit((dir_ / "text.so").string(), "not a shared object\n");
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "", (dir_ / "text.so").string())), S_OK);
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, IUnknown::kIID, obj.Out()), CO_E_DLLNOTFOUND) << "unloadable";
  EXPECT_EQ(RegisterServerModule((dir_ / "text.so").string(), false), CO_E_DLLNOTFOUND);

  const std::string bare = std::string(QUARN_BIN_DIR) + "/automation_noentry.so";
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "", bare)), S_OK);
  // This module does load, so the code differs from the one for a missing or unloadable file.
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, IUnknown::kIID, obj.Out()), CO_E_ERRORINDLL) << "no entry points";
  EXPECT_EQ(RegisterServerModule(bare, false), CO_E_ERRORINDLL);
  EXPECT_EQ(RegisterServerModule(bare, true), CO_E_ERRORINDLL);
  // None of the failed calls above may have left anything in the pointer.
  EXPECT_FALSE(obj);
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, IUnknown::kIID, nullptr), E_POINTER);
}

TEST_F(Registry, AFifoInPlaceOfTheRegistryReadsAsMissingAtOnce) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  // In a child killed if it hangs: opening a FIFO for reading waits for a writer.
  const pid_t pid = fork();
  // The child has no way to report a gtest failure to the parent, so its checks are joined into
  // one value and handed over as the exit code.
  if (pid == 0) {
    // If a call blocks on the FIFO, SIGALRM ends the child after ten seconds. WIFEXITED is then
    // false and the test fails instead of hanging.
    alarm(10);
    ComPtr<IUnknown> obj;
    CLSID clsid;
    const bool ok = !LookupClass(kClsid) &&
                    CoCreateInstance(kClsid, nullptr, IUnknown::kIID, obj.Out()) == REGDB_E_CLASSNOTREG &&
                    CLSIDFromProgID("Quarn.Test.1", &clsid) == CO_E_CLASSSTRING &&
                    RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")) == REGDB_E_WRITEREGDB;
    // Leaves without exit handlers and without flushing the stdio buffers copied by fork, which
    // would otherwise print the parent's pending output twice.
    _exit(ok ? 0 : 1);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st {};
  // Asking for the status doesn't open the FIFO, so the parent can't block here. The child's
  // failed registration must have left it in place.
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "never replaced";
}

TEST_F(Registry, ALargeRegistryLoads) {
  // Hundreds of thousands of sections, as one planted or grown file might
  // hold; the class entry comes last.
  ASSERT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")), S_OK);
  std::string text;
  // The sections take 3,888,890 bytes: four characters each for "[S", "]" and the line break, plus
  // 2,288,890 digits. That leaves about 300 KB below the 4 MiB asserted further down for the real
  // entries.
  for (int i = 0; i < 400000; ++i) text += "[S" + std::to_string(i) + "]\n";
  text += ReadFile(path_);
  ASSERT_LT(text.size(), 4u << 20);
  Spit(path_, text);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID("Quarn.Test.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kClsid);
  ASSERT_TRUE(LookupClass(kClsid));
  EXPECT_EQ(LookupClass(kClsid)->serverPath, "/a.so");
}

TEST_F(Registry, AnUntrustedRegistryOrModuleIsAbsentAndTheRefusalSaysWhy) {
  // A copy of the test server that we may chmod and chown.
  const std::string module = (dir_ / "planted.so").string();
  // A copy, because the cases change mode and owner, which must not happen to the module other
  // tests load.
  fs::copy_file(std::string(QUARN_BIN_DIR) + "/automation_fixture.so", module);
  ASSERT_EQ(::chmod(module.c_str(), 0755), 0);
  ASSERT_EQ(RegisterClassEntry(Entry(fixture::kClsid, fixture::kProgId, module)), S_OK);
  ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
  {
    ComPtr<IUnknown> obj;
    // The control case: with mode 0755 and the registry at 0600 the class loads, so each refusal
    // below comes from the one thing its case changes.
    ASSERT_EQ(CoCreateInstance(fixture::kClsid, nullptr, IUnknown::kIID, obj.Out()), S_OK) << "trusted: loads";
  }
  const bool root = ::geteuid() == 0;
  const uid_t nobody = 65534;
  const struct {
    const char* name;
    const std::string* file;
    mode_t mode;
    bool otherOwner;
    // The exact text expected on stderr. Both writable-module cases lead to the same line, and it
    // is printed once, so the second expects nothing and must come after the first.
    std::string said;
  } cases[] = {
      {"module writable by others", &module, 0757, false,
       "quarn: the module " + module + " of class " + ToString(fixture::kClsid) +
           " refused: it is writable by group or others\n"},
      {"module writable by group", &module, 0775, false, ""},  // the same line: said once
      {"module of another user", &module, 0755, true,
       "quarn: the module " + module + " of class " + ToString(fixture::kClsid) + " refused: it belongs to user " +
           std::to_string(nobody) + ", not to user " + std::to_string(::geteuid()) + " or root\n"},
      {"registry writable by group", &path_, 0660, false,
       "quarn: the class registry " + path_ + " refused: it is writable by group or others\n"},
      {"registry of another user", &path_, 0600, true,
       "quarn: the class registry " + path_ + " refused: it belongs to user " + std::to_string(nobody) +
           ", not to user " + std::to_string(::geteuid()) + " or root\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherOwner && !root) continue;  // only root can give a file away
    ASSERT_EQ(::chmod(c.file->c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(::chown(c.file->c_str(), nobody, nobody), 0);
    }
    // Taken after the mode and owner are set and before any call, so the comparison at the end
    // covers all that the calls might have written.
    const std::string before = ReadFile(path_);
    ::testing::internal::CaptureStderr();
    ComPtr<IUnknown> obj;
    // A refused module is reported as if the class were not registered, not as a missing module;
    // the reason appears on stderr only.
    EXPECT_EQ(CoCreateInstance(fixture::kClsid, nullptr, IUnknown::kIID, obj.Out()), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(obj);
    const bool registryCase = c.file == &path_;
    if (registryCase) {
      EXPECT_FALSE(LookupClass(fixture::kClsid));
      EXPECT_EQ(RegisterClassEntry(Entry(kClsid, "Quarn.Test.1", "/a.so")), REGDB_E_WRITEREGDB) << "never replaced";
    }
    // In the registry cases three calls have met the refused file by now, yet the line may appear
    // only once.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(ReadFile(path_), before);
    if (c.otherOwner) {
      // Only root gets here, so the original owner was root too. Owner and mode are put back so
      // that the next case differs in a single point.
      ASSERT_EQ(::chown(c.file->c_str(), 0, 0), 0);
    }
    ASSERT_EQ(::chmod(c.file->c_str(), registryCase ? 0600 : 0755), 0);
  }
}

TEST_F(Registry, AModuleInADirectoryOthersCanWriteIsAbsent) {
  // Gives the module itself mode 0755, so that the directory's mode alone decides. The mode is set
  // by chmod because the umask would strip bits from one given at creation.
  const auto place = [&](const std::string& name, mode_t mode) {
    const fs::path dir = dir_ / name;
    fs::create_directory(dir);
    std::string module = (dir / "m.so").string();
    fs::copy_file(std::string(QUARN_BIN_DIR) + "/automation_fixture.so", module);
    EXPECT_EQ(::chmod(module.c_str(), 0755), 0);
    EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
    return module;
  };
  // Registers the module under the same class each time, replacing the entry before, then tells
  // whether an object could be created from it.
  const auto loads = [&](const std::string& module) {
    EXPECT_EQ(RegisterClassEntry(Entry(fixture::kClsid, fixture::kProgId, module)), S_OK);
    ComPtr<IUnknown> obj;
    return CoCreateInstance(fixture::kClsid, nullptr, IUnknown::kIID, obj.Out()) == S_OK;
  };
  const std::string refused = " of class " + ToString(fixture::kClsid) + " refused: its directory ";

  const std::string open = place("open", 0777);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(loads(open));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quarn: the module " + open + refused + (dir_ / "open").string() + " is writable by group or others\n");

  // A link from a safe directory to a module in the open one: the file's
  // own directory counts.
  const std::string link = (dir_ / "link.so").string();
  // The message expected below names the link, as registered, but the directory of the file it
  // points to. Looking at the link's own folder would miss the open one.
  fs::create_symlink(open, link);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(loads(link));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quarn: the module " + link + refused + (dir_ / "open").string() + " is writable by group or others\n");

  // The counterpart to the refusals: the same module in a folder only its owner can write to must
  // load.
  EXPECT_TRUE(loads(place("private", 0755)));
  // Sticky and root's, as /tmp: no one else can rename over a module of ours.
  if (::geteuid() == 0) {
    // The same write bits as "open" plus the sticky bit. The folder belongs to whoever runs the
    // test, so it is root's only when run as root.
    EXPECT_TRUE(loads(place("sticky", 01777)));
  }
}
