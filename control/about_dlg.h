#pragma once
// The about box (dialog resource 1): icon, name and version, one more line
// and an OK button. Shown modally with no parent by AboutBox.
#include <QDialog>

class QLabel;
class QPushButton;

namespace quarn::control {

class AboutDlg : public QDialog {
 public:
  static constexpr int kResourceId = 1;
  static constexpr int kIdOk = 1;

  explicit AboutDlg(QWidget* parent = nullptr);

  QLabel* IconLabel() const { return icon_; }
  QLabel* TitleLabel() const { return title_; }
  QLabel* SecondLine() const { return second_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  QLabel* icon_;
  QLabel* title_;
  QLabel* second_;
  QPushButton* ok_;
};

}  // namespace quarn::control
