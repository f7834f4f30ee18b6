#pragma once
// PanelbenchDlg: the program's one window (dialog 102). It holds the control
// and a row of buttons that call the control's methods; the control's
// widgets appear on this dialog, which is their host window.
#include <QDialog>
#include <QIcon>

#include "platform/automation/hresult.h"

class QAction;
class QMenu;

namespace quarn::hosts {
class CQuarnocx;
}

namespace quarn::panelbench {

using hosts::CQuarnocx;

class PanelbenchDlg : public QDialog {
  Q_OBJECT

 public:
  explicit PanelbenchDlg(QWidget* parent = nullptr);
  ~PanelbenchDlg() override;

  // What the platform does when the dialog is made: create the control and
  // bind it, add the about item to the system menu, set the icon, load
  // "default.lay" from the current directory. False when the control
  // cannot be created (the reason in CreateResult()); the dialog is then
  // not to be shown.
  bool OnInitDialog();
  // OnInitDialog, then modal: IDOK (ExitTest), IDCANCEL (Escape, close box)
  // or -1 when the dialog could not be made.
  int DoModal();
  // SIGTERM or SIGINT: closed as the close box closes it, but an engine this
  // dialog started is stopped first, as on an unload; a host that is killed
  // leaves no machine running.
  void CloseBySignal();

  // A button's command, by its control id.
  void OnCommand(int id);
  // A system menu command.
  void OnSysCommand(int id);

  // The system menu; on this platform it opens from the dialog's context
  // menu. Each item carries its command id.
  QMenu* SystemMenu() const { return systemMenu_; }
  QAction* SystemMenuAction(int id) const;

  CQuarnocx& Control() const { return *control_; }
  const QIcon& Icon() const { return icon_; }
  bool EngineStarted() const { return engineStarted_; }
  automation::HRESULT CreateResult() const { return createResult_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void OnStartEngine();
  void OnExitTest();
  void AddSystemMenuItem(const QString& text, int id);

  CQuarnocx* control_;  // child: goes before the widgets the control placed
  QIcon icon_;
  bool engineStarted_ = false;
  QMenu* systemMenu_;
  automation::HRESULT createResult_ = automation::S_OK;
};

}  // namespace quarn::panelbench
