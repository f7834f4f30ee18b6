#pragma once
// The about box (dialog 100): icon, name and version, one more line and OK.
#include <QDialog>

class QLabel;
class QPushButton;

namespace quarn::panelbench {

class AboutDlg : public QDialog {
 public:
  explicit AboutDlg(QWidget* parent = nullptr);

  QLabel* IconLabel() const { return icon_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  QLabel* icon_;
  QPushButton* ok_;
};

}  // namespace quarn::panelbench
