#pragma once
// What the two settings dialogs' tests share: controls found by id and
// worked as an operator (or a quarnsh answer) would.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QRect>
#include <QtTest/QTest>

#include "platform/ui/control_id.h"
#include "platform/ui/dialog_units.h"

namespace quarn::test {

inline QRect Du(int x, int y, int w, int h) { return ui::DuRect(x, y, w, h, ui::DialogUnits()); }

inline void Press(QDialog& dialog, int id) {
  auto* button = ui::FindControl<QAbstractButton>(&dialog, id);
  ASSERT_NE(button, nullptr) << "no button " << id;
  ASSERT_TRUE(button->isVisible() && button->isEnabled()) << "button " << id;
  // A radio button takes clicks on its circle and label only, not on the
  // empty rest of its rectangle.
  const QPoint at = button->isCheckable() ? QPoint(4, button->height() / 2) : button->rect().center();
  QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

// Replaces the text of an edit key by key; an empty text deletes it.
inline void Type(QDialog& dialog, int id, const QString& text) {
  auto* edit = ui::FindControl<QLineEdit>(&dialog, id);
  ASSERT_NE(edit, nullptr) << "no edit " << id;
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    QTest::keyClicks(edit, text);
}

inline QString TextOf(QDialog& dialog, int id) {
  auto* edit = ui::FindControl<QLineEdit>(&dialog, id);
  return edit ? edit->text() : QStringLiteral("<no edit>");
}

}  // namespace quarn::test
