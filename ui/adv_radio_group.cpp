#include "ui/adv_radio_group.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace vexlor {

TAdvRadioGroup::TAdvRadioGroup(QWidget* parent) : QGroupBox(parent), itemFont_(font()) {
  setFocusPolicy(Qt::NoFocus);
  connect(qApp, &QApplication::focusChanged, this, &TAdvRadioGroup::FocusChanged);
}

TAdvRadioGroup::~TAdvRadioGroup() = default;

void TAdvRadioGroup::SetItems(const QStringList& items) {
  items_ = items;
  Rebuild();
}

void TAdvRadioGroup::SetItemActive(const QStringList& states) {
  itemActive_ = states;
  Rebuild();
}

void TAdvRadioGroup::SetItemsAndStates(const QStringList& items, const QStringList& states) {
  items_ = items;
  itemActive_ = states;
  Rebuild();
}

void TAdvRadioGroup::SetColumns(int columns) {
  columns_ = std::clamp(columns, 1, 16);
  Arrange();
}

void TAdvRadioGroup::SetItemFont(const QFont& font) {
  itemFont_ = font;
  Rebuild();
}

bool TAdvRadioGroup::IsItemEnabled(int index) const {
  return index < 0 || index >= itemActive_.size() || itemActive_[index] != QLatin1String("0");
}

