// The control object towards its container: interfaces, hooks, the host
// window, its buffers, and what happens to its widgets when it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTabWidget>

#include "control/control_hooks.h"
#include "control/quarnocx_ids.h"
#include "control/quarnocx_module.h"
#include "engine/engine_block.h"
#include "test_support.h"

namespace quarn::control {
namespace {

using namespace automation;
using testing::DummyWidget;
using testing::FakeSite;
using testing::NewControl;
using testing::ScriptedPrompt;
using Kind = widgets::PanelWidget::Kind;

// The high 16 bits hold the major version and the low 16 the minor, so 0x00010000 is 1.0. A stored
// version up to the current one is accepted, as is none at all; 1.1 and 2.0 are refused. An
// accepted load reports the current version, not the stored one: 0x00000005 comes back as
// 0x00010000.
TEST(ControlHooks, VersionExchange) {
  EXPECT_EQ(kControlVersion, 0x00010000u);
  EXPECT_EQ(SaveVersion(), 0x00010000u);
  struct Case {
    const char* what;
    std::optional<uint32_t> stored;
    bool accepted;
  } cases[] = {
      {"same version", 0x00010000u, true}, {"older minor", 0x00000005u, true},  {"nothing stored", std::nullopt, true},
      {"newer minor", 0x00010001u, false}, {"newer major", 0x00020000u, false},
  };
  for (const Case& c : cases) {
    const VersionExchange v = LoadVersion(c.stored);
    EXPECT_EQ(v.accepted, c.accepted) << c.what;
    if (c.accepted) {
      EXPECT_EQ(v.version, kControlVersion) << c.what;
    }
  }
}

// The flags are derived from the base's set: the clip flag is removed, the inactive-pointer and
// no-flicker flags are added, and the rest passes through. That is why kFastBeginPaint survives
// the call below while kClipPaintDC does not.
TEST(ControlHooks, FlagsStatusTypeNamePagesVerbs) {
  const uint32_t flags = CQuarnocxCtrl::ControlFlags();
  EXPECT_FALSE(flags & kClipPaintDC);
  EXPECT_TRUE(flags & kPointerInactive);
  EXPECT_TRUE(flags & kNoFlickerActivate);
  // Whatever else the base offers stays.
  EXPECT_EQ(ControlFlags(kClipPaintDC | kFastBeginPaint),
            uint32_t(kFastBeginPaint | kPointerInactive | kNoFlickerActivate));

  auto ctrl = NewControl();
  uint32_t misc = 0;
  EXPECT_EQ(ctrl->GetMiscStatus(&misc), S_OK);
  EXPECT_EQ(misc, 0x20491u);
  std::string type;
  EXPECT_EQ(ctrl->GetUserType(&type), S_OK);
  EXPECT_EQ(type, "Quarnocx Control");

  std::vector<CLSID> pages;
  EXPECT_EQ(ctrl->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], MakeGuid("{CCD44AE4-17F0-49D8-B0A3-FECE3224E2BF}"));

  std::vector<OleVerb> verbs;
  EXPECT_EQ(ctrl->EnumVerbs(&verbs), S_OK);
  // Id 0 is the standard OLE primary verb and -7 the standard properties verb. Containers call
  // DoVerb with these ids, so they must match what it handles.
  ASSERT_EQ(verbs.size(), 2u);
  EXPECT_EQ(verbs[0].id, 0);
  EXPECT_EQ(verbs[0].name, "&Edit");
  EXPECT_EQ(verbs[1].id, -7);
  EXPECT_EQ(verbs[1].name, "&Properties...");

  CLSID clsid;
  EXPECT_EQ(ctrl->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, MakeGuid("{F7348F3D-007D-40F1-9DB4-56627C0C991C}"));

