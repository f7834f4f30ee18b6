// ControlContainer hosting the test server's control offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <cstdlib>
#include <filesystem>

#include "platform/automation/class_registry.h"
#include "platform/automation/control_container.h"
#include "tests/platform/automation/fixture_ids.h"
#include "tests/support/qt_app.h"
#include "tests/support/sandbox.h"

using namespace quarn::automation;
namespace fs = std::filesystem;

namespace {

void EnsureApp() { quarn::test::App(); }

// The check on Invoke is not fatal, so after a failure the caller still gets whatever the result
// holds.
Variant Call(ControlContainer& c, DISPID id) {
  DispParams none;
  Variant result;
  EXPECT_EQ(c.Dispatch()->Invoke(id, DISPATCH_METHOD, none, &result, nullptr), S_OK);
  return result;
}

std::string Text(const Variant& v) { return FromBstr(v.AsStr()); }

class Container : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    ASSERT_FALSE(quarn::test::UseTestRegistry().empty()) << "run through tests/isolated.sh";
    // Modules left idle by an earlier test are unloaded first, so the count of 1 expected at the
    // end of the hosting test covers just the module loaded here.
    CoFreeUnusedLibraries();
    ASSERT_EQ(RegisterServerModule(std::string(QUARN_BIN_DIR) + "/automation_fixture.so", false), S_OK);
  }
};

}  // namespace

TEST_F(Container, HostsTheControlOnTheHostWindow) {
  QWidget host;
  host.setObjectName("host");
  host.resize(400, 300);
  // On the heap, so the test can delete it while the host is still alive. Deleting a child takes
  // it off its parent, and the host does not delete it again.
  auto* container = new ControlContainer(&host, &host);
  container->setGeometry(10, 10, 100, 50);
  host.show();

  ASSERT_EQ(container->CreateControl(fixture::kProgId), S_OK);
  ASSERT_NE(container->Dispatch(), nullptr);
  ASSERT_NE(container->Control(), nullptr);
  EXPECT_EQ(Text(Call(*container, fixture::kSiteWindow)), "host");
  // QPointer turns null when the label is deleted, which lets the test look at it after the
  // container has gone.
  QPointer<QLabel> placed = host.findChild<QLabel*>(fixture::kWidgetName);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->parentWidget(), &host) << "the control's widgets live on the host window";
  EXPECT_EQ(container->findChild<QLabel*>(), nullptr);

  // User mode paints nothing; design mode paints the control's placeholder.
  EXPECT_TRUE(Call(*container, fixture::kUserMode).AsBool());
  // The container is 100 by 50, so (50, 25) is its centre. The fixture's Draw fills its bounds
  // with red, which makes one pixel enough to tell whether it was called.
  EXPECT_NE(container->grab().toImage().pixelColor(50, 25), QColor(Qt::red));
  container->SetDesignMode(true);
  EXPECT_FALSE(Call(*container, fixture::kUserMode).AsBool());
  EXPECT_EQ(container->grab().toImage().pixelColor(50, 25), QColor(Qt::red));
  container->SetDesignMode(false);
  EXPECT_TRUE(Call(*container, fixture::kUserMode).AsBool());

  // Going away closes the control (its widgets go) and releases it.
  delete container;
  EXPECT_FALSE(placed) << "Close removed the placed widget";
  EXPECT_EQ(CoFreeUnusedLibraries(), 1) << "no object of the module is left";
}

TEST_F(Container, WithoutAHostWindowTheTopLevelWindowIsUsed) {
  QWidget top;
  top.setObjectName("top");
  QWidget middle(&top);
  // Declared after its parent, so it is destroyed first; in the other order the parent would try
  // to delete an object on the stack. With no host given, the site's window must be the top-level
  // one and not the direct parent.
  ControlContainer container(nullptr, &middle);
  ASSERT_EQ(container.CreateControl(ToString(fixture::kClsid)), S_OK) << "by braced CLSID";
  EXPECT_EQ(Text(Call(container, fixture::kSiteWindow)), "top");
  QLabel* placed = top.findChild<QLabel*>(fixture::kWidgetName);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->parentWidget(), &top);
}

TEST_F(Container, CreatingAgainReplacesTheControl) {
  QWidget host;
  ControlContainer container(&host);
  ASSERT_EQ(container.CreateControl(fixture::kProgId), S_OK);
  ASSERT_EQ(container.CreateControl(fixture::kProgId), S_OK);
  // One label and one live object show that the first control was closed and released, not just
  // forgotten.
  EXPECT_EQ(host.findChildren<QLabel*>().size(), 1);
  EXPECT_TRUE(Call(container, fixture::kLiveObjects) == Variant::I4(1));
  container.ReleaseControl();
  EXPECT_EQ(container.Dispatch(), nullptr);
  EXPECT_TRUE(host.findChildren<QLabel*>().isEmpty());
}

TEST_F(Container, RefusedNames) {
  QWidget host;
  ControlContainer container(&host);
  // The cut-off braced text fails as a malformed class string, while the last row is well formed
  // and fails later, when no class is registered under it.
  struct Row {
    const char* name;
    HRESULT hr;
  } rows[] = {
      {"", CO_E_CLASSSTRING},
      {"QuarnTest.Nothing.1", CO_E_CLASSSTRING},
      {"{2D4F6A8C-1E3B-4D5F-8A7C", CO_E_CLASSSTRING},
      {"{0E1D2C3B-4A59-4867-8F90-A1B2C3D4E5F6}", REGDB_E_CLASSNOTREG},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(container.CreateControl(std::string_view(r.name)), r.hr) << r.name;
    EXPECT_EQ(container.Control(), nullptr) << r.name;
    EXPECT_EQ(container.Dispatch(), nullptr) << r.name;
  }
}
