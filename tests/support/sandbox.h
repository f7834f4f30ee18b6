#pragma once
// The test's sandbox: tests/isolated.sh gives every test a fresh folder of
// its own (QUARN_TEST_BOX) and points the XDG directories, the class registry
// and the device directory into it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef QT_CORE_LIB
#include <QString>
#endif

namespace quarn::test {

// The sandbox folder; empty when the test was not run through isolated.sh.
inline std::string Box() {
  const char* box = std::getenv("QUARN_TEST_BOX");
  return box ? box : "";
}

// The sandbox, or the system's temporary folder for a test run by hand.
inline std::filesystem::path BoxOrTemp() {
  const std::string box = Box();
  return box.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(box);
}

// A folder named after the running test inside the sandbox, created; empty
// without a sandbox.
inline std::filesystem::path TestDir() {
  const std::string box = Box();
  if (box.empty()) return {};
  const std::filesystem::path dir =
      std::filesystem::path(box) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::create_directories(dir);
  return dir;
}

// Points the class registry at registry.ini in TestDir(); its path, or empty
// without a sandbox.
inline std::filesystem::path UseTestRegistry() {
  const std::filesystem::path dir = TestDir();
  if (dir.empty()) return {};
  const std::filesystem::path registry = dir / "registry.ini";
  ::setenv("QUARN_AUTOMATION_REGISTRY", registry.c_str(), 1);
  return registry;
}

#ifdef QT_CORE_LIB
inline QString QBox() { return QString::fromStdString(BoxOrTemp().string()); }
#endif

}  // namespace quarn::test
