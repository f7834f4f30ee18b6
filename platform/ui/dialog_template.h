#pragma once
// Dialogs laid out as their templates give them: a fixed-size modal window
// and controls each at a dialog-unit rectangle with its control id. Controls
// are made in tab order, so callers add them in that order.
#include <QString>
#include <Qt>

class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quarn::ui {

// Title bar, system menu and close box: no minimise, maximise or help.
inline constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Caption, control id (0 for none), dialog font, modal, and the fixed size of
// a widthDu x heightDu template.
void SetUpDialog(QDialog* dialog, const QString& caption, int dialogId, int widthDu, int heightDu);

// Gives `control` its id (0 leaves it without one) and its dialog-unit
// rectangle in its parent.
void PlaceControl(QWidget* control, int id, int x, int y, int width, int height);

QPushButton* AddButton(QWidget* parent, const QString& text, int id, int x, int y, int width, int height);
QCheckBox* AddCheckBox(QWidget* parent, const QString& text, int id, int x, int y, int width, int height);
QRadioButton* AddRadio(QWidget* parent, const QString& text, int id, int x, int y, int width, int height);
QGroupBox* AddGroupBox(QWidget* parent, const QString& title, int id, int x, int y, int width, int height);
QLabel* AddStatic(QWidget* parent, const QString& text, int id, int x, int y, int width, int height);
QLineEdit* AddEdit(QWidget* parent, int id, int x, int y, int width, int height);

}  // namespace quarn::ui
