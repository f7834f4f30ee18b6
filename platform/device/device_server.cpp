#include "platform/device/device_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/device/socket_io.h"
#include "platform/files/private_dir.h"
#include "platform/device/wire.h"

namespace quarn::device {

namespace {

constexpr size_t kMaxClients = 64;
// A client that does not read its replies must not stall the others for long.
constexpr int kReplySendMs = 100;

std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// A socket at `path` that nobody answers any more.
bool IsStaleSocket(const sockaddr_un& addr) {
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  bool stale = rc != 0 && errno == ECONNREFUSED;
  ::close(fd);
  return stale;
}

// Maps [offset, offset + length) of a caller's region. Only sealed regions
// are taken: one that could shrink would fault us on access.
std::shared_ptr<MappedRegion> MapRegion(int fd, uint64_t offset, uint32_t length, bool* ok) {
  *ok = false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return nullptr;
  int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0 || !(seals & F_SEAL_SHRINK)) return nullptr;
  uint64_t size = uint64_t(st.st_size);
  if (offset > size || length > size - offset) return nullptr;
  *ok = true;
  if (length == 0) return nullptr;
  uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
  uint64_t base = offset / page * page;
  size_t mapLength = size_t(offset - base) + length;
  void* p = ::mmap(nullptr, mapLength, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(base));
  if (p == MAP_FAILED) {
    *ok = false;
    return nullptr;
  }
  auto* mapBase = static_cast<uint8_t*>(p);
  return std::make_shared<MappedRegion>(mapBase, mapLength, mapBase + (offset - base), length);
}

}  // namespace

MappedRegion::~MappedRegion() {
  if (mapBase_ && mapLength_) ::munmap(mapBase_, mapLength_);
}

struct DeviceServer::Impl {
  struct Client {
    int fd = -1;
    bool greeted = false;
  };

  GUID interfaceClass;
  std::string name;
  std::string deviceDir;
  int listenFd = -1;
  int wakeFd = -1;
  std::atomic<bool> stopped{false};
  bool bound = false;
  dev_t boundDev = 0;
  ino_t boundIno = 0;
  std::vector<Client> clients;
  std::vector<pollfd> pollSet;  // kept between rounds: no allocation per request
  std::vector<uint8_t> buffer = std::vector<uint8_t>(wire::kMaxMessageSize);

  void Accept();
  // False when the client is to be dropped.
  bool Receive(Client& c, const RequestHandler& handler);
  bool Handle(Client& c, std::span<const uint8_t> message, const detail::Received& info, detail::ReceivedFds& fds,
              const RequestHandler& handler);
  bool SendReply(Client& c, const wire::Reply& reply);
  bool Fail(Client& c, uint32_t sequence) {
    wire::Reply r;
    r.sequence = sequence;
    r.status = wire::ReplyStatus::Failed;
    return SendReply(c, r);
  }
};

DeviceServer::DeviceServer(const GUID& interfaceClass, std::string name, std::string deviceDir)
    : impl_(std::make_unique<Impl>()) {
  impl_->interfaceClass = interfaceClass;
  impl_->name = std::move(name);
  impl_->deviceDir = std::move(deviceDir);
  impl_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  path_ = impl_->deviceDir + "/" + automation::ToString(interfaceClass) + "/" + impl_->name;
}

DeviceServer::~DeviceServer() {
  for (auto& c : impl_->clients) ::close(c.fd);
  if (impl_->listenFd >= 0) ::close(impl_->listenFd);
  // Only our own socket: another server may have taken the name since.
  struct stat st;
  if (impl_->bound && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == impl_->boundDev &&
      st.st_ino == impl_->boundIno)
    ::unlink(path_.c_str());
  if (impl_->wakeFd >= 0) ::close(impl_->wakeFd);
}

bool DeviceServer::Listen(std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (impl_->listenFd >= 0) return fail("already listening on " + path_);
  const std::string& name = impl_->name;
  if (!IsPlainName(name)) return fail("bad interface name \"" + name + "\"");
  if (impl_->wakeFd < 0) return fail(ErrnoText("cannot create the stop event for", path_));
  sockaddr_un addr;
  if (!detail::FillUnixAddress(path_, &addr)) return fail("socket path too long: " + path_);
  std::string classDir = impl_->deviceDir + "/" + automation::ToString(impl_->interfaceClass);
  if (!files::MakePrivateDirectories(classDir, error)) return false;

  struct stat st;
  if (::lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return fail(path_ + " exists and is not a socket");
    if (!IsStaleSocket(addr)) return fail(path_ + " is in use by another server");
    ::unlink(path_.c_str());
  }

  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(ErrnoText("cannot create socket for", path_));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::string why = ErrnoText("cannot bind", path_);
    ::close(fd);
    return fail(why);
  }
  if (::listen(fd, 64) != 0 || ::lstat(path_.c_str(), &st) != 0) {
    std::string why = ErrnoText("cannot listen on", path_);
    ::close(fd);
    ::unlink(path_.c_str());
    return fail(why);
  }
  impl_->listenFd = fd;
  impl_->bound = true;
  impl_->boundDev = st.st_dev;
  impl_->boundIno = st.st_ino;
  return true;
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

void DeviceServer::Serve(const RequestHandler& handler) {
  while (ServeOnce(handler, -1)) {
  }
}