  // A null out pointer is answered with an error instead of being written through.
  EXPECT_EQ(ctrl->GetMiscStatus(nullptr), E_POINTER);
  EXPECT_EQ(ctrl->EnumVerbs(nullptr), E_POINTER);
}

// Each successful QueryInterface adds a reference that the caller must release. The loop releases
// both pointers it obtains, which the counts at the end rely on.
TEST(ControlObject, AnswersItsInterfacesAndCountsReferences) {
  auto ctrl = NewControl();
  const IID known[] = {IUnknown::kIID,   IDispatch::kIID,          kIidDQuarnocx,
                       IOleObject::kIID, IViewObject::kIID,        ISpecifyPropertyPages::kIID,
                       IPersist::kIID,   IQuarnocxHostAccess::kIID};
  for (const IID& iid : known) {
    void* p = nullptr;
    ASSERT_EQ(ctrl->QueryInterface(iid, &p), S_OK) << ToString(iid);
    ASSERT_NE(p, nullptr);
    // Every interface leads back to the same object.
    auto* unk = static_cast<IUnknown*>(p);
    void* again = nullptr;
    ASSERT_EQ(unk->QueryInterface(IUnknown::kIID, &again), S_OK);
    // COM identity requires the same IUnknown pointer whichever interface is asked. The cast goes
    // through IDispatch because the control inherits IUnknown along several paths, and a direct
    // cast would be ambiguous.
    EXPECT_EQ(again, static_cast<IUnknown*>(static_cast<IDispatch*>(ctrl.Get())));
    static_cast<IUnknown*>(again)->Release();
    unk->Release();
  }
  // Starts non-null, so the null seen afterwards proves that a failed query clears the out
  // pointer.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(ctrl->QueryInterface(IClassFactory::kIID, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  // NewControl's reference is the only one left here, so AddRef gives 2 and Release goes back to
  // 1. A reference leaked in the loop would raise both numbers.
  EXPECT_EQ(ctrl->AddRef(), 2u);
  EXPECT_EQ(ctrl->Release(), 1u);
}

TEST(ControlObject, BuffersAreSharedRegionsZeroedBeforeInitEngine) {
  auto ctrl = NewControl();
  ASSERT_TRUE(ctrl->Valid());
  auto access = ctrl.As<IQuarnocxHostAccess>();
  uint8_t* block = access->EngineBlockData();
  uint8_t* fill = access->TimeFillData();
  ASSERT_NE(block, nullptr);
  ASSERT_NE(fill, nullptr);
  // The driver maps them from their file descriptors.
  const auto* blockRegion = device::SharedRegion::Containing(block, engine::kEngineBlockSize);
  const auto* fillRegion = device::SharedRegion::Containing(fill, engine::kTimeFillSize);
  ASSERT_NE(blockRegion, nullptr);
  ASSERT_NE(fillRegion, nullptr);
  EXPECT_NE(blockRegion, fillRegion);
  EXPECT_TRUE(std::all_of(block, block + engine::kEngineBlockSize, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(fill, fill + engine::kTimeFillSize, [](uint8_t b) { return b == 0; }));

  const device::Overlapped& request = ctrl->RequestRecord();
  EXPECT_EQ(request.Internal | request.InternalHigh | request.Offset | request.OffsetHigh, 0u);
  EXPECT_EQ(request.hEvent, nullptr);
  EXPECT_EQ(ctrl->EngineEvent(), nullptr);
  EXPECT_EQ(ctrl->CpuClock(), sysinfo::ProcessorClockHz()) << "read at creation, as the motor dialog needs it";
  EXPECT_EQ(ctrl->Units(), 0);
  for (int e = 0; e < 3; ++e) EXPECT_EQ(ctrl->EncoderCalibration(e), 1000.5) << "loaded at creation, default";
  EXPECT_EQ(ctrl->EncoderCalibration(-1), 0.0);
  EXPECT_EQ(ctrl->EncoderCalibration(3), 0.0);
  EXPECT_TRUE(ctrl->Widgets().IsEmpty());

  // Each control has buffers of its own.
  auto other = NewControl();
  EXPECT_NE(other->EngineBlockData(), block);
}

TEST(ControlObject, ProfileLocationIsCompanyAndModuleStem) {
  auto ctrl = NewControl();
  auto access = ctrl.As<IQuarnocxHostAccess>();
  EXPECT_EQ(access->ProfileCompany(), "Quarn");
  // Linked into this test program, the module is the program itself.
  EXPECT_EQ(access->ProfileApplication(), "control_test");
  EXPECT_EQ(std::string(QuarnocxModule::kSection), "Preferences");
  EXPECT_EQ(QuarnocxModule::Instance().Profile().company(), "Quarn");
}

// QRect(5, 5, 50, 30) covers x 5 to 54 and y 5 to 34. Pixel (53, 33) is therefore a corner inside
// the bounds and x = 55 is the first column outside. The image starts black, so an untouched pixel
// differs from the white fill, the red outline and the blue brush.
TEST(ControlObject, DrawFillsWhiteAndInscribesAnEllipseWithTheCurrentPenAndBrush) {
  auto ctrl = NewControl();
  QImage img(60, 40, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    p.setPen(QPen(Qt::red, 1));
    p.setBrush(Qt::blue);
    ASSERT_EQ(ctrl.As<IViewObject>()->Draw(&p, QRect(5, 5, 50, 30)), S_OK);
  }
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0)) << "outside the bounds is untouched";
  EXPECT_EQ(img.pixel(6, 6), qRgb(255, 255, 255)) << "corner inside the bounds is white";
  EXPECT_EQ(img.pixel(53, 33), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(30, 20), qRgb(0, 0, 255)) << "centre in the brush";
  EXPECT_EQ(img.pixel(5, 20), qRgb(255, 0, 0)) << "outline touches the left edge";
  EXPECT_EQ(img.pixel(30, 5), qRgb(255, 0, 0)) << "and the top edge";
  EXPECT_EQ(img.pixel(55, 20), qRgb(0, 0, 0)) << "the right edge of the bounds is outside";
  EXPECT_EQ(ctrl.As<IViewObject>()->Draw(nullptr, QRect(0, 0, 1, 1)), E_POINTER);
}

