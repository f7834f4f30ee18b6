/*
 * Drives a LedDisplay from in-memory settings and a raw engine block, then checks the text,
 * colours and pixels that come out on its SegmentDisplay child. Making and selecting turn the
 * settings into a scale, a divisor and a set of block fields; Refresh then reads position, active
 * memory and colour through those fields and updates the digits. A test therefore writes its
 * settings before selecting and its block values before refreshing. The later tests cover
 * painting, allocation, and the mouse handling that opens the sizer or the options dialog.
 */
#include "widgets/led_display.h"

#include <functional>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>

#include "platform/ui/control_id.h"
#include "tests/support/alloc_counter.h"  // counts operator new for the still-sweep test
#include "tests/widgets/dro_fixture.h"
#include "widgets/segment_display.h"

namespace quarn::widgets {
namespace {

namespace eb = engine;
using test::DroFixture;

// Byte offsets into the engine block, used to plant values directly where the read-out looks for
// them.
constexpr size_t kX = 32796;        // X position
constexpr size_t kXActive = 32860;  // X active memory number
constexpr size_t kXColor = 32864;

// The alpha byte is forced to opaque because an image format without alpha may leave it undefined,
// while qRgb() always sets it to 0xFF.
QRgb Px(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// The event is delivered synchronously, so its effect can be checked as soon as this returns. A
// double click arrives alone, without the ordinary press that precedes it in real use, which lets
// a test choose the state it meets.
void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos = {1, 1}) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST_F(DroFixture, CreationPicksInchesAndXAndPlacesTheDigits) {
  LedDisplay* dro = MakeDro();
  EXPECT_EQ(dro->kind(), PanelWidget::Kind::Dro);
  EXPECT_EQ(dro->parentWidget(), &host_);
  EXPECT_EQ(dro->geometry(), kRect);
  EXPECT_TRUE(dro->isVisible());
  EXPECT_EQ(ui::ControlId(dro), 1024);
  EXPECT_EQ(dro->DisplayMode(), kDroInches);
  EXPECT_EQ(dro->Source(), 0);
  EXPECT_DOUBLE_EQ(dro->Scale(), 1000.0);
  // With no settings stored the scale is 1000 steps per millimetre, so an inch takes 1000 x 25.4 =
  // 25400 counts.
  EXPECT_DOUBLE_EQ(dro->Divisor(), 25400.0);
  // Client area (2, 2, 196 x 36) inside the border; digits at (2, 3) to
  // (width - 2, height - 3) of it.
  EXPECT_EQ(dro->Digits()->geometry(), QRect(4, 5, 192, 30));
  EXPECT_EQ(dro->Digits()->Metrics(), (SegmentMetrics{1, 10}));

  dro->resize(300, 104);
  // The same margins hold at the new size: 300 - 2 x 2 border - 2 x 2 gap = 292 wide, and 104 - 2
  // x 2 - 2 x 3 = 94 high.
  EXPECT_EQ(dro->Digits()->geometry(), QRect(4, 5, 292, 94));
  EXPECT_EQ(dro->Digits()->Metrics(), (SegmentMetrics{5, 32})) << "geometry recomputed on resize";
}

TEST_F(DroFixture, ItsTwoWindowsHaveThePlainWidgetsAccessibleInterface) {
  LedDisplay* dro = MakeDro();
  QWidget bare(&host_);
  bare.show();
  const QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&bare);
  ASSERT_NE(plain, nullptr);
  // Both the frame and the digits are compared with a bare QWidget, so neither may announce a role
  // of its own to assistive tools.
  for (QWidget* w : {static_cast<QWidget*>(dro), static_cast<QWidget*>(dro->Digits())}) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(iface, nullptr);
    EXPECT_NE(dynamic_cast<QAccessibleWidget*>(iface), nullptr);
    EXPECT_EQ(iface->object(), w);
    EXPECT_EQ(iface->role(), plain->role());
    EXPECT_EQ(iface->parent()->object(), w->parentWidget());
    EXPECT_EQ(iface->rect(), QRect(w->mapToGlobal(QPoint()), w->size()));
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dro)->childCount(), 1);
  // A read-out deleted (by the next one replacing it) leaves no stale answer.
  LedDisplay* again = MakeDro();
  // The new read-out may be given the address of the deleted one, and an interface still cached
  // for that address would then answer for the wrong object.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(again)->object(), again);
}

