// The window on a desktop screen of 1280 x 1024 pixels at every common scale:
// ctest runs this program once per QT_SCALE_FACTOR (1, 1.25, 1.5 and 2),
// with the fonts the project installs.
//
// Every caption (buttons, check boxes, labels, group captions, radio items,
// page tabs) fits inside its control and runs under no other control, on
// every page; the window opens inside the screen's free area and keeps at
// least its design size; the preview strip is drawn at the screen's pixel
// density. The captions are found by walking the window's controls, so a
// control added later is checked too.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <optional>
#include <vector>

#include "tests/ui/game_tree.h"
#include "ui/preview_panel.h"
#include "ui/url_label.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

constexpr QSize kDesignSize(559, 570);

// A caption: the pixels its text covers and the room its control gives it,
// both in the window's coordinates.
struct Caption {
  const QWidget* owner;
  QString text;
  QRect ink;
  QRect room;
};

QRect InWindow(const QWidget* widget, const QRect& rect) {
  return QRect(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
}

// The part of `rect` that the control's parents leave visible.
QRect Unclipped(const QWidget* widget, const QRect& rect) {
  QRect visible = InWindow(widget, rect);
  for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
    visible &= InWindow(parent, parent->rect());
  return visible;
}

// The text as shown: "&" marks the next character, "&&" shows one "&".
QString Shown(QString text) {
  text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  return text.replace(QChar(1), QLatin1Char('&'));
}

// A caption drawn in `box` (the owner's coordinates) with `alignment`, as
// the styles draw item texts: the line is aligned in the box, the glyphs
// stand on its baseline.
Caption Placed(const QWidget* owner, const QString& text, Qt::Alignment alignment, const QRect& box,
               const QRect& room) {
  const QFontMetrics metrics = owner->fontMetrics();
  const QString shown = Shown(text);
  const QRect line = QStyle::alignedRect(owner->layoutDirection(), alignment,
                                         QSize(metrics.horizontalAdvance(shown), metrics.height()), box);
  const QRect ink = metrics.tightBoundingRect(shown).translated(line.left(), line.top() + metrics.ascent());
  return {owner, text, InWindow(owner, ink), Unclipped(owner, room)};
}

Caption Placed(const QWidget* owner, const QString& text, Qt::Alignment alignment, const QRect& room) {
  return Placed(owner, text, alignment, room, room);
}

QStyleOptionButton ButtonOption(const QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  return option;
}

// The caption that a control draws, if it has one: labels, buttons, check
// boxes, radio items, group captions.
std::optional<Caption> CaptionOf(const QWidget* w) {
  const QStyle* style = w->style();
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty()) return {};
    if (label->wordWrap()) {
      // Broken into lines at the spaces, as the label draws it; a word
      // longer than the line runs out of it.
      const QRect room = label->contentsRect();
      const QRect lines =
          label->fontMetrics().boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, label->text());
      return Caption{label, label->text(), InWindow(label, lines), Unclipped(label, room)};
    }
    return Placed(label, label->text(), label->alignment(), label->contentsRect());
  }
  if (const auto* check = qobject_cast<const QCheckBox*>(w)) {
    const QStyleOptionButton option = ButtonOption(check);
    return Placed(check, check->text(), Qt::AlignLeft | Qt::AlignVCenter,
                  style->subElementRect(QStyle::SE_CheckBoxContents, &option, check));
  }
  if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
    const QStyleOptionButton option = ButtonOption(radio);
    return Placed(radio, radio->text(), Qt::AlignLeft | Qt::AlignVCenter,
                  style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio));
  }
  if (const auto* push = qobject_cast<const QPushButton*>(w)) {
    const QStyleOptionButton option = ButtonOption(push);
    return Placed(push, push->text(), Qt::AlignCenter,
                  style->subElementRect(QStyle::SE_PushButtonContents, &option, push));
  }
  if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
    if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return {};
    // Inside the frame; with the picture above the caption, the caption
    // takes the room below the picture.
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
    QRect room = tool->rect().adjusted(frame, frame, -frame, -frame);
    if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
      room.setTop(room.top() + tool->iconSize().height());
    return Placed(tool, tool->text(), Qt::AlignCenter, room);
  }
  if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
    if (group->title().isEmpty()) return {};
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    return Placed(group, group->title(), Qt::AlignLeft | Qt::AlignVCenter, label, group->rect());
  }
  return {};
}

