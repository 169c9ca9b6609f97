#include "ui/name_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPalette>

namespace vexlor {

TNameEdit::TNameEdit(QWidget* parent) : QLineEdit(parent) {
  // The selection looks the same with and without the focus.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);
  rest_.setSingleShot(true);
  rest_.setInterval(kCaretRestMs);
  connect(&rest_, &QTimer::timeout, this, &TNameEdit::RestCaret);
}

TNameEdit::~TNameEdit() { EndRest(); }

void TNameEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  WakeCaret();
}

void TNameEdit::focusOutEvent(QFocusEvent* event) {
  rest_.stop();
  EndRest();
  // QLineEdit drops the selection when the focus moves to another control of
  // the window; it is put back as it was, the caret at the same end.
  const int start = selectionStart();
  const int length = selectionLength();
  const bool caretAtStart = length > 0 && cursorPosition() == start;
  QLineEdit::focusOutEvent(event);
  if (length > 0 && !hasSelectedText()) {
    if (caretAtStart)
      setSelection(start + length, -length);
    else
      setSelection(start, length);
  }
}

void TNameEdit::keyPressEvent(QKeyEvent* event) {
  WakeCaret();
  QLineEdit::keyPressEvent(event);
}

void TNameEdit::mousePressEvent(QMouseEvent* event) {
  WakeCaret();
  QLineEdit::mousePressEvent(event);
}

void TNameEdit::inputMethodEvent(QInputMethodEvent* event) {
  WakeCaret();
  QLineEdit::inputMethodEvent(event);
}

void TNameEdit::WakeCaret() {
  EndRest();
  if (hasFocus()) rest_.start();
}

// Qt blinks the caret of the focused box at the application's flash time; a
// time of 0 holds it lit. Only the focused box has a blinking caret, and it
// is this one while the rest lasts.
void TNameEdit::RestCaret() {
  if (!hasFocus() || QApplication::cursorFlashTime() <= 0) return;
  resting_ = true;
  QApplication::setCursorFlashTime(0);
}

void TNameEdit::EndRest() {
  if (!resting_) return;
  resting_ = false;
  QApplication::setCursorFlashTime(-1);  // the desktop's own flash time again
}

}  // namespace vexlor
