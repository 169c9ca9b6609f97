// The Q3 Engine page's list with many games, mods and profiles, the way a
// player meets it: ctest runs this program once per QT_SCALE_FACTOR (1, 1.25,
// 1.5 and 2) on a desktop screen of 1280 x 1024 pixels.
//
// Eight games with five mods each: the list scrolls inside its group, the
// window and the rest of the page keep their places, every entry is reached
// with the arrow keys and shows in full when it has the focus, a click
// selects an entry and loads its name, greyed entries say why and are never
// selected, and Tab comes back to the selected entry.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

#include "tests/ui/game_tree.h"
#include "ui/panel.h"
#include "ui/path_caption.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

// A game of the tree: its settings key, its folder below "games", its base
// folder and its configuration file.
struct TreeGame {
  const char* key;
  const char* folder;
  const char* base;
  const char* config;
};
const TreeGame kGames[] = {
    {"Q3APath", "q3a", "baseq3", "q3config.cfg"},
    {"Q3TAPath", "q3ta", "missionpack", "q3config.cfg"},
    {"RtCWPath", "rtcw", "main", "wolfconfig_mp.cfg"},
    {"OpenArenaPath", "oa", "baseoa", "q3config.cfg"},
    {"UrTPath", "urt", "q3ut4", "q3config.cfg"},
    {"ETLegacyPath", "etl", "legacy", "profiles/Player/etconfig.cfg"},
    {"JK2Path", "jk2", "base", "jk2mpconfig.cfg"},
    {"JKAPath", "jka", "base", "jampconfig.cfg"},
};
constexpr int kModsPerGame = 5;

// Every game with its base folder's file and five mods; the fifth mod of
// each game holds only an archive, so its entry is greyed.
GameTree& ManyGames(GameTree& tree) {
  int n = 0;
  for (const TreeGame& game : kGames) {
    const QString root = QStringLiteral("games/%1/").arg(game.folder);
    tree.files[root + game.base + "/" + game.config] =
        ConfigBytes("seta name \"^1G" + std::to_string(n) + "Base\"");
    for (int mod = 1; mod <= kModsPerGame; ++mod) {
      const QString folder = root + QStringLiteral("mod%1/").arg(mod);
      if (mod == kModsPerGame)
        tree.files[folder + "zz.pk3"] = "PK";
      else
        tree.files[folder + game.config] =
            ConfigBytes("seta name \"G" + std::to_string(n) + "Mod" + std::to_string(mod) + "\"");
    }
    tree.settings[game.key] = tree.Folder(root);
    ++n;
  }
  return tree;
}

// The name an entry lists after its caption.
QString ListedName(const QString& entry) { return entry.mid(entry.lastIndexOf(" - ") + 3); }

// The part of the control that its parents leave visible, in the window.
QRect VisiblePart(const QWidget* w) {
  QRect visible(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget())
    visible &= QRect(up->mapTo(up->window(), QPoint(0, 0)), up->size());
  return visible;
}
bool ShowsInFull(const QWidget* w) { return VisiblePart(w).size() == w->size(); }

void ClickTab(TFormVexlor& w, int index) {
  QTabBar* bar = w.PageMenu->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  QCOMPARE(w.PageMenu->currentIndex(), index);
}

// The selected entry, which has the focus while the window is active.
QWidget* Selected(const TAdvRadioGroup* group) { return group->ItemButton(group->ItemIndex()); }

int FocusedItem(const TAdvRadioGroup* group) {
  for (int i = 0; i < group->ItemCount(); ++i)
    if (group->ItemButton(i)->hasFocus()) return i;
  return -1;
}

}  // namespace

class EngineListTest : public QObject {
  Q_OBJECT

