#include "platform/device/device.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/device/socket_io.h"
#include "platform/device/wire.h"
#include "platform/files/private_dir.h"

namespace quarn::device {

namespace {

const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// Both callers pass a stat taken without following links, so a symbolic link to a socket fails the
// type test.
bool OwnSocket(const struct stat& st) { return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid(); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Hello out, HelloAck back, both with our magic and version.
bool Greet(int fd) {
  // One deadline covers the send and every wait, so idle wakeups cannot stretch it.
  detail::Deadline deadline(CurrentIoOptions().timeoutMs);
  auto hello = wire::EncodeHello({});
  if (detail::SendPacket(fd, hello, {}, -1, deadline) != detail::IoStatus::Ok) return false;
  // The spare byte keeps a packet that is one byte too long from being cut to the right length.
  uint8_t buffer[wire::kHelloSize + 1];
  for (;;) {
    if (detail::WaitReadable(fd, deadline) != detail::IoStatus::Ok) return false;
    detail::Received info;
    detail::ReceivedFds fds;
    detail::IoStatus s = detail::ReceivePacket(fd, buffer, &info, &fds);
    if (s == detail::IoStatus::Timeout) continue;  // woken for nothing
    if (s != detail::IoStatus::Ok || info.truncated || fds.count() != 0) return false;
    wire::Hello ack;
    if (wire::DecodeHello({buffer, info.size}, &ack) != wire::WireError::None) return false;
    return ack.kind == wire::Kind::HelloAck && ack.version == wire::kProtocolVersion && ack.status == 0;
  }
}

}  // namespace

std::string FallbackRuntimeDirectory() {
  const char* tmp = NonEmptyEnv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/quarn-" + std::to_string(::geteuid());
}

DeviceDirectoryChoice ChooseRuntimeDirectory() {
  if (const char* runtime = NonEmptyEnv("XDG_RUNTIME_DIR")) return {std::string(runtime) + "/quarn", {}};
  // The login manager makes this one; we never do (nor /run/user itself).
  const std::string user = "/run/user/" + std::to_string(::geteuid());
  struct stat st;
  if (::lstat(user.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return {user + "/quarn", {}};
  std::string base = FallbackRuntimeDirectory();
  return {base, base};
}

DeviceDirectoryChoice ChooseDeviceDirectory() {
  if (const char* dir = NonEmptyEnv("QUARN_DEVICE_DIR")) return {dir, {}};
  DeviceDirectoryChoice choice = ChooseRuntimeDirectory();
  choice.path += "/devices";
  return choice;
}

bool PrepareDirectory(const DeviceDirectoryChoice& choice, std::string* error) {
  if (!choice.privateBase.empty() && !PreparePrivateDirectory(choice.privateBase, error)) return false;
  return files::MakePrivateDirectories(choice.path, error);
}

std::string DeviceDirectory() { return ChooseDeviceDirectory().path; }

// Creates only the last path component, so the parent must exist. A directory just made goes
// through the same checks as one found there.
bool PreparePrivateDirectory(const std::string& dir, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = dir + ": " + why;
    return false;
  };
  if (::mkdir(dir.c_str(), 0700) == 0)
    ::chmod(dir.c_str(), 0700);  // whatever the umask says
  else if (errno != EEXIST)
    return fail(std::strerror(errno));
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail("not a directory");
  if (st.st_uid != ::geteuid()) return fail("owned by another user");
  // Any group or other bit is enough to refuse: 0750 & 077 leaves 050, while 0700 leaves 0.
  if (st.st_mode & 077) return fail("open to other users (mode must be 0700)");
  return true;
}

std::string ClassDirectory(const GUID& interfaceClass) {
  return DeviceDirectory() + "/" + automation::ToString(interfaceClass);
}

std::vector<std::string> EnumerateInterfaces(const GUID& interfaceClass) {
  std::string dir = ClassDirectory(interfaceClass);
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return {};
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // An entry that vanished since readdir fails the fstatat and is left out.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && OwnSocket(st)) names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const auto& n : names) {
    std::string path = dir;
    path += '/';
    path += n;
    paths.push_back(std::move(path));
  }
  return paths;
}

// Non-blocking, so that Reset on an event with no signal returns at once. If eventfd fails, Set
// and Reset do nothing and IsSet is false.
Event::Event(bool manualReset, bool initiallySignalled)
    : fd_(::eventfd(initiallySignalled ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK)), manual_(manualReset) {}

Event::~Event() { CloseFd(fd_); }

void Event::Set() {
  if (fd_ < 0) return;
  // An eventfd counts; one pending signal is all an event holds.
  if (IsSet()) return;
  uint64_t one = 1;
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Event::Reset() {
  if (fd_ < 0) return;
  uint64_t v;
  // One read returns the whole count and zeroes it; with no signal it fails with EAGAIN, which
  // ends the loop.
  while (::read(fd_, &v, sizeof v) < 0 && errno == EINTR) {
  }
}

bool Event::IsSet() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Takes ownership of `fd`. The refusal flag is read once, here, so RefuseDescriptors has to come
// before construction, as in OpenDevice.
DeviceHandle::DeviceHandle(int fd) : fd_(fd), refusesDescriptors_(fd >= 0 && detail::RefusesDescriptors(fd)) {}

DeviceHandle::DeviceHandle(DeviceHandle&& o) noexcept
    : fd_(o.fd_),
      nextSequence_(o.nextSequence_),
      blocking_(o.blocking_),
      receiveTimeoutUs_(o.receiveTimeoutUs_),
      refusesDescriptors_(o.refusesDescriptors_) {
  // Otherwise both destructors would close the same descriptor.
  o.fd_ = -1;
}

DeviceHandle& DeviceHandle::operator=(DeviceHandle&& o) noexcept {
  if (this != &o) {
    CloseFd(fd_);
    fd_ = o.fd_;
    // The counter and receive settings describe this very socket and must travel with it:
    // restarting at 1 could let a late reply to an old request match a new one.
    nextSequence_ = o.nextSequence_;
    blocking_ = o.blocking_;
    receiveTimeoutUs_ = o.receiveTimeoutUs_;
    refusesDescriptors_ = o.refusesDescriptors_;
    o.fd_ = -1;
  }
  return *this;
}

DeviceHandle::~DeviceHandle() { CloseFd(fd_); }

DeviceHandle OpenDevice(const std::string& path) {
  sockaddr_un addr;
  if (path.empty() || !detail::FillUnixAddress(path, &addr)) return {};
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !OwnSocket(st)) return {};
  // SOCK_SEQPACKET keeps each message a packet of its own. In non-blocking mode a connect that
  // cannot finish at once fails instead of stalling the caller.
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {};
  // A driver has no descriptor to give us; where the kernel can, it is kept
  // from sending any (older kernels: a reply with one is refused).
  detail::RefuseDescriptors(fd);
  int rc;
  do rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno == EISCONN) rc = 0;  // an interrupted connect that went through
  if (rc != 0 || !Greet(fd)) {
    CloseFd(fd);
    return {};
  }
  return DeviceHandle(fd);
}

}  // namespace quarn::device
