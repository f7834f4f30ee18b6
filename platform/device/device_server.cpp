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
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/device/socket_io.h"
#include "platform/device/wire.h"
#include "platform/files/private_dir.h"

namespace quarn::device {

namespace {

// Compared with the size of `connections`, so a connection that has ended still counts until Reap
// removes it. A client above the limit is accepted and closed at once, not left waiting in the
// backlog.
constexpr size_t kMaxClients = 64;

// Reads errno, so callers build the text before close() or another call can change it.
std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// A socket at `path` that nobody answers any more.
bool IsStaleSocket(const sockaddr_un& addr) {
  // Non-blocking, so a live server with a full backlog yields EAGAIN instead of holding up Listen.
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  // Just ECONNREFUSED proves that nobody listens. Any other outcome, a failed socket() included,
  // counts as live, because Listen unlinks what is reported stale. The result is taken before
  // close() can alter errno.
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
  // The offset is checked first so that the subtraction cannot wrap. With size 8192 and offset
  // 8000, 192 bytes remain, so a length of 200 is refused.
  if (offset > size || length > size - offset) return nullptr;
  *ok = true;
  // mmap rejects a zero length. An empty region is still valid, which is why callers must look at
  // `ok` and not at the null pointer.
  if (length == 0) return nullptr;
  uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
  // mmap wants a page-aligned file offset, so the mapping starts at the page holding `offset` and
  // the caller's bytes lie further in. With 4096-byte pages, offset 5000 and length 100, base is
  // 4096, mapLength is 904 + 100 = 1004, and the data begins 904 bytes into the mapping.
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

// Unmaps from mapBase_, not data_: munmap needs the page-aligned start, and data_ may lie inside
// the first page.
MappedRegion::~MappedRegion() {
  if (mapBase_ && mapLength_) ::munmap(mapBase_, mapLength_);
}

struct DeviceServer::Impl {
  // Waiting turns to Greeted (its own thread, on a good hello) or to Dropped
  // (Accept, to make room) exactly once.
  enum class Stage { Waiting, Greeted, Dropped };
  struct Connection {
    uint64_t id = 0;
    int fd = -1;  // shut and closed by its own thread when it ends, under connectionsLock
    std::thread thread;
    std::atomic<bool> ended{false};
    std::atomic<Stage> stage{Stage::Waiting};
  };

  GUID interfaceClass;
  std::string name;
  std::string deviceDir;
  int listenFd = -1;
  int wakeFd = -1;
  std::atomic<bool> stopped{false};
  bool bound = false;
  // Device and inode of the socket file as bound, by which the destructor recognises it under a
  // name that may have changed hands.
  dev_t boundDev = 0;
  ino_t boundIno = 0;
  uint64_t nextClient = 1;

  // Held while a connection's fd is closed and set to -1, so that Connected and the destructor
  // cannot act on a descriptor number the system has already given to something else.
  std::mutex connectionsLock;
  std::vector<std::unique_ptr<Connection>> connections;

  // The handlers of the Serve or ServeOnce call that runs, if one does;
  // held while a handler runs, so that requests are handled one at a time.
  std::mutex serveLock;
  std::condition_variable serving;
  // Borrowed from the caller of Serve or ServeOnce, and null outside such a call.
  const RequestHandler* handler = nullptr;
  const ClientGoneHandler* gone = nullptr;
  bool ending = false;

  void BeginServing(const RequestHandler* h, const ClientGoneHandler* g) {
    {
      std::lock_guard lock(serveLock);
      handler = h;
      gone = g;
    }
    serving.notify_all();
  }
  // Taking serveLock waits out a handler that is still running. Once this returns no thread uses
  // the caller's function objects, so they may be destroyed.
  void EndServing() {
    std::lock_guard lock(serveLock);
    handler = nullptr;
    gone = nullptr;
  }
  // Waits until a Serve call runs; false when the server ends first.
  bool AwaitServing(std::unique_lock<std::mutex>& lock) {
    serving.wait(lock, [this] { return handler != nullptr || ending; });
    // `ending` wins even if a handler is set; on true the lock is held and `handler` is not null.
    return !ending;
  }

  // One round of the serving thread: new connections, or the stop event.
  bool Round(int timeoutMs);
  void Accept();
  void Reap();
  // Whether a new connection has a slot, dropping the oldest one that has
  // not said hello when none is free. Under connectionsLock.
  bool MakeRoom();
  void RunConnection(Connection& c);
  // False when the client is to be dropped.
  bool Greet(Connection& c, std::span<const uint8_t> message, const detail::Received& info,
             const detail::ReceivedFds& fds);
  // What a request leaves to do: the reply to send, as the first `size`
  // bytes of the reply buffer (none for a request left pending), and
  // whether the client stays.
  struct Outcome {
    size_t size = 0;
    bool keep = true;
  };
  // `buffer` is the connection's reply buffer (wire::kMaxReplySize bytes).
  // The reply is sent by the caller, so that the connection's thread waits
  // in the kernel with none of these frames to return through afterwards.
  Outcome Handle(Connection& c, std::span<const uint8_t> message, const detail::Received& info,
                 detail::ReceivedFds& fds, std::span<uint8_t> buffer);
  static Outcome Framed(std::span<uint8_t> buffer, const wire::Reply& reply);
  static Outcome Fail(std::span<uint8_t> buffer, uint32_t sequence) {
    wire::Reply r;
    r.sequence = sequence;
    r.status = wire::ReplyStatus::Failed;
    return Framed(buffer, r);
  }
};

namespace {

// No waiting for room: a client that leaves its replies unread would stall
// every other one. It is disconnected instead. One attempt straight from
// here; SendPacket tries again and names a failure.
bool SendReply(int fd, std::span<const uint8_t> packet) {
  if (detail::SendTo(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) return true;
  const detail::Deadline now(0);
  return detail::SendPacket(fd, packet, {}, -1, now) == detail::IoStatus::Ok;
}

}  // namespace

DeviceServer::DeviceServer(const GUID& interfaceClass, std::string name, std::string deviceDir)
    : impl_(std::make_unique<Impl>()) {
  impl_->interfaceClass = interfaceClass;
  impl_->name = std::move(name);
  impl_->deviceDir = std::move(deviceDir);
  impl_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Built from impl_->name because the parameter has been moved from by now. A failed eventfd is
  // not reported here but by Listen.
  path_ = impl_->deviceDir + "/" + automation::ToString(interfaceClass) + "/" + impl_->name;
}

// Any Serve or ServeOnce call must have returned before this runs. `ending` is set before the
// joins because a thread may be waiting for a handler, where a socket shutdown would not wake it;
// gone handlers are not called for connections that end this way.
DeviceServer::~DeviceServer() {
  Impl& s = *impl_;
  {
    std::lock_guard lock(s.serveLock);
    s.ending = true;
  }
  s.serving.notify_all();
  {
    // Wakes every connection thread from its receive.
    std::lock_guard lock(s.connectionsLock);
    for (auto& c : s.connections)
      if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
  }
  // Joined without connectionsLock: each thread takes that lock to close its descriptor, so
  // holding it here would deadlock.
  for (auto& c : s.connections)
    if (c->thread.joinable()) c->thread.join();
  if (s.listenFd >= 0) ::close(s.listenFd);
  // Only our own socket: another server may have taken the name since.
  struct stat st;
  if (s.bound && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == s.boundDev && st.st_ino == s.boundIno)
    ::unlink(path_.c_str());
  if (s.wakeFd >= 0) ::close(s.wakeFd);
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
  // lstat does not follow a symbolic link, so a link at the path is refused as not being a socket.
  if (::lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return fail(path_ + " exists and is not a socket");
    if (!IsStaleSocket(addr)) return fail(path_ + " is in use by another server");
    ::unlink(path_.c_str());
  }

  // Non-blocking because Accept drains the queue until EAGAIN, and because a client may vanish
  // between poll and accept.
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
  // Set only after every step has succeeded, so a failed Listen leaves the server unbound and may
  // be tried again.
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

void DeviceServer::Serve(const RequestHandler& handler, const ClientGoneHandler& gone) {
  Impl& s = *impl_;
  if (s.stopped.load() || s.listenFd < 0) return;
  s.BeginServing(&handler, &gone);
  // This thread just accepts; the handler itself runs on the connection threads.
  while (s.Round(-1)) {
  }
  s.EndServing();
}

void DeviceServer::Stop() {
  // Stored before the write, so that a Round woken by the event finds it set. The event is never
  // read back and stays readable, which makes the stop permanent.
  impl_->stopped.store(true);
  uint64_t one = 1;
  if (impl_->wakeFd >= 0) (void)!::write(impl_->wakeFd, &one, sizeof one);
}

bool DeviceServer::ServeOnce(const RequestHandler& handler, int timeoutMs, const ClientGoneHandler& gone) {
  Impl& s = *impl_;
  if (s.stopped.load() || s.listenFd < 0) return false;
  s.BeginServing(&handler, &gone);
  // Ends early when a client connects. A request on an existing connection does not end the wait,
  // since its own thread handles it.
  const bool more = s.Round(timeoutMs);
  s.EndServing();
  return more;
}

bool DeviceServer::Connected(uint64_t client) const {
  Impl& s = *impl_;
  std::lock_guard lock(s.connectionsLock);
  for (const auto& c : s.connections) {
    if (c->id != client) continue;
    if (c->fd < 0) return false;
    // Asks for hang-up alone, so unread requests do not make poll report anything; with a zero
    // timeout the lock is held only briefly.
    pollfd p{c->fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 0 || !(p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL));
  }
  return false;
}

bool DeviceServer::Impl::Round(int timeoutMs) {
  pollfd fds[2] = {{wakeFd, POLLIN, 0}, {listenFd, POLLIN, 0}};
  int n = ::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
  if (stopped.load()) return false;
  if (n > 0 && (fds[1].revents & POLLIN)) Accept();
  return !stopped.load();  // EINTR: the caller's loop comes back
}

void DeviceServer::Impl::Reap() {
  std::erase_if(connections, [](const std::unique_ptr<Connection>& c) {
    if (!c->ended.load()) return false;
    // The join must precede the erase: destroying a joinable std::thread ends the process.
    c->thread.join();
    return true;
  });
}

void DeviceServer::Impl::Accept() {
  Reap();
  for (;;) {
    // Blocking: its thread waits in the receive itself.
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: no more waiting
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
      ::close(fd);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->id = nextClient++;
    c->fd = fd;
    Connection* raw = c.get();
    {
      std::lock_guard lock(connectionsLock);
      if (!MakeRoom()) {
        ::close(fd);
        continue;
      }
      connections.push_back(std::move(c));
    }
    raw->thread = std::thread([this, raw] { RunConnection(*raw); });
  }
}

bool DeviceServer::Impl::MakeRoom() {
  size_t live = 0;
  for (const auto& c : connections)
    if (!c->ended.load() && c->stage.load() != Stage::Dropped) ++live;
  if (live < kMaxClients) return true;
  // Dropped threads end at once, but a flood could outrun them: threads stay bounded.
  if (connections.size() >= 2 * kMaxClients) return false;
  for (auto& c : connections) {
    Stage waiting = Stage::Waiting;
    if (c->ended.load() || !c->stage.compare_exchange_strong(waiting, Stage::Dropped)) continue;
    ::shutdown(c->fd, SHUT_RDWR);
    return true;
  }
  return false;
}

void DeviceServer::Impl::RunConnection(Connection& c) {
  std::vector<uint8_t> buffer(wire::kMaxMessageSize);
  // Replies are written in place: the handler's output goes straight behind
  // the header, and the packet leaves from here without another copy.
  std::vector<uint8_t> reply(wire::kMaxReplySize);
  bool greeted = false;
  const detail::Deadline helloDeadline(wire::kHelloTimeoutMs);
  for (;;) {
    if (!greeted && detail::WaitReadable(c.fd, helloDeadline) != detail::IoStatus::Ok) break;
    detail::Received info;
    detail::ReceivedFds fds;
    const detail::IoStatus status = detail::ReceivePacket(c.fd, buffer, &info, &fds, /*wait=*/true);
    if (status == detail::IoStatus::Timeout) continue;  // a signal
    if (status != detail::IoStatus::Ok) break;
    const std::span<const uint8_t> message{buffer.data(), info.size};
    if (!greeted) {
      if (!Greet(c, message, info, fds)) break;
      greeted = true;
      continue;
    }
    const Outcome outcome = Handle(c, message, info, fds, reply);
    if (outcome.size != 0 && !SendReply(c.fd, std::span<const uint8_t>(reply).first(outcome.size))) break;
    if (!outcome.keep) break;
  }
  {
    std::unique_lock lock(serveLock);
    if (greeted && AwaitServing(lock) && gone && *gone) (*gone)(c.id);
  }
  std::lock_guard lock(connectionsLock);
  ::shutdown(c.fd, SHUT_RDWR);
  ::close(c.fd);
  c.fd = -1;
  c.ended.store(true);
}

bool DeviceServer::Impl::Greet(Connection& c, std::span<const uint8_t> message, const detail::Received& info,
                               const detail::ReceivedFds& fds) {
  wire::Hello hello;
  if (info.truncated || fds.count() != 0 || wire::DecodeHello(message, &hello) != wire::WireError::None ||
      hello.kind != wire::Kind::Hello)
    return false;
  // Accept may have given our slot away meanwhile.
  Stage waiting = Stage::Waiting;
  if (!c.stage.compare_exchange_strong(waiting, Stage::Greeted)) return false;
  bool same = hello.version == wire::kProtocolVersion;
  auto ack = wire::EncodeHello({wire::Kind::HelloAck, wire::kProtocolVersion, same ? 0u : 1u});
  detail::Deadline now(0);
  return detail::SendPacket(c.fd, ack, {}, -1, now) == detail::IoStatus::Ok && same;
}

DeviceServer::Impl::Outcome DeviceServer::Impl::Handle(Connection& c, std::span<const uint8_t> message,
                                                       const detail::Received& info, detail::ReceivedFds& fds,
                                                       std::span<uint8_t> buffer) {
  wire::Request request;
  wire::WireError error = info.truncated ? wire::WireError::TooLarge : wire::DecodeRequest(message, &request);
  if (error != wire::WireError::None) {
    // Answer what can be answered; drop a peer that does not speak requests.
    std::optional<uint32_t> sequence = wire::RequestSequence(message);
    if (!sequence) return {0, false};
    return Fail(buffer, *sequence);
  }
  if (info.controlTruncated) return Fail(buffer, request.sequence);

  const bool direct = wire::IsDirectOutput(request.code);
  DeviceRequest r;
  r.client = c.id;
  r.code = request.code;
  r.input = request.input;
  r.outputLength = request.outputLength;
  if (direct) {
    if (fds.count() != 1) return Fail(buffer, request.sequence);
    int regionFd = fds.Take();
    bool ok;
    r.region = MapRegion(regionFd, request.regionOffset, request.outputLength, &ok);
    ::close(regionFd);  // the mapping stays
    if (!ok) return Fail(buffer, request.sequence);
  } else if (fds.count() != 0) {
    return Fail(buffer, request.sequence);
  } else {
    // Decoding bounds a buffered output length by kMaxPayload: it fits.
    r.output = buffer.subspan(wire::kReplyHeaderSize, request.outputLength);
  }

  DeviceReply answer;
  {
    std::unique_lock lock(serveLock);
    if (!AwaitServing(lock)) return {0, false};
    answer = (*handler)(r);
  }
  r.region.reset();
  switch (answer.disposition) {
    case Disposition::Pending: return {};
    case Disposition::Fail: return Fail(buffer, request.sequence);
    case Disposition::Complete: break;
  }
  wire::Reply reply;
  reply.sequence = request.sequence;
  reply.returned = answer.returned < request.outputLength ? answer.returned : request.outputLength;
  if (!direct) reply.payload = buffer.subspan(wire::kReplyHeaderSize, reply.returned);
  return Framed(buffer, reply);
}

// `reply.payload` is empty or lies in `buffer` just behind the header.
DeviceServer::Impl::Outcome DeviceServer::Impl::Framed(std::span<uint8_t> buffer, const wire::Reply& reply) {
  const auto head = wire::EncodeReplyHeader(reply);
  std::memcpy(buffer.data(), head.data(), head.size());
  return {head.size() + reply.payload.size(), true};
}

}  // namespace quarn::device
