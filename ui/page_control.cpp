#include "ui/page_control.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <stdexcept>
#include <string>

#include "ui/proxy_style.h"

namespace vexlor {

namespace {

// Tabs drawn as flat buttons: no frame until the pointer rests on one, a
// dark frame on a light face for the page shown. Each tab keeps 8 pixels of
// space beside its caption and 2 above and below it, inside a one-pixel
// frame, with 1 pixel between tabs and 2 above and below the frame.
class TFlatTabStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      // The caption stays centred, the page shown or not; the tab's own size
      // is all in sizeFromContents.
      case PM_TabBarTabHSpace:
      case PM_TabBarTabVSpace:
      case PM_TabBarTabShiftHorizontal:
      case PM_TabBarTabShiftVertical: return 0;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override {
    if (type != CT_TabBarTab) return QProxyStyle::sizeFromContents(type, option, contents, widget);
    return contents + QSize(2 * (kSpaceBeside + kFrame + kGapBeside), 2 * (kSpaceAbove + kFrame + kGapAbove));
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (element != CE_TabBarTabShape || !tab) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    const QRect face = tab->rect.adjusted(kGapBeside, kGapAbove, -kGapBeside, -kGapAbove);
    const bool shown = tab->state & State_Selected;
    if (shown) painter->fillRect(face, tab->palette.brush(QPalette::Midlight));
    if (!shown && !(tab->state & State_MouseOver)) return;
    // The frame is four filled edges: a drawn line would sit half a pixel
    // outside them when the window is scaled.
    const QBrush edge = tab->palette.brush(shown ? QPalette::Dark : QPalette::Mid);
    painter->fillRect(QRect(face.left(), face.top(), face.width(), kFrame), edge);
    painter->fillRect(QRect(face.left(), face.bottom() + 1 - kFrame, face.width(), kFrame), edge);
    painter->fillRect(QRect(face.left(), face.top(), kFrame, face.height()), edge);
    painter->fillRect(QRect(face.right() + 1 - kFrame, face.top(), kFrame, face.height()), edge);
  }

 private:
  static constexpr int kSpaceBeside = 8;
  static constexpr int kSpaceAbove = 2;
  static constexpr int kFrame = 1;
  static constexpr int kGapBeside = 1;
  static constexpr int kGapAbove = 2;
};

}  // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
  setDocumentMode(true);
  tabBar()->setDrawBase(false);
  tabBar()->setExpanding(false);
  tabBar()->setAttribute(Qt::WA_Hover);
  tabBar()->setStyle(SharedProxyStyle<TFlatTabStyle>());
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    if (silent_) {
      shown_ = index;
      return;
    }
    if (OnChanging && shown_ >= 0 && shown_ < count()) {
      SetActivePageIndex(shown_);
      if (!OnChanging(index)) return;
      SetActivePageIndex(index);
    }
    shown_ = index;
    if (OnChange) OnChange();
  });
}

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  silent_ = true;
  setCurrentIndex(index);
  silent_ = false;
}

}  // namespace vexlor
