#include "ui/page_control.h"

#include <QTabBar>
#include <stdexcept>
#include <string>

namespace vexlor {

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
  setDocumentMode(true);
  // Tabs drawn as flat buttons.
  tabBar()->setDrawBase(false);
  tabBar()->setExpanding(false);
  tabBar()->setStyleSheet(
      "QTabBar::tab { border: 1px solid transparent; padding: 2px 8px; margin: 2px 1px; }"
      "QTabBar::tab:hover { border: 1px solid palette(mid); }"
      "QTabBar::tab:selected { border: 1px solid palette(dark); background: palette(midlight); }");
  connect(this, &QTabWidget::currentChanged, this, [this](int) {
    if (!silent_ && OnChange) OnChange();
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
