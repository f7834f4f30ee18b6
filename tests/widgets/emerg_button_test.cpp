#include "widgets/emerg_button.h"

#include <cmath>

#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QtTest/QTest>

#include "platform/ui/control_id.h"
#include "tests/widgets/emerg_fixture.h"
#include "widgets/emerg_pictures.h"
#include "widgets/heartbeat_watch.h"

namespace quarn::widgets {
namespace {

using test::EmergFixture;

QRgb Px(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// Every byte of the block that differs from `before`, by offset.
std::vector<size_t> Changed(const std::array<uint8_t, engine::kEngineBlockSize>& before,
                            const std::array<uint8_t, engine::kEngineBlockSize>& after) {
  std::vector<size_t> out;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) out.push_back(i);
  return out;
}

// Every output byte (active, pin, port, negated, state) holds a value of
// its own, so that an untouched byte shows as untouched.
void FillOutputs(std::array<uint8_t, engine::kEngineBlockSize>& block) {
  for (size_t i = 33612; i < 33662; ++i) block[i] = static_cast<uint8_t>(0x40 + (i - 33612));
}

TEST(EmergPictures, ThreeTwentyFourBitPicturesOfTheirGradients) {
  struct Row {
    int resource;
    QRgb left, right;  // the ends of the gradient
  };
  const Row rows[] = {
      {145, qRgb(0, 255, 0), qRgb(255, 255, 0)},
      {146, qRgb(255, 255, 0), qRgb(0, 0, 0)},
      {147, qRgb(0, 0, 0), qRgb(255, 255, 0)},
  };
  for (const Row& r : rows) {
    const QImage* image = EmergPicture(r.resource);
    ASSERT_NE(image, nullptr) << r.resource;
    EXPECT_EQ(image->size(), QSize(128, 32)) << r.resource;
    EXPECT_EQ(image->format(), QImage::Format_RGB888) << r.resource;
    EXPECT_EQ(image->depth(), 24) << r.resource;
    // Above and below the word, each column is its step of the gradient,
    // taken at the column's centre.
    auto step = [](int from, int to, int x) { return int(std::lround(from + (to - from) * ((x + 0.5) / 128))); };
    int off = 0;
    for (int y : {0, 1, 30, 31})
      for (int x = 0; x < 128; ++x)
        off +=
            image->pixel(x, y) != qRgb(step(qRed(r.left), qRed(r.right), x), step(qGreen(r.left), qGreen(r.right), x),
                                       step(qBlue(r.left), qBlue(r.right), x));
    EXPECT_EQ(off, 0) << r.resource;
    // The word is there: some black pixels in the middle of a light background.
    if (r.resource == 145) {
      int dark = 0;
      for (int x = 20; x < 108; ++x)
        for (int y = 4; y < 28; ++y) dark += qGreen(image->pixel(x, y)) < 64;
      EXPECT_GT(dark, 50);
    }
  }
  EXPECT_EQ(EmergPicture(145), EmergPicture(145)) << "loaded once";
  EXPECT_EQ(EmergPicture(144), nullptr);
  EXPECT_NE(*EmergPicture(146), *EmergPicture(147));
}

TEST_F(EmergFixture, CreationLikeAddEmergency) {
  EmergButton* b = MakeButton();
  EXPECT_EQ(b->kind(), PanelWidget::Kind::Emergency);
  EXPECT_EQ(b->parentWidget(), &host_);
  EXPECT_EQ(b->geometry(), kRect);
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(ui::ControlId(b), 1);
  EXPECT_EQ(b->ClientRect(), QRect(2, 2, 134, 38));
  EXPECT_EQ(b->ActiveArea(), (EmergArea{3, 131, 3, 35}));
  EXPECT_EQ(b->BlinkStep(), 1);
  EXPECT_EQ(b->BlinkPhase(), 0);
  EXPECT_EQ(b->BlinkPicture(), 146);
  EXPECT_EQ(b->MissedBeats(), 0);
  EXPECT_EQ(b->LastShownState(), std::nullopt);
  EXPECT_EQ(b->Reserved1(), 0);
  EXPECT_EQ(b->Reserved2(), 0);
  EXPECT_EQ(b->Reserved3(), 0);
  EXPECT_EQ(b->Locked(), 0);
  EXPECT_EQ(b->DeleteRequested(), 0);

  b->resize(60, 30);
  EXPECT_EQ(b->ActiveArea(), (EmergArea{3, 53, 3, 23})) << "set at every size change";

  EmergButton orphan;
  EXPECT_FALSE(orphan.Create(nullptr, kRect, 1));
}

// The watchdog and the blink through the button's Refresh, one row per sweep.
TEST_F(EmergFixture, WatchdogAndBlinkSweepBySweep) {
  EmergButton* b = MakeButton();
  enum Action { kSilent, kBeat, kToggle };
  struct Row {
    Action action;
    uint8_t flag;    // after the row
    int32_t missed;  // after the row
    int32_t phase;
    int picture;  // blink picture
  };
  const Row rows[] = {
      // Ten silent sweeps are tolerated; the blink does not move while clear.
      {kSilent, 0, 1, 0, 146},
      {kSilent, 0, 2, 0, 146},
      {kSilent, 0, 3, 0, 146},
      {kSilent, 0, 4, 0, 146},
      {kSilent, 0, 5, 0, 146},
      {kSilent, 0, 6, 0, 146},
      {kSilent, 0, 7, 0, 146},
      {kSilent, 0, 8, 0, 146},
      {kSilent, 0, 9, 0, 146},
      {kSilent, 0, 10, 0, 146},
      // The eleventh latches and starts the blink with picture 147.
      {kSilent, 1, 11, 1, 147},
      {kSilent, 1, 12, 2, 146},
      {kSilent, 1, 13, 3, 147},
      // A beat resets the count; the latch stays until a click.
      {kBeat, 1, 0, 2, 146},
      {kBeat, 1, 0, 1, 147},
      {kToggle, 0, 0, 1, 147},
      {kBeat, 0, 0, 1, 147},
      {kSilent, 0, 1, 1, 147},
      // Latched again by a click: the phase goes on from where it was.
      {kToggle, 1, 1, 1, 147},
      {kBeat, 1, 0, 0, 146},
      {kBeat, 1, 0, 1, 147},
      {kBeat, 1, 0, 2, 146},
      // Released with the engine silent for good: back at the next sweep.
      {kToggle, 0, 0, 2, 146},
  };
  int row = 0;
  for (const Row& r : rows) {
    ++row;
    if (r.action == kToggle) {
      b->Toggle();
    } else {
      SetHeartbeat(r.action == kBeat ? 0x1234u : 0u);
      b->Refresh();
      EXPECT_EQ(Block().U32(kHeartbeat), 0u) << "row " << row;
    }
    EXPECT_EQ(Flag(), r.flag) << "row " << row;
    EXPECT_EQ(b->MissedBeats(), r.missed) << "row " << row;
    EXPECT_EQ(b->BlinkPhase(), r.phase) << "row " << row;
    EXPECT_EQ(b->BlinkPicture(), r.picture) << "row " << row;
  }

  // Silent from here: eleven sweeps in a row latch it again.
  for (int i = 0; i < 10; ++i) b->Refresh();
  EXPECT_EQ(Flag(), 0);
  b->Refresh();
  EXPECT_EQ(Flag(), 1);
  b->Toggle();
  EXPECT_EQ(Flag(), 0);
  b->Refresh();
  EXPECT_EQ(Flag(), 1) << "without a beat the emergency comes back at the first sweep";
}

TEST_F(EmergFixture, RefreshFollowsOtherWritersOfTheFlag) {
  EmergButton* b = MakeButton();
  SetHeartbeat(1);
  b->Refresh();
  EXPECT_EQ(b->LastShownState(), std::optional<uint8_t>(0)) << "the first run records the state";
  Block().SetByte(kEmergency, 1);  // the configuration loader, another button
  SetHeartbeat(1);
  b->Refresh();
  EXPECT_EQ(b->LastShownState(), std::optional<uint8_t>(1));
  EXPECT_EQ(b->BlinkPhase(), 1);
}

TEST_F(EmergFixture, TheWatchdogLeavesTheOutputsAsTheyWere) {
  EmergButton* b = MakeButton();
  FillOutputs(block_);
  const auto before = block_;
  for (int i = 0; i < 11; ++i) b->Refresh();
  EXPECT_EQ(Changed(before, block_), std::vector<size_t>{kEmergency});
  for (int i = 0; i < 5; ++i) b->Refresh();
  EXPECT_EQ(Changed(before, block_), std::vector<size_t>{kEmergency});
}

TEST_F(EmergFixture, SharedWatchLetsEveryButtonSeeTheBeat) {
  HeartbeatWatch watch;
  EmergButton* first = MakeButton(kRect, &watch);
  EmergButton* second = MakeButton(kRect.translated(0, 60), &watch);

  // The engine beats once per sweep, before the control's timer comes round.
  for (int sweep = 0; sweep < 30; ++sweep) {
    SetHeartbeat(1);
    watch.BeginSweep();
    first->Refresh();
    second->Refresh();
  }
  EXPECT_EQ(Flag(), 0) << "neither button latches while the engine runs";
  EXPECT_EQ(first->MissedBeats(), 0);
  EXPECT_EQ(second->MissedBeats(), 0);

  // Silent engine: both count, both latch after eleven sweeps.
  for (int sweep = 1; sweep <= 11; ++sweep) {
    watch.BeginSweep();
    first->Refresh();
    second->Refresh();
    EXPECT_EQ(first->MissedBeats(), sweep);
    EXPECT_EQ(second->MissedBeats(), sweep);
    EXPECT_EQ(Flag(), sweep == 11 ? 1 : 0) << "sweep " << sweep;
  }
}

TEST_F(EmergFixture, WithoutAWatchTheSecondButtonMissesEveryBeat) {
  // What the shared watch is for: each button consuming the word itself.
  EmergButton* first = MakeButton();
  EmergButton* second = MakeButton(kRect.translated(0, 60));
  for (int sweep = 0; sweep < 11; ++sweep) {
    SetHeartbeat(1);
    first->Refresh();
    second->Refresh();
  }
  EXPECT_EQ(first->MissedBeats(), 0);
  EXPECT_EQ(second->MissedBeats(), 11);
  EXPECT_EQ(Flag(), 1);
}

TEST_F(EmergFixture, ToggleSwitchesTheOutputs) {
  EmergButton* b = MakeButton();
  FillOutputs(block_);
  block_[kEmergency] = 1;

  // Release: the flag and the six enables only, and the engine's doorbell.
  auto before = block_;
  b->Toggle();
  std::vector<size_t> expected = {engine::ext::kDoorbell, 33621, 33626, 33631, 33636, 33641, 33646, kEmergency};
  EXPECT_EQ(Changed(before, block_), expected);
  EXPECT_EQ(Flag(), 0);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(OutputState(k), 1) << k;
  for (int k : {0, 7, 8, 9}) EXPECT_EQ(OutputState(k), before[kOutputState0 + 5 * size_t(k)]) << k;

  // Latch: the flag and all ten states, nothing else.
  FillOutputs(block_);
  before = block_;
  b->Toggle();
  expected = {engine::ext::kDoorbell, 33616, 33621, 33626, 33631, 33636, 33641, 33646, 33651, 33656, 33661, kEmergency};
  EXPECT_EQ(Changed(before, block_), expected);
  EXPECT_EQ(Flag(), 1);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(OutputState(k), 0) << k;

  // Any non-zero flag counts as set.
  block_[kEmergency] = 2;
  b->Toggle();
  EXPECT_EQ(Flag(), 0);
}

// Records the paint events a widget receives.
class PaintLog : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
    return false;
  }
  std::vector<QRect> rects;
};

