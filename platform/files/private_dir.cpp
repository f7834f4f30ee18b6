/*
 * Creates the path one prefix at a time, parents before children, and accepts an existing entry
 * only when stat() finds a directory there.
 */
#include "platform/files/private_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quarn::files {

bool MakePrivateDirectories(const std::string& path, std::string* error) {
  // Starting at 1 keeps a leading slash from giving an empty part.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) == 0) {
      ::chmod(part.c_str(), 0700);  // whatever the umask says
      continue;
    }
    struct stat st;
    if (errno != EEXIST || ::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      if (error) *error = "cannot create directory " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace quarn::files
