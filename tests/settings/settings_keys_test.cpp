// The key tables through their readers: a golden settings file, holding every
// key the loader reads with a value of its own, is read from the real store
// by the loader and shown by the ports page. A key spelled differently in
// the tables and in the file reads as its default and shows up here.
#include "settings/settings_keys.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "engine/config_loader.h"
#include "engine/engine_block.h"
#include "platform/ui/control_id.h"
#include "settings/dialogs/my_conf_sheet.h"
#include "settings/dialogs/prop_ports.h"
#include "settings/settings_store.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/files.h"
#include "tests/support/sandbox.h"

namespace quarn::settings {
namespace {

namespace fs = std::filesystem;
using namespace engine;

// Follows the numbers of one settings file along two paths, into the engine block's fields and
// onto the controls of the ports page. The fixture parses the file with a small reader of its own
// and installs a copy where SettingsStore looks, so expected and actual values come from the same
// text by separate routes. The block test matches entries by position, which makes the order of
// lines in the file part of the test: a new key needs a line and a walk call at the same place.
// The page test looks entries up by name.
const fs::path kGolden = fs::path(QUARN_SOURCE_DIR) / "tests/settings/data/golden.conf";

// The file's key=value lines in order; comments and the section line skipped.
std::vector<std::pair<std::string, int32_t>> GoldenEntries() {
  std::vector<std::pair<std::string, int32_t>> entries;
  std::string text = test::ReadFile(kGolden);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline still counts. The next start then lies past the end of the
    // text, which ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    // The empty test must come first, because line[0] is read right after it.
    if (line.empty() || line[0] == ';' || line[0] == '[' || eq == std::string::npos) continue;
    // Port1On=1 becomes {"Port1On", 1}. Blanks around the key are kept, and std::stoi throws if no
    // number follows the equals sign.
    entries.emplace_back(line.substr(0, eq), std::stoi(line.substr(eq + 1)));
  }
  return entries;
}

// Puts the golden file where the store of the control reads it.
void InstallGolden() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // This leaves only InstallGolden, but GoogleTest skips the test body after a fatal failure
  // during SetUp. Without the check a null pointer would go into fs::path.
  ASSERT_NE(config, nullptr) << "run through tests/isolated.sh";
  const fs::path dir = fs::path(config) / kCompany;
  fs::create_directories(dir);
  // Directory and file name must match the two names passed to SettingsStore in the tests.
  // Overwriting replaces the copy left by an earlier test.
  fs::copy_file(kGolden, dir / "Quarnocx.conf", fs::copy_options::overwrite_existing);
}

class GoldenSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    entries_ = GoldenEntries();
    // Stops a missing or truncated file from letting the loops over the entries pass with little
    // or nothing to compare.
    ASSERT_GT(entries_.size(), 200u) << kGolden;
    InstallGolden();
  }
  // A vector rather than a map: the walk needs the file's order, and the duplicate test needs
  // repeated keys kept.
  std::vector<std::pair<std::string, int32_t>> entries_;
};

// Walks the golden entries in the block's order, each against the field it
// must reach.
class BlockWalk {
 public:
  // Keeps references only, so the entries and the block must outlive the walk.
  BlockWalk(const std::vector<std::pair<std::string, int32_t>>& entries, const EngineBlock& block)
      : entries_(entries), block_(block) {}

  // The next entry as a flag (only 1 counts), a byte, a 32-bit value, or an
  // axis selection (any non-zero value).
  void Flag(size_t offset) {
    Check(
        offset, [](int32_t v) { return v == 1 ? 1 : 0; }, Byte);
  }
  void RawByte(size_t offset) {
    // Keeps the low eight bits, as the block's byte does: 300 is expected as 44 and -1 as 255.
    Check(
        offset, [](int32_t v) { return int64_t(uint8_t(v)); }, Byte);
  }
  void Word(size_t offset) {
    Check(
        offset, [](int32_t v) { return int64_t(v); }, I32);
  }
  void AxisOn(size_t offset) {
    Check(
        offset, [](int32_t v) { return v != 0 ? 1 : 0; }, Byte);
  }
  void PortAddress(size_t offset) {
    // The file holds a choice, not an address. settings::PortAddress translates it, and a choice
    // without an address is expected as 0 in the 16-bit field. The qualifier is needed because
    // this method hides the function of the same name.
    Check(
        offset, [](int32_t v) { return int64_t(settings::PortAddress(v).value_or(0)); },
        [](const EngineBlock& b, size_t off) { return int64_t(b.Get<uint16_t>(off)); });
  }
  size_t Consumed() const { return next_; }

 private:
  static int64_t Byte(const EngineBlock& b, size_t off) { return b.Byte(off); }
  static int64_t I32(const EngineBlock& b, size_t off) { return b.I32(off); }

  template <class Expect, class Read>
  void Check(size_t offset, Expect expect, Read read) {
    ASSERT_LT(next_, entries_.size()) << "the golden file ends before block offset " << offset;
    // Advances before comparing, so a wrong value fails alone and later entries stay aligned with
    // their fields.
    const auto& [key, value] = entries_[next_++];
    EXPECT_EQ(read(block_, offset), expect(value)) << key << "=" << value << " at block offset " << offset;
  }

  const std::vector<std::pair<std::string, int32_t>>& entries_;
  const EngineBlock& block_;
  size_t next_ = 0;
};

