#pragma once
// Directories only their owner may enter: the device directory and the class
// registry's folder live under them.
#include <string>

namespace quarn::files {

// mkdir -p: creates each missing directory of `path` with mode 0700,
// whatever the umask says; directories that exist are left as they are.
// False (with a reason when `error` is given) when a part cannot be made or
// is not a directory.
bool MakePrivateDirectories(const std::string& path, std::string* error = nullptr);

}  // namespace quarn::files
