// Group boxes drawn with their caption set into the top edge of an etched
// frame, as the window's layout expects: the caption does not take a row of
// its own, so the controls placed inside line up with the frame.
#pragma once

#include <QProxyStyle>

namespace vexlor {

class TGroupBoxStyle : public QProxyStyle {
  Q_OBJECT

 public:
  using QProxyStyle::QProxyStyle;

  // One shared instance for every group box of the program.
  static TGroupBoxStyle* Instance();

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
};

}  // namespace vexlor