// Create reports a null host by returning false instead of failing hard, and the object must still
// accept a block and a Refresh afterwards.
TEST_F(DroFixture, CreateWithoutAHostWindowFails) {
  LedDisplay dro(settings_);
  EXPECT_FALSE(dro.Create(nullptr, kRect, 1024));
  dro.SetEngineBlock(block_.data());
  dro.Refresh();  // no digits yet: nothing to do, nothing read
}

// The whole chain: settings, selection, block values, text on the digits.
TEST_F(DroFixture, ShowsScaledValues) {
  // Units 0 counts steps per millimetre: 25400 / 1000 = 25.4 mm, or 1 inch. Units 1 counts steps
  // per inch: 2540 / 1000 = 2.54 inches, or 64.516 mm.
  struct Row {
    const char* label;
    int32_t units;       // -1: not stored
    const char* steps0;  // nullptr: not stored
    int32_t source, mode;
    int32_t raw, memory2;  // memory 2 of X is the active one
    // Scaled values have four decimals and are padded to 9 characters; counts have at least 8
    // digits after any sign. The single-precision row shows the rounding of a float, whose
    // neighbours are 8 apart at this size: 123456789 becomes 123456792.
    const char* text;
  } rows[] = {
      {"Units 0, mm", 0, "1000", 0, kDroMillimetres, 25400, 0, "  25.4000"},
      {"Units 0, inches", 0, "1000", 0, kDroInches, 25400, 0, "   1.0000"},
      {"Units 1, mm", 1, "1000", 0, kDroMillimetres, 2540, 0, "  64.5160"},
      {"Units 1, inches", 1, "1000", 0, kDroInches, 2540, 0, "   2.5400"},
      {"absent settings: 1000 steps in mm", -1, nullptr, 0, kDroMillimetres, 1500, 500, "   1.0000"},
      {"counts: no memory", 0, "1000", 0, kDroCounts, -12, 5, "-00000012"},
      {"degrees", 0, "1000", 0, kDroDegrees, 25400, 0, "--------"},
      {"velocity", 0, "1000", 0, kDroVelocity, 25400, 0, "--------"},
      {"spindle: X less its memory at scale 1", 0, "1000", kDroSpindle, kDroMillimetres, 12345, 345, "12000.0000"},
      {"single precision", 0, "1", 0, kDroMillimetres, 123456789, 0, "123456792.0000"},
      {"scale setting not a number", 0, "junk", 0, kDroMillimetres, 25400, 0, "--------"},
      // No selection has set the divisor yet: no reading rather than garbage.
      {"Units 7 from the start", 7, "1000", 0, kDroInches, 25400, 0, "--------"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    // Settings and block start afresh for each row, and both are filled before the read-out is
    // made, so no row sees what an earlier one stored.
    settings_ = {};
    if (r.units >= 0) settings_.WriteInt("Units", r.units);
    if (r.steps0) settings_.WriteString("Steps[0]", r.steps0);
    block_.fill(0);
    Block().SetI32(kX, r.raw);
    // Memory 2 is active in every row, so modes that use a memory subtract memory2: (1500 - 500) /
    // 1000 = 1.0000. Counts ignores it and shows -12, not -17.
    Block().SetI32(kXActive, 2);
    Block().SetI32(eb::AxisMemory(0, 2), r.memory2);
    MakeDro();
    Select(r.source, r.mode);
    dro_->Refresh();
    EXPECT_EQ(Text(), r.text);
  }
}

TEST_F(DroFixture, Encoder2IncrementalReadsItsCountAndMemory) {
  settings_.WriteString("Enc1Cal", "1000");
  MakeDro();
  Block().SetI32(33792, 777777);  // the absolute count: not shown
  Block().SetI32(33796, 5000);    // the incremental count
  // Memory 3 is four bytes per entry past the first, and the active number below selects it: (5000
  // - 1000) / 1000 = 4.0000. Had the absolute count been used, the text would be far larger.
  Block().SetI32(33800 + 4 * 3, 1000);
  Block().SetI32(33864, 3);
  Block().SetU32(33868, 0x0000FF);
  Select(8, kDroMillimetres, 1);
  dro_->Refresh();
  EXPECT_EQ(Text(), "   4.0000");
  EXPECT_EQ(dro_->Digits()->SegmentColor(), 0x0000FFu);
  EXPECT_EQ(dro_->Digits()->BackgroundColor(), 0u);
}

TEST_F(DroFixture, ActiveMemoryOutsideTheRecordSubtractsNothing) {
  settings_.WriteString("Steps[0]", "1000");
  MakeDro();
  Select(0, kDroMillimetres);
  Block().SetI32(kX, 1000);
  // Memory 6 of X would be the active number itself (6): 0.9940.
  Block().SetI32(kXActive, 6);
  dro_->Refresh();
  EXPECT_EQ(Text(), "   1.0000");
  Block().SetI32(kXActive, -1);
  // The position changes along with the memory number, so a refresh that did nothing would leave
  // the old 1.0000 and fail.
  Block().SetI32(kX, 2000);
  dro_->Refresh();
  EXPECT_EQ(Text(), "   2.0000");
}

TEST_F(DroFixture, SourceAndModeFromABadLayoutStayInsideTheBlock) {
  MakeDro();
  Select(0, kDroMillimetres);
  const double divisor = dro_->Divisor();
  // Neither number is valid. The source falls back to the X axis fields, which keeps every read
  // inside the block, and the mode leaves the divisor of the previous selection in place.
  Select(1000000, 99);
  EXPECT_EQ(dro_->Fields(), DroFieldsFor(0, 0)) << "reads as the X axis";
  EXPECT_DOUBLE_EQ(dro_->Divisor(), divisor) << "keeps the divisor";
  Block().SetI32(kX, 5);
  dro_->Refresh();
  EXPECT_EQ(Text(), "--------");
}

TEST_F(DroFixture, ANewColourShowsWhileTheValueIsStill) {
  MakeDro();
  Block().SetI32(kX, 25400);
  dro_->Refresh();
  EXPECT_EQ(dro_->Digits()->SegmentColor(), SegmentDisplay::kDefaultSegmentColor)
      << "colour 0, the block before its configuration, shows the default digits";
  EXPECT_EQ(Text(), "   1.0000");
  // Only the colour changes here. A refresh that returned early because the position was the same
  // would miss it.
  Block().SetU32(kXColor, 0x0000FF);
  dro_->Refresh();
  EXPECT_EQ(dro_->Digits()->SegmentColor(), 0x0000FFu);
  EXPECT_EQ(Text(), "   1.0000");
}

// A still value shows in the new unit, scale, source or memory at the next
// refresh: the old text would be a number in the wrong unit.
TEST_F(DroFixture, EveryChangeOfWhatTheReadoutShowsRedrawsWhileTheValueIsStill) {
  struct Row {
    const char* label;
    std::function<void()> change;
    // Expected text after the change, starting from 25400 counts at 1000 per millimetre. Inch
    // units give 25.4 inches, or 645.16 mm; source 1 reads a zeroed record; memory 1 gives 25400 -
    // 1000 = 24.4 mm; 2000 in memory 0 gives 23.4 mm.
    const char* text;
  } rows[] = {
      {"millimetres to inches", [this] { Select(0, kDroInches); }, "   1.0000"},
      {"units setting",
       [this] {
         settings_.WriteInt("Units", 1);
         // The setting takes effect through a new selection, so that has to run before the
         // refresh.
         dro_->SelectSource();
       },
       " 645.1600"},
      {"scale setting",
       [this] {
         // A tenth of the steps per millimetre makes the same count ten times as long: 25400 / 100
         // = 254 mm.
         settings_.WriteString("Steps[0]", "100");
         dro_->SelectSource();
       },
       " 254.0000"},
      {"source", [this] { Select(1, kDroMillimetres); }, "   0.0000"},
      {"counts", [this] { Select(0, kDroCounts); }, "00025400"},
      {"active memory", [this] { Block().SetI32(kXActive, 1); }, "  24.4000"},
      {"value of the active memory", [this] { Block().SetI32(eb::AxisMemory(0, 0), 2000); }, "  23.4000"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    settings_ = {};
    settings_.WriteInt("Units", 0);
    settings_.WriteString("Steps[0]", "1000");
    block_.fill(0);
    Block().SetI32(kX, 25400);
    // Memory 1 is filled but not active, as the zeroed block selects memory 0. The starting text
    // is therefore still 25.4000, and the row that activates memory 1 has something to subtract.
    Block().SetI32(eb::AxisMemory(0, 1), 1000);
    MakeDro();
    Select(0, kDroMillimetres);
    dro_->Refresh();
    ASSERT_EQ(Text(), "  25.4000");
    r.change();
    dro_->Refresh();
    EXPECT_EQ(Text(), r.text);
  }
}

// How many pixels of the grab have exactly this colour.
int Count(const QImage& image, QRgb rgb) {
  // Only exact matches count, so a blended pixel at the edge of a stroke is left out.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += Px(image, x, y) == (rgb | 0xFF000000u);
  return n;
}

TEST_F(DroFixture, DigitsAreVisibleBeforeTheConfigurationAndTakeANewColourAtOnce) {
  // The block keeps red in the lowest byte, so its 0x0000FF is qRgb(255, 0, 0) on the screen.
  const QRgb defaultLit = qRgb(100, 255, 100), red = qRgb(255, 0, 0);
  MakeDro();
  Block().SetI32(kX, 25400);  // colour field still 0
  dro_->Refresh();
  QImage image = dro_->grab().toImage();
  EXPECT_GT(Count(image, defaultLit), 50) << "lit strokes in the display's own colour, not black";
  EXPECT_EQ(Count(image, red), 0);

  // An axis that never moves still shows the colour the configuration gave it.
  Block().SetU32(kXColor, 0x0000FF);
  dro_->Refresh();
  image = dro_->grab().toImage();
  EXPECT_GT(Count(image, red), 50);
  EXPECT_EQ(Count(image, defaultLit), 0);
}

// What the host's window holds where the digits are: its backing store, as
// the screen shows it, not a fresh rendering as grab() makes.
QImage DigitsOnScreen(QWidget& host, const SegmentDisplay& digits) {
  // QImage compares unequal when the formats differ, so this and the expected image are both
  // brought to RGB32.
  const QImage all = host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  return all.copy(QRect(digits.mapTo(&host, QPoint()), digits.size()));
}

// The first paint draws the digits through their owner's painter; after it
// they paint themselves. Either way the screen shows the text of the moment.
TEST_F(DroFixture, TheScreenShowsTheDigitsFromTheFirstPaintOnAndAfterEveryChange) {
  MakeDro(QRect(10, 20, 200, 40));
  Block().SetI32(kX, 25400);
  dro_->Refresh();
  const SegmentDisplay& digits = *dro_->Digits();
  // Built anew at each call from the digits' present text, metrics and colour, so the comparison
  // follows every change made below.
  const auto expected = [&] {
    return RenderSegments(digits.Text(), digits.Metrics(), digits.SegmentColor(), 0, digits.size())
        .convertToFormat(QImage::Format_RGB32);
  };
  const auto shows = [&](const char* when) {
    // Painting happens in the event loop some time after Refresh or update() returns, so the
    // screen is polled for up to two seconds.
    const bool same = QTest::qWaitFor([&] { return DigitsOnScreen(host_, digits) == expected(); }, 2000);
    EXPECT_TRUE(same) << when << ": " << digits.Text();
  };
  shows("first paint");
  EXPECT_TRUE(digits.testAttribute(Qt::WA_OpaquePaintEvent)) << "they paint themselves from now on";

  Block().SetI32(kX, 50800);
  dro_->Refresh();
  ASSERT_EQ(Text(), "   2.0000");
  shows("a new value");

  // The owner's repaint leaves the opaque digits out and does not cover them.
  dro_->SetLocked(1);
  dro_->update();
  shows("the frame repainted");
  Block().SetU32(kXColor, 0x0000FF);
  Block().SetI32(kX, 0);
  dro_->Refresh();
  shows("a new colour and value");
}

TEST_F(DroFixture, ASourceNoEntryNamesShowsDashes) {
  Block().SetI32(kX, 25400);
  Block().SetU32(kXColor, 0x0000FF);
  // A new read-out is made for each call, so no text or divisor from the previous selection can
  // carry over.
  const auto shown = [this](int32_t source, int32_t mode) {
    MakeDro();
    Select(source, mode);
    dro_->Refresh();
    return std::pair(Text(), dro_->grab().toImage());
  };
  const auto [dashes, dashesImage] = shown(0, kDroDegrees);
  ASSERT_EQ(dashes, "--------");
  const auto [xText, xImage] = shown(0, kDroMillimetres);
  ASSERT_EQ(xText, "  25.4000");
  // The two pictures must differ, or the image comparison in the loop would pass whatever was
  // drawn.
  ASSERT_NE(xImage, dashesImage);
  for (int32_t source : {-1, 11, 1000000}) {
    for (int32_t mode : {kDroMillimetres, kDroCounts}) {
      SCOPED_TRACE(::testing::Message() << "source " << source << " mode " << mode);
      const auto [text, image] = shown(source, mode);
      EXPECT_EQ(text, "--------") << "never the X axis it reads";
      EXPECT_EQ(image, dashesImage);
    }
  }
}

TEST_F(DroFixture, StillSweepAllocatesNothing) {
  MakeDro();
  Block().SetI32(kX, 25400);
  // The first refresh sets the text and may allocate. Counting starts after it, when position,
  // memory and colour all stay as they are.
  dro_->Refresh();
  const long before = test::allocations.load();
  for (int i = 0; i < 1000; ++i) dro_->Refresh();
  EXPECT_EQ(test::allocations.load() - before, 0);
}

TEST_F(DroFixture, FrameIsGreenUnlockedAndBlueLocked) {
  MakeDro();
  QImage image = dro_->grab().toImage();
  // (3, 3) lies in the frame between the border and the digits.
  EXPECT_EQ(Px(image, 3, 3), qRgb(0, 255, 0));
  // The digits cover x 4 to 195 and y 5 to 34, so this point lies in the strip right of and below
  // them, while the border starts at x 198.
  EXPECT_EQ(Px(image, 197, 35), qRgb(0, 255, 0));
  dro_->SetLocked(1);
  image = dro_->grab().toImage();
  EXPECT_EQ(Px(image, 3, 3), qRgb(0, 0, 255));
  EXPECT_EQ(Px(image, 197, 35), qRgb(0, 0, 255));
}

TEST_F(DroFixture, LeftClickTogglesTheSizerAndDoubleClickRemovesIt) {
  MakeDro();
  SendMouse(dro_.get(), QEvent::MouseButtonPress, Qt::LeftButton);
  ASSERT_NE(dro_->Sizer(), nullptr);
  // The sizer is a child of the host, beside the read-out rather than inside it, and refers back
  // to it through Owner().
  EXPECT_EQ(dro_->Sizer()->parentWidget(), &host_);
  EXPECT_EQ(dro_->Sizer()->Owner(), dro_.get());
  SendMouse(dro_.get(), QEvent::MouseButtonPress, Qt::LeftButton);
  EXPECT_EQ(dro_->Sizer(), nullptr);

  SendMouse(dro_.get(), QEvent::MouseButtonPress, Qt::LeftButton);
  ASSERT_NE(dro_->Sizer(), nullptr);
  SendMouse(dro_.get(), QEvent::MouseButtonDblClick, Qt::LeftButton);
  EXPECT_EQ(dro_->Sizer(), nullptr);
  // Nothing is open at this point, so a double click that toggled like a single press would create
  // a sizer here.
  SendMouse(dro_.get(), QEvent::MouseButtonDblClick, Qt::LeftButton);
  EXPECT_EQ(dro_->Sizer(), nullptr) << "a double click never opens one";

  SendMouse(dro_.get(), QEvent::MouseButtonPress, Qt::LeftButton);
  // The sizer can also be closed by a call, without any mouse event.
  dro_->CloseSizer();
  EXPECT_EQ(dro_->Sizer(), nullptr);
}

TEST_F(DroFixture, LockedDroIgnoresEveryClick) {
  test::ModalScript script;
  MakeDro();
  dro_->SetLocked(1);
  SendMouse(dro_.get(), QEvent::MouseButtonPress, Qt::LeftButton);
  SendMouse(dro_.get(), QEvent::MouseButtonDblClick, Qt::LeftButton);
  SendMouse(dro_.get(), QEvent::MouseButtonPress, Qt::RightButton);
  EXPECT_EQ(dro_->Sizer(), nullptr);
  EXPECT_EQ(script.modalRuns, 0);

  dro_->SetLocked(0);
  // This also proves the zero above: the same click does reach the script once the lock is off.
  SendMouse(dro_.get(), QEvent::MouseButtonPress, Qt::RightButton);
  EXPECT_EQ(script.modalRuns, 1) << "unlocked, a right click opens the options";
}

}  // namespace
}  // namespace quarn::widgets
