#pragma once
// Captures one hot key for the jog pad: the first key pressed while the
// dialog is up, whatever it is (Escape and Enter included), becomes the key
// and closes the dialog with OK; the edit box never sees it. Closed with
// its close box, the key stays 0, which clears the hot key. Keys held with
// Alt are the platform's and pass on. A key without a code (Menu, Meta) is
// refused where the operator looks: the edit box says so and the dialog
// waits for another key. Run through ui::RunModal, no parent.
#include <cstdint>

#include <QDialog>
#include <QString>

namespace quarn::widgets {

class HotKeyDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 143;
  static constexpr char kCaption[] = "SetHotKey";
  static constexpr int kIdEdit = 1278;
  static constexpr char kPrompt[] = "Press any Key";
  static constexpr char kCannotUse[] = "That key cannot be used";

  HotKeyDlg();

  // The key's code (virtual_keys.h); 0 until a key was pressed.
  int32_t Key() const { return key_; }
  QString Text() const { return text_; }

  bool DoDataExchange(bool save);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // A key-down addressed to the dialog or one of its controls; true when
  // it was taken.
  bool TakeKey(QEvent* event);
  void Confirm();

  QString text_ = QString::fromLatin1(kPrompt);
  int32_t key_ = 0;
  bool initialised_ = false;
  bool confirmed_ = false;
};

}  // namespace quarn::widgets
