/*
 * Lays out and paints group boxes that have no check box, with the caption straddling the top line
 * of the frame. The geometry method is the single source of positions: the painting method asks it
 * for frame and label, cuts the label out of the clip, then draws two offset rectangles and the
 * text. Both hand other cases to the base style under the same test, so layout and painting agree.
 */
#include "ui/group_box_style.h"

#include <QPainter>
#include <QStyleOptionGroupBox>

#include "ui/proxy_style.h"

namespace vexlor {

namespace {
constexpr int kCaptionLeft = 8;
}

TGroupBoxStyle* TGroupBoxStyle::Instance() { return SharedProxyStyle<TGroupBoxStyle>(); }

QRect TGroupBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                     SubControl sub, const QWidget* widget) const {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox))
    return QProxyStyle::subControlRect(control, option, sub, widget);
  const QFontMetrics& metrics = box->fontMetrics;
  const QRect all = box->rect;
  const int half = metrics.height() / 2;
  switch (sub) {
    case SC_GroupBoxLabel: {
      if (box->text.isEmpty()) return {};
      const int width = metrics.horizontalAdvance(box->text) + 2;
      return QRect(all.left() + kCaptionLeft, all.top(), width, metrics.height());
    }
    // The line runs through the caption's middle: at font height 16 the frame starts 8 below the
    // top, the contents 16 below.
    case SC_GroupBoxFrame: return all.adjusted(0, half, 0, 0);
    case SC_GroupBoxContents: return all.adjusted(2, metrics.height(), -2, -2);
    default: return QProxyStyle::subControlRect(control, option, sub, widget);
  }
}

void TGroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
  const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
  painter->save();
  // The etched frame, broken where the caption stands.
  QRegion clip(box->rect);
  // An empty caption yields a null label, so the line stays unbroken.
  if (!label.isEmpty()) clip -= label;
  painter->setClipRegion(clip);
  const QColor dark = box->palette.color(QPalette::Dark);
  const QColor light = box->palette.color(QPalette::Light);
  // A one-pixel pen paints one pixel beyond the rectangle's size, and the light copy shifts by one
  // more. A frame 100 wide gives 98, covering pixels 0 to 98, then 1 to 99.
  const QRect outer = frame.adjusted(0, 0, -2, -2);
  painter->setPen(dark);
  painter->drawRect(outer);
  painter->setPen(light);
  painter->drawRect(outer.translated(1, 1));
  // Must precede the text, since the clip still excludes the label area.
  painter->restore();
  if (!label.isEmpty()) {
    proxy()->drawItemText(painter, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                          box->palette, box->state & State_Enabled, box->text, QPalette::WindowText);
  }
}

}  // namespace vexlor