TEST_F(GoldenSettings, TheFileHoldsEachKeyOnce) {
  std::set<std::string> keys;
  // A repeated line would shift each later entry of the walk by one field.
  for (const auto& [key, value] : entries_) EXPECT_TRUE(keys.insert(key).second) << key;
}

TEST_F(GoldenSettings, TheLoaderPutsEveryValueInItsField) {
  SettingsStore store(kCompany, "Quarnocx");
  // Zeroed first, so a field the loader leaves alone reads 0 and fails against a non-zero entry.
  alignas(8) std::array<uint8_t, kEngineBlockSize> mem{};
  const EngineBlock block(mem.data());
  ConfigLoader(store, block, /*clockHz=*/1'000'000'000);

  BlockWalk walk(entries_, block);
  walk.Flag(block::kPort1On);
  walk.PortAddress(block::kPort1Address);
  walk.Flag(block::kPort2On);
  walk.PortAddress(block::kPort2Address);
  walk.Word(block::kPulseWidth);
  walk.Word(block::kDirPulse);
  for (int a = 0; a < kAxisCount; ++a) {
    walk.AxisOn(AxisField(a, axis::kOn));
    walk.RawByte(AxisField(a, axis::kStepPin));
    walk.RawByte(AxisField(a, axis::kStepPort));
    walk.Flag(AxisField(a, axis::kStepNeg));
    walk.RawByte(AxisField(a, axis::kDirPin));
    walk.RawByte(AxisField(a, axis::kDirPort));
    walk.Flag(AxisField(a, axis::kDirNeg));
  }
  // The spindle uses the axis layout but has a single entry, and here only 1 switches it on,
  // unlike the axes, where any non-zero value does.
  walk.Flag(AxisField(axis::kSpindle, axis::kOn));
  for (int n = 0; n < input::kCount; ++n) {
    // The emergency input has no active key in the file. It takes three entries instead of four,
    // and a Flag call here would push the rest of the walk off by one.
    if (n != input::kEmergencyEntry) walk.Flag(InputField(n, input::kActive));
    walk.RawByte(InputField(n, input::kPin));
    walk.RawByte(InputField(n, input::kPort));
    walk.Flag(InputField(n, input::kNeg));
  }
  for (int n = 0; n < output::kCount; ++n) {
    walk.Flag(OutputField(n, output::kActive));
    walk.RawByte(OutputField(n, output::kPin));
    walk.RawByte(OutputField(n, output::kPort));
    walk.Flag(OutputField(n, output::kNeg));
  }
  for (int e = 0; e < encoder::kCount; ++e) {
    walk.Flag(EncoderField(e, encoder::kEnabled));
    // Encoder pins and ports are full 32-bit fields, unlike the byte-sized ones above.
    walk.Word(EncoderField(e, encoder::kPinA));
    walk.Word(EncoderField(e, encoder::kPortA));
    walk.Word(EncoderField(e, encoder::kPinB));
    walk.Word(EncoderField(e, encoder::kPortB));
  }
  EXPECT_EQ(walk.Consumed(), entries_.size()) << "the golden file holds keys the loader does not read";
}

TEST_F(GoldenSettings, ThePortsPageShowsTheFile) {
  test::ScriptedPrompts prompts;
  SettingsStore store(kCompany, "Quarnocx");
  auto golden = [&](const std::string& key) {
    for (const auto& [k, v] : entries_)
      if (k == key) return v;
    // Does not stop the test. The -1 returned then stands for an unticked box or an empty combo
    // selection.
    ADD_FAILURE() << key << " is not in the golden file";
    return -1;
  };
  // Key names are spelled out instead of taken from the key tables, so a misspelling there cannot
  // cancel itself out.
  const std::pair<int, const char*> boxes[] = {
      {PropPorts::kIdPort1On, "Port1On"}, {PropPorts::kIdPort2On, "Port2On"}, {PropPorts::kIdXAxis, "XAxisOn"},
      {PropPorts::kIdYAxis, "YAxisOn"},   {PropPorts::kIdZAxis, "ZAxisOn"},   {PropPorts::kIdAAxis, "AAxisOn"},
      {PropPorts::kIdBAxis, "BAxisOn"},   {PropPorts::kIdCAxis, "CAxisOn"},   {PropPorts::kIdSpindle, "SpindleControl"},
  };
  prompts.onModal = [&](QDialog& sheet) {
    for (const auto& [id, key] : boxes) {
      auto* box = ui::FindControl<QCheckBox>(&sheet, id);
      ASSERT_NE(box, nullptr) << id;
      EXPECT_EQ(box->isChecked(), golden(key) == 1) << key;
    }
    // The stored number is the list index itself, the same number that PortAddress turns into an
    // address for the block.
    EXPECT_EQ(ui::FindControl<QComboBox>(&sheet, PropPorts::kIdPort1Address)->currentIndex(), golden("Port1Address"));
    EXPECT_EQ(ui::FindControl<QComboBox>(&sheet, PropPorts::kIdPort2Address)->currentIndex(), golden("Port2Address"));
    // Ends the modal loop, which lets ShowConfigSheet return.
    ui::FindControl<QPushButton>(&sheet, ui::IDCANCEL)->click();
  };
  EXPECT_EQ(ShowConfigSheet(store), ui::IDCANCEL);
}

}  // namespace
}  // namespace quarn::settings
