#pragma once
// What the input and output pins pages share: rows of a check box (ticked
// means active low), a port field and a pin field, each row greyed unless
// its signal or axis is selected. Greyed rows stay editable and are saved
// like the others; the pages differ in their rows, the order they save in,
// and whether ports are range-checked.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "settings/dialogs/config_page.h"

class QCheckBox;

namespace quarn::settings {

class PinRowsPage : public ConfigPage {
  Q_OBJECT
 public:
  // A row's keys, each with the page's own default.
  struct Keys {
    const char* select;  // greys the row unless it holds exactly 1; nullptr: never greyed
    int32_t selectDefault;
    const char* neg;
    int32_t negDefault;
    const char* pin;
    int32_t pinDefault;
    const char* port;
    int32_t portDefault;
  };
  struct Row {
    int checkId;
    const char* caption;
    int portId;
    int pinId;
    Keys keys;
  };
  struct PortRange {
    int32_t min, max;
  };
  enum class Field { Pin, Port, Neg };

  // A row's fields after its box, in dialog units.
  static constexpr int kFieldWidth = 20;
  static constexpr int kFieldGap = 3;

  bool DoDataExchange(bool save) override;

 protected:
  // `rows` outlive the page; every port member starts at `initialPort`;
  // with `portRange`, a port read from its field must lie in it.
  PinRowsPage(int templateId, const char* caption, Settings& settings, std::span<const Row> rows, int32_t initialPort,
              std::optional<PortRange> portRange);

  // Row `i`'s box at (x, y + 1) and its port and pin fields after it, in
  // dialog units.
  void AddRow(size_t i, int x, int y, int boxWidth);
  // Greying and polarities from the store, the polarities taken into the
  // members (a transfer that checks the fields too), then pins and ports.
  void Load() override;

  void Write(size_t row, Field field);

  std::span<const Row> rows_;

 private:
  std::optional<PortRange> portRange_;
  std::vector<QCheckBox*> boxes_;
  std::vector<int32_t> polarity_;
  std::vector<int32_t> pin_;
  std::vector<int32_t> port_;
};

}  // namespace quarn::settings
