// An edit box with an up and a down button at its right end.
//
// The buttons and the Up and Down keys add 1 to or subtract 1 from the box's
// number and write the result, kept within MinValue..MaxValue, as decimal
// text; text that is no number counts as MinValue. Typed characters are
// limited to digits, "+", "-", the locale's decimal separator and control
// characters other than Enter; others are refused with the beep. When the
// focus leaves the box a number outside the range becomes the nearest limit;
// text that is no number stays as it is. Users of the box read its text.
#pragma once

#include <QLineEdit>
#include <optional>

class QToolButton;

namespace vexlor {

class TSpinEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

  int MinValue() const { return minValue_; }
  int MaxValue() const { return maxValue_; }
  void SetRange(int minValue, int maxValue);

  // The box's number: its text read as a decimal integer, or MinValue.
  int Value() const;
  void StepBy(int step);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::optional<long long> Number() const;

  int minValue_ = 0;
  int maxValue_ = 0;
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
};

}  // namespace vexlor
