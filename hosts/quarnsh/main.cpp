// quarnsh: runs a script of commands against a control created through the
// class registry on a host window. See docs/quarnsh.md.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>

#include "hosts/quarnsh/options.h"
#include "hosts/quarnsh/session.h"

int main(int argc, char** argv) {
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