// What a control covers for its neighbours: a container (group, page,
// stack) only its caption; a label its text; a check box or radio item its
// mark and its text; any other control its whole place.
std::optional<QRect> Covered(const QWidget* w, const std::optional<Caption>& caption) {
  if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w) ||
      qobject_cast<const QStackedWidget*>(w) || w->metaObject() == &QWidget::staticMetaObject ||
      qobject_cast<const QLabel*>(w))
    return caption ? std::optional<QRect>(caption->ink) : std::nullopt;
  const QRect place = InWindow(w, w->rect());
  if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
    return caption ? QRect(place.topLeft(), QPoint(caption->ink.right(), place.bottom())) : place;
  return place;
}

QString Describe(const QWidget* w) {
  return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

QString Describe(const QRect& r) {
  return QStringLiteral("%1 x %2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.left()).arg(r.top());
}

// Every visible caption of the window fits inside its control and runs under
// no other visible control; a group's caption stays clear of the controls
// inside the group too. The page tabs all show in full.
QStringList CaptionFaults(const QWidget& window) {
  struct Control {
    const QWidget* widget;
    std::optional<Caption> caption;
    std::optional<QRect> covered;
  };
  std::vector<Control> controls;
  QStringList faults;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    const std::optional<Caption> caption = CaptionOf(w);
    controls.push_back({w, caption, Covered(w, caption)});
    if (const auto* tabs = qobject_cast<const QTabBar*>(w))
      for (int i = 0; i < tabs->count(); ++i)
        if (!tabs->rect().contains(tabs->tabRect(i)))
          faults << QStringLiteral("tab \"%1\" is not shown in full").arg(tabs->tabText(i));
  }
  for (const Control& c : controls) {
    if (!c.caption) continue;
    if (!c.caption->room.contains(c.caption->ink))
      faults << QStringLiteral("\"%1\" of %2 needs %3 but has %4")
                    .arg(c.caption->text, Describe(c.widget), Describe(c.caption->ink),
                         Describe(c.caption->room));
    const bool isGroup = qobject_cast<const QGroupBox*>(c.widget) != nullptr;
    for (const Control& other : controls) {
      if (other.widget == c.widget || !other.covered || other.widget->isAncestorOf(c.widget)) continue;
      if (c.widget->isAncestorOf(other.widget) && !isGroup) continue;  // the control's own parts
      if (other.covered->intersects(c.caption->ink))
        faults << QStringLiteral("\"%1\" of %2 runs under %3")
                      .arg(c.caption->text, Describe(c.widget), Describe(other.widget));
    }
  }
  return faults;
}

// Clicks the page's tab as a player does.
void ClickTab(TPageControl* pages, int index) {
  QTabBar* bar = pages->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  QCOMPARE(pages->currentIndex(), index);
}

}  // namespace

class WindowScaleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    tURLLabel::SetClientFinder([] { return std::string("mailer"); });
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY2(qRound(screen->geometry().width() * screen->devicePixelRatio()) == 1280,
             "runs on the 1280 x 1024 screen of tests/fixtures/screens");
  }

  // The window draws its text in the faces it names, not in a substitute the
  // system picks: those are the faces the captions were measured with. It
  // names only installed faces (each name that is not installed would be
  // looked up through the system's substitution rules whenever the font is
  // matched).
  void theWindowDrawsInTheFacesItNames() {
    GameTree tree;
    auto w = tree.Open();
    const QStringList installed = QFontDatabase::families();
    for (const QWidget* control : std::initializer_list<const QWidget*>{w.get(), w->MemoInfo}) {
      const QString used = QFontInfo(control->font()).family();
      QVERIFY2(control->font().families() == QStringList{used},
               qPrintable(QStringLiteral("%1 draws in %2 and names %3")
                              .arg(control->objectName(), used, control->font().families().join(", "))));
      QVERIFY(installed.contains(used));
    }
  }

  // The window draws its text as Windows draws these faces: each letter
  // fully hinted, on whole pixels, and no kerning between letters. (That
  // also spares the start shaping every caption, and a picture of each
  // letter for each fraction of a pixel it may start at.)
  void theWindowDrawsLettersOnWholePixelsUnkerned() {
    GameTree tree;
    auto w = tree.Open();
    const QString text = QStringLiteral("AVATAR Tower, yo");
    for (const QWidget* control : std::initializer_list<const QWidget*>{w.get(), w->MemoInfo}) {
      const QFontMetricsF metrics(control->font(), control);
      qreal letters = 0;
      for (const QChar letter : text) {
        const qreal advance = metrics.horizontalAdvance(letter);
        QVERIFY2(advance == std::round(advance), qPrintable(QStringLiteral("%1: '%2' is %3 pixels wide")
                                                                .arg(control->objectName(), letter)
                                                                .arg(advance)));
        letters += advance;
      }
      QCOMPARE(metrics.horizontalAdvance(text), letters);
    }
  }

  void everyCaptionFitsOnEveryPage() {
    GameTree tree;
    auto w = tree.Open();
    w->resize(kDesignSize);  // where the screen is lower, the pages scroll (below)
    ClickItem(w->RadioSamPlayer, 0);
    QStringList faults;
    for (int page = 0; page < w->PageMenu->count(); ++page) {
      ClickTab(w->PageMenu, page);
      if (page == 1) ClickItem(w->RadioQ3Engine, 2);  // the longest game name, with its player
      // Both function pages under every menu page.
      for (QWidget* edit : {w->PageEditSam, w->PageEditQ3}) {
        w->PageEdit->setCurrentWidget(edit);
        faults << CaptionFaults(*w);
      }
    }
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  }

  // The name's length at its widest, over the limit, for each kind of text.
  void theNameLengthFitsBesideTheName() {
    GameTree tree;
    auto w = tree.Open();
    w->resize(kDesignSize);
    QStringList faults;
    for (int page : {0, 1}) {
      ClickTab(w->PageMenu, page);
      ClickItem(page == 0 ? w->RadioSamPlayer : w->RadioQ3Engine, 0);
      Retype(*w, QString(1000, 'W'));
      faults << CaptionFaults(*w);
      if (page == 0) {
        w->ButtonTalkAdd->click();
        Retype(*w, QString(1000, 'W'));
        faults << CaptionFaults(*w);
      }
    }
    QVERIFY(w->findChild<QLabel*>("LabelNameTooLong")->isVisible());
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  }

  // The file that gives a game's name, deep in a long folder (a player's
  // Documents on Windows): its caption keeps to its place by leaving out
  // the middle of the path; the whole path is its tooltip and accessible
  // description. A short path shows in full.
  void theNameSourceFitsWithALongPath() {
    GameTree tree;
    const QString deep = "games/" +
                         QString("A folder with a long name for the games of a player/").repeated(5) +
                         "Quake III Arena";
    tree.files[deep + "/baseq3/q3config.cfg"] = ConfigBytes("seta name \"Deep\"");
    tree.settings["Q3APath"] = tree.Folder(deep);
    auto w = tree.Open();
    w->resize(kDesignSize);
    ClickTab(w->PageMenu, 1);
    for (int game : {0, 2}) {  // Quake III Arena, deep; Return to Castle Wolfenstein
      ClickItem(w->RadioQ3Engine, game);
      const QString file =
          tree.Path(game == 0 ? deep + "/baseq3/q3config.cfg" : "games/rtcw/main/wolfconfig_mp.cfg");
      const QString full = "The name comes from \"" + file + "\".";
      const TPathCaption* source = w->LabelQ3NameSource;
      QCOMPARE(source->toolTip(), full);
      QCOMPARE(source->accessibleDescription(), full);
      const QStringList faults = CaptionFaults(*w);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
      // The start of the path and its file name stay; a short path shows in full.
      const QString shown = source->text();
      QVERIFY2(shown.startsWith("The name comes from \"" + file.left(3)), qPrintable(shown));
      QVERIFY2(shown.endsWith(QFileInfo(file).fileName() + "\"."), qPrintable(shown));
      if (game == 0 || shown != full) QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    }
  }

  void opensInsideTheScreenAndKeepsItsDesignSize() {
    GameTree tree;
    auto w = tree.Open();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QRect area = w->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    // Centred on each axis where the window fits, at the area's start where
    // it does not: the title bar is always on the screen.
    auto check = [](int start, int length, int areaStart, int areaLength, const char* axis) {
      if (length <= areaLength) {
        QVERIFY2(start >= areaStart && start + length <= areaStart + areaLength, axis);
        QVERIFY2(qAbs((start - areaStart) - (areaStart + areaLength - start - length)) <= 1, axis);
      } else {
        QVERIFY2(start == areaStart, axis);
      }
    };
    check(frame.left(), frame.width(), area.left(), area.width(), "horizontally");
    check(frame.top(), frame.height(), area.top(), area.height(), "vertically");

    // Where the design fits, the window has it; where it does not, it is as
    // low as the screen allows. It never gets so small that its controls
    // would overlap: its width stays, and the menu keeps some of its pages.
    if (frame.height() - w->height() + kDesignSize.height() <= area.height())
      QCOMPARE(w->size(), kDesignSize);
    else
      QVERIFY(frame.height() <= area.height() || w->height() == w->minimumHeight());
    QCOMPARE(w->minimumWidth(), kDesignSize.width());
    QVERIFY(w->minimumHeight() >= kDesignSize.height() - 120);
    w->resize(300, 200);
    QCOMPARE(w->size(), w->minimumSize());
  }

  // A window higher than the screen's free area (scale 2 on a screen 1024
  // pixels high): Save and Exit stay on the screen, and every control of
  // every page can be scrolled into view and clicked.
  void everyControlStaysWithinReach() {
    GameTree tree;
    auto w = tree.Open();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QRect area = w->screen()->availableGeometry();
    for (QWidget* button : {static_cast<QWidget*>(w->ButtonSave), static_cast<QWidget*>(w->ButtonExit)}) {
      const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
      QVERIFY2(area.contains(onScreen) && w->rect().contains(button->geometry()),
               qPrintable(button->objectName()));
    }
    for (int page = 0; page < w->PageMenu->count(); ++page) {
      ClickTab(w->PageMenu, page);
      auto* scroll = qobject_cast<QScrollArea*>(w->PageMenu->widget(page));
      QVERIFY(scroll);
      // The scroll bar is there to reach them with the mouse too.
      QTRY_COMPARE(scroll->verticalScrollBar()->isVisible(),
                   scroll->viewport()->height() < scroll->widget()->minimumHeight());
      for (QWidget* control : scroll->widget()->findChildren<QWidget*>()) {
        if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus) continue;
        // All of it inside the page, which scrolls to each of its places, and
        // some of it shown once scrolled to.
        const QRect place(control->mapTo(scroll->widget(), QPoint(0, 0)), control->size());
        QVERIFY2(scroll->widget()->rect().contains(place), qPrintable(control->objectName()));
        scroll->ensureWidgetVisible(control, 0, 0);
        const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        QVERIFY2(shown.intersects(scroll->viewport()->rect()), qPrintable(control->objectName()));
      }
    }
  }

  void thePreviewIsDrawnAtTheScreensPixelDensity() {
    GameTree tree;
    auto w = tree.Open();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    PreviewPanel* panel = w->PanelView;
    const qreal ratio = panel->devicePixelRatioF();
    const QSize pixels = panel->size() * ratio;
    QTRY_COMPARE_WITH_TIMEOUT(panel->Snapshot().size(), pixels, 2000);
    QCOMPARE(panel->Snapshot().devicePixelRatio(), ratio);
    // The strip on screen shows the buffer's pixels one for one inside the
    // bevel, not a scaled copy of them.
    const QImage shown = panel->grab().toImage();
    const QImage buffer = panel->Snapshot();
    QCOMPARE(shown.size(), pixels);
    const int bevel = qCeil(ratio);
    int differing = 0;
    for (int y = bevel; y < pixels.height() - bevel; ++y)
      for (int x = bevel; x < pixels.width() - bevel; ++x)
        differing += shown.pixel(x, y) != buffer.pixel(x, y);
    QCOMPARE(differing, 0);
  }
};

QTEST_MAIN(WindowScaleTest)
#include "window_scale_test.moc"