void DeviceServer::Stop() {
  impl_->stopped.store(true);
  uint64_t one = 1;
  if (impl_->wakeFd >= 0) (void)!::write(impl_->wakeFd, &one, sizeof one);
}

bool DeviceServer::ServeOnce(const RequestHandler& handler, int timeoutMs) {
  Impl& s = *impl_;
  if (s.stopped.load() || s.listenFd < 0) return false;
  std::vector<pollfd>& fds = s.pollSet;
  fds.clear();
  fds.push_back({s.wakeFd, POLLIN, 0});
  fds.push_back({s.listenFd, POLLIN, 0});
  for (const auto& c : s.clients) fds.push_back({c.fd, POLLIN, 0});
  int n = ::poll(fds.data(), nfds_t(fds.size()), timeoutMs < 0 ? -1 : timeoutMs);
  if (n < 0) return !s.stopped.load();  // EINTR: the caller's loop comes back
  if (s.stopped.load()) return false;
  if (n == 0) return true;

  // Clients first, by their place in the poll set; then new connections.
  size_t kept = 0;
  for (size_t i = 0; i < s.clients.size(); ++i) {
    Impl::Client c = s.clients[i];
    short ev = fds[2 + i].revents;
    bool keep = true;
    if (ev & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) keep = (ev & POLLNVAL) == 0 && s.Receive(c, handler);
    if (keep)
      s.clients[kept++] = c;
    else
      ::close(c.fd);
  }
  s.clients.resize(kept);
  if (fds[1].revents & POLLIN) s.Accept();
  return !s.stopped.load();
}

void DeviceServer::Impl::Accept() {
  for (;;) {
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: no more waiting
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid() ||
        clients.size() >= kMaxClients) {
      ::close(fd);
      continue;
    }
    clients.push_back({fd, false});
  }
}

// One packet per client and round: the next poll says whether more wait,
// which costs nothing extra when requests come one at a time, and no
// client starves the others.
bool DeviceServer::Impl::Receive(Client& c, const RequestHandler& handler) {
  detail::Received info;
  detail::ReceivedFds fds;
  switch (detail::ReceivePacket(c.fd, buffer, &info, &fds)) {
    case detail::IoStatus::Ok: break;
    case detail::IoStatus::Timeout: return true;
    case detail::IoStatus::Closed:
    case detail::IoStatus::Error: return false;
  }
  return Handle(c, {buffer.data(), info.size}, info, fds, handler);
}

bool DeviceServer::Impl::Handle(Client& c, std::span<const uint8_t> message, const detail::Received& info,
                                detail::ReceivedFds& fds, const RequestHandler& handler) {
  if (!c.greeted) {
    wire::Hello hello;
    if (info.truncated || fds.count() != 0 || wire::DecodeHello(message, &hello) != wire::WireError::None ||
        hello.kind != wire::Kind::Hello)
      return false;
    bool same = hello.version == wire::kProtocolVersion;
    auto ack = wire::EncodeHello({wire::Kind::HelloAck, wire::kProtocolVersion, same ? 0u : 1u});
    detail::Deadline deadline(kReplySendMs);
    if (detail::SendPacket(c.fd, ack, {}, -1, deadline) == detail::IoStatus::Closed || !same) return false;
    c.greeted = true;
    return true;
  }

  wire::Request request;
  wire::WireError error = info.truncated ? wire::WireError::TooLarge : wire::DecodeRequest(message, &request);
  if (error != wire::WireError::None) {
    // Answer what can be answered; drop a peer that does not speak requests.
    std::optional<uint32_t> sequence = wire::RequestSequence(message);
    return sequence && Fail(c, *sequence);
  }
  if (info.controlTruncated) return Fail(c, request.sequence);

  DeviceRequest r;
  r.code = request.code;
  r.input = request.input;
  r.outputLength = request.outputLength;
  if (wire::IsDirectOutput(request.code)) {
    if (fds.count() != 1) return Fail(c, request.sequence);
    int regionFd = fds.Take();
    bool ok;
    r.region = MapRegion(regionFd, request.regionOffset, request.outputLength, &ok);
    ::close(regionFd);  // the mapping stays
    if (!ok) return Fail(c, request.sequence);
  } else if (fds.count() != 0) {
    return Fail(c, request.sequence);
  }

  DeviceReply answer = handler(r);
  r.region.reset();
  wire::Reply reply;
  reply.sequence = request.sequence;
  switch (answer.disposition) {
    case Disposition::Pending: return true;
    case Disposition::Fail: return Fail(c, request.sequence);
    case Disposition::Complete: break;
  }
  if (wire::IsDirectOutput(request.code)) {
    reply.returned = answer.returned < request.outputLength ? answer.returned : request.outputLength;
  } else {
    size_t n = answer.output.size() < request.outputLength ? answer.output.size() : request.outputLength;
    reply.payload = {answer.output.data(), n};
    reply.returned = uint32_t(n);
  }
  return SendReply(c, reply);
}

bool DeviceServer::Impl::SendReply(Client& c, const wire::Reply& reply) {
  auto head = wire::EncodeReplyHeader(reply);
  detail::Deadline deadline(kReplySendMs);
  // A reply that finds no room is dropped: the caller sees its call pending.
  return detail::SendPacket(c.fd, head, reply.payload, -1, deadline) != detail::IoStatus::Closed;
}

}  // namespace quarn::device