QRadioButton* TAdvRadioGroup::ItemButton(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

QRect TAdvRadioGroup::ItemRect(int index) const {
  QRadioButton* button = ItemButton(index);
  if (!button) return QRect();
  return QRect(button->mapTo(this, QPoint(0, 0)), button->size());
}

void TAdvRadioGroup::SetScrolls() {
  if (scroll_) return;
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(objectName() + QStringLiteral("Scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes to the selected item
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  scrolled_ = new QWidget;
  scrolled_->setAutoFillBackground(false);
  scroll_->setWidget(scrolled_);  // sized by ArrangeScrolled
  for (QRadioButton* button : buttons_) {
    button->setParent(scrolled_);
    button->show();
  }
  scroll_->show();
  Arrange();
}

QWidget* TAdvRadioGroup::ItemParent() { return scrolled_ ? scrolled_ : this; }

void TAdvRadioGroup::ShowItem(QRadioButton* button, bool focused) {
  if (!scroll_ || !button) return;
  scroll_->ensureWidgetVisible(button, 0, 0);
  // The item with the focus shows also where the page around the group
  // scrolls (a window lower than its design).
  if (!focused) return;
  for (QWidget* up = parentWidget(); up; up = up->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(button, 0, 0);
}

int TAdvRadioGroup::IndexOf(QObject* button) const {
  for (int i = 0; i < buttons_.size(); ++i)
    if (buttons_[i] == button) return i;
  return -1;
}

void TAdvRadioGroup::Rebuild() {
  const int count = int(items_.size());
  if (itemIndex_ >= count) itemIndex_ = count - 1;
  while (buttons_.size() > count) {
    // Later: the rebuild may run inside an event of this very button.
    QRadioButton* gone = buttons_.takeLast();
    gone->hide();
    gone->removeEventFilter(this);
    gone->disconnect(this);
    gone->deleteLater();
  }
  while (buttons_.size() < count) {
    auto* button = new QRadioButton(ItemParent());
    button->setAutoExclusive(false);
    button->installEventFilter(this);
    connect(button, &QRadioButton::clicked, this, [this, button] { UserClicked(IndexOf(button)); });
    button->show();
    // New items take their place in the tab order right after the group's
    // other items, not at the end of the window's.
    if (buttons_.isEmpty()) {
      setFocusPolicy(Qt::TabFocus);  // Qt orders only widgets that take a focus
      QWidget::setTabOrder(this, button);
      setFocusPolicy(Qt::NoFocus);
    } else {
      QWidget::setTabOrder(buttons_.last(), button);
    }
    buttons_.append(button);
  }
  for (int i = 0; i < count; ++i) {
    buttons_[i]->setText(items_[i]);
    buttons_[i]->setAccessibleName(QString(items_[i]).remove(QLatin1Char('&')));
    buttons_[i]->setFont(itemFont_);
    buttons_[i]->setEnabled(IsItemEnabled(i));
  }
  ShowSelection();
  Arrange();
}

void TAdvRadioGroup::ShowSelection() {
  for (int i = 0; i < buttons_.size(); ++i) {
    const bool selected = i == itemIndex_;
    buttons_[i]->setChecked(selected);
    // Tab reaches only the selected item; the others take the focus by mouse
    // or arrow keys.
    buttons_[i]->setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void TAdvRadioGroup::Arrange() {
  if (scroll_) {
    ArrangeScrolled();
    return;
  }
  const int count = int(buttons_.size());
  if (count == 0) return;
  const int perColumn = (count + columns_ - 1) / columns_;
  const int textHeight = QFontMetrics(font()).height();
  const int columnWidth = std::max(1, (width() - 10) / columns_);
  const int room = std::max(0, height() - textHeight - 5);
  const int itemHeight = std::max(1, room / perColumn);
  const int topMargin = textHeight + 1 + (room % perColumn) / 2;
  for (int i = 0; i < count; ++i) {
    const int left = (i / perColumn) * columnWidth + 8;
    const int top = (i % perColumn) * itemHeight + topMargin;
    buttons_[i]->setGeometry(left, top, columnWidth, itemHeight);
  }
}

void TAdvRadioGroup::ArrangeScrolled() {
  const int textHeight = QFontMetrics(font()).height();
  scroll_->setGeometry(2, textHeight + 1, std::max(0, width() - 4), std::max(0, height() - textHeight - 4));
  const int count = int(buttons_.size());
  if (count == 0) {
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrolled_->resize(scroll_->width(), 0);
    return;
  }
  // An item is never lower than its text; with room to spare the items
  // share the height as in a group that does not scroll.
  int natural = QFontMetrics(itemFont_).height() + 4;
  for (QRadioButton* button : buttons_) natural = std::max(natural, button->sizeHint().height());
  const int room = std::max(0, scroll_->height() - 1);
  const bool scrolls = count * natural > room;
  scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int viewWidth = scroll_->viewport()->width();
  const int itemHeight = scrolls ? natural : room / count;
  const int topMargin = scrolls ? 0 : (room % count) / 2;
  scrolled_->resize(viewWidth, scrolls ? count * itemHeight : scroll_->viewport()->height());
  const int left = 6;
  const int itemWidth = std::max(1, viewWidth - left - 2);
  for (int i = 0; i < count; ++i) {
    QRadioButton* button = buttons_[i];
    button->setGeometry(left, i * itemHeight + topMargin, itemWidth, itemHeight);
    // The mark and the gap before the text take what the style says.
    QStyleOptionButton option;
    option.initFrom(button);
    const int mark = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, button) +
                     style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, button) + 4;
    const QString& text = items_[i];
    const QString shown =
        QFontMetrics(itemFont_).elidedText(text, Qt::ElideRight, itemWidth - mark, Qt::TextShowMnemonic);
    button->setText(shown);
    button->setToolTip(shown == text ? QString() : QString(text).remove(QLatin1Char('&')));
  }
  ShowItem(ItemButton(itemIndex_));
}

void TAdvRadioGroup::SetItemIndex(int index) {
  const int count = int(items_.size());
  index = std::clamp(index, -1, count - 1);
  if (index == itemIndex_) return;
  itemIndex_ = index;
  ShowSelection();
  ShowItem(ItemButton(itemIndex_));
  if (itemIndex_ != -1 && OnClick) OnClick();
}

void TAdvRadioGroup::UserClicked(int index) {
  if (index < 0) return;
  if (index == itemIndex_) {
    buttons_[index]->setChecked(true);  // a click on the selected item changes nothing
    return;
  }
  if (!IsItemEnabled(index)) {
    buttons_[index]->setChecked(false);
    return;
  }
  if (OnChanging && !OnChanging(index)) {
    ShowSelection();
    return;
  }
  SetItemIndex(index);
}

void TAdvRadioGroup::MoveFocus(int from, int step) {
  const int count = int(buttons_.size());
  for (int n = 1; n <= count; ++n) {
    const int i = ((from + step * n) % count + count) % count;
    if (!buttons_[i]->isEnabled()) continue;
    if (i != itemIndex_ && OnChanging && !OnChanging(i)) {
      if (QRadioButton* selected = ItemButton(itemIndex_)) selected->setFocus(Qt::OtherFocusReason);
      return;
    }
    buttons_[i]->setFocus(Qt::OtherFocusReason);
    SetItemIndex(i);
    return;
  }
}

bool TAdvRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index < 0) return QGroupBox::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up: MoveFocus(index, -1); return true;
      case Qt::Key_Right:
      case Qt::Key_Down: MoveFocus(index, 1); return true;
      default: break;
    }
  } else if (event->type() == QEvent::FocusIn) {
    ShowItem(buttons_[index], true);
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    if (IsItemEnabled(index) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      SetItemIndex(index);
      if (OnDblClick) OnDblClick();
    }
  }
  return QGroupBox::eventFilter(watched, event);
}

void TAdvRadioGroup::FocusChanged(QWidget* old, QWidget* now) {
  // Only a move from another control of the same window counts: focus that
  // comes back from another window (a closed message box) or from outside
  // the program is none, so an error box shown after a click cannot run the
  // handler again when it closes.
  if (!now || !old || old->window() != window() || !isAncestorOf(now) || isAncestorOf(old)) return;
  if (OnEnter) OnEnter();
}

void TAdvRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  Arrange();
}

void TAdvRadioGroup::changeEvent(QEvent* event) {
  QGroupBox::changeEvent(event);
  if (event->type() == QEvent::FontChange) Arrange();
}

}  // namespace vexlor
