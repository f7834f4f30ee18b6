// End to end through the test server module: registration, creation by
// ProgID, dispatch, and unloading only when the module says it may.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/automation/class_registry.h"
#include "platform/automation/com_ptr.h"
#include "tests/platform/automation/fixture_ids.h"
#include "tests/support/sandbox.h"

using namespace quarn::automation;
namespace fs = std::filesystem;

namespace {

const std::string kFixturePath = std::string(QUARN_BIN_DIR) + "/automation_fixture.so";

class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(quarn::test::UseTestRegistry().empty()) << "run through tests/isolated.sh";
    CoFreeUnusedLibraries();  // start from a process that holds no module
    ASSERT_EQ(RegisterServerModule(kFixturePath, false), S_OK) << LastModuleError();
  }

  // The checks are not fatal, so a failed creation returns a null pointer and the tests assert on
  // it before use.
  static ComPtr<IDispatch> Create() {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(fixture::kProgId, &clsid), S_OK);
    ComPtr<IDispatch> d;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, IDispatch::kIID, d.Out()), S_OK);
    return d;
  }

  // Arguments are moved into the parameter block, which lives for this one call. A test that
  // expects a refusal passes its code as expected and ignores the returned value.
  static Variant Call(IDispatch* d, DISPID id, std::vector<Variant> args = {}, HRESULT expected = S_OK) {
    DispParams p{std::move(args)};
    Variant result;
    EXPECT_EQ(d->Invoke(id, DISPATCH_METHOD, p, &result, nullptr), expected);
    return result;
  }
};

}  // namespace

TEST_F(Server, RegistersItselfWithItsOwnPath) {
  auto e = LookupClass(fixture::kClsid);
  ASSERT_TRUE(e);
  // The module finds its own path when it registers, so the entry is compared with the absolute,
  // normalized form and not with the text passed in.
  EXPECT_EQ(e->serverPath, fs::absolute(kFixturePath).lexically_normal().string());
  EXPECT_EQ(e->progId, fixture::kProgId);
  EXPECT_EQ(e->typeLib, fixture::kLibId);
  auto lib = LookupTypeLib(fixture::kLibId);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->name, "FIXTURELib");
  EXPECT_EQ(lib->version, "1.0");

  // With true the same function unregisters, and both the class and its type library must
  // disappear.
  ASSERT_EQ(RegisterServerModule(kFixturePath, true), S_OK);
  EXPECT_FALSE(LookupClass(fixture::kClsid));
  EXPECT_FALSE(LookupTypeLib(fixture::kLibId));
}

TEST_F(Server, CreateAndCallByNameAndId) {
  ComPtr<IDispatch> d = Create();
  ASSERT_TRUE(d);
  ASSERT_NE(d->GetTypeInfo(), nullptr);
  EXPECT_EQ(d->GetTypeInfo()->methods.size(), 5u);

  // Lower case on purpose: the table says "Add", and names match without regard to case.
  const std::string names[] = {"add"};
  DISPID id = 0;
  ASSERT_EQ(d->GetIDsOfNames(names, std::span(&id, 1)), S_OK);
  EXPECT_EQ(id, fixture::kAdd);
  // The text "2" is converted to a short before the body runs, so 40 + 2 gives 42.
  EXPECT_TRUE(Call(d.Get(), id, {Variant::I2(40), Variant::Str("2")}) == Variant::I4(42));
  // Add takes two arguments, so a single one is refused before it reaches the fixture's code.
  Call(d.Get(), fixture::kAdd, {Variant::I2(1)}, DISP_E_BADPARAMCOUNT);
  Call(d.Get(), 77, {}, DISP_E_MEMBERNOTFOUND);

  BSTR text = u"g01 x1";
  EXPECT_TRUE(Call(d.Get(), fixture::kUpper, {Variant::StrRef(&text)}) == Variant::Str("G01 X1"));
  EXPECT_EQ(text, u"G01 X1") << "the by-reference argument was changed in place";

  // Every interface answers for the same object.
  ComPtr<IUnknown> a = d.As<IUnknown>();
  ComPtr<IOleObject> ole = d.As<IOleObject>();
  ASSERT_TRUE(ole);
  EXPECT_EQ(ole.As<IUnknown>().Get(), a.Get());
  // The class factory is a separate object, so an instance does not answer for its interface.
  EXPECT_FALSE(d.As<IClassFactory>());
}

TEST_F(Server, ClassObjectAndRefusals) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(fixture::kClsid, IClassFactory::kIID, factory.Out()), S_OK);
  ComPtr<IUnknown> obj;
  // Any non-null outer object triggers the refusal of aggregation, and the factory is simply one
  // at hand.
  ComPtr<IUnknown> outer = factory.As<IUnknown>();
  EXPECT_EQ(CoCreateInstance(fixture::kClsid, outer.Get(), IUnknown::kIID, obj.Out()), CLASS_E_NOAGGREGATION);
  // Here an object is created before its interface query fails, so it has to be destroyed again on
  // the way out.
  EXPECT_EQ(CoCreateInstance(fixture::kClsid, nullptr, IClassFactory::kIID, obj.Out()), E_NOINTERFACE);
  EXPECT_FALSE(obj);
  EXPECT_EQ(CoFreeUnusedLibraries(), 1) << "refused creations leave nothing alive";
}

TEST_F(Server, UnloadsOnlyWhenTheModuleAgrees) {
  // Registration in SetUp loaded the module to call its entry point, and no object was made, so
  // exactly one module goes.
  EXPECT_EQ(CoFreeUnusedLibraries(), 1) << "loaded for registration, nothing alive";
  EXPECT_EQ(CoFreeUnusedLibraries(), 0) << "nothing left to unload";

  ComPtr<IDispatch> first = Create();
  ComPtr<IDispatch> second = Create();
  ASSERT_TRUE(first && second);
  // The count lives in the module, so either object reports both.
  EXPECT_TRUE(Call(first.Get(), fixture::kLiveObjects) == Variant::I4(2));
  EXPECT_EQ(CoFreeUnusedLibraries(), 0);
  first.Reset();
  EXPECT_EQ(CoFreeUnusedLibraries(), 0) << "one object is still alive";
  EXPECT_TRUE(Call(second.Get(), fixture::kLiveObjects) == Variant::I4(1));
  second.Reset();
  EXPECT_EQ(CoFreeUnusedLibraries(), 1) << "the last object is gone";

  // A server lock keeps the module too.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(fixture::kClsid, IClassFactory::kIID, factory.Out()), S_OK);
  // The factory is not counted among the live objects, so a held factory pointer would not keep
  // the module. The lock alone does, until the matching unlock below.
  factory->LockServer(true);
  EXPECT_EQ(CoFreeUnusedLibraries(), 0);
  factory->LockServer(false);
  factory.Reset();
  EXPECT_EQ(CoFreeUnusedLibraries(), 1);

  // An unloaded module's class can be created again, its state intact.
  ComPtr<IDispatch> again = Create();
  ASSERT_TRUE(again);
  // A count of 1 shows that the objects released earlier are no longer counted and that the new
  // one is.
  EXPECT_TRUE(Call(again.Get(), fixture::kLiveObjects) == Variant::I4(1));
}
