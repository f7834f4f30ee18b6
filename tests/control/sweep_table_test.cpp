// The sweep's table of still checks: a widget whose fields are still is not
// refreshed, and nothing that changes (a value, a colour, a source, the
// list, a delete request) is ever missed.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "engine/engine_block.h"
#include "settings/memory_settings.h"
#include "test_support.h"
#include "widgets/led_display.h"
#include "widgets/segment_display.h"

namespace quarn::control {
namespace {

using Kind = widgets::PanelWidget::Kind;
using testing::DummyWidget;

// A read-out in miniature: still while its two fields hold what it last saw.
class StillWidget : public DummyWidget {
 public:
  StillWidget(uint8_t* block, size_t value, size_t color)
      : DummyWidget(Kind::Dro, "still", nullptr), block_(block), value_(value), color_(color) {}
  void Refresh() override {
    DummyWidget::Refresh();
    seenValue = engine::Load<int32_t>(block_, value_);
    seenColor = engine::Load<uint32_t>(block_, color_);
    seen = true;
  }
  bool GetStillCheck(StillCheck* check) const override {
    if (!seen) return false;
    *check = {uint16_t(value_), uint16_t(color_), seenValue, seenColor};
    return true;
  }
  // As SelectSource does when the source changes.
  void Watch(size_t value) {
    value_ = value;
    StillCheckChanged();
  }

  bool seen = false;
  int32_t seenValue = 0;
  uint32_t seenColor = 0;

 private:
  uint8_t* block_;
  size_t value_, color_;
};

class SweepTableTest : public ::testing::Test {
 protected:
  uint8_t* Data() { return ctrl->EngineBlockData(); }
  engine::EngineBlock Block() { return engine::EngineBlock(Data()); }
  static size_t Position(int axis) { return engine::AxisField(axis, engine::axis::kPosition); }
  static size_t Color(int axis) { return engine::AxisField(axis, engine::axis::kColor); }

  StillWidget* Add(int axis) {
    auto* w = new StillWidget(Data(), Position(axis), Color(axis));
    ctrl->AppendWidget(w);
    return w;
  }
  void Sweep(int times = 1) {
    for (int i = 0; i < times; ++i) ctrl->DeliverTimer(1);
  }

