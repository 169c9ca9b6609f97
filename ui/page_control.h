// The main menu: a page control whose tabs look like flat buttons. OnChange
// runs when the user shows another page (a click on its tab, Ctrl+Tab or
// Ctrl+Shift+Tab); showing a page from code with SetActivePageIndex runs
// nothing. OnChanging runs first, while the page shown before is still
// shown, with the index of the page asked for: false keeps that page.
#pragma once

#include <QTabWidget>
#include <functional>

namespace vexlor {

class TPageControl : public QTabWidget {
  Q_OBJECT

 public:
  explicit TPageControl(QWidget* parent = nullptr);

  int ActivePageIndex() const { return currentIndex(); }
  // Shows the page without running OnChange. An index outside the pages is
  // refused with std::out_of_range.
  void SetActivePageIndex(int index);

  std::function<void()> OnChange;
  std::function<bool(int)> OnChanging;

 private:
  bool silent_ = false;
  int shown_ = -1;
};

}  // namespace vexlor
