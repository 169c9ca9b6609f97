// The program's own drawing of some controls, as proxy styles over the
// application's style.
#pragma once

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace vexlor {

// One instance of `Style` for every control that uses it, over a copy of the
// application's style; made on first use, kept until the application ends.
template <class Style>
Style* SharedProxyStyle() {
  static Style* style = [] {
    auto* s = new Style(QStyleFactory::create(QApplication::style()->name()));
    s->setParent(qApp);
    return s;
  }();
  return style;
}

}  // namespace vexlor
