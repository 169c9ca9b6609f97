// The window from the keyboard: Tab reaches every control of every page in
// the order of their places, each shows that it has the focus, and the main
// controls have mnemonics.
#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest>

#include "tests/ui/game_tree.h"
#include "ui/panel.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

// The controls Tab reaches from the page tabs on, once round the window.
QList<QWidget*> TabStops(TFormVexlor& w) {
  QList<QWidget*> stops;
  QWidget* first = QApplication::focusWidget();
  for (int i = 0; i < 200; ++i) {
    QWidget* now = QApplication::focusWidget();
    if (!now || (i > 0 && now == first)) break;
    stops << now;
    QTest::keyClick(now, Qt::Key_Tab);
  }
  Q_UNUSED(w);
  return stops;
}

QString NameOf(const QWidget* widget) {
  return widget->objectName().isEmpty() ? QString(widget->metaObject()->className()) : widget->objectName();
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void everyTabStopShowsTheFocus() {
    GameTree tree;
    auto w = tree.Open();
    Activate(*w);
    PressItem(w->RadioSamPlayer, 0);
    QStringList blind;
    QStringList all;
    for (int page = 0; page < 5; ++page) {
      ShowPage(*w, page);
      w->PageMenu->tabBar()->setFocus(Qt::TabFocusReason);
      for (QWidget* stop : TabStops(*w)) {
        stop->setFocus(Qt::TabFocusReason);
        const QImage focused = stop->grab().toImage();
        w->PageMenu->tabBar()->setFocus(Qt::TabFocusReason);
        if (stop == w->PageMenu->tabBar()) w->EditName->setFocus(Qt::TabFocusReason);
        const QImage unfocused = stop->grab().toImage();
        all << NameOf(stop);
        if (focused == unfocused) blind << NameOf(stop);
      }
    }
    blind.removeDuplicates();
    QVERIFY2(blind.isEmpty(), qPrintable(blind.join(", ")));
    // In the order of their places: the page tabs, the page, the talk
    // actions, the name box, the functions below it, the right column.
    auto inOrder = [&all](const QStringList& names) {
      qsizetype at = -1;
      for (const QString& name : names) {
        const qsizetype next = all.indexOf(name, at + 1);
        if (next < 0) return false;
        at = next;
      }
      return true;
    };
    QVERIFY(inOrder({"ComboSamGame", "QRadioButton", "ComboTalkAction", "ComboTalkKeys", "EditName",
                     "EditAddColor", "ButtonColor", "EditAddFlash", "EditAddTrans", "ButtonAddFunction",
                     "ComboBackFlash", "ButtonKillTags", "ButtonSave", "ButtonExit"}));
    QVERIFY(inOrder({"EditName", "PanelQ3Color0", "PanelQ3Color9", "ComboBackFlash"}));
    QVERIFY(inOrder(
        {"ComboDrive", "ComboDirectory", "ComboFilter", "ComboFiles", "EditFilePath", "ButtonFilePathGo"}));
    QVERIFY(
        inOrder({"EditConfigPathSSTFE", "EditConfigPathSSTSE", "CheckConfigEnginePreview", "PanelConfigFade1",
                 "PanelConfigFade2", "CheckConfigDblClickAdd", "EditConfigQ3APath", "EditConfigQ3TAPath",
                 "EditConfigRtCWPath", "CheckConfigBackup", "ButtonConfigFindGames"}));
    QVERIFY(inOrder({"MemoInfo", "EmailInfo"}));
  }

  // Swatches and fade colours are used with Space or Enter; the main
  // controls answer Alt with their underlined letter.
  void keysAndMnemonics() {
    GameTree tree;
    auto w = tree.Open();
    Activate(*w);
    PressItem(w->RadioSamPlayer, 0);
    QTest::keyClick(w.get(), Qt::Key_F, Qt::AltModifier);  // "Add &Function at Cursor", colour 000000
    // A button's mnemonic shows the button pressed for a moment, then clicks it.
    QTRY_COMPARE(w->EditName->text(), QString("^c000000^cff0000Red^rSam"));
    QTest::keyClick(w.get(), Qt::Key_K, Qt::AltModifier);  // "&Kill all tags", answered No
    QTRY_COMPARE(tree.Dialog().questions.size(), 1);
    QCOMPARE(tree.Dialog().questions.last(), QString("Do you really want to delete all tags?"));
    tree.Dialog().unsaved.push_back(Dialogs::Unsaved::Cancel);
    QTest::keyClick(w.get(), Qt::Key_Q, Qt::AltModifier);  // "&Q3 Engine" asks about the edit
    QCOMPARE(w->PageMenu->ActivePageIndex(), 0);
    QTest::keyClick(w.get(), Qt::Key_S, Qt::AltModifier);  // "&Save"
    QTRY_COMPARE(tree.Bytes(kProfile).substr(8, 8), std::string("^c000000"));
    QTest::keyClick(w.get(), Qt::Key_Q, Qt::AltModifier);
    QCOMPARE(w->PageMenu->ActivePageIndex(), 1);
    w->PageEdit->setCurrentWidget(w->PageEditQ3);
    PressItem(w->RadioQ3Engine, 0);
    Press(w->EditName);
    QTest::keyClick(w->EditName, Qt::Key_Home);
    w->PanelQ3Color[3]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->PanelQ3Color[3], Qt::Key_Space);
    QCOMPARE(w->EditName->text(), QString("^3^1Red^7Guy"));
    QTest::keyClick(w.get(), Qt::Key_C, Qt::AltModifier);  // "&Config": loads nothing, asks nothing
    QCOMPARE(w->PageMenu->ActivePageIndex(), 3);
    tree.Dialog().colors.push_back(MakeColor(1, 2, 3));
    w->PanelConfigFade1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->PanelConfigFade1, Qt::Key_Return);
    QCOMPARE(w->PanelConfigFade1->PanelColor(), MakeColor(1, 2, 3));
    tree.Dialog().unsaved.push_back(Dialogs::Unsaved::Cancel);
    QTest::keyClick(w.get(), Qt::Key_X, Qt::AltModifier);  // "E&xit"
    QTRY_COMPARE(tree.Dialog().questions.last(),
                 QString("Your changes have not been saved. Save them before quitting?"));
    QVERIFY(w->isVisible());
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
