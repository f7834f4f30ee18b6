#pragma once
// What the operator widgets paint with: colours as the settings and the
// layout files store them, and the sunken edge of a bordered window.
#include <cstdint>

#include <QColor>
#include <QImage>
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

// A bordered widget's whole face as an image at `devicePixelRatio`: the
// client area inside the edge filled with `fill` (0x00BBGGRR), then the
// sunken edge, as DrawSunkenEdge draws them on a widget of `size`.
QImage RenderBorderedFace(QSize size, std::uint32_t fill, qreal devicePixelRatio);

// The same, drawn once per size, fill and ratio and shared by every widget
// that asks for it: the last few are kept, so a layout of thousands of
// read-outs of a few sizes draws a few faces. Null for a face larger than
// kMaxKeptFacePixels (the caller draws that one itself).
QImage BorderedFace(QSize size, std::uint32_t fill, qreal devicePixelRatio);
inline constexpr qint64 kMaxKeptFacePixels = qint64{256} * 256;

}  // namespace quarn::widgets
