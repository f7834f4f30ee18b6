// quarn-rundir: prints the directory of quarn's runtime files, made as the
// engines make theirs (device::ChooseRuntimeDirectory): $XDG_RUNTIME_DIR/quarn,
// /run/user/<uid>/quarn, or without either the private directory
// ${TMPDIR:-/tmp}/quarn-<uid>, which must be ours, a real directory and
// closed to everyone else (mode 0700), or it is refused. ./quarn machine
// writes the machine's HAL file there.
#include <cstdio>
#include <string>

#include "platform/device/device.h"

int main(int argc, char**) {
  if (argc != 1) {
    std::fputs("usage: quarn-rundir\n", stderr);
    return 2;
  }
  const quarn::device::DeviceDirectoryChoice dir = quarn::device::ChooseRuntimeDirectory();
  std::string error;
  if (!quarn::device::PrepareDirectory(dir, &error)) {
    if (dir.privateBase.empty())
      std::fprintf(stderr, "quarn-rundir: %s\n", error.c_str());
    else
      std::fprintf(stderr, "quarn-rundir: no runtime directory (XDG_RUNTIME_DIR is not set) and %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", dir.path.c_str());
  return 0;
}
