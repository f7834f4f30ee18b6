/*
 * Gives transport tests a peer to talk to, either a real device server or a scripted socket, plus
 * raw packet calls for the client side. Each server's constructor returns only once its socket is
 * listening, so a test can connect at once, and it throws std::runtime_error when that fails. The
 * destructors end the thread or process before they release what it uses. Waits for a connection
 * or a packet go through one poll helper, so a silent peer ends in a timeout.
 */
#include "tests/support/device_test_support.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>

namespace quarn::device::testing {

namespace {

// Creates each prefix in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the empty
// prefix before the leading slash. Results are ignored because a directory may already exist; a
// real failure shows up when bind fails.
void MakeDirs(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at)
    if (at == path.size() || path[at] == '/') ::mkdir(path.substr(0, at).c_str(), 0700);
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The struct is zeroed and the copy stops one byte short, so the path stays terminated.
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  return a;
}

// A hang-up also counts as ready, and the read that follows then reports the end. Each interrupted
// poll starts again with the full timeout.
bool WaitIn(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do n = ::poll(&p, 1, timeoutMs);
  while (n < 0 && errno == EINTR);
  return n == 1;
}

}  // namespace

ServerThread::ServerThread(RequestHandler handler, std::string name, GUID cls)
    : server_(cls, std::move(name)), handler_(std::move(handler)) {
  std::string error;
  if (!server_.Listen(&error)) throw std::runtime_error(error);
  // Started last, since the thread uses both server_ and handler_; a throw above leaves no thread
  // to join.
  thread_ = std::thread([this] { server_.Serve(handler_); });
}

ServerThread::~ServerThread() {
  // Must come before join, which waits for Serve to return.
  server_.Stop();
  thread_.join();
}

ForkedServer::ForkedServer(const RequestHandler& handler, const std::string& name, GUID cls) {
  path_ = ClassDirectory(cls) + "/" + name;
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe");
  // The child reports through the pipe whether Listen worked, and the parent waits for that byte.
  // The child leaves by _exit, so it never returns into the test or runs its exit handlers.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    DeviceServer server(cls, name);
    std::string error;
    char ok = server.Listen(&error) ? 1 : 0;
    (void)!::write(ready[1], &ok, 1);
    ::close(ready[1]);
    if (ok) server.Serve(handler);
    ::_exit(0);
  }
  ::close(ready[1]);
  char ok = 0;
  // The parent has closed its write end, so a child that dies early gives end of file here, not
  // the full ten seconds.
  bool got = WaitIn(ready[0], 10000) && ::read(ready[0], &ok, 1) == 1;
  ::close(ready[0]);
  if (!got || !ok) {
    // A constructor that throws gets no destructor call, so the child is reaped here.
    Kill();
    throw std::runtime_error("forked server did not start");
  }
}

void ForkedServer::Kill() {
  // Makes a second call harmless, and keeps -1 from kill, where it would signal every process it
  // may.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

ForkedServer::~ForkedServer() {
  // SIGKILL gives the child no chance to remove its socket file, hence the unlink after it.
  Kill();
  ::unlink(path_.c_str());
}

FakeServer::FakeServer(Script script, bool greet, const std::string& name) {
  std::string dir = ClassDirectory(kTestClass);
  MakeDirs(dir);
  // A file left at this path would make bind fail, so it is removed first.
  path_ = dir + "/" + name;
  ::unlink(path_.c_str());
  listenFd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un a = Address(path_);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 4) != 0)
    throw std::runtime_error("fake server cannot listen");
  thread_ = std::thread([this, script = std::move(script), greet] {
    if (!WaitIn(listenFd_, 10000)) return;
    int conn = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return;
    if (greet) {
      // Read only to take the greeting off the queue; the ack goes out whatever arrived.
      RawPacket hello = RawReceive(conn);
      RawSend(conn, [] {
        auto ack = wire::EncodeHello({wire::Kind::HelloAck, wire::kProtocolVersion, 0});
        return std::vector<uint8_t>(ack.begin(), ack.end());
      }());
    }
    script(conn);
    conn_ = conn;
  });
}

FakeServer::~FakeServer() {
  // The thread writes conn_ and uses listenFd_, so both are touched only after the join. If no
  // client ever connects, this can take up to ten seconds.
  thread_.join();
  if (conn_ >= 0) ::close(conn_);
  ::close(listenFd_);
  ::unlink(path_.c_str());
}

FakeServer::Received FakeServer::ReadRequest(int conn, int timeoutMs) {
  Received r;
  RawPacket p = RawReceive(conn, timeoutMs);
  if (!p.got) return r;
  // Moved before decoding because the request points into these bytes. A packet that fails to
  // decode still leaves its bytes for the script.
  r.bytes = std::move(p.bytes);
  r.ok = wire::DecodeRequest(r.bytes, &r.request) == wire::WireError::None;
  return r;
}

void FakeServer::SendBytes(int conn, const std::vector<uint8_t>& bytes, int passFd) { RawSend(conn, bytes, passFd); }

std::vector<uint8_t> FakeServer::ReplyFor(uint32_t sequence, const std::vector<uint8_t>& payload) {
  wire::Reply r;
  r.sequence = sequence;
  r.returned = uint32_t(payload.size());
  r.payload = payload;
  return wire::EncodeReply(r);
}

int RawConnect(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un a = Address(path);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool RawSend(int fd, const std::vector<uint8_t>& bytes, int passFd) {
  iovec iov{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (passFd >= 0) {
    msg.msg_control = control;
    // The total length includes the padding (CMSG_SPACE), while cmsg_len below leaves it out. The
    // kernel gives the receiver its own duplicate, so the caller still owns passFd.
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
  }
  // MSG_NOSIGNAL turns a closed peer into a false result where SIGPIPE could end the test.
  return ::sendmsg(fd, &msg, MSG_NOSIGNAL) == ssize_t(bytes.size());
}

RawPacket RawReceive(int fd, int timeoutMs) {
  RawPacket p;
  if (!WaitIn(fd, timeoutMs)) return p;
  // The spare 16 bytes let a packet over the limit show as too long; a buffer of exactly the limit
  // would cut it to a legal size.
  std::vector<uint8_t> buffer(wire::kMaxMessageSize + 16);
  ssize_t n;
  do n = ::recv(fd, buffer.data(), buffer.size(), 0);
  while (n < 0 && errno == EINTR);
  // Errors count as closed too, and so does an empty packet, which recv cannot tell from the end.
  if (n <= 0) {
    p.closed = true;
    return p;
  }
  buffer.resize(size_t(n));
  p.got = true;
  p.bytes = std::move(buffer);
  return p;
}

int OpenFdCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n - 1;  // the listing's own
}

}  // namespace quarn::device::testing
