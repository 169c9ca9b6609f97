/*
 * Turns a left click, Space or Enter on a one-colour swatch into a call of OnClick. SetPanelColor
 * keeps the colour in color_ and in the palette that fills the background; paintEvent reads color_
 * to choose a contrasting focus frame. A press only sets pressed_, and the release decides whether
 * it was a click.
 */
#include "ui/panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vexlor {

QColor ToQColor(Color color) { return QColor(int(RedOf(color)), int(GreenOf(color)), int(BlueOf(color))); }

Color FromQColor(const QColor& color) {
  return MakeColor(unsigned(color.red()), unsigned(color.green()), unsigned(color.blue()));
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setAutoFillBackground(true);
  SetPanelColor(0);
}

void TPanel::SetPanelColor(Color color) {
  color_ = color & 0xFFFFFF;
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(color_));
  setPalette(p);
}

void TPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QFrame::mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
  // Settled before pressed_ is cleared; OnClick runs last, when the press is already over.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QFrame::mouseReleaseEvent(event);
  if (click && OnClick) OnClick(this);
}

void TPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  const bool dark = qGray(ToQColor(color_).rgb()) < 128;
  painter.setPen(QPen(dark ? Qt::white : Qt::black, 1, Qt::DotLine));
  // A one-pixel pen paints one pixel past the rectangle's width: on a panel 20 wide it covers
  // columns 3 to 16, leaving three on each side.
  painter.drawRect(rect().adjusted(3, 3, -4, -4));
}

void TPanel::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      OnClick) {
    OnClick(this);
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace vexlor
