// A 512-byte buffered request through DeviceIoControl to a DeviceServer in
// another process, against a raw 512-byte ping-pong over a Unix socket of
// the same kind in the same run. Goal: at most 1.5 times the raw figure.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/round_times.h"
#include "platform/automation/guid.h"
#include "platform/device/device.h"
#include "platform/device/device_server.h"

using namespace quarn::device;

namespace {

constexpr GUID kBenchClass = quarn::automation::MakeGuid("{7E0B5C1D-2A44-4F3B-8D61-0C9E2B7A5F30}");
constexpr uint32_t kPing = CtlCode(0x22, 0x800, METHOD_BUFFERED, 0);
constexpr size_t kBytes = 512;

struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

void DeviceRoundTrip(benchmark::State& state) {
  // Never let the default bound fail a round trip on a loaded machine.
  SetIoOptions({5000});
  int ready[2];
  if (::pipe(ready) != 0) return state.SkipWithError("pipe");
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    DeviceServer server(kBenchClass, "bench");
    std::string error;
    char ok = server.Listen(&error) ? 1 : 0;
    (void)!::write(ready[1], &ok, 1);
    if (ok)
      server.Serve([](const DeviceRequest&) {
        DeviceReply r;
        r.output.assign(kBytes, 0);
        return r;
      });
    ::_exit(0);
  }
  char ok = 0;
  if (::read(ready[0], &ok, 1) != 1 || !ok) return state.SkipWithError("server did not start");
  ::close(ready[0]);
  ::close(ready[1]);
  DeviceHandle h = OpenDevice(ClassDirectory(kBenchClass) + "/bench");
  if (!h.Valid()) return state.SkipWithError("cannot open the server");

  uint8_t in[kBytes] = {}, out[kBytes];
  uint32_t returned = 0;
  Overlapped record;
  for (auto _ : state) {
    if (!DeviceIoControl(h, kPing, in, kBytes, out, kBytes, &returned, &record))
      return state.SkipWithError("request failed");
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kBytes);
}

void RawPingPong(benchmark::State& state) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return state.SkipWithError("socketpair");
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::close(sv[0]);
    uint8_t buf[kBytes];
    for (;;) {
      ssize_t n = ::read(sv[1], buf, sizeof buf);
      if (n <= 0 || ::write(sv[1], buf, size_t(n)) != n) ::_exit(0);
    }
  }
  ::close(sv[1]);
  uint8_t buf[kBytes] = {};
  for (auto _ : state) {
    if (::write(sv[0], buf, kBytes) != ssize_t(kBytes) || ::read(sv[0], buf, kBytes) != ssize_t(kBytes))
      return state.SkipWithError("ping-pong failed");
    benchmark::DoNotOptimize(buf[0]);
  }
  ::close(sv[0]);
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kBytes);
}

}  // namespace

BENCHMARK(RawPingPong)->UseRealTime()->Repetitions(5);
BENCHMARK(DeviceRoundTrip)->UseRealTime()->Repetitions(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  quarn::bench::RoundTimes reporter({"DeviceRoundTrip", "RawPingPong"});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  double device = reporter.Median("DeviceRoundTrip"), raw = reporter.Median("RawPingPong");
  if (device > 0 && raw > 0) {
    double ratio = device / raw;
    std::printf("\nmedians: raw ping-pong %.0f ns, device request %.0f ns, ratio %.2f (goal <= 1.50): %s\n", raw,
                device, ratio, ratio <= 1.5 ? "met" : "NOT met");
  }
  return 0;
}
