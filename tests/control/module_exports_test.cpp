// The real Quarnocx.so, loaded by path as a host or quarn-regsvr loads it:
// its exports, self-registration into the class registry, class factories,
// and the settings location that follows the module's file name.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "control/host_access.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/com_ptr.h"
#include "qt_support.h"
#include "tests/support/files.h"
#include "tests/support/sandbox.h"

namespace quarn::control {
namespace {

using namespace automation;
namespace fs = std::filesystem;

// Loads the built module with dlopen and drives it through its four entry points, as well as
// through the class registry that its registration fills. The tests share one loaded instance, and
// the fixture unregisters it after each test, so a test that needs registry entries registers
// first. Live objects and server locks keep the module from reporting that it can unload, so the
// tests release both before they expect S_OK. The last test loads a renamed copy beside the first
// module to compare their settings names.
constexpr CLSID kCtrl = MakeGuid("{F7348F3D-007D-40F1-9DB4-56627C0C991C}");
constexpr CLSID kPage = MakeGuid("{CCD44AE4-17F0-49D8-B0A3-FECE3224E2BF}");
constexpr GUID kLib = MakeGuid("{F1724EF7-BD2D-4F9B-AF21-A0E3B4243363}");

// Compared as text with the server path in the registry, hence normalised:
// "bin/../bin/Quarnocx.so" names the same file but would not match.
const std::string kModulePath = fs::path(QUARN_BIN_DIR "/Quarnocx.so").lexically_normal().string();

// One loaded library and its entry points. After a failed load all five pointers are null.
struct Module {
  void* handle = nullptr;
  DllRegisterServerFn Register = nullptr;
  DllUnregisterServerFn Unregister = nullptr;
  DllGetClassObjectFn GetClassObject = nullptr;
  DllCanUnloadNowFn CanUnloadNow = nullptr;

  // Modules stay loaded to the end of the process, as hosts keep them.
  static Module Load(const std::string& path) {
    Module m;
    // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
    // keeps the module's symbols out of the lookup for libraries loaded later, which matters once
    // two copies export the same names.
    m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(m.handle, nullptr) << dlerror();
    // A null handle must not reach dlsym: glibc takes it as RTLD_DEFAULT and would search the
    // whole process.
    if (!m.handle) return m;
    m.Register = reinterpret_cast<DllRegisterServerFn>(dlsym(m.handle, "DllRegisterServer"));
    m.Unregister = reinterpret_cast<DllUnregisterServerFn>(dlsym(m.handle, "DllUnregisterServer"));
    m.GetClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(m.handle, "DllGetClassObject"));
    m.CanUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(m.handle, "DllCanUnloadNow"));
    EXPECT_TRUE(m.Register && m.Unregister && m.GetClassObject && m.CanUnloadNow);
    return m;
  }
};

// Loaded on the first call and shared from then on; a failed load is kept too, not tried again.
Module& Quarnocx() {
  static Module m = Module::Load(kModulePath);
  return m;
}

using test::ReadFile;

// Folder for the files the tests create: the sandbox if there is one, else the test framework's
// temporary folder.
std::string Box() {
  const std::string box = test::Box();
  return box.empty() ? ::testing::TempDir() : box;
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::App();
    // A fatal failure in SetUp skips the test body, so no test calls through a null entry point.
    ASSERT_NE(Quarnocx().handle, nullptr);
  }
  void TearDown() override { Quarnocx().Unregister(); }
  // Initialised as the fixture is constructed, so the module is already loaded when SetUp runs.
  Module& m = Quarnocx();
};

TEST_F(ModuleTest, ExportsExactlyTheFourEntryPoints) {
  EXPECT_TRUE(fs::exists(kModulePath)) << "named Quarnocx.so, without a lib prefix";
  FILE* nm = popen(("nm -D --defined-only '" + kModulePath + "' 2>/dev/null").c_str(), "r");
  if (!nm) GTEST_SKIP() << "nm is not available";
  std::set<std::string> exported;
  char line[1024];
  while (fgets(line, sizeof line, nm)) {
    std::istringstream fields(line);
    std::string address, type, name;
    // A line such as "0000000000001139 T DllCanUnloadNow" splits into three fields. Type A marks
    // absolute symbols, such as version names, which are not entry points.
    if (fields >> address >> type >> name && type != "A") exported.insert(name);
  }
  // popen only starts a shell, so a missing nm shows up here, as a failing exit status with no
  // output. If names were read, they are compared whatever the status.
  if (pclose(nm) != 0 && exported.empty()) GTEST_SKIP() << "nm did not run";
  EXPECT_EQ(exported, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                             "DllUnregisterServer"}));
}

