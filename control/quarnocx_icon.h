#pragma once
// Icon 1 of the library: our own picture, drawn by code at any size.
#include <QImage>

namespace quarn::control {

// A square picture `size` pixels wide: a cutter over a work-piece grid.
QImage QuarnocxIcon(int size);

}  // namespace quarn::control
