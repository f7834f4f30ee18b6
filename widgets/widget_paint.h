#pragma once
// What the operator widgets paint with: colours as the settings and the
// layout files store them, and the sunken edge of a bordered window.
#include <cstdint>

#include <QColor>
#include <QRect>

class QPainter;

namespace quarn::widgets {

// The frame of an operator widget, 0x00BBGGRR: green while it can be moved
// and set up, blue once locked.
inline constexpr std::uint32_t kUnlockedFrameColor = 0x00FF00;
inline constexpr std::uint32_t kLockedFrameColor = 0xFF0000;
constexpr std::uint32_t FrameColor(bool locked) { return locked ? kLockedFrameColor : kUnlockedFrameColor; }

// Width of the sunken edge a bordered widget draws around its client area.
inline constexpr int kBorderWidth = 2;
// The client area inside that edge, for a widget whose rect() is `r`.
QRect InsideBorder(const QRect& r);

// A 0x00BBGGRR colour; the top byte is ignored.
QColor ToQColor(std::uint32_t c);

// The 2-pixel sunken edge along the inside of `r`: shadow over dark shadow
// on the top and left, highlight over light on the bottom and right.
void DrawSunkenEdge(QPainter& p, const QRect& r);

}  // namespace quarn::widgets