TEST_F(ModuleTest, RegisteringTwiceSucceedsAndLeavesTheSameEntries) {
  ASSERT_EQ(m.Register(), S_OK);
  // The whole file is compared, so a second registration that duplicated or reordered entries
  // would fail too.
  const std::string first = ReadFile(RegistryPath());
  ASSERT_EQ(m.Register(), S_OK);
  EXPECT_EQ(ReadFile(RegistryPath()), first);

  const auto ctrl = LookupClass(kCtrl);
  ASSERT_TRUE(ctrl.has_value());
  EXPECT_EQ(ctrl->typeName, "Quarnocx Control");
  EXPECT_EQ(ctrl->serverPath, kModulePath);
  EXPECT_EQ(ctrl->progId, "QUARNOCX.QuarnocxCtrl.1");
  EXPECT_EQ(ctrl->threadingModel, "Apartment");
  EXPECT_TRUE(ctrl->control);
  EXPECT_TRUE(ctrl->insertable);
  EXPECT_EQ(ctrl->miscStatus, 0x20491u);
  EXPECT_EQ(ctrl->toolboxBitmap, 1);
  EXPECT_EQ(ctrl->typeLib, kLib);
  EXPECT_EQ(ctrl->typeLibVersion, "1.0");

  const auto page = LookupClass(kPage);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->typeName, "Quarnocx Property Page");
  EXPECT_EQ(page->serverPath, kModulePath);
  EXPECT_EQ(page->threadingModel, "Apartment");
  EXPECT_TRUE(page->propertyPage);
  EXPECT_FALSE(page->control);
  // The page's entries are those of its class id alone: no ProgID entry.
  EXPECT_EQ(page->progId, "");
  CLSID byProgId;
  EXPECT_EQ(CLSIDFromProgID("QUARNOCX.QuarnocxPropPage.1", &byProgId), CO_E_CLASSSTRING);

  const auto lib = LookupTypeLib(kLib);
  ASSERT_TRUE(lib.has_value());
  EXPECT_EQ(lib->name, "QUARNOCXLib");
  EXPECT_EQ(lib->version, "1.0");
  EXPECT_EQ(lib->helpString, "Quarnocx ActiveX Control module");
  EXPECT_EQ(lib->path, kModulePath);
}

TEST_F(ModuleTest, UnwritableRegistryFailsOnTheTypeLibraryAndWritesNoClass) {
  // Root ignores permissions, so make the registry's folder a regular file.
  const std::string blocker = Box() + "/not-a-folder";
  // The temporary stream closes at the end of this statement, so the file exists before Register
  // tries to use it as a folder.
  std::ofstream(blocker) << "x";
  // Taken before the variable changes, since the path is needed to point the registry back
  // afterwards.
  const std::string saved = RegistryPath();
  setenv("QUARN_AUTOMATION_REGISTRY", (blocker + "/registry.ini").c_str(), 1);
  EXPECT_EQ(m.Register(), hr(0x80040200));
  EXPECT_FALSE(LookupClass(kCtrl).has_value());
  EXPECT_FALSE(LookupClass(kPage).has_value());
  setenv("QUARN_AUTOMATION_REGISTRY", saved.c_str(), 1);
  // Asks the usual registry this time: the failed call must not have written there instead.
  EXPECT_FALSE(LookupClass(kCtrl).has_value());
}

TEST_F(ModuleTest, UnregisteringRemovesTheEntries) {
  ASSERT_EQ(m.Register(), S_OK);
  ASSERT_EQ(m.Unregister(), S_OK);
  EXPECT_FALSE(LookupClass(kCtrl).has_value());
  EXPECT_FALSE(LookupClass(kPage).has_value());
  EXPECT_FALSE(LookupTypeLib(kLib).has_value());
  // The ProgID has its own way to the class, so it is checked apart from the class id.
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID("QUARNOCX.QuarnocxCtrl.1", &clsid), CO_E_CLASSSTRING);
}