  automation::ComPtr<CQuarnocxCtrl> ctrl = testing::NewControl();
};

TEST_F(SweepTableTest, OnlyWhatMovedIsRefreshed) {
  StillWidget* x = Add(0);
  StillWidget* y = Add(1);
  auto* button = new DummyWidget(Kind::Emergency, "emg", nullptr);
  ctrl->AppendWidget(button);
  Sweep();  // the first sweep refreshes everything that has not drawn
  ASSERT_EQ(x->refreshes, 1);
  struct Row {
    const char* what;
    std::function<void()> change;
    int x, y;  // refreshes that sweep
  };
  const Row rows[] = {
      {"nothing moved", [] {}, 0, 0},
      {"X's value", [&] { engine::Store<int32_t>(Data(), Position(0), 1000); }, 1, 0},
      {"still again", [] {}, 0, 0},
      {"Y's colour alone", [&] { engine::Store<uint32_t>(Data(), Color(1), 0x00FF00); }, 0, 1},
      {"both values",
       [&] {
         engine::Store<int32_t>(Data(), Position(0), -5);
         engine::Store<int32_t>(Data(), Position(1), 7);
       },
       1, 1},
      {"Z moved: nobody watches it", [&] { engine::Store<int32_t>(Data(), Position(2), 99); }, 0, 0},
      {"X now watches Z, which has moved", [&] { x->Watch(Position(2)); }, 1, 0},
      {"X's old field moves", [&] { engine::Store<int32_t>(Data(), Position(0), 12); }, 0, 0},
      // The still checks hold no memories: a memory change refreshes all once.
      {"Y's active memory", [&] { Block().SetI32(engine::AxisField(1, engine::axis::kActiveMemory), 2); }, 1, 1},
      {"the value of Y's active memory", [&] { Block().SetI32(engine::AxisMemory(1, 2), 50); }, 1, 1},
      {"a memory that is not active", [&] { Block().SetI32(engine::AxisMemory(1, 3), 50); }, 0, 0},
      {"an encoder's active memory",
       [&] { Block().SetI32(engine::EncoderField(2, engine::encoder::kActiveMemory), 15); }, 1, 1},
      {"still after the memories", [] {}, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int bx = x->refreshes, by = y->refreshes, bb = button->refreshes;
    row.change();
    Sweep();
    EXPECT_EQ(x->refreshes - bx, row.x);
    EXPECT_EQ(y->refreshes - by, row.y);
    EXPECT_EQ(button->refreshes - bb, 1) << "an emergency button is refreshed every sweep";
  }
}

TEST_F(SweepTableTest, DeleteRequestsAndListChangesAreNotMissed) {
  StillWidget* a = Add(0);
  StillWidget* b = Add(1);
  StillWidget* c = Add(2);
  Sweep(2);
  QPointer<QWidget> aliveB = b;
  b->SetDeleteRequested(1);  // still, and asked to go
  Sweep();
  EXPECT_TRUE(aliveB.isNull());
  ASSERT_EQ(ctrl->Widgets().Count(), 2u);

  // Destroyed by someone else: the table forgets it before the next walk.
  delete a;
  engine::Store<int32_t>(Data(), Position(2), 3);
  const int before = c->refreshes;
  Sweep();
  EXPECT_EQ(ctrl->Widgets().Count(), 1u);
  EXPECT_EQ(c->refreshes, before + 1);

  // Appended after the table was built.
  StillWidget* d = Add(3);
  Sweep();
  EXPECT_EQ(d->refreshes, 1);
}

// A still check naming fields past the block's end (or not aligned for an
// atomic read): the sweep must not read there, so such a widget is
// refreshed every sweep instead.
class OutsideWidget : public DummyWidget {
 public:
  OutsideWidget(uint16_t value, uint16_t color) : DummyWidget(Kind::Dro, "outside", nullptr), check_{value, color} {}
  bool GetStillCheck(StillCheck* check) const override {
    *check = check_;
    return true;
  }

 private:
  StillCheck check_;
};

TEST_F(SweepTableTest, FieldsOutsideTheBlockAreNeverReadButRefreshedEverySweep) {
  const uint16_t last = uint16_t(engine::kEngineBlockSize - 4);
  const std::pair<uint16_t, uint16_t> cases[] = {{uint16_t(engine::kEngineBlockSize), 0},
                                                 {0, uint16_t(engine::kEngineBlockSize - 2)},
                                                 {0xFFFE, 0xFFFE},
                                                 {1, 0}};
  std::vector<DummyWidget*> outside;
  for (const auto& [value, color] : cases) {
    outside.push_back(new OutsideWidget(value, color));
    ctrl->AppendWidget(outside.back());
  }
  auto* inside = new OutsideWidget(last, last);  // the last whole field: compared
  ctrl->AppendWidget(inside);
  Sweep(3);
  for (size_t i = 0; i < outside.size(); ++i) EXPECT_EQ(outside[i]->refreshes, 3) << "case " << i;
  EXPECT_EQ(inside->refreshes, 0) << "the last whole fields are compared, and hold what it saw";
}

TEST_F(SweepTableTest, ARealReadOutShowsEveryChangeThroughTheTable) {
  QWidget host;
  host.resize(300, 200);
  settings::MemorySettings settings;
  auto* dro = new widgets::LedDisplay(settings);
  dro->SetEngineBlock(Data());
  ASSERT_TRUE(dro->Create(&host, QRect(0, 0, 200, 40), 1024));
  dro->SetDisplayMode(widgets::kDroCounts);
  dro->SelectSource();
  ctrl->AppendWidget(dro);
  const auto text = [&] { return dro->Digits()->Text(); };

  Block().SetI32(Position(0), 1234);
  Sweep();
  EXPECT_EQ(text(), "00001234");
  Sweep(3);
  EXPECT_EQ(text(), "00001234");
  Block().SetI32(Position(0), -2);
  Sweep();
  EXPECT_EQ(text(), "-00000002");

  // A new selection shows at the next sweep, its value still.
  Block().SetI32(Position(1), 77);
  dro->SetSource(1);
  dro->SelectSource();
  Sweep();
  EXPECT_EQ(text(), "00000077");

  // So does a memory the host sets and makes active, the count still.
  dro->SetSource(widgets::kDroFirstEncoder);
  dro->SetDisplayMode(widgets::kDroMillimetres);
  dro->SelectSource();
  ctrl->EncoderSetABSCount(0, 5000);
  Sweep();
  const std::string before = text();
  ctrl->EncoderSetMemory(0, 4, 1000);
  Sweep(2);
  EXPECT_EQ(text(), before) << "memory 4 is not the active one yet";
  ctrl->EncoderUseMemory(0, 4);
  Sweep();
  EXPECT_NE(text(), before);
  const std::string less = text();
  ctrl->EncoderSetMemory(0, 4, 0);
  Sweep();
  EXPECT_EQ(text(), before);
  EXPECT_NE(less, before);
}

}  // namespace
}  // namespace quarn::control
