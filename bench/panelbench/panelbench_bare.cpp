// panelbench-bare: the baseline of bench_panelbench. A plain Qt dialog with
// panelbench's caption, font, size and buttons, and nothing else: no
// platform library, no control, no layout.
//
//   panelbench-bare --first-frame   print "painted" after the first frame, then end
//   panelbench-bare                 print "painted" and stay open until killed
//   ... --widgets N                 N bare widgets more on the dialog, each painting
//                                   a filled rectangle, where bench_panelbench puts its read-outs
//   ... --pairs                     each of them with a child that blits an image it keeps,
//                                   where a read-out has its digits
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "bench/panelbench/many_readouts.h"
#include "bench/support/bare_widgets.h"
#include "hosts/panelbench/panelbench_resources.h"

namespace {

using namespace quarn::panelbench;

struct Units {
  int x, y;
};

// The same dialog units as panelbench's: an 8-point sans font.
Units DialogUnits(const QFont& font) {
  const QFontMetrics fm(font);
  const int avg =
      (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  return {avg > 0 ? avg : 6, fm.height() > 0 ? fm.height() : 13};
}

QRect Px(const DuRectTemplate& r, Units u) {
  return QRect((r.x * u.x * 2 + 4) / 8, (r.y * u.y * 2 + 8) / 16, (r.width * u.x * 2 + 4) / 8,
               (r.height * u.y * 2 + 8) / 16);
}

using quarn::bench::FilledRect;
using quarn::bench::ImageChild;

class FirstFrame : public QObject {
 public:
  FirstFrame(QDialog& dialog, bool quit) : dialog_(dialog), quit_(quit) { dialog.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && watched == &dialog_ && event->type() == QEvent::Paint) {
      done_ = true;
      QTimer::singleShot(0, this, [this] {
        std::puts("painted");
        std::fflush(stdout);
        if (quit_) dialog_.reject();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QDialog& dialog_;
  bool quit_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  bool quit = false;
  bool pairs = false;
  int widgets = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--first-frame") == 0) quit = true;
    if (std::strcmp(argv[i], "--pairs") == 0) pairs = true;
    if (std::strcmp(argv[i], "--widgets") == 0 && i + 1 < argc) widgets = std::atoi(argv[++i]);
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QDialog dialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(QString::fromLatin1(kDialogCaption));
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  dialog.setFont(font);
  const Units u = DialogUnits(font);
  dialog.setFixedSize(Px({0, 0, kDialogWidthDu, kDialogHeightDu}, u).size());
  auto add = [&](const ButtonTemplate& t) {
    auto* b = new QPushButton(QString::fromLatin1(t.text), &dialog);
    b->setGeometry(Px(t.rect, u));
    b->setDefault(t.isDefault);
  };
  add(kExitTestButton);
  for (const ButtonTemplate& t : kCommandButtons) add(t);
  for (int i = 0; i < widgets; ++i) {
    auto* w = new FilledRect(&dialog);
    w->setGeometry(quarn::bench::ReadoutPlace(i));
    if (pairs) (new ImageChild(w))->setGeometry(4, 5, 47, 8);
  }
  FirstFrame watch(dialog, quit);
  dialog.exec();
  return 0;
}
