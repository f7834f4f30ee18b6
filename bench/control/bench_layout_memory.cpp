// Peak memory of read-outs: LoadLayout of 1000 read-outs and the host's
// first paint, against as many bare widget pairs (a bare widget with one
// child that keeps an image of its size once painted: the read-out's own two
// windows) made, shown and painted the same way. No two widgets overlap, so
// every one of them paints on both sides (Qt skips an opaque child that
// others cover, and a read-out's digits are not opaque until painted once). Each side runs in a fresh
// process of its own (this program started again), so neither inherits the
// other's heap; the figure is the rise of the peak resident set over the
// resident set just before, per 1000 widgets. Rounds alternate the sides.
// Goal: at most 1.2 times the bare pairs, as the median of the rounds' ratios.
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include "bench/support/goal_table.h"
#include "bench/support/round_times.h"
#include "control/quarnocx_ctrl.h"
#include "layout/layout_file.h"
#include "tests/control/test_support.h"
#include "tests/support/blitter.h"

extern char** environ;

namespace {

using namespace quarn;

constexpr int kCount = 1000;
constexpr int kColumns = 20;
constexpr int kRounds = 5;
constexpr double kGoal = 1.2;

QRect Place(int i) { return QRect((i % kColumns) * 60, (i / kColumns) * 20, 55, 18); }

std::string WriteLayoutFile(const std::string& dir, int count) {
  std::vector<layout::LayoutRecord> records;
  for (int i = 0; i < count; ++i) {
    layout::DroRecord d;
    const QRect r = Place(i);
    d.rect = {r.left(), r.left() + r.width(), r.top(), r.top() + r.height()};
    d.source = i % 11;
    d.displayMode = i % 4;
    records.push_back(d);
  }
  std::string path = dir + "/bench-memory-" + std::to_string(count) + ".lay";
  std::ofstream(path, std::ios::binary) << layout::WriteLayout(records);
  return path;
}

// A field of /proc/self/status in kB; -1 when missing.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  const size_t n = std::strlen(field);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// One side in this process: prints the rise of the peak in kB.
int Child(const std::string& kind, const std::string& layoutPath) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  control::testing::App();
  QWidget window;
  window.resize(kColumns * 60, (kCount + kColumns - 1) / kColumns * 20);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  automation::ComPtr<control::CQuarnocxCtrl> ctrl = control::testing::NewControl();
  control::testing::FakeSite site(&window, false);
  ctrl->SetClientSite(&site);
  window.repaint();
  Settle();
  ::malloc_trim(0);
  const long before = StatusKb("VmRSS");
  // The peak from here on.
  std::ofstream("/proc/self/clear_refs") << "5";
  std::vector<QWidget*> bare;
  if (kind == "readouts") {
    ctrl->LoadLayout(QString::fromStdString(layoutPath).toStdU16String());
  } else {
    for (int i = 0; i < kCount; ++i) {
      auto* w = new QWidget(&window);
      w->setGeometry(Place(i));
      auto* digits = new test::Blitter(w);
      digits->setGeometry(4, 5, 47, 8);
      digits->show();
      w->show();
      bare.push_back(w);
    }
  }
  window.repaint();
  Settle();
  const long peak = StatusKb("VmHWM");
  const int widgets = kind == "readouts" ? int(ctrl->Widgets().Count()) : int(bare.size());
  std::printf("%d %ld\n", widgets, peak - before);
  ctrl->DeleteLayout();
  for (QWidget* w : bare) delete w;
  ctrl->SetClientSite(nullptr);
  return 0;
}

// Starts this program as one side; its rise in kB, or -1.
long RunSide(const std::string& self, const std::string& kind, const std::string& layoutPath) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args{self, "--side", kind, layoutPath};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char chunk[256];
  for (ssize_t n; rc == 0 && (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, size_t(n));
  ::close(fds[0]);
  int status = 0;
  if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::istringstream in(out);
  int widgets = 0;
  long kb = -1;
  // A side that made fewer widgets than asked measured something else.
  if (!(in >> widgets >> kb) || widgets != kCount) return -1;
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--side") == 0) return Child(argv[2], argv[3]);
  const char* box = std::getenv("QUARN_TEST_BOX");
  const std::string dir = box ? box : QDir::tempPath().toStdString();
  const std::string layoutPath = WriteLayoutFile(dir, kCount);
  const std::string self = "/proc/self/exe";
  std::vector<double> ours, bare, ratios;
  for (int round = 0; round < kRounds; ++round) {
    const bool readoutsFirst = round % 2 == 0;
    long r = -1, b = -1;
    if (readoutsFirst) r = RunSide(self, "readouts", layoutPath);
    b = RunSide(self, "pairs", layoutPath);
    if (!readoutsFirst) r = RunSide(self, "readouts", layoutPath);
    if (r <= 0 || b <= 0) {
      std::fprintf(stderr, "bench_layout_memory: a side failed (%ld, %ld kB)\n", r, b);
      return 1;
    }
    const double perR = double(r) * 1000 / kCount / 1024, perB = double(b) * 1000 / kCount / 1024;
    std::printf("round %d: read-outs %.2f MB, bare pairs %.2f MB per 1000\n", round, perR, perB);
    ours.push_back(perR);
    bare.push_back(perB);
    ratios.push_back(perR / perB);
  }
  std::remove(layoutPath.c_str());
  const double ratio = bench::MedianOf(ratios);
  bench::ReportGoal("peak memory per 1000 DROs (LoadLayout and first paint, none overlapping)",
                    bench::Figure(bench::MedianOf(ours), "MB"),
                    bench::Figure(bench::MedianOf(bare), "MB per 1000 bare widget pairs"), ratio, "at most 1.2",
                    ratio <= kGoal);
  return 0;
}
