// The main menu: a page control whose tabs look like flat buttons. OnChange
// runs when the user shows another page (a click on its tab, Ctrl+Tab or
// Ctrl+Shift+Tab); showing a page from code with SetActivePageIndex runs
// nothing.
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

 private:
  bool silent_ = false;
};

}  // namespace vexlor
