#include "layout/layout_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

using namespace quarn::layout;
namespace fs = std::filesystem;

namespace {

fs::path Box() {
  const char* box = std::getenv("QUARN_TEST_BOX");
  return box ? fs::path(box) : fs::temp_directory_path();
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

TEST(LayoutFileIo, ARegularFileIsReadWithinTheLimits) {
  const fs::path file = Box() / "one.lay";
  Write(file, "DRO#0 \n1\n2\n3\n4\n7\n0\n0\n0\n");
  const auto read = ReadLayoutFile(file.string());
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->complete);
  ASSERT_EQ(read->records.size(), 1u);
  EXPECT_EQ(std::get<DroRecord>(read->records[0]).source, 7);

  // Sparse, so it takes no disk: far past the limit, read no further than it.
  const fs::path huge = Box() / "huge.lay";
  Write(huge, "DRO#0 \n");
  fs::resize_file(huge, uintmax_t(1) << 32);
  const auto tooLong = ReadLayoutFile(huge.string());
  ASSERT_TRUE(tooLong);
  EXPECT_FALSE(tooLong->complete);
}

TEST(LayoutFileIo, AnythingButARegularFileReadsAsMissing) {
  const fs::path dir = Box() / "dir.lay";
  fs::create_directories(dir);
  for (const fs::path& path : {Box() / "missing.lay", dir, fs::path("/dev/zero"), fs::path("/dev/null")})
    EXPECT_FALSE(ReadLayoutFile(path.string())) << path;

  // A FIFO without a writer: no wait for one.
  const fs::path fifo = Box() / "fifo.lay";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto pending = std::async(std::launch::async, [&] { return ReadLayoutFile(fifo.string()).has_value(); });
  if (pending.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Let a reader that waits after all see a writer come and go, so the test ends.
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << "the FIFO was waited on";
  }
  EXPECT_FALSE(pending.get());
}
