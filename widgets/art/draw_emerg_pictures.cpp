// quarn-draw-emerg-pictures DIR: draws the emergency button's three pictures
// and writes them into DIR as the bitmaps the widgets library is built with
// (emerg_estop.bmp, emerg_reset_light_to_dark.bmp,
// emerg_reset_dark_to_light.bmp). Run it by hand after changing the artwork;
// the build only compiles it. The word is set in the system's bold sans
// font, so the result depends on the fonts installed where it runs.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include "platform/files/whole_file.h"
#include "widgets/bitmap24.h"
#include "widgets/emerg_pictures.h"

namespace {

using quarn::widgets::kPictureHeight;
using quarn::widgets::kPictureWidth;

QColor Mix(QColor from, QColor to, double t) {
  auto lerp = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return QColor(lerp(from.red(), to.red()), lerp(from.green(), to.green()), lerp(from.blue(), to.blue()));
}

// A horizontal gradient computed per column, so the artwork comes out the
// same with every paint engine, and the word centred on it in black.
QImage Draw(const char* word, QColor left, QColor right) {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
  QPainter p(&image);
  for (int x = 0; x < kPictureWidth; ++x) {
    const double t = (x + 0.5) / kPictureWidth;
    p.fillRect(x, 0, 1, kPictureHeight, Mix(left, right, t));
  }
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(22);
  p.setFont(font);
  p.setPen(Qt::black);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(word));
  p.end();
  return image;
}

// Without a usable font the word would be missing: such pictures are not
// written.
bool HasWord(const QImage& image) {
  int dark = 0;
  for (int y = 4; y < kPictureHeight - 4; ++y)
    for (int x = 20; x < kPictureWidth - 20; ++x) dark += qGreen(image.pixel(x, y)) < 64;
  return dark > 50;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quarn-draw-emerg-pictures DIR\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QColor green(0, 255, 0), yellow(255, 255, 0), black(0, 0, 0);
  struct Picture {
    const char* file;
    const char* word;
    QColor left, right;
  };
  const Picture pictures[] = {
      {"emerg_estop.bmp", "E-Stop", green, yellow},
      {"emerg_reset_light_to_dark.bmp", "Reset", yellow, black},
      {"emerg_reset_dark_to_light.bmp", "Reset", black, yellow},
  };
  for (const Picture& p : pictures) {
    // Looked for on white: on the pictures' own dark ends it would not show.
    if (!HasWord(Draw(p.word, Qt::white, Qt::white))) {
      std::fprintf(stderr, "quarn-draw-emerg-pictures: no font drew the word \"%s\"\n", p.word);
      return 1;
    }
    const std::vector<uint8_t> bytes = quarn::widgets::EncodeBitmap24(Draw(p.word, p.left, p.right));
    const std::string path = std::string(argv[1]) + "/" + p.file;
    const quarn::files::WriteResult written =
        quarn::files::ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written) {
      std::fprintf(stderr, "quarn-draw-emerg-pictures: cannot write %s: %s\n", path.c_str(), written.error.c_str());
      return 1;
    }
  }
  return 0;
}
