#pragma once
// Form1, "OCX test": the form test host's one window. It carries the control
// and nine buttons that call it by dispatch id; the control's widgets appear
// on the form, which is their host window.
#include <memory>

#include <QWidget>

#include "platform/automation/hresult.h"

namespace Ui {
class Form1;
}

namespace quarn::hosts {
class CQuarnocx;
}

namespace quarn::formbench {

class Form1 : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(QWidget* parent = nullptr);
  ~Form1() override;

  // The form's initialisation: creates the control, clears engine started
  // and loads "default.lay" when that file is in the current directory.
  // False when the control cannot be created (the reason in CreateResult()).
  bool Initialise();

  hosts::CQuarnocx& Control() const;
  bool EngineStarted() const { return engineStarted_; }
  automation::HRESULT CreateResult() const { return createResult_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Unloading the form, however it is closed.
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnStartEngine();
  // Buttons, the form and the control from their twips, at this screen's resolution.
  void PlaceInPixels();

  std::unique_ptr<Ui::Form1> ui_;
  bool engineStarted_ = false;
  bool initialised_ = false;
  bool unloaded_ = false;
  bool outerSized_ = false;
  QSize buttonsExtent_;  // the client area the placed buttons need
  automation::HRESULT createResult_ = automation::S_OK;
};

}  // namespace quarn::formbench
