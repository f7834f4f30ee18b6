/*
 * Exercises interface lookup and reference counting in ComObject through one class with two
 * interfaces. The class adds to a shared counter when it is destroyed. The test clears that
 * counter first and reads it while the references go one by one, so it can tell a late or early
 * deletion from a correct one.
 */
#include <gtest/gtest.h>

#include "platform/automation/com_object.h"

using namespace quarn::automation;

namespace {

int destroyed = 0;

class Site final : public ComObject<IOleClientSite, IOleInPlaceSite> {
 public:
  HRESULT ShowObject() override { return S_OK; }
  HRESULT GetWindow(QWidget** out) override {
    *out = nullptr;
    return E_FAIL;
  }
  HRESULT CanInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceDeactivate() override { return S_OK; }
  bool UserMode() override { return true; }

 private:
  ~Site() override { ++destroyed; }
};

}  // namespace

TEST(ComObject, AnswersItsInterfacesAndTheirParents) {
  destroyed = 0;
  ComPtr<Site> site = MakeComObject<Site>();
  EXPECT_EQ(site->RefCount(), 1u);

  void* p = nullptr;
  ASSERT_EQ(site->QueryInterface(IOleWindow::kIID, &p), S_OK);
  EXPECT_EQ(p, static_cast<IOleWindow*>(static_cast<IOleInPlaceSite*>(site.Get())))
      << "a parent interface comes from the interface that derives from it";
  // The query took a reference through a raw pointer, so it is given back by hand; otherwise the
  // count checked below would be 4.
  static_cast<IOleWindow*>(p)->Release();

  ComPtr<IOleClientSite> client = site.As<IOleClientSite>();
  ComPtr<IOleInPlaceSite> inPlace = site.As<IOleInPlaceSite>();
  ASSERT_TRUE(client && inPlace);
  EXPECT_EQ(client.As<IUnknown>().Get(), inPlace.As<IUnknown>().Get()) << "one identity";
  EXPECT_EQ(site->RefCount(), 3u);

  // A non-null start value proves that the failed query clears the pointer.
  p = &p;
  EXPECT_EQ(site->QueryInterface(IDispatch::kIID, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(site->QueryInterface(IUnknown::kIID, nullptr), E_POINTER);

  site.Reset();
  client.Reset();
  EXPECT_EQ(destroyed, 0);
  inPlace.Reset();
  EXPECT_EQ(destroyed, 1) << "the last release deletes the object";
}
