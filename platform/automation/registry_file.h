#pragma once
// The text form of the class registry file and its safe replacement on disk.
//
//   # comment
//   [CLSID {F7348F3D-007D-40F1-9DB4-56627C0C991C}]
//   Server=/opt/quarn/Quarnocx.so
//
// Sections hold key=value lines. A value is taken verbatim up to the end of
// its line; a backslash escapes itself, and control characters are written as
// \xHH (also \n, \r, \t on reading). Anything else is garbage: the whole file
// is then refused, for reading and for writing, so a file we cannot
// understand is never overwritten.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn::automation {

struct RegistrySection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> values;  // in file order, keys unique

  const std::string* Get(std::string_view key) const;
  void Set(std::string_view key, std::string_view value);
};

struct RegistryDoc {
  std::vector<RegistrySection> sections;  // in file order, names unique

  const RegistrySection* Find(std::string_view name) const;
  RegistrySection& Add(std::string_view name);  // replaces a section of that name by an empty one
  bool Remove(std::string_view name);
};

// Larger files are refused as garbage rather than read into memory.
inline constexpr size_t kMaxRegistryBytes = 4 << 20;

// nullopt for garbage. Repeated sections merge; a repeated key keeps its last value.
std::optional<RegistryDoc> ParseRegistry(std::string_view text);
std::string FormatRegistry(const RegistryDoc& doc);

// Refused: something is at the path that we do not read: not a regular file
// (a FIFO, a device; such a path reads as a missing file), or a file that
// another user could have written (see WhyUntrusted). Its entries are
// absent, and it is never replaced.
enum class RegistryRead { Ok, Unreadable, Garbage, Refused };
// A missing file reads as an empty registry. A refusal for ownership or
// mode says why on standard error (RefuseOnce).
RegistryRead ReadRegistryFile(const std::string& path, RegistryDoc* doc);

// Why a file with this status may not be trusted with code or class
// entries: it must belong to us (the effective user) or to root and must
// not be writable by group or others. Empty when it may.
std::string WhyUntrusted(uid_t owner, mode_t mode);
// Why a module may not be trusted for the directory `dir` it lies in, with
// that directory's owner and mode: whoever can write the directory can
// rename another file over the module between its check and its load. A
// sticky directory of root's (as /tmp) lets no one else rename a module
// that is ours. Empty when it may be trusted.
std::string WhyUntrustedDirectory(const std::string& dir, uid_t owner, mode_t mode, uid_t moduleOwner);
// Writes "quarn: <what> refused: <why>" as one line on standard error,
// once per process for the same line.
void RefuseOnce(const std::string& what, const std::string& why);

// Reads the file under an exclusive lock (<path>.lock), lets `edit` change
// it, and when `edit` returns true replaces the file atomically
// (files::UpdateFile: a temporary file in the same directory, synced, then
// renamed; a new registry is made 0600, an existing one keeps its mode).
// Missing parent directories are created with mode 0700. False when the
// file could not be read as a registry or the new one could not be written;
// the file is then untouched.
bool UpdateRegistryFile(const std::string& path, const std::function<bool(RegistryDoc&)>& edit);

}  // namespace quarn::automation
