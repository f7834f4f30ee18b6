#pragma once
// What readers and writers of the machine settings see: one flat section of
// named values, integers and reals kept as text. Every read goes to the store
// with the caller's own default, so a value written by one page is what the
// next reader sees. The loader and the pages take these interfaces, so they
// run on the real file and on in-memory settings alike.
//
// Qt-free, and header-only as far as the loader is concerned: it calls only
// the virtual GetInt.
#include <cstdint>
#include <string>
#include <string_view>

namespace quarn::settings {

class SettingsReader {
 public:
  virtual ~SettingsReader() = default;

  // The stored integer, or `fallback` when the key is absent (or its text is
  // not a decimal 32-bit integer).
  virtual int32_t GetInt(std::string_view key, int32_t fallback) const = 0;
  // The stored text, or `fallback` when the key is absent.
  virtual std::string GetString(std::string_view key, std::string_view fallback) const = 0;

  // A real: the stored text (or `fallbackText`) through ParseReal, so a stored
  // text that is not a number reads 0.0, not the default.
  virtual double GetReal(std::string_view key, std::string_view fallbackText) const;
  // A selection counts only when it holds exactly 1.
  bool IsSelected(std::string_view key, int32_t fallback) const { return GetInt(key, fallback) == 1; }
};

class SettingsWriter {
 public:
  virtual ~SettingsWriter() = default;

  // Nobody examines the outcome of a write; failures go unreported.
  virtual void WriteInt(std::string_view key, int32_t value) = 0;
  virtual void WriteString(std::string_view key, std::string_view value) = 0;

  // A real as text with `digits` significant digits (FormatReal).
  void WriteReal(std::string_view key, double value, int digits);

  // Use SettingsBatch rather than these. Between the outermost BeginBatch
  // and its EndBatch a writer may hold its writes back (reads through it
  // still see them) and store them all at once at EndBatch.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
};

// Makes the writes of a save one change of the store: on the settings file,
// every write through `writer` while the batch lives lands in one atomic
// replacement of the file when the batch ends, so a save is never half
// written and another process's keys are never lost. Batches nest; the
// outermost one stores. Use one around every save that writes more than
// one key (a page's OnOK, a dialog's OK):
//
//   void MyPage::OnOK() {
//     SettingsBatch batch(settings_);
//     settings_.WriteInt(kA, a_);
//     settings_.WriteReal(kB, b_, kBDigits);
//   }  // both stored here
class SettingsBatch {
 public:
  explicit SettingsBatch(SettingsWriter& writer) : writer_(writer) { writer_.BeginBatch(); }
  ~SettingsBatch() { writer_.EndBatch(); }
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;

 private:
  SettingsWriter& writer_;
};

// Both sides, for pages and dialogs that load and save.
class Settings : public SettingsReader, public SettingsWriter {};

}  // namespace quarn::settings
