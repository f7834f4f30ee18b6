#pragma once
// PanelbenchApp: the application. It shows the dialog modally and ends when
// the dialog closes; there is no message loop of its own and no command line.
#include <QApplication>

namespace quarn::panelbench {

class PanelbenchApp : public QApplication {
 public:
  PanelbenchApp(int& argc, char** argv);

  // The whole run; the program's exit status.
  int InitInstance();
};

}  // namespace quarn::panelbench
