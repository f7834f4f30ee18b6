#pragma once
// The per-user profile: integer and string values in sections, kept in
// $XDG_CONFIG_HOME/<company>/<application>.conf (the INI form of
// ini_text.h). Every write is one atomic replacement of the file under a
// lock, flushed to disk at once, that changes only its own keys' lines
// (files::UpdateFile). A read checks the file (inode, size, modification
// time) and parses it again only when it has changed, so a second process
// sees a write at its next read. Only a regular file is read; anything else
// at the path (a FIFO, a device) reads as a missing file and is never
// written. The file is its user's alone, since it says what drives a
// machine's pins: it is made 0600 and its missing folders 0700 whatever the
// umask, an existing file that group or others may write is made 0600 at
// its next write, and a file of another user is read but never written (a
// write fails, and says so on standard error once). Integers are decimal
// text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::profile {

class Profile {
 public:
  Profile(std::string company, std::string application);

  const std::string& company() const { return company_; }
  const std::string& application() const { return application_; }
  std::string FilePath() const;

  // The stored text parsed as a decimal integer (ParseInt); `fallback` when
  // absent or when the text is not one.
  int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const;
  std::optional<std::string> GetString(const std::string& section, const std::string& key) const;
  std::string GetString(const std::string& section, const std::string& key, const std::string& fallback) const;
  // False when the store cannot be written.
  bool WriteInt(const std::string& section, const std::string& key, int32_t value);
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool Remove(const std::string& section, const std::string& key);
  // Several keys of one section as one replacement of the file: all or none.
  struct Change {
    std::string key;
    std::optional<std::string> value;  // nullopt removes the key
  };
  bool Write(const std::string& section, const std::vector<Change>& changes);

 private:
  std::string company_;
  std::string application_;
};

// A decimal 32-bit integer, blanks around it allowed; nothing for any other
// text (a number with trailing characters, or one beyond 32 bits).
std::optional<int32_t> ParseInt(std::string_view text);

// The file name, without directory and extension, of the module that holds
// `address` (found with dladdr); "" when it cannot be told.
std::string ModuleStem(const void* address);

}  // namespace quarn::profile
