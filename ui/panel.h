// A panel with a lowered bevel showing one colour: the fade colours of the
// "Config" page and the Q3 colour swatches. A click calls OnClick; so do
// Space and Enter while it has the focus, which it shows by a dotted frame
// inside its bevel, dark or light against its colour.
#pragma once

#include <QFrame>
#include <functional>

#include "markup/tags.h"

namespace vexlor {

class TPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent = nullptr);

  Color PanelColor() const { return color_; }
  void SetPanelColor(Color color);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  std::function<void(TPanel*)> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Color color_ = 0;
  int tag_ = 0;
  bool pressed_ = false;
};

QColor ToQColor(Color color);
Color FromQColor(const QColor& color);

}  // namespace vexlor
