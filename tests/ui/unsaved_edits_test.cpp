// An edit not saved yet is never dropped without a word: every choice that
// would load another source over it (another player, game, page or file)
// and Exit ask Save / Discard / Cancel, and Cancel leaves the edit and the
// choice as they were. Talk actions can be added only where they can be
// saved.
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include "tests/ui/game_tree.h"

using namespace vexlor;
using namespace vexlor::testing;

Q_DECLARE_METATYPE(vexlor::Dialogs::Unsaved)

namespace {

constexpr const char* kEditedName = "^cff0000Red^rSamEdit";

void PressTab(TFormVexlor& w, int page) {
  QTabBar* bar = w.PageMenu->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
}

}  // namespace

class UnsavedEditsTest : public QObject {
  Q_OBJECT

 private slots:
  void everyChoiceOverAnEditAsksFirst_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("way");
    QTest::addColumn<Dialogs::Unsaved>("answer");
    const std::pair<const char*, Dialogs::Unsaved> answers[] = {{"Save", Dialogs::Unsaved::Save},
                                                                {"Discard", Dialogs::Unsaved::Discard},
                                                                {"Cancel", Dialogs::Unsaved::Cancel}};
    for (const char* edit : {"name", "talk"})
      for (const char* way : {"player", "arrow key", "game", "page", "file", "exit"})
        for (const auto& [name, answer] : answers)
          QTest::addRow("%s, %s, %s", edit, way, name) << QString(edit) << QString(way) << answer;
  }

  void everyChoiceOverAnEditAsksFirst() {
    QFETCH(QString, edit);
    QFETCH(QString, way);
    QFETCH(Dialogs::Unsaved, answer);
    GameTree tree;
    tree.settings["MakeBackup"] = "0";
    auto w = tree.Open();
    Activate(*w);
    PressItem(w->RadioSamPlayer, 0);
    if (way == "file") PressTab(*w, 2);  // showing the Files page loads nothing: no question
    QVERIFY(tree.Dialog().questions.isEmpty());
    const std::string profile = tree.Bytes(kProfile);
    const std::string controls = tree.Bytes(kControls);
    if (edit == "name") {
      Press(w->EditName);
      Type(*w, "Edit");
    } else {
      w->ButtonTalkAdd->click();
      Type(*w, "Hi");
    }
    const QString shown = w->EditName->text();

    tree.Dialog().unsaved.push_back(answer);
    if (way == "player") {
      PressItem(w->RadioSamPlayer, 1);
    } else if (way == "arrow key") {
      PressItem(w->RadioSamPlayer, 0);  // the selected player: nothing changes
      QTest::keyClick(w->RadioSamPlayer->ItemButton(0), Qt::Key_Down);
    } else if (way == "game") {
      w->ComboSamGame->setFocus(Qt::TabFocusReason);
      QTest::keyClick(w->ComboSamGame, Qt::Key_Down);
    } else if (way == "page") {
      PressTab(*w, 1);
    } else if (way == "file") {
      PressListItem(w->ComboFiles, "Player1.plr");
    } else if (way == "exit") {
      Press(w->ButtonExit);
    }
    QCOMPARE(tree.Dialog().questions.size(), 1);
    QVERIFY(tree.Dialog().errors.isEmpty());

    const bool saved = answer == Dialogs::Unsaved::Save;
    QCOMPARE(tree.Bytes(kProfile).substr(8, 20) == kEditedName, saved && edit == "name");
    QCOMPARE(tree.Bytes(kControls) != controls, saved && edit == "talk");
    if (!saved || edit == "talk") QCOMPARE(tree.Bytes(kProfile), profile);

    if (answer == Dialogs::Unsaved::Cancel) {
      // Both the edit and the choice as they were.
      QVERIFY(w->isVisible());
      QCOMPARE(w->EditName->text(), shown);
      QVERIFY(w->nameModified || w->talkModified);
      QCOMPARE(w->PageMenu->ActivePageIndex(), way == "file" ? 2 : 0);
      QCOMPARE(w->RadioSamPlayer->ItemIndex(), 0);
      QVERIFY(w->RadioSamPlayer->ItemButton(0)->isChecked());
      QVERIFY(!w->RadioSamPlayer->ItemButton(1)->isChecked());
      QCOMPARE(w->ComboSamGame->currentIndex(), 0);
      QCOMPARE(w->ComboFiles->currentRow(), -1);
      QCOMPARE(w->SourceKind, TSourceKind::SamPlayer);
      if (edit == "talk") QVERIFY(ComboEntries(w->ComboTalkAction).contains("QELT Talk Hi"));
      return;
    }
    QVERIFY(!w->nameModified && !w->talkModified);
    if (way == "player" || way == "arrow key") {
      QCOMPARE(w->RadioSamPlayer->ItemIndex(), 1);
      QCOMPARE(w->EditName->text(), QString("Plain"));
    } else if (way == "game") {
      QCOMPARE(w->ComboSamGame->currentText(), QString("Second Encounter"));
      QCOMPARE(w->EditName->text(), QString("SeOne"));
    } else if (way == "page") {
      QCOMPARE(w->PageMenu->ActivePageIndex(), 1);
      QCOMPARE(w->SourceKind, TSourceKind::Q3Game);
    } else if (way == "file") {
      QCOMPARE(w->SourceKind, TSourceKind::PlayerFile);
      QCOMPARE(w->EditName->text(), QString("Plain"));
    } else if (way == "exit") {
      QVERIFY(!w->isVisible());
    }
  }

  // Nothing unsaved: no question, and Exit asks only whether to quit.
  void withNothingUnsavedNothingIsAsked() {
    GameTree tree;
    auto w = tree.Open();
    Activate(*w);
    PressItem(w->RadioSamPlayer, 0);
    PressItem(w->RadioSamPlayer, 1);
    PressTab(*w, 1);
    PressItem(w->RadioQ3Engine, 0);
    PressTab(*w, 0);
    QVERIFY(tree.Dialog().questions.isEmpty());
    Press(w->ButtonExit);
    QCOMPARE(tree.Dialog().questions, QStringList{"Do you really want to quit?"});
    QVERIFY(w->isVisible());
  }

  // An engine game's typed name survives the focus coming back into the
  // engine list (which reads the selected game again when nothing is
  // pending), and picking another game asks.
  void anEngineNameSurvivesTheFocusComingBack() {
    GameTree tree;
    auto w = tree.Open();
    Activate(*w);
    PressTab(*w, 1);
    PressItem(w->RadioQ3Engine, 0);
    Press(w->EditName);
    Type(*w, "!");
    QTest::keyClick(w->EditName, Qt::Key_Tab, Qt::ShiftModifier);  // the talk lists are disabled
    QVERIFY(w->RadioQ3Engine->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(w->EditName->text(), QString("^1Red^7Guy!"));
    QVERIFY(w->nameModified);
    tree.Dialog().unsaved.push_back(Dialogs::Unsaved::Cancel);
    PressItem(w->RadioQ3Engine, 2);
    QCOMPARE(tree.Dialog().questions.size(), 1);
    QCOMPARE(w->RadioQ3Engine->ItemIndex(), 0);
    QCOMPARE(w->EditName->text(), QString("^1Red^7Guy!"));
  }

  // Talk actions belong to a Serious Sam player or controls file: on the Q3
  // Engine page, and on the Config page after it, the group is disabled, so
  // no action is made that Save would not write.
  void talkActionsOnlyWhereTheyCanBeSaved() {
    GameTree tree;
    auto w = tree.Open();
    Activate(*w);
    PressItem(w->RadioSamPlayer, 0);
    QVERIFY(w->ButtonTalkAdd->isEnabled());
    PressTab(*w, 3);  // the player is still the source: its actions can be saved
    QVERIFY(w->ButtonTalkAdd->isEnabled());
    PressTab(*w, 1);  // no engine game selected
    QVERIFY(!w->GroupTalk->isEnabled() && !w->ButtonTalkAdd->isEnabled());
    PressTab(*w, 3);
    QVERIFY(!w->GroupTalk->isEnabled() && !w->ButtonTalkAdd->isEnabled());
    QTest::mouseClick(w->ButtonTalkAdd, Qt::LeftButton);
    QCOMPARE(w->keys.Talks().Count(), std::size_t(1));
    QVERIFY(!w->talkModified);
    PressTab(*w, 0);
    QVERIFY(w->ButtonTalkAdd->isEnabled());
    QVERIFY(tree.Dialog().questions.isEmpty());
  }
};

QTEST_MAIN(UnsavedEditsTest)
#include "unsaved_edits_test.moc"
