// The name box: a one-line edit box that keeps its selection, and shows it,
// while another control has the focus. A command the player reaches with the
// mouse or the keyboard (a function of the selector, "Add Function at
// Cursor", the colour dialog, a colour swatch) then works on the text that
// the player selected before.
#pragma once

#include <QLineEdit>

namespace vexlor {

class TNameEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TNameEdit(QWidget* parent = nullptr);

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace vexlor