// The sites are declared after the control and so are destroyed before it. The control must drop
// its references to them while they still exist, which the last lines check.
TEST(HostWindow, ComesFromTheInPlaceSiteElseTheClientSite) {
  auto ctrl = NewControl();
  EXPECT_EQ(ctrl->HostWindow(), nullptr) << "no site, no window";

  QWidget clientWindow, inPlaceWindow;
  FakeSite client(&clientWindow, /*inPlace=*/false);
  FakeSite inPlace(&inPlaceWindow, /*inPlace=*/true);
  auto ole = ctrl.As<IOleObject>();
  ASSERT_EQ(ole->SetClientSite(&client), S_OK);
  EXPECT_EQ(ctrl->HostWindow(), &clientWindow);

  IOleClientSite* got = nullptr;
  EXPECT_EQ(ole->GetClientSite(&got), S_OK);
  EXPECT_EQ(got, &client);
  // GetClientSite hands out a counted reference. Without this release the final count would not
  // come back to zero.
  got->Release();

  // The site passed with the verb is the one activated. It takes precedence for the host window
  // while the client site stays set.
  ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, &inPlace, nullptr, nullptr), S_OK);
  EXPECT_TRUE(ctrl->InPlaceActive());
  EXPECT_EQ(inPlace.activations, 1);
  EXPECT_EQ(ctrl->HostWindow(), &inPlaceWindow);

  // Hiding deactivates in place and lets go of the in-place window, so the client site's window is
  // the answer again.
  ASSERT_EQ(ole->DoVerb(OLEIVERB_HIDE, nullptr, nullptr, nullptr), S_OK);
  EXPECT_FALSE(ctrl->InPlaceActive());
  EXPECT_EQ(inPlace.deactivations, 1);
  EXPECT_EQ(ctrl->HostWindow(), &clientWindow);
  ole->SetClientSite(nullptr);
  EXPECT_EQ(client.refs, 0u);
  EXPECT_EQ(inPlace.refs, 0u);
}

// A refusal to activate in place is not an error for the primary verb: it returns S_OK and the
// control stays inactive, with the site's window still available.
TEST(HostWindow, SiteThatRefusesInPlaceStillGivesItsWindow) {
  auto ctrl = NewControl();
  QWidget window;
  FakeSite site(&window, /*inPlace=*/true, /*canInPlace=*/false);
  auto ole = ctrl.As<IOleObject>();
  ole->SetClientSite(&site);
  EXPECT_EQ(ole->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, nullptr), S_OK);
  EXPECT_FALSE(ctrl->InPlaceActive());
  EXPECT_EQ(ctrl->HostWindow(), &window);

  FakeSite noWindow(nullptr, /*inPlace=*/false);
  // Setting a new site releases the previous one, so the first site also ends with no references.
  // A site without a window gives a null host window.
  ole->SetClientSite(&noWindow);
  EXPECT_EQ(ctrl->HostWindow(), nullptr);
  ole->SetClientSite(nullptr);
  EXPECT_EQ(site.refs, 0u);
  EXPECT_EQ(noWindow.refs, 0u);
}

