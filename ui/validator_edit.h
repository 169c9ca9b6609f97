// A one-line edit box that accepts only the typed characters listed in Keys.
//
// Backspace is always accepted; every other typed character, control
// characters typed with Ctrl included, is refused with the system's beep.
// Text that code sets or that is pasted is not filtered. With LowerCase on,
// the box holds its letters in lower case, typed, pasted or set by code.
// MaxLength (QLineEdit::maxLength) limits the length.
#pragma once

#include <QLineEdit>
#include <QString>

namespace vexlor {

class TValidatorEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TValidatorEdit(QWidget* parent = nullptr);

  const QString& Keys() const { return keys_; }
  void SetKeys(const QString& keys) { keys_ = keys; }
  bool LowerCase() const { return lowerCase_; }
  void SetLowerCase(bool on);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void HoldLowerCase();

  QString keys_;
  bool lowerCase_ = false;
};

}  // namespace vexlor