 private slots:
  // The list of three and the list of forty-eight take the same place on the
  // same page of a window of the same size.
  void manyEntriesKeepTheWindowAndThePage() {
    GameTree few;
    auto small = few.Open();
    ClickTab(*small, 1);
    GameTree many;
    auto big = ManyGames(many).Open();
    ClickTab(*big, 1);
    // ET: Legacy's mod of only an archive has no profile to list; each game
    // ends with the entry for all of its files.
    QCOMPARE(big->RadioQ3Engine->ItemCount(), int(std::size(kGames)) * (2 + kModsPerGame) - 1);
    QCOMPARE(big->size(), small->size());
    for (const char* name : {"RadioQ3Engine", "LabelQ3NameSource", "PageMenu", "PageEdit", "EditName"}) {
      const QWidget* a = small->findChild<QWidget*>(name);
      const QWidget* b = big->findChild<QWidget*>(name);
      QCOMPARE(b->geometry(), a->geometry());
    }
    QCOMPARE(big->RadioQ3Engine->objectName(), QString("RadioQ3Engine"));
    QCOMPARE(big->RadioQ3Engine->accessibleName(), QString("Select game"));
    // A few entries share the height as before; many scroll, each item as
    // high as its text and none over another.
    QVERIFY(!small->RadioQ3Engine->ScrollArea()->verticalScrollBar()->isVisible());
    QVERIFY(big->RadioQ3Engine->ScrollArea()->verticalScrollBar()->isVisible());
    const TAdvRadioGroup* list = big->RadioQ3Engine;
    for (int i = 0; i < list->ItemCount(); ++i) {
      const QRadioButton* item = list->ItemButton(i);
      QVERIFY(item->height() >= item->fontMetrics().height());
      if (i > 0) QVERIFY(item->geometry().top() >= list->ItemButton(i - 1)->geometry().bottom());
    }
    // Greyed entries say why.
    const QStringList entries = Entries(list);
    for (int i = 0; i < entries.size(); ++i)
      if (!list->IsItemEnabled(i)) QVERIFY2(entries[i].contains(" - no "), qPrintable(entries[i]));
    QVERIFY(entries.contains("Quake III Arena / mod5 - no q3config.cfg in mod5"));
    QVERIFY(entries.contains("OpenArena / mod2 - G3Mod2"));
  }

  // Down from the first entry reaches every entry that can be selected, in
  // order, each in full view with its name loaded; then it wraps round.
  void theArrowKeysReachEveryEntry() {
    GameTree tree;
    auto w = ManyGames(tree).Open();
    Activate(*w);
    ClickTab(*w, 1);
    TAdvRadioGroup* list = w->RadioQ3Engine;
    PressItem(list, 0);
    QCOMPARE(list->ItemIndex(), 0);
    QCOMPARE(w->EditName->text(), QString("^1G0Base"));
    QVERIFY(w->LabelQ3NameSource->Caption().startsWith("The name comes from "));
    const QStringList entries = Entries(list);
    QList<int> reached{0};
    int firstOfGame = 0;
    for (int step = 1; step < list->ItemCount(); ++step) {
      QTest::keyClick(Selected(list), Qt::Key_Down);
      const int now = list->ItemIndex();
      if (now == 0) break;
      reached << now;
      QCOMPARE(FocusedItem(list), now);
      QVERIFY2(ShowsInFull(list->ItemButton(now)), qPrintable(entries[now]));
      // The entry for all of a game's files shows the name of its first.
      const bool all = entries[now].startsWith("All of ");
      QCOMPARE(w->EditName->text().remove("^1"), ListedName(entries[all ? firstOfGame : now]));
      if (all) firstOfGame = now + 1;
    }
    QList<int> selectable;
    for (int i = 0; i < list->ItemCount(); ++i)
      if (list->IsItemEnabled(i)) selectable << i;
    QCOMPARE(reached, selectable);
    QCOMPARE(list->ItemIndex(), 0);  // the last Down went round to the first
    QVERIFY(ShowsInFull(list->ItemButton(0)));
    QTest::keyClick(Selected(list), Qt::Key_Up);
    QCOMPARE(list->ItemIndex(), selectable.last());
    QVERIFY(ShowsInFull(list->ItemButton(selectable.last())));
    QVERIFY(tree.Dialog().errors.isEmpty());
  }

