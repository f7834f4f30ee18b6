#pragma once
// What the operator widgets paint with: colours as the settings and the
// layout files store them, and the sunken edge of a bordered window.
#include <cstdint>

#include <QColor>
#include <QRect>

class QPainter;

namespace quarn::widgets {

// A 0x00BBGGRR colour; the top byte is ignored.
QColor ToQColor(std::uint32_t c);

// The 2-pixel sunken edge along the inside of `r`: shadow over dark shadow
// on the top and left, highlight over light on the bottom and right.
void DrawSunkenEdge(QPainter& p, const QRect& r);

}  // namespace quarn::widgets
