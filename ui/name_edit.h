// The name box: a one-line edit box that keeps its selection, and shows it,
// while another control has the focus. A command the player reaches with the
// mouse or the keyboard (a function of the selector, "Add Function at
// Cursor", the colour dialog, a colour swatch) then works on the text that
// the player selected before.
//
// Its caret rests after a while without a key or a click in the box: it stops
// blinking and stays lit, as GTK desktops rest theirs after 10 seconds, so a
// window left open with the name box focused costs nothing. The next key,
// click or return of the focus makes it blink again.
#pragma once

#include <QLineEdit>
#include <QTimer>

namespace vexlor {

class TNameEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kCaretRestMs = 10000;

  explicit TNameEdit(QWidget* parent = nullptr);
  ~TNameEdit() override;

  // How long the caret blinks after the last key or click.
  void SetCaretRest(int milliseconds) { rest_.setInterval(milliseconds); }
  bool CaretResting() const { return resting_; }

  // The selection the player sees: its start and length, or the caret's
  // place and 0.
  struct Selection {
    int start;
    int length;
  };
  Selection ShownSelection() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void WakeCaret();
  void RestCaret();
  void EndRest();
  void RestoreKept();

  QTimer rest_;
  bool resting_ = false;
  // The selection shown when the focus left; length 0 when none is kept.
  int keptStart_ = 0;
  int keptLength_ = 0;
  bool keptCaretAtStart_ = false;
};

}  // namespace vexlor
