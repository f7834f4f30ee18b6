/*
 * Carries reals over the text calls: a read parses the stored or fallback text, a write formats
 * the number first.
 */
#include "settings/settings_reader.h"

#include "settings/real_text.h"

namespace quarn::settings {

double SettingsReader::GetReal(std::string_view key, std::string_view fallbackText) const {
  return ParseReal(GetString(key, fallbackText));
}

void SettingsWriter::WriteReal(std::string_view key, double value, int digits) {
  WriteString(key, FormatReal(value, digits));
}

}  // namespace quarn::settings
