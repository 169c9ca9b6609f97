// A radio group whose items each have their own enabled state.
//
// Items are laid out in Columns columns filled column by column. ItemActive
// runs parallel to Items: an item whose entry is exactly "0" is greyed and
// cannot be selected by the user; a missing entry or any other text leaves it
// enabled. Setting ItemIndex from code selects even a greyed item.
//
// Events are plain callbacks, called synchronously:
//  - OnClick when ItemIndex changes to an item (by the user or by code; never
//    for -1, never when the value stays, never from a rebuild of the items);
//  - OnEnter when the keyboard focus moves into the group from another control
//    of the same window, before the click of the same mouse click;
//  - OnDblClick after a double click has selected its item;
//  - OnChanging before the user selects another item (click, arrow key or
//    mnemonic), with that item's index: false keeps the selection as it is.
//
// A group that scrolls (SetScrolls) keeps every item at least as high as its
// text in one column, and shows a scroll bar when they do not all fit; the
// item that takes the focus scrolls into view, and an item's text too long
// for the group's width ends in "..." (its tooltip holds all of it).
#pragma once

#include <QFont>
#include <QGroupBox>
#include <QList>
#include <QStringList>
#include <functional>

class QRadioButton;
class QScrollArea;

namespace vexlor {

class TAdvRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit TAdvRadioGroup(QWidget* parent = nullptr);
  ~TAdvRadioGroup() override;

  const QStringList& Items() const { return items_; }
  void SetItems(const QStringList& items);
  const QStringList& ItemActive() const { return itemActive_; }
  void SetItemActive(const QStringList& states);
  // Both lists at once with one rebuild (refilling a group).
  void SetItemsAndStates(const QStringList& items, const QStringList& states);

  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

  int Columns() const { return columns_; }
  void SetColumns(int columns);  // 1 to 16

  bool Scrolls() const { return scroll_ != nullptr; }
  void SetScrolls();  // once; the group then lays its items in one column
  // The area the items of a group that scrolls lie in; null for the others.
  QScrollArea* ScrollArea() const { return scroll_; }

  const QFont& ItemFont() const { return itemFont_; }
  void SetItemFont(const QFont& font);

  bool IsItemEnabled(int index) const;
  int ItemCount() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* ItemButton(int index) const;  // null outside the items
  // Where an item stands inside the group, for placing controls beside it
  // (in a group that scrolls, where it stands while scrolled as it is now).
  QRect ItemRect(int index) const;

  std::function<void()> OnClick;
  std::function<void()> OnEnter;
  std::function<void()> OnDblClick;
  std::function<bool(int)> OnChanging;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Rebuild();
  void Arrange();
  void ArrangeScrolled();
  // Scrolls the item into view; the item with the focus also in the
  // scrolling page around the group.
  void ShowItem(QRadioButton* button, bool focused = false);
  QWidget* ItemParent();
  void ShowSelection();
  void UserClicked(int index);
  void MoveFocus(int from, int step);
  void FocusChanged(QWidget* old, QWidget* now);
  int IndexOf(QObject* button) const;

  QStringList items_;
  QStringList itemActive_;
  QList<QRadioButton*> buttons_;
  int itemIndex_ = -1;
  int columns_ = 1;
  QFont itemFont_;
  QScrollArea* scroll_ = nullptr;
  QWidget* scrolled_ = nullptr;  // the items' parent inside scroll_
};

}  // namespace vexlor
