#pragma once
// Whole files: every reader and writer of a file read or written as one
// piece (the settings, the class registry, layouts, the machine's HAL file,
// the demo script) goes through here, so there is one rule for each:
//
//  - reading: only a regular file is read, up to a limit; the open never
//    waits, so a FIFO or a device in the file's place is refused at once;
//  - replacing: the new bytes go to a temporary file made exclusively in
//    the target's directory (never through a link), synced to the disk,
//    given the old file's mode, then renamed over the target. Readers see
//    the old file or the new one, never half of one; a failed write leaves
//    the old file as it was; a target that is not a regular file (a FIFO,
//    a device, a directory) is refused, never replaced;
//  - updating: the same replacement under an exclusive lock, between
//    processes, around a read of what is there now.
//
// Plain POSIX, no Qt.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/fd.h"

namespace quarn::files {

enum class ReadStatus {
  Ok,
  Missing,     // nothing at the path (or a part of it is not a directory)
  NotRegular,  // a FIFO, a device, a directory, a socket
  TooLarge,    // a regular file past the limit
  Unreadable,  // it cannot be opened or read (permissions, an I/O error)
};

// Opens `path` for reading when it is a regular file; `status` says what
// was found. The open does not wait for a FIFO's writer nor take a
// terminal; the descriptor blocks again once it is known to be a regular
// file. `st`, when given, gets the file's status whenever it was opened.
Fd OpenRegularFile(const std::string& path, ReadStatus* status, struct stat* st = nullptr);

struct FileText {
  ReadStatus status = ReadStatus::Missing;
  std::string bytes;  // the whole file, when Ok
  struct stat st {};  // the file's status after the read, whenever it was opened
};
// The whole of a regular file of at most `limit` bytes.
FileText ReadFile(const std::string& path, size_t limit);

// What a replacement does with a symbolic link at the path: Follow writes
// the file it names (the link stays; a dangling link fails); Refuse takes
// the link for what it is, not a regular file.
enum class Links { Follow, Refuse };

struct ReplaceOptions {
  Links links = Links::Follow;
  // A new file's mode: `mode` less the umask, as open(2) makes a file, or
  // exactly `mode` when `exact`.
  mode_t mode = 0666;
  bool exact = false;
  // An existing file keeps its mode, unless that has one of these bits:
  // then it gets `mode`, exactly.
  mode_t tighten = 0;
  // An existing file of another user is refused (NotOurs) rather than
  // replaced by one of ours.
  bool ownOnly = false;
};

enum class WriteStatus { Ok, NotRegular, NotOurs, Failed };

struct WriteResult {
  WriteStatus status = WriteStatus::Failed;
  std::string error;     // why it was not written, for a message: "not a regular file", strerror's text
  std::string target;    // the file written to: the path, or the file its link names
  bool written = false;  // Ok and the file replaced (an update may keep it as it is)
  struct stat st {};     // the new file's status, when written
  uid_t owner = 0;       // the existing file's owner, for NotOurs
  explicit operator bool() const { return status == WriteStatus::Ok; }
};

// Replaces the file at `path` by `bytes`, whole or not at all (see above).
WriteResult ReplaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});

// What an update's edit asks for.
enum class Edit {
  Keep,   // the file stays as it is (an update still tightens its mode)
  Write,  // replace it with the bytes given
  Fail,   // leave it and fail: what is there could not be read
};

// Makes the missing directories above the target with mode 0700 (whatever
// the umask), then, under an exclusive lock on <target>.lock (a file of
// mode 0600, never opened through a link), lets `edit` read the target as
// it is now and give the new bytes, and replaces it as ReplaceFile does.
// Every process updating the file this way sees the others' updates.
WriteResult UpdateFile(const std::string& path, const ReplaceOptions& options,
                       const std::function<Edit(const std::string& target, std::string* bytes)>& edit);

}  // namespace quarn::files
