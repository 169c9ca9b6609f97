#include "ui/name_edit.h"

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
}

void TNameEdit::focusOutEvent(QFocusEvent* event) {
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

}  // namespace vexlor
