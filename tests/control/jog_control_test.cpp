// The control's side of the jogs its widgets and dialogs start: every
// control-wide event ends them all at once, a modal dialog of the control
// first among them, and its own timer keeps the lease while one runs.
#include <array>
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <QDialog>
#include <QMouseEvent>
#include <QtTest/QTest>

#include "control/quarnocx_ctrl.h"
#include "platform/ui/prompt.h"
#include "tests/control/test_support.h"
#include "widgets/vari_jog_display.h"

namespace quarn::control {
namespace {

namespace eb = engine;

class Prompts : public ui::PromptHandler {
 public:
  Prompts() { ui::SetPromptHandler(this); }
  ~Prompts() override { ui::SetPromptHandler(nullptr); }
  int Message(const QString&, const QString&, int) override {
    if (onPrompt) onPrompt();
    return ui::IDOK;
  }
  std::optional<QString> File(const ui::FileDialogRequest&) override {
    if (onPrompt) onPrompt();
    return std::nullopt;
  }
  int Modal(QDialog&) override {
    if (onPrompt) onPrompt();
    return ui::IDCANCEL;
  }
  std::function<void()> onPrompt;
};

class Owner final : public eb::JogOwner {
 public:
  void JogsEnded() override { ++ended; }
  int ended = 0;
};

struct WithApp {
  WithApp() { testing::App(); }
};

struct Placed : WithApp {
  Placed() : ctrl(testing::NewControl()), site(&host, /*inPlace=*/false) {
    host.resize(800, 600);
    ctrl.As<automation::IOleObject>()->SetClientSite(&site);
  }
  ~Placed() {
    if (ctrl) ctrl.As<automation::IOleObject>()->Close();
  }
  eb::EngineBlock Block() { return ctrl->Block(); }
  uint8_t Stop(int a) { return Block().Byte(eb::AxisField(a, eb::axis::kJogStop)); }

  QWidget host;
  automation::ComPtr<CQuarnocxCtrl> ctrl;
  testing::FakeSite site;
  Prompts prompts;
};

TEST(ControlJogs, EveryControlWideEventStopsEveryJogBeforeAnythingElse) {
  const struct {
    const char* label;
    std::function<void(CQuarnocxCtrl&)> event;
  } rows[] = {
      {"StopEngine", [](CQuarnocxCtrl& c) { c.StopEngine(); }},
      {"DeleteLayout", [](CQuarnocxCtrl& c) { c.DeleteLayout(); }},
      {"LoadLayout", [](CQuarnocxCtrl& c) { c.LoadLayout(u"/nonexistent/panel.lay"); }},
      {"LoadLayoutWithJogPads", [](CQuarnocxCtrl& c) { c.LoadLayoutWithJogPads(u"dialog"); }},
      {"a modal dialog of the control", [](CQuarnocxCtrl& c) { c.AboutBox(); }},
      {"the motor dialog", [](CQuarnocxCtrl& c) { c.SetupMotor(); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    Placed p;
    Owner pad, dialog;
    ASSERT_TRUE(p.ctrl->Jogs().StartJog(pad, 0, {1, 1, 1, 1}));
    ASSERT_TRUE(p.ctrl->Jogs().StartJog(dialog, 4, {1, 1, 1, 1}));
    // A dialog the event opens sees the stops written already.
    int prompted = 0;
    p.prompts.onPrompt = [&] {
      ++prompted;
      EXPECT_EQ(p.Stop(0), 1);
      EXPECT_EQ(p.Stop(4), 1);
    };
    r.event(*p.ctrl.Get());
    EXPECT_EQ(p.Stop(0), 1);
    EXPECT_EQ(p.Stop(4), 1);
    EXPECT_EQ(pad.ended, 1);
    EXPECT_EQ(dialog.ended, 1);
    EXPECT_EQ(p.ctrl->Jogs().OwnerOf(0), nullptr);
  }
}

TEST(ControlJogs, TheControlGoingEndsEveryJogItStarted) {
  // The block goes with the control; its owners, told, show the stops ran.
  Owner pad, dialog;
  {
    Placed p;
    ASSERT_TRUE(p.ctrl->Jogs().StartJog(pad, 0, {1, 1, 1, 1}));
    ASSERT_TRUE(p.ctrl->Jogs().StartJog(dialog, 1, {1, 1, 1, 1}));
    p.ctrl.Reset();
  }
  EXPECT_EQ(pad.ended, 1);
  EXPECT_EQ(dialog.ended, 1);
}

TEST(ControlJogs, APadIsTheOwnerOfItsDragAndDeletingItStopsTheDrag) {
  Placed p;
  ASSERT_TRUE(p.ctrl->AddJogPad(300, 20, 124, 104));
  p.host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.host));
  auto* pad = qobject_cast<widgets::VariJogDisplay*>(p.ctrl->Widgets().Tail());
  ASSERT_NE(pad, nullptr);
  QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(100, 90));
  ASSERT_TRUE(pad->Dragging());
  EXPECT_EQ(p.ctrl->Jogs().OwnerOf(0), pad);
  EXPECT_EQ(p.ctrl->Jogs().OwnerOf(1), pad);
  EXPECT_TRUE(p.ctrl->LeaseTimerActive());
  EXPECT_TRUE(p.ctrl->DeleteLayout());
  EXPECT_EQ(p.Stop(0), 1);
  EXPECT_EQ(p.Stop(1), 1);
}

TEST(ControlJogs, TheLeaseTimerRunsOnlyWhileAJogRunsWithoutAnySweep) {
  Placed p;
  Owner pad;
  EXPECT_FALSE(p.ctrl->LeaseTimerActive());
  ASSERT_TRUE(p.ctrl->Jogs().StartJog(pad, 2, {1, 1, 1, 1}));
  EXPECT_TRUE(p.ctrl->LeaseTimerActive());
  EXPECT_FALSE(p.ctrl->SweepTimerActive()) << "no emergency button was placed";
  const uint32_t first = p.Block().U32(eb::ext::kLease);
  EXPECT_NE(first, 0u);
  // The event loop runs the timer: the lease moves on every period.
  QTest::qWait(3 * eb::kLeaseRenewMs);
  EXPECT_NE(p.Block().U32(eb::ext::kLease), first);
  EXPECT_NE(p.Block().U32(eb::ext::kLease), 0u);
  // The engine ends the jog: 0 at the next tick, and the timer stops.
  p.Block().SetByte(eb::AxisField(2, eb::axis::kJogActive), 0);
  QTRY_VERIFY(!p.ctrl->LeaseTimerActive());
  EXPECT_EQ(p.Block().U32(eb::ext::kLease), 0u);
}

}  // namespace
}  // namespace quarn::control
