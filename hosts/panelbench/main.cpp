// panelbench: the dialog test host of the Quarnocx control.
#include "hosts/panelbench/panelbench_app.h"

int main(int argc, char** argv) {
  // No command line: Qt sees only the program's name.
  int qtArgc = 1;
  (void)argc;
  quarn::panelbench::PanelbenchApp app(qtArgc, argv);
  return app.InitInstance();
}
