/*
 * Filters typed characters against a list and can hold the text in lower case. Key presses are
 * checked and lowered before insertion; text arriving otherwise is lowered afterwards through
 * textChanged.
 */
#include "ui/validator_edit.h"

#include <QApplication>
#include <QKeyEvent>

namespace vexlor {

TValidatorEdit::TValidatorEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &TValidatorEdit::HoldLowerCase);
}

void TValidatorEdit::SetLowerCase(bool on) {
  lowerCase_ = on;
  HoldLowerCase();
}

void TValidatorEdit::HoldLowerCase() {
  if (!lowerCase_) return;
  const QString current = text();
  const QString lower = current.toLower();
  // Ends the recursion: the setText below emits textChanged, which calls this method again with
  // text already lowered.
  if (lower == current) return;
  // Saved because setText moves the caret to the end and clears the modified flag.
  const int caret = cursorPosition();
  const bool modified = isModified();
  setText(lower);
  setModified(modified);
  setCursorPosition(caret);
}

void TValidatorEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  // Keys that type no character (moving, shortcuts without a character),
  // Delete and Backspace are the edit box's own business.
  if (typed.isEmpty() || event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  for (const QChar c : typed) {
    if (!keys_.contains(c)) {
      QApplication::beep();
      event->accept();
      return;
    }
  }
  // Keys was checked against the character as typed, so "A" must be listed itself even though "a"
  // is inserted.
  if (lowerCase_ && typed.toLower() != typed) {
    QKeyEvent lowered(event->type(), event->key(), event->modifiers(), typed.toLower(), event->isAutoRepeat(),
                      ushort(event->count()));
    QLineEdit::keyPressEvent(&lowered);
    event->setAccepted(lowered.isAccepted());
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace vexlor
