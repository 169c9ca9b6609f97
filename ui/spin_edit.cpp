/*
 * Makes a line edit hold a whole number within a range, changed by typing, arrow buttons or the Up
 * and Down keys. The text is the only store of the number: Number() parses it afresh, and Value()
 * clamps the result without touching the text. Typing may leave the range for a while; a step or
 * the loss of focus writes a clamped number back.
 */
#include "ui/spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace vexlor {

TSpinEdit::TSpinEdit(QWidget* parent) : QLineEdit(parent) {
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* button : {up_, down_}) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setAutoRepeat(true);
    button->setIconSize(QSize(6, 6));
  }
  up_->setAccessibleName("Up");
  down_->setAccessibleName("Down");
  connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
  connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

void TSpinEdit::SetRange(int minValue, int maxValue) {
  minValue_ = minValue;
  // std::clamp needs a low bound not above the high one, so a maximum below the minimum is raised
  // to it.
  maxValue_ = std::max(minValue, maxValue);
}

std::optional<long long> TSpinEdit::Number() const {
  bool ok = false;
  // Wider than int, so 3000000000 still counts as a number and is clamped, not refused.
  const long long value = text().trimmed().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

int TSpinEdit::Value() const {
  const std::optional<long long> number = Number();
  return number ? int(std::clamp<long long>(*number, minValue_, maxValue_)) : minValue_;
}

void TSpinEdit::StepBy(int step) {
  const std::optional<long long> number = Number();
  const long long base = number ? *number : minValue_;
  const long long next = std::clamp<long long>(base + step, minValue_, maxValue_);
  setText(QString::number(next));
  // setText clears the modified flag, but a step counts as the user's edit.
  setModified(true);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    StepBy(event->key() == Qt::Key_Up ? 1 : -1);
    return;
  }
  const QString typed = event->text();
  if (!typed.isEmpty() && event->key() != Qt::Key_Delete) {
    const QString separator = QLocale().decimalPoint();
    for (const QChar c : typed) {
      // Backspace and Ctrl shortcuts can arrive as control characters and must pass; Enter is
      // refused with a beep.
      const bool control = c.unicode() < 0x20 || c.unicode() == 0x7F;
      const bool enter = c == QLatin1Char('\r') || c == QLatin1Char('\n');
      const bool allowed = c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                           separator.contains(c) || (control && !enter);
      if (!allowed) {
        QApplication::beep();
        event->accept();
        return;
      }
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  // Corrected before the base class can emit editingFinished, so its listeners read the clamped
  // text; text that is no number stays.
  const std::optional<long long> number = Number();
  if (number && (*number < minValue_ || *number > maxValue_))
    setText(QString::number(std::clamp<long long>(*number, minValue_, maxValue_)));
  QLineEdit::focusOutEvent(event);
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // At height 24 the buttons are 16 wide and take rows 1 to 11 and 12 to 22.
  const int w = std::max(12, height() * 2 / 3);
  const int half = height() / 2;
  up_->setGeometry(width() - w - 1, 1, w, half - 1);
  down_->setGeometry(width() - w - 1, half, w, height() - half - 1);
  setTextMargins(0, 0, w, 0);
}

}  // namespace vexlor
