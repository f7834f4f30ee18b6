#pragma once
// quarn-panel's main window: the control's widgets on its central area,
// a label beside each read-out, the menus to the control's dialogs, homing
// and the offset sets, the status line, and the operator's keys (keyboard
// e-stop, jogs and homes), which an application-wide event filter brings
// here before any widget or dialog sees them, as it brings a right click on
// an axis's read-out (its touch-off). It reaches the control through its two
// dispatch interfaces only. All on the user-interface thread.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QObject>
#include <QString>
#include <QTimer>

#include "hosts/panel/status_line.h"
#include "hosts/shared/quarnocx.h"
#include "platform/automation/com_ptr.h"

namespace quarn::panel {

class PanelWindow final : public QMainWindow {
 public:
  // `layoutFile`: where the user's layout is loaded from and saved to.
  explicit PanelWindow(QString layoutFile);
  ~PanelWindow() override;

  // False when the control could not be created (the reason in CreateResult).
  bool Created() const { return created_; }
  automation::HRESULT CreateResult() const { return createResult_; }
  hosts::CQuarnocx& Control() { return *control_; }
  QWidget& Area() { return *area_; }
  QString StatusText() const;

  // After the first frame: settings, engine and layout, in that order.
  void Start();
  // The event filter's way in: true when the key was the panel's and no
  // widget may have it.
  bool Key(QObject* watched, QKeyEvent* event);
  // The application lost the keyboard: keyboard jogs end.
  void KeyboardLost();
  // The event filter's way in for a mouse press: true when it was a right
  // click on an axis's read-out, which opens the read-out's menu here.
  bool ReadOutPress(QObject* watched, QMouseEvent* event);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  bool TryEngine();
  void LoadUserLayout();
  void LoadGenerated();
  bool LoadText(const std::string& text);
  std::array<bool, 6> EnabledAxes();
  int Units();
  bool LoadFile(const QString& path);
  QByteArray SavedLayoutText();
  StatusFacts Facts();
  void Refresh();
  void RefreshLabels();
  void Home(int axis);
  void TouchOffAxis(int axis, int readOutMode);
  void ReadOutOptions(QWidget* readOut, QPoint at);
  void UseOffsetSet(int set);
  void StopAll();
  void StopKeyboardJogs();
  bool ModalUp() const;
  bool Confirm(const QString& text);
  void OpenLayout();
  void SaveLayoutAs();
  void AddWidget(int kind);
  void RemoveAll();
  void ShowKeys();

  QString layoutFile_;
  QWidget* area_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* noAxis_ = nullptr;
  std::unique_ptr<hosts::CQuarnocx> control_;
  automation::ComPtr<automation::IDispatch> panel_;
  automation::HRESULT createResult_ = 0;
  bool created_ = false;
  bool engineFound_ = false;
  bool started_ = false;
  QTimer statusTimer_;
  QTimer retryTimer_;
  std::vector<QLabel*> labels_;
  QActionGroup* offsetSets_ = nullptr;
  // While the read-out's own right click is passed on to it.
  bool passRightClick_ = false;
  // The layout as it was loaded or last saved, to know whether it changed.
  QByteArray savedLayout_;
  bool layoutFromFile_ = false;
  // Keyboard jogs: the axis whose continuous jog a held key runs, and the
  // axes that keys started motion on, which a lost keyboard stops.
  std::array<bool, 3> held_{};
  std::array<bool, 3> keyboardAxes_{};
  int increment_ = 1;
  int speedPercent_ = 30;
};

// Installed on the application: every key event reaches the window first.
class PanelKeyFilter final : public QObject {
 public:
  explicit PanelKeyFilter(PanelWindow& window) : window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PanelWindow& window_;
};

}  // namespace quarn::panel
