#pragma once
// 24-bit uncompressed bitmaps (the "BM" file format), the format the
// widgets' picture resources are kept in. Only what such a picture needs:
// one plane, 24 bits a pixel, no compression, rows bottom-up or top-down.
#include <cstdint>
#include <span>
#include <vector>

#include <QImage>

namespace quarn::widgets {

// The picture as a 24-bit image; a null image for anything else than a
// well-formed 24-bit bitmap whose rows all lie inside `file`. Width and
// height are at most kBitmap24MaxSide.
QImage DecodeBitmap24(std::span<const uint8_t> file);

// The file of a picture: bottom-up rows, each padded to four bytes; an empty
// file for a null image or one larger than kBitmap24MaxSide.
std::vector<uint8_t> EncodeBitmap24(const QImage& image);

inline constexpr int kBitmap24MaxSide = 16384;

}  // namespace quarn::widgets
