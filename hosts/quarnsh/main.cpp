// quarnsh: runs a script of commands against a control created through the
// class registry on a host window. See docs/quarnsh.md.
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QtGlobal>

#include "hosts/quarnsh/options.h"
#include "hosts/quarnsh/session.h"

namespace {

// Qt's own notes (platform plugin remarks and the like) would land in the
// middle of a script's transcript; only its critical and fatal messages
// reach standard error.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << std::endl;
}

int Main(int argc, char** argv) {
  using namespace quarn::quarnsh;
  const std::vector<std::string> args(argv + 1, argv + argc);
  Result<Options> options = ParseOptions(args);
  if (!options) {
    std::cerr << "error: " << options.error() << "\n" << kUsage << std::endl;
    return 1;
  }
  if (options.value().help) {
    std::cout << kUsage << std::endl;
    return 0;
  }
  std::ifstream file;
  std::istream* in = &std::cin;
  const std::string& script = options.value().script;
  if (!script.empty() && script != "-") {
    file.open(script);
    if (!file) {
      std::cerr << "error: cannot open script \"" << script << "\"" << std::endl;
      return 1;
    }
    in = &file;
  }
  if (!options.value().visible) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QtMessages);
  // Qt sees only the program's name: the script's words are ours.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  int status;
  {
    Session session(options.value(), std::cout, std::cerr);
    status = session.Run(*in);
  }
  return status;
}

}  // namespace

// What escapes the session (memory running out, say) ends the script as an
// error does, not as a crash.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << std::endl;
    return 1;
  }
}
