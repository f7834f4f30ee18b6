// The picture file format: what is written reads back pixel for pixel, in
// either row order, and a file that is anything else is refused without a
// read outside it.
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>

#include "widgets/bitmap24.h"

namespace quarn::widgets {
namespace {

// Every pixel different, and no two rows or columns alike, so a flip, a
// swapped channel or a lost padding byte shows.
QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 37 + y) & 0xFF, (y * 53 + 7) & 0xFF, (x + y * 11) & 0xFF));
  return image;
}

void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(Bitmap24, WhatIsWrittenReadsBackInEitherRowOrder) {
  for (QSize s : {QSize(1, 1), QSize(3, 2), QSize(4, 3), QSize(5, 1), QSize(128, 32)}) {
    const QImage image = Pattern(s.width(), s.height());
    const std::vector<uint8_t> file = EncodeBitmap24(image);
    const size_t stride = (size_t(s.width()) * 3 + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 54 + stride * size_t(s.height())) << s.width() << "x" << s.height();
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[28], 24);
    // Bottom-up, blue first: the file's first pixel is the last row's first.
    const QRgb bottomLeft = image.pixel(0, s.height() - 1);
    EXPECT_EQ(file[54], qBlue(bottomLeft));
    EXPECT_EQ(file[56], qRed(bottomLeft));

    const QImage read = DecodeBitmap24(file);
    EXPECT_EQ(read.format(), QImage::Format_RGB888);
    EXPECT_EQ(read, image) << s.width() << "x" << s.height();

    // The same rows stored top-down, as a negative height says.
    std::vector<uint8_t> topDown = file;
    for (int y = 0; y < s.height(); ++y)
      std::copy_n(file.begin() + 54 + std::ptrdiff_t(stride * size_t(s.height() - 1 - y)), stride,
                  topDown.begin() + 54 + std::ptrdiff_t(stride * size_t(y)));
    Put32(topDown, 22, uint32_t(-s.height()));
    EXPECT_EQ(DecodeBitmap24(topDown), image) << "top-down " << s.width() << "x" << s.height();
  }
  // A longer header, the pixels behind it where the offset says.
  const QImage image = Pattern(3, 2);
  std::vector<uint8_t> file = EncodeBitmap24(image);
  file.insert(file.begin() + 54, 84, 0);
  Put32(file, 14, 124);
  Put32(file, 10, 138);
  EXPECT_EQ(DecodeBitmap24(file), image);
}

TEST(Bitmap24, AnythingElseIsRefused) {
  const std::vector<uint8_t> good = EncodeBitmap24(Pattern(3, 2));  // 54 + 2 rows of 12
  ASSERT_FALSE(DecodeBitmap24(good).isNull());
  struct Row {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const Row rows[] = {
      {"no magic", [](auto& f) { f[1] = 'A'; }},
      {"nothing but the headers, cut short", [](auto& f) { f.resize(53); }},
      {"the last pixel row cut short", [](auto& f) { f.pop_back(); }},
      {"32 bits a pixel", [](auto& f) { f[28] = 32; }},
      {"two planes", [](auto& f) { f[26] = 2; }},
      {"compressed", [](auto& f) { f[30] = 1; }},
      {"a core header", [](auto& f) { Put32(f, 14, 12); }},
      {"a header longer than the file", [](auto& f) { Put32(f, 14, 200); }},
      {"width 0", [](auto& f) { Put32(f, 18, 0); }},
      {"negative width", [](auto& f) { Put32(f, 18, uint32_t(-3)); }},
      {"width over the limit", [](auto& f) { Put32(f, 18, kBitmap24MaxSide + 1); }},
      {"height 0", [](auto& f) { Put32(f, 22, 0); }},
      {"the most negative height", [](auto& f) { Put32(f, 22, uint32_t(INT_MIN)); }},
      {"height over the limit, top-down", [](auto& f) { Put32(f, 22, uint32_t(-(kBitmap24MaxSide + 1))); }},
      {"more rows than the file holds", [](auto& f) { Put32(f, 22, 3); }},
      {"a wider row than the file holds", [](auto& f) { Put32(f, 18, 5); }},
      {"pixels inside the header", [](auto& f) { Put32(f, 10, 20); }},
      {"pixels past the end", [](auto& f) { Put32(f, 10, uint32_t(f.size() + 1)); }},
      {"pixels far past the end", [](auto& f) { Put32(f, 10, 0xFFFFFFF0u); }},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> f = good;
    r.spoil(f);
    EXPECT_TRUE(DecodeBitmap24(f).isNull()) << r.what;
  }
  EXPECT_TRUE(DecodeBitmap24({}).isNull());
  EXPECT_TRUE(EncodeBitmap24(QImage()).empty());
  EXPECT_TRUE(EncodeBitmap24(QImage(kBitmap24MaxSide + 1, 1, QImage::Format_RGB888)).empty());
}

}  // namespace
}  // namespace quarn::widgets
