#pragma once
// quarnsh [--visible] [--size WxH] [SCRIPT]
#include <optional>
#include <span>
#include <string>

#include "hosts/quarnsh/result.h"

namespace quarn::quarnsh {

struct WindowSize {
  int width = 800;
  int height = 600;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct Options {
  bool visible = false;
  WindowSize size;
  std::string script;  // empty or "-": standard input
  bool help = false;
};

inline constexpr char kUsage[] = "usage: quarnsh [--visible] [--size WxH] [SCRIPT]";

// "800x600": both sides from 1 to 16777215 (the largest Qt widget).
Result<WindowSize> ParseWindowSize(std::string_view text);
// The arguments after the program's name.
Result<Options> ParseOptions(std::span<const std::string> args);

}  // namespace quarn::quarnsh