// Showing needs a site and fails without one. Unknown verbs split by sign: the positive 5 and the
// negative -100 get different error codes, and neither needs a site to be refused.
TEST(Verbs, UnknownVerbsAndVerbsWithoutSite) {
  auto ctrl = NewControl();
  auto ole = ctrl.As<IOleObject>();
  EXPECT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, nullptr), E_UNEXPECTED);
  EXPECT_EQ(ole->DoVerb(5, nullptr, nullptr, nullptr), hr(0x80040181));
  EXPECT_EQ(ole->DoVerb(-100, nullptr, nullptr, nullptr), E_NOTIMPL);
}

TEST(Verbs, PropertiesShowsTheOnePageModally) {
  ScriptedPrompt prompt;
  QString tab;
  prompt.onModal = [&](QDialog& dialog) {
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    // The title is copied out while the dialog is open, since the dialog need not outlive the
    // verb.
    if (auto* tabs = dialog.findChild<QTabWidget*>()) tab = tabs->tabText(0);
    return ui::IDOK;
  };
  auto ctrl = NewControl();
  EXPECT_EQ(ctrl.As<IOleObject>()->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(prompt.modalTitles.size(), 1u);
  EXPECT_EQ(prompt.modalTitles[0], "Quarnocx Control Properties");
  EXPECT_EQ(tab, "General");
}

// The host window outlives both passes and is the widgets' Qt parent, so only the control can have
// deleted them. QPointer turns null when its widget is destroyed, which makes the check possible
// without touching freed memory.
TEST(ControlLifetime, ClosingOrReleasingDestroysTheWidgetsStillListed) {
  testing::App();
  std::vector<std::string> log;
  QWidget host;
  for (bool viaClose : {true, false}) {
    SCOPED_TRACE(viaClose ? "Close" : "last Release");
    log.clear();
    auto ctrl = NewControl();
    FakeSite site(&host, false);
    ctrl.As<IOleObject>()->SetClientSite(&site);
    QPointer<QWidget> a = new DummyWidget(Kind::Dro, "a", &log);
    QPointer<QWidget> b = new DummyWidget(Kind::Emergency, "b", &log);
    a->setParent(&host);
    b->setParent(&host);
    ctrl->AppendWidget(static_cast<widgets::PanelWidget*>(a.data()));
    ctrl->AppendWidget(static_cast<widgets::PanelWidget*>(b.data()));
    if (viaClose) {
      EXPECT_EQ(ctrl.As<IOleObject>()->Close(), S_OK);
      EXPECT_TRUE(ctrl->Widgets().IsEmpty());
      // A refresh would add a widget's name to the log, so the exact comparison below also shows
      // that this tick reached none.
      ctrl->DeliverTimer(1);  // nothing left to refresh
      EXPECT_EQ(site.refs, 0u) << "Close leaves the site";
    } else {
      ctrl.As<IOleObject>()->SetClientSite(nullptr);
      // Drops the last reference. The temporary interface pointer of the line before has already
      // been released, so the control is destroyed here.
      ctrl.Reset();
    }
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    // Each widget is destroyed once, in the order in which it was appended.
    EXPECT_EQ(log, (std::vector<std::string>{"~a", "~b"}));
  }
}

TEST(ControlLifetime, WidgetDestroyedWithItsHostWindowLeavesTheList) {
  // A host may destroy its window before it releases the control; the
  // sweep and the control's end must not touch the widgets that went with it.
  std::vector<std::string> log;
  // Declared after the log, because the control's end destroys widgets that still write to it.
  auto ctrl = NewControl();
  auto* host = new QWidget;
  auto* a = new DummyWidget(Kind::Dro, "a", &log);
  auto* keep = new DummyWidget(Kind::Dro, "keep", &log);
  a->setParent(host);
  ctrl->AppendWidget(a);
  ctrl->AppendWidget(keep);
  // Qt deletes the child along with its parent. The widget without a parent is unaffected and
  // becomes the head of the list.
  delete host;
  ASSERT_EQ(ctrl->Widgets().Count(), 1u);
  EXPECT_EQ(ctrl->Widgets().Head(), keep);
  ctrl->DeliverTimer(1);
  // A refreshed widget logs its name and a destroyed one logs it with a tilde. The tick therefore
  // reached only the survivor, after the other had gone.
  EXPECT_EQ(log, (std::vector<std::string>{"~a", "keep"}));
  ctrl.Reset();
  EXPECT_EQ(log.back(), "~keep");
}

}  // namespace
}  // namespace quarn::control
