/*
 * Builds dialogs from template coordinates given in dialog units. SetUpDialog prepares the window,
 * then the caller adds controls one by one. Each of the typed Add functions creates its widget
 * under the given parent, so Qt deletes it with that parent, and passes it through Add to
 * PlaceControl for its id and geometry.
 */
#include "platform/ui/dialog_template.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/control_id.h"
#include "platform/ui/dialog_units.h"

namespace quarn::ui {

namespace {

// Keeps the concrete widget type, so callers can connect signals without a cast.
template <class W>
W* Add(W* control, int id, int x, int y, int width, int height) {
  PlaceControl(control, id, x, y, width, height);
  return control;
}

}  // namespace

void SetUpDialog(QDialog* dialog, const QString& caption, int dialogId, int widthDu, int heightDu) {
  dialog->setWindowTitle(caption);
  if (dialogId) SetControlId(dialog, dialogId);
  // Children inherit this font, the same one DialogUnits() measures, so text and rectangles scale
  // together.
  dialog->setFont(DialogFont());
  dialog->setModal(true);
  // With base units 6 and 13, a 200 x 100 template becomes 300 x 163 pixels.
  dialog->setFixedSize(DuRect(0, 0, widthDu, heightDu, DialogUnits()).size());
}

void PlaceControl(QWidget* control, int id, int x, int y, int width, int height) {
  if (id) SetControlId(control, id);
  PlaceDu(control, x, y, width, height);
}

QPushButton* AddButton(QWidget* parent, const QString& text, int id, int x, int y, int width, int height) {
  return Add(new QPushButton(text, parent), id, x, y, width, height);
}

QCheckBox* AddCheckBox(QWidget* parent, const QString& text, int id, int x, int y, int width, int height) {
  return Add(new QCheckBox(text, parent), id, x, y, width, height);
}

QRadioButton* AddRadio(QWidget* parent, const QString& text, int id, int x, int y, int width, int height) {
  return Add(new QRadioButton(text, parent), id, x, y, width, height);
}

QGroupBox* AddGroupBox(QWidget* parent, const QString& title, int id, int x, int y, int width, int height) {
  return Add(new QGroupBox(title, parent), id, x, y, width, height);
}

QLabel* AddStatic(QWidget* parent, const QString& text, int id, int x, int y, int width, int height) {
  return Add(new QLabel(text, parent), id, x, y, width, height);
}

QLineEdit* AddEdit(QWidget* parent, int id, int x, int y, int width, int height) {
  return Add(new QLineEdit(parent), id, x, y, width, height);
}

}  // namespace quarn::ui