TEST_F(EmergFixture, ToggleRepaintsThePictureAtOnce) {
  EmergButton* b = MakeButton();
  QTest::qWait(0);
  PaintLog log;
  b->installEventFilter(&log);
  const QRect picture(5, 5, 128, 32);  // (3, 3) of the client, inside the border
  b->Toggle();
  EXPECT_EQ(log.rects, std::vector<QRect>{picture}) << "painted before Toggle returns";
  b->Toggle();
  EXPECT_EQ(log.rects, (std::vector<QRect>{picture, picture}));
  b->removeEventFilter(&log);
}

TEST_F(EmergFixture, LeftClicksByPlaceAndLock) {
  struct Row {
    const char* label;
    QPoint client;
    bool locked;
    bool toggles;  // else a sizer opens
  };
  // Client area 134 x 38: the active area is 3..131 x 3..35.
  const Row rows[] = {
      {"top-left of the area", {3, 3}, false, true},
      {"bottom-right of the area", {131, 35}, false, true},
      {"middle", {67, 19}, false, true},
      {"left margin", {2, 19}, false, false},
      {"right margin", {132, 19}, false, false},
      {"top margin", {67, 0}, false, false},
      {"bottom margin", {67, 37}, false, false},
      {"left margin, locked", {2, 19}, true, true},
      {"bottom margin, locked", {67, 37}, true, true},
      {"border, locked", {-2, -2}, true, true},
  };
  for (const Row& r : rows) {
    block_.fill(0);
    EmergButton* b = MakeButton();
    b->SetLocked(r.locked ? 1 : 0);
    QTest::mouseClick(b, Qt::LeftButton, {}, AtClient(r.client.x(), r.client.y()));
    EXPECT_EQ(Flag(), r.toggles ? 1 : 0) << r.label;
    EXPECT_EQ(b->Sizer() != nullptr, !r.toggles) << r.label;
    if (b->Sizer()) {
      EXPECT_EQ(b->Sizer()->Owner(), b) << r.label;
    }
    buttons_.clear();
  }
}