  // The player scrolls the list to its end and clicks the last game's
  // entries: a greyed one changes nothing, another loads its name. Tab from
  // the page tabs comes back to it.
  void aClickFarDownTheListSelectsAndLoads() {
    GameTree tree;
    auto w = ManyGames(tree).Open();
    Activate(*w);
    ClickTab(*w, 1);
    TAdvRadioGroup* list = w->RadioQ3Engine;
    QScrollBar* bar = list->ScrollArea()->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // The last game's mod of only an archive, before the entry for all of
    // that game's files.
    const int last = list->ItemCount() - 2;
    const int chosen = last - 1;  // the last game's fourth mod
    QVERIFY(!list->IsItemEnabled(last));
    // The page around the list scrolls in a low window: the player scrolls
    // it too, to the list's end.
    if (auto* page = qobject_cast<QScrollArea*>(w->PageMenu->currentWidget()))
      page->ensureWidgetVisible(list->ItemButton(last), 0, 0);
    QVERIFY(ShowsInFull(list->ItemButton(last)));
    QVERIFY(ShowsInFull(list->ItemButton(chosen)));
    PressItem(list, last);
    QCOMPARE(list->ItemIndex(), -1);
    PressItem(list, chosen);
    QCOMPARE(list->ItemIndex(), chosen);
    QCOMPARE(w->EditName->text(), QString("G7Mod4"));
    QVERIFY(w->LabelQ3NameSource->Caption().contains("jampconfig.cfg"));

    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QVERIFY(!ShowsInFull(list->ItemButton(chosen)));
    w->PageMenu->tabBar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->PageMenu->tabBar(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), list->ItemButton(chosen));
    QVERIFY(ShowsInFull(list->ItemButton(chosen)));
    QCOMPARE(w->EditName->text(), QString("G7Mod4"));
    QVERIFY(tree.Dialog().errors.isEmpty());
  }

  // The preview draws the selected entry's name by its own game's colour
  // codes, the list names the entry by them, and "Kill all tags" takes
  // those codes out: OpenArena's "^8" is orange and "^9" no code at all,
  // Quake III's "^a" is red.
  void eachGameHasItsOwnColourCodes() {
    GameTree tree;
    ManyGames(tree);
    tree.files["games/oa/baseoa/q3config.cfg"] = ConfigBytes("seta name \"^8WWWW^9X\"");
    tree.files["games/q3a/baseq3/q3config.cfg"] = ConfigBytes("seta name \"^aAl\"");
    auto w = tree.Open();
    Activate(*w);
    ClickTab(*w, 1);
    TAdvRadioGroup* list = w->RadioQ3Engine;
    const QStringList entries = Entries(list);
    QCOMPARE(entries.first(), QString("Quake III Arena - Al"));
    const int openArena = int(entries.indexOf("OpenArena - WWWW^9X"));
    QVERIFY(openArena > 0);
    PressItem(list, 0);
    while (list->ItemIndex() != openArena) QTest::keyClick(Selected(list), Qt::Key_Down);
    QCOMPARE(w->EditName->text(), QString("^8WWWW^9X"));
    // The swatches too: OpenArena's "^8" is orange, and it has no "^9".
    QCOMPARE(w->PanelQ3Color[8]->PanelColor(), MakeColor(255, 109, 0));
    QVERIFY(!w->PanelQ3Color[9]->isVisible());
    QVERIFY(w->PanelQ3Color[7]->isVisible());
    auto orangePixels = [&w] {
      const QImage shown = w->PanelView->grab().toImage();
      int count = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) count += shown.pixel(x, y) == qRgb(255, 109, 0);
      return count;
    };
    QTRY_VERIFY(orangePixels() > 0);
    tree.Dialog().answers.push_back(true);
    w->ButtonKillTags->click();
    QCOMPARE(w->EditName->text(), QString("WWWW^9X"));
    QTRY_COMPARE(orangePixels(), 0);
    // Back to Quake III Arena: its eight colours, "^8" black again.
    while (list->ItemIndex() != 0) QTest::keyClick(Selected(list), Qt::Key_Up);
    QCOMPARE(w->PanelQ3Color[8]->PanelColor(), MakeColor(0, 0, 0));
    QVERIFY(w->PanelQ3Color[9]->isVisible());
  }

  // An entry's caption too long for the list ends in "..." and shows whole
  // in its tooltip; the entries keep their full texts for the program.
  void aLongEntryIsCutWithItsTextInTheTooltip() {
    GameTree tree;
    tree.files["games/q3a/" + QString(60, 'm') + "/q3config.cfg"] = ConfigBytes("seta name \"Long\"");
    auto w = tree.Open();
    ClickTab(*w, 1);
    const TAdvRadioGroup* list = w->RadioQ3Engine;
    const int index = int(Entries(list).indexOf("Quake III Arena / " + QString(60, 'm') + " - Long"));
    QVERIFY(index > 0);
    const QRadioButton* item = list->ItemButton(index);
    QVERIFY(item->text().endsWith(QChar(0x2026)));
    QCOMPARE(item->toolTip(), Entries(list)[index]);
    QCOMPARE(item->accessibleName(), Entries(list)[index]);
    QVERIFY(item->fontMetrics().horizontalAdvance(item->text()) < item->width());
  }
};

QTEST_MAIN(EngineListTest)
#include "engine_list_test.moc"
