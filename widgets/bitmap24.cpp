/*
 * Converts between the bytes of a 24-bit BMP file and an RGB888 QImage. Decoding checks the header
 * fields it relies on, and that the rows lie inside the input, before it makes an image or reads a
 * pixel; a failed check gives a null image. Encoding writes the headers, then the rows from last
 * to first. Both directions share the row stride and swap red with blue, since the file stores
 * blue first.
 */
#include "widgets/bitmap24.h"

namespace quarn::widgets {

namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

// Little-endian and without a bounds check: the caller must know that at + 3 lies inside the span.
uint32_t U32(std::span<const uint8_t> f, size_t at) {
  return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> f, size_t at) { return uint16_t(f[at] | f[at + 1] << 8); }

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

// Bytes in one file row, rounded up to a multiple of four: a width of 3 needs 9 bytes and takes
// 12.
size_t Stride(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

}  // namespace

QImage DecodeBitmap24(std::span<const uint8_t> f) {
  if (f.size() < kFileHeader + kInfoHeader || f[0] != 'B' || f[1] != 'M') return {};
  const uint32_t offset = U32(f, 10);
  const uint32_t header = U32(f, 14);
  if (header < kInfoHeader || header > f.size() - kFileHeader) return {};
  const int32_t width = int32_t(U32(f, 18));
  const int32_t rawHeight = int32_t(U32(f, 22));
  if (U16(f, 26) != 1 || U16(f, 28) != 24 || U32(f, 30) != 0) return {};
  // Negated only once known small: the most negative height has no opposite.
  if (width < 1 || width > kBitmap24MaxSide || rawHeight == 0 || rawHeight < -kBitmap24MaxSide ||
      rawHeight > kBitmap24MaxSide)
    return {};
  const bool bottomUp = rawHeight > 0;
  const int height = bottomUp ? rawHeight : -rawHeight;
  const size_t stride = Stride(width);
  // The offset is compared with the size before it is subtracted, or the unsigned difference would
  // wrap. The side limit keeps the product at or below 49152 * 16384, which fits in 32 bits.
  if (offset < kFileHeader + header || offset > f.size() || f.size() - offset < stride * size_t(height)) return {};

  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) return {};
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = f.data() + offset + stride * size_t(bottomUp ? height - 1 - y : y);
    uint8_t* to = image.scanLine(y);
    for (int x = 0; x < width; ++x, from += 3, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  return image;
}

std::vector<uint8_t> EncodeBitmap24(const QImage& given) {
  if (given.isNull() || given.width() > kBitmap24MaxSide || given.height() > kBitmap24MaxSide) return {};
  const QImage image = given.convertToFormat(QImage::Format_RGB888);
  const int width = image.width(), height = image.height();
  const size_t stride = Stride(width);
  const size_t pixels = stride * size_t(height);
  // The zero fill also supplies the row padding and the header fields not set below, such as
  // compression.
  std::vector<uint8_t> out(kFileHeader + kInfoHeader + pixels, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, uint32_t(out.size()));
  Put32(out, 10, uint32_t(kFileHeader + kInfoHeader));
  Put32(out, 14, uint32_t(kInfoHeader));
  Put32(out, 18, uint32_t(width));
  Put32(out, 22, uint32_t(height));
  Put16(out, 26, 1);
  Put16(out, 28, 24);
  Put32(out, 34, uint32_t(pixels));
  Put32(out, 38, 2835);  // 72 dots an inch
  Put32(out, 42, 2835);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = image.constScanLine(y);
    uint8_t* to = out.data() + kFileHeader + kInfoHeader + stride * size_t(height - 1 - y);
    for (int x = 0; x < width; ++x, from += 3, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  return out;
}

}  // namespace quarn::widgets
