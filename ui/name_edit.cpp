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
  connect(this, &QLineEdit::textChanged, this, [this] { keptLength_ = 0; });
  connect(this, &QLineEdit::selectionChanged, this, [this] {
    if (!hasFocus()) RestoreKept();
  });
}

void TNameEdit::RestoreKept() {
  if (keptLength_ <= 0 || hasSelectedText()) return;
  if (keptCaretAtStart_)
    setSelection(keptStart_ + keptLength_, -keptLength_);
  else
    setSelection(keptStart_, keptLength_);
}

TNameEdit::Selection TNameEdit::ShownSelection() const {
  if (!hasFocus() && keptLength_ > 0) return {keptStart_, keptLength_};
  if (hasSelectedText()) return {selectionStart(), selectionLength()};
  return {cursorPosition(), 0};
}

TNameEdit::~TNameEdit() { EndRest(); }

void TNameEdit::focusInEvent(QFocusEvent* event) {
  // Back with the focus, the box holds what it showed, then keeps its
  // selection itself.
  RestoreKept();
  keptLength_ = 0;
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
  keptStart_ = start;
  keptLength_ = length;
  keptCaretAtStart_ = caretAtStart;
  RestoreKept();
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