TEST_F(ModuleTest, HostCreatesTheControlByProgIdAndCallsIt) {
  ASSERT_EQ(m.Register(), S_OK);
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID("QUARNOCX.QuarnocxCtrl.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kCtrl);

  testing::ScriptedPrompt prompt;
  {
    // Scoped so that the control is released before CanUnloadNow is expected to answer S_OK.
    ComPtr<IDispatch> disp;
    ASSERT_EQ(CoCreateInstance(kCtrl, nullptr, IDispatch::kIID, disp.Out()), S_OK);
    ASSERT_TRUE(disp);
    EXPECT_EQ(disp->GetTypeInfo()->name, "_DQuarnocx");
    const std::string names[] = {"AboutBox"};
    DISPID id = 0;
    ASSERT_EQ(disp->GetIDsOfNames(names, std::span(&id, 1)), S_OK);
    EXPECT_EQ(id, -552);
    DispParams none;
    EXPECT_EQ(disp->Invoke(id, DISPATCH_METHOD, none, nullptr, nullptr), S_OK);
    EXPECT_EQ(m.CanUnloadNow(), S_FALSE) << "a control is alive";
  }
  ASSERT_EQ(prompt.modalTitles.size(), 1u);
  EXPECT_EQ(prompt.modalTitles[0], "About Quarnocx Control");
  EXPECT_EQ(m.CanUnloadNow(), S_OK);

  ComPtr<IPersist> page;
  ASSERT_EQ(CoCreateInstance(kPage, nullptr, IPersist::kIID, page.Out()), S_OK);
  CLSID pageId;
  EXPECT_EQ(page->GetClassID(&pageId), S_OK);
  EXPECT_EQ(pageId, kPage);
}

TEST_F(ModuleTest, ClassFactoriesAndUnloading) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(m.GetClassObject(MakeGuid("{00000000-1111-2222-3333-444444444444}"), IClassFactory::kIID, factory.Out()),
            CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(m.GetClassObject(kCtrl, IClassFactory::kIID, factory.Out()), S_OK);
  ComPtr<IClassFactory> again;
  ASSERT_EQ(m.GetClassObject(kCtrl, IClassFactory::kIID, again.Out()), S_OK);
  // Both pointers have the same interface type, so equal addresses mean the same factory object.
  EXPECT_EQ(again.Get(), factory.Get()) << "one static factory per class";

  ComPtr<IUnknown> obj;
  // A non-null outer object asks for aggregation, which the factory refuses.
  EXPECT_EQ(factory->CreateInstance(factory.Get(), IUnknown::kIID, obj.Out()), CLASS_E_NOAGGREGATION);
  // Here the class is right but the control lacks the interface, so the check below shows that
  // nothing stays counted.
  EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::kIID, obj.Out()), E_NOINTERFACE);
  EXPECT_EQ(m.CanUnloadNow(), S_OK) << "a refused object leaves nothing behind";

  EXPECT_EQ(factory->LockServer(true), S_OK);
  EXPECT_EQ(m.CanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(false), S_OK);
  EXPECT_EQ(m.CanUnloadNow(), S_OK);
  EXPECT_EQ(factory->LockServer(false), S_OK);  // one unlock too many does not go negative
  EXPECT_EQ(factory->LockServer(true), S_OK);
  // Shows that the extra unlock stopped at 0: the lock then gives 1 and S_FALSE. From -1 it would
  // give 0 and S_OK.
  EXPECT_EQ(m.CanUnloadNow(), S_FALSE);
  // Evens out the locks, so that the S_FALSE below can come only from the new object.
  EXPECT_EQ(factory->LockServer(false), S_OK);

  ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::kIID, obj.Out()), S_OK);
  EXPECT_EQ(m.CanUnloadNow(), S_FALSE);
  obj.Reset();
  EXPECT_EQ(m.CanUnloadNow(), S_OK);
}

// Creates a short-lived control and asks which application name its settings are stored under. The
// failure texts match no module name, so the caller's comparison fails and shows which step went
// wrong.
std::string ProfileApplicationOf(Module& module) {
  ComPtr<IClassFactory> factory;
  if (Failed(module.GetClassObject(kCtrl, IClassFactory::kIID, factory.Out()))) return "<no factory>";
  ComPtr<IQuarnocxHostAccess> access;
  if (Failed(factory->CreateInstance(nullptr, IQuarnocxHostAccess::kIID, access.Out()))) return "<no control>";
  EXPECT_EQ(access->ProfileCompany(), "Quarn");
  return access->ProfileApplication();
}

TEST_F(ModuleTest, RenamedModuleKeepsItsSettingsUnderItsNewName) {
  EXPECT_EQ(ProfileApplicationOf(m), "Quarnocx");
  const std::string copy = Box() + "/Panelocx.so";
  // A copy left by an earlier run would make copy_file throw without the overwrite option.
  fs::copy_file(kModulePath, copy, fs::copy_options::overwrite_existing);
  Module renamed = Module::Load(copy);
  ASSERT_NE(renamed.handle, nullptr);
  // dlopen returns the same handle for the same file, so the test needs a real copy with state of
  // its own.
  ASSERT_NE(renamed.handle, m.handle);
  EXPECT_EQ(ProfileApplicationOf(renamed), "Panelocx");
  // Asked again because loading the copy must not change the name the first module uses.
  EXPECT_EQ(ProfileApplicationOf(m), "Quarnocx");
}

}  // namespace
}  // namespace quarn::control
