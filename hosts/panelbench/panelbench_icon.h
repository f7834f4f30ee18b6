#pragma once
// Icon 128: our own picture of a small operator panel, drawn by code.
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QSize>

namespace quarn::panelbench {

// A square picture `size` pixels wide; empty for a size below 1.
QImage PanelbenchIconImage(int size);
// The icon at the usual small and large sizes, drawn at its first use.
QIcon PanelbenchIcon();

// Where a minimised window draws its icon: centred, the odd pixel to the
// right and below.
constexpr QPoint CentredIconOrigin(QSize client, QSize icon) {
  return QPoint((client.width() - icon.width() + 1) / 2, (client.height() - icon.height() + 1) / 2);
}

}  // namespace quarn::panelbench