TEST_F(EmergFixture, AClickWhileTheSizerIsShownOnlyRemovesIt) {
  EmergButton* b = MakeButton();
  QTest::mouseClick(b, Qt::LeftButton, {}, AtClient(1, 1));
  ASSERT_NE(b->Sizer(), nullptr);
  QPointer<WidgetSizer> sizer = b->Sizer();

  QTest::mouseClick(b, Qt::LeftButton, {}, AtClient(67, 19));
  EXPECT_EQ(b->Sizer(), nullptr);
  EXPECT_TRUE(sizer.isNull());
  EXPECT_EQ(Flag(), 0) << "inside the active area, yet no toggle";

  QTest::mouseClick(b, Qt::LeftButton, {}, AtClient(67, 19));
  EXPECT_EQ(Flag(), 1) << "the next click toggles";
}

// A double click as the window system delivers it: press, release, then the
// second press as a double-click event, and its release.
void DoubleClick(QWidget* w, QPoint at) {
  QTest::mousePress(w, Qt::LeftButton, {}, at);
  QTest::mouseRelease(w, Qt::LeftButton, {}, at);
  QTest::mouseDClick(w, Qt::LeftButton, {}, at);
  QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

TEST_F(EmergFixture, ADoubleClickTogglesOnce) {
  EmergButton* b = MakeButton();
  DoubleClick(b, AtClient(67, 19));
  EXPECT_EQ(Flag(), 1);
  DoubleClick(b, AtClient(67, 19));
  EXPECT_EQ(Flag(), 0);

  // In the margin the first press opens the sizer and the second leaves it.
  DoubleClick(b, AtClient(1, 1));
  EXPECT_NE(b->Sizer(), nullptr);
  EXPECT_EQ(Flag(), 0);
}

TEST_F(EmergFixture, OtherButtonsDoNothing) {
  EmergButton* b = MakeButton();
  QTest::mouseClick(b, Qt::MiddleButton, {}, AtClient(67, 19));
  EXPECT_EQ(Flag(), 0);
  EXPECT_EQ(b->Sizer(), nullptr);
}

TEST_F(EmergFixture, PaintsThePictureUnscaledInTheOutline) {
  EmergButton* b = MakeButton();
  const QRect client = b->ClientRect();
  auto check = [&](int resource, QRgb outline, const char* label) {
    const QImage shot = b->grab().toImage();
    const QImage& picture = *EmergPicture(resource);
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 128; ++x) wrong += Px(shot, client.x() + 3 + x, client.y() + 3 + y) != Px(picture, x, y);
    EXPECT_EQ(wrong, 0) << label;
    // Outline and the ring up to the picture, on all four sides.
    for (QPoint at : {QPoint(0, 0), QPoint(1, 19), QPoint(2, 19), QPoint(133, 19), QPoint(131, 19), QPoint(67, 2),
                      QPoint(67, 35), QPoint(67, 37), QPoint(133, 37)})
      EXPECT_EQ(Px(shot, client.x() + at.x(), client.y() + at.y()), outline)
          << label << " at " << at.x() << ", " << at.y();
  };
  const QRgb green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
  check(145, green, "normal");

  Block().SetByte(kEmergency, 1);
  b->Refresh();  // phase 1
  check(147, green, "emergency, first blink");
  SetHeartbeat(1);
  b->Refresh();  // phase 2
  check(146, green, "emergency, second blink");

  b->SetLocked(1);
  check(146, blue, "locked");
}

TEST_F(EmergFixture, StretchesThePictureOverOtherSizesAndSurvivesTinyOnes) {
  EmergButton* b = MakeButton(QRect(10, 10, 266, 74));  // client 262 x 70: picture 256 x 64
  const QImage shot = b->grab().toImage();
  const QImage& picture = *EmergPicture(145);
  const QRect c = b->ClientRect();
  EXPECT_EQ(Px(shot, c.x() + 3, c.y() + 3), Px(picture, 0, 0));
  EXPECT_EQ(Px(shot, c.x() + 3 + 255, c.y() + 3 + 63), Px(picture, 127, 31));

  for (QSize s : {QSize(12, 12), QSize(8, 8), QSize(4, 4), QSize(0, 0)}) {
    b->resize(s);
    b->grab();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(1, 1));
  }
}

}  // namespace
}  // namespace quarn::widgets
