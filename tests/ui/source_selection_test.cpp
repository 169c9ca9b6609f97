// Choosing what the name box edits: the Serious Sam games and players, the
// engine games and the files of the browser, with the lists they fill.
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include "gamefiles/unit_keys.h"
#include "tests/ui/game_tree.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

// Runs the main window against a small tree of game folders and checks which source the name box
// ends up on. Each slot builds its own GameTree, adds settings or extra files where it needs them
// before Open(), and then reads the window's widgets and public fields directly. A choice is
// followed through the lists, SourceKind, the paths in files and the talk controls, and errors
// collect in tree.Dialog(). The two constants are the eight player entries expected for the First
// Encounter folder and, in the same order, whether each can be clicked.
const QStringList kFirstEncounterEntries = {"&1 : RedSam", "&2 : Plain",   "&3 not found!", "&4 : Four",
                                            "&5 : Five",   "&6 not found", "&7 not found",  "&8 not found"};
const QStringList kFirstEncounterStates = {"1", "1", "0", "1", "1", "0", "0", "0"};

// A true result needs the group, the add button and the key list all enabled. Its negation proves
// only that at least one of them is disabled, not all three.
bool TalkControlsEnabled(const TFormVexlor& w) {
  return w.GroupTalk->isEnabled() && w.ButtonTalkAdd->isEnabled() && w.ComboTalkKeys->isEnabled();
}

}  // namespace

class SourceSelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void playerListEntriesAndTheTalkControls() {
    GameTree tree;
    auto w = tree.Open();
    QCOMPARE(ComboEntries(w->ComboSamGame), QStringList({"First Encounter", "Second Encounter"}));
    QCOMPARE(w->ComboSamGame->currentIndex(), 0);
    // List entries show names without their colour codes: the profile name "^cff0000Red^rSam" is
    // listed as "RedSam", while the edit box gets the raw text.
    QCOMPARE(Entries(w->RadioSamPlayer), kFirstEncounterEntries);
    QCOMPARE(w->RadioSamPlayer->ItemActive(), kFirstEncounterStates);
    // No player is preselected, although SourceKind already says SamPlayer; code reading the index
    // must cope with -1.
    QCOMPARE(w->RadioSamPlayer->ItemIndex(), -1);
    QCOMPARE(w->SourceKind, TSourceKind::SamPlayer);
    QVERIFY(!TalkControlsEnabled(*w));

    ClickItem(w->RadioSamPlayer, 0);
    QCOMPARE(w->EditName->text(), QString("^cff0000Red^rSam"));
    QCOMPARE(w->playerName, std::string("^cff0000Red^rSam"));
    // Loading a name must not count as typing, or a mere selection would look like an unsaved
    // edit.
    QVERIFY(!w->EditName->isModified());
    QVERIFY(TalkControlsEnabled(*w));
    QCOMPARE(ComboEntries(w->ComboTalkAction), QStringList({"QELT Talk Hello"}));
    QCOMPARE(w->ComboTalkAction->currentIndex(), -1);
    // Keys bound by the fire binding are not offered; the talk action's own key is.
    const QStringList keys = ComboEntries(w->ComboTalkKeys);
    // 96 keys in the full list less the two taken by the fire binding, Space and F, gives 94. H
    // stays because the talk action itself uses it.
    QCOMPARE(keys.size(), 94);
    QVERIFY(!keys.contains("Space") && !keys.contains("F") && keys.contains("H"));
    QCOMPARE(w->ComboTalkKeys->currentIndex(), -1);
    QCOMPARE(w->PageEdit->currentWidget(), w->PageEditSam);

    // A greyed entry cannot be clicked.
    ClickItem(w->RadioSamPlayer, 2);
    QCOMPARE(w->RadioSamPlayer->ItemIndex(), 0);

    // A player without a controls file: the talk controls are disabled.
    ClickItem(w->RadioSamPlayer, 1);
    QCOMPARE(w->EditName->text(), QString("Plain"));
    QVERIFY(!TalkControlsEnabled(*w));
    QVERIFY(tree.Dialog().errors.isEmpty());
  }

  // The selection is kept by position, not by name: index 3 is "Four" in one game and "SeFour" in
  // the other. List numbers start at 1 and file numbers at 0, so entry "&4" reads Player3.plr and
  // Controls3.ctl.
  void switchingGameKeepsThePlayerNumber() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 3);
    QCOMPARE(w->EditName->text(), QString("Four"));

    Pick(w->ComboSamGame, "Second Encounter");
    QCOMPARE(w->RadioSamPlayer->ItemIndex(), 3);
    QCOMPARE(Entries(w->RadioSamPlayer).at(3), QString("&4 : SeFour"));
    QCOMPARE(Entries(w->RadioSamPlayer).at(1), QString("&2 not found"));
    QCOMPARE(w->EditName->text(), QString("SeFour"));
    // Player 4 of this game has a controls file without talk actions.
    QVERIFY(TalkControlsEnabled(*w));
    QCOMPARE(w->ComboTalkAction->count(), 0);
    QCOMPARE(w->ComboTalkKeys->count(), 94);
    QCOMPARE(AsFileNamesCompare(PathToQString(w->files.linesSource.path)),
             AsFileNamesCompare(tree.Path("games/tse/Controls/Controls3.ctl")));
    QCOMPARE(w->files.profileSource.path, tree.Path("games/tse/Players/Player3.plr").toStdString());
    QVERIFY(tree.Dialog().errors.isEmpty());
  }

  // Index 1 exists in the first game but is greyed in the second. The selection still stays there,
  // so ItemIndex() can point at an entry that is not active.
  void aKeptPlayerNumberThatTheOtherGameLacksIsAnError() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 1);
    QCOMPARE(w->EditName->text(), QString("Plain"));

    Pick(w->ComboSamGame, "Second Encounter");
    QCOMPARE(tree.Dialog().errors.size(), 1);
    QVERIFY(tree.Dialog().errors[0].contains("Player1.plr"));
    QCOMPARE(w->RadioSamPlayer->ItemIndex(), 1);
    QCOMPARE(w->RadioSamPlayer->ItemActive().at(1), QString("0"));
    // The loaded name is emptied while the box still shows "Plain", so after a failed read the two
    // no longer agree.
    QCOMPARE(w->playerName, std::string());
    QCOMPARE(w->EditName->text(), QString("Plain"));  // the box keeps its text
    QVERIFY(!w->talkEditing);
  }

  void theOnlyGameIsSelectedAndNoGameReadsRelativeNames() {
    GameTree tree;
    // Despite its name, this setting holds the First Encounter folder: emptying it leaves only the
    // Second Encounter in the list.
    tree.settings["SamTSEPath"] = "";
    auto w = tree.Open();
    QCOMPARE(ComboEntries(w->ComboSamGame), QStringList({"Second Encounter"}));
    // The index is a position in the list of games present, so 0 means the Second Encounter here.
    QCOMPARE(w->ComboSamGame->currentIndex(), 0);
    QCOMPARE(w->samGamePath, tree.Folder("games/tse").toStdString());

    w->EditConfigPathSSTSE->clear();
    ShowPage(*w, 3);
    ShowPage(*w, 0);
    QCOMPARE(w->ComboSamGame->count(), 0);
    // With no game the folder is empty, and a player file name joined to it would be relative to
    // the working directory. All eight entries being greyed shows that nothing is picked up from
    // there.
    QCOMPARE(w->samGamePath, std::string());
    QCOMPARE(w->RadioSamPlayer->ItemActive(), QStringList(8, "0"));
    QCOMPARE(Entries(w->RadioSamPlayer).at(7), QString("&8 not found"));
  }

  void theSavedGameIsChosenAtStart() {
    GameTree tree;
    tree.settings["SamGame"] = "1";
    auto w = tree.Open();
    QCOMPARE(w->ComboSamGame->currentIndex(), 1);
    QCOMPARE(Entries(w->RadioSamPlayer).at(0), QString("&1 : SeOne"));
    QCOMPARE(w->ComboSamGameTag, 0);
  }

  // Path() gives the folder without a closing separator. Plain joining would turn "games/tfe" and
  // "Players" into "games/tfePlayers", and every entry would read as not found.
  void aFolderTypedWithoutItsSeparatorStillFindsItsFiles() {
    GameTree tree;
    tree.settings["SamTSEPath"] = tree.Path("games/tfe");
    auto w = tree.Open();
    QCOMPARE(Entries(w->RadioSamPlayer), kFirstEncounterEntries);
  }

  void focusEnteringThePlayerListBringsTheNameBack() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    Pick(w->ComboTalkAction, "QELT Talk Hello");
    QCOMPARE(w->EditName->text(), QString("Hello"));
    QCOMPARE(w->ComboTalkKeys->currentText(), QString("H"));  // stored as "h"
    QVERIFY(w->talkEditing);

    // The handler is called directly, so the result does not depend on real window focus.
    w->RadioSamPlayerEnter();
    QCOMPARE(w->EditName->text(), QString("^cff0000Red^rSam"));
    QVERIFY(!w->talkEditing);
    // Swapping the box from talk text back to the name is no edit, so neither flag may be raised.
    QVERIFY(!w->nameModified && !w->talkModified);
  }

  void engineListAndItsGames() {
    GameTree tree;
    // A config that sets no name: its game is still selectable, its entry ends after the dash, and
    // choosing it empties the box.
    tree.files["games/rtcw/main/wolfconfig_mp.cfg"] = ConfigBytes("seta rate \"25000\"");
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 1);
    ShowPage(*w, 1);
    QCOMPARE(Entries(w->RadioQ3Engine),
             QStringList({"Quake III Arena - RedGuy", "Quake III Team Arena - no q3config.cfg in missionpack",
                          "Return to Castle Wolfenstein ( Multiplayer ) - "}));
    QCOMPARE(w->RadioQ3Engine->ItemActive(), QStringList({"1", "0", "1"}));
    // Nothing selected yet: the box keeps its text.
    QCOMPARE(w->RadioQ3Engine->ItemIndex(), -1);
    QCOMPARE(w->EditName->text(), QString("Plain"));
    QCOMPARE(w->SourceKind, TSourceKind::Q3Game);
    QVERIFY(w->q3Mode);
    QCOMPARE(w->PageEdit->currentWidget(), w->PageEditQ3);

    ClickItem(w->RadioQ3Engine, 2);
    QCOMPARE(w->EditName->text(), QString());
    ClickItem(w->RadioQ3Engine, 0);
    QCOMPARE(w->EditName->text(), QString("^1Red^7Guy"));
    QVERIFY(!w->talkAvailable);
    QCOMPARE(w->files.linesSource.path, tree.Path("games/q3a/baseq3/q3config.cfg").toStdString());

    // Shown again: the list is rebuilt and the selected game's file read last.
    ShowPage(*w, 0);
    ShowPage(*w, 1);
    QCOMPARE(w->RadioQ3Engine->ItemIndex(), 0);
    // Rebuilding the list reads the configs of the other games too. If the selected one were not
    // read last, this path could be left naming wolfconfig_mp.cfg, and the lines held would belong
    // to the wrong game.
    QCOMPARE(w->files.linesSource.path, tree.Path("games/q3a/baseq3/q3config.cfg").toStdString());
    QVERIFY(tree.Dialog().errors.isEmpty());
  }

  void focusIntoTheEngineListWithoutAGameEndsTheTalkActions() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    ShowPage(*w, 1);
    // Talk actions cannot be saved to an engine game: disabled at once,
    // also with no engine game selected.
    QVERIFY(!TalkControlsEnabled(*w));
    QVERIFY(!w->talkAvailable);

    // Nothing is read.
    w->RadioQ3EngineEnter();
    QCOMPARE(w->EditName->text(), QString("^cff0000Red^rSam"));
    // Saving with no engine game selected must neither raise an error nor turn the talk controls
    // back on.
    w->ButtonSave->click();
    QVERIFY(!TalkControlsEnabled(*w));
    QVERIFY(tree.Dialog().errors.isEmpty());
  }

  void browserKinds() {
    GameTree tree;
    tree.files["games/tfe/Players/Notes.PLR"] = ProfileBytes("Capitals");
    tree.files["games/tfe/Players/game.cfg"] = ConfigBytes("seta name \"^2Green\"");
    tree.files["games/tfe/Players/empty.ctl"] = ControlsBytes({});
    tree.files["games/tfe/Players/talks.ctl"] =
        ControlsBytes({{"QELT Talk One", "X", "^cff0000One"}, {"QELT Talk Two", "Y", "Two"}});
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    ShowPage(*w, 2);
    // Showing the browser page does not change the source; clicking a file does.
    QCOMPARE(w->SourceKind, TSourceKind::SamPlayer);

    ClickFile(*w, "Player1.plr");
    QCOMPARE(w->SourceKind, TSourceKind::PlayerFile);
    QCOMPARE(w->EditName->text(), QString("Plain"));
    // A profile opened from the browser fills the box only; playerName still holds the name of the
    // player picked on the first page.
    QCOMPARE(w->playerName, std::string("^cff0000Red^rSam"));
    QVERIFY(!TalkControlsEnabled(*w));

    // Capital letters in the extension load nothing and keep the source.
    ClickFile(*w, "Notes.PLR");
    QCOMPARE(w->EditName->text(), QString());
    QCOMPARE(w->SourceKind, TSourceKind::PlayerFile);

    ClickFile(*w, "talks.ctl");
    QCOMPARE(w->SourceKind, TSourceKind::ControlsFile);
    QVERIFY(w->talkEditing && TalkControlsEnabled(*w));
    QCOMPARE(ComboEntries(w->ComboTalkAction), QStringList({"QELT Talk One", "QELT Talk Two"}));
    // A controls file opened on its own selects its first talk action at once, whereas picking a
    // player leaves the action list at -1.
    QCOMPARE(w->ComboTalkAction->currentIndex(), 0);
    QCOMPARE(w->EditName->text(), QString("^cff0000One"));
    QCOMPARE(w->ComboTalkKeys->currentText(), QString("X"));

    ClickFile(*w, "empty.ctl");
    QCOMPARE(w->ComboTalkAction->count(), 0);
    QCOMPARE(w->EditName->text(), QString());
    // Talk editing stays on even with no action to edit, since the mode follows the kind of file
    // and not its contents.
    QVERIFY(w->talkEditing);

    ClickFile(*w, "game.cfg");
    QCOMPARE(w->SourceKind, TSourceKind::ConfigFile);
    QVERIFY(w->q3Mode && !w->talkEditing && !TalkControlsEnabled(*w));
    QCOMPARE(w->EditName->text(), QString("^2Green"));
    QCOMPARE(w->PageEdit->currentWidget(), w->PageEditQ3);

    // Pages 3 and 4 change nothing.
    ShowPage(*w, 3);
    ShowPage(*w, 4);
    QCOMPARE(w->SourceKind, TSourceKind::ConfigFile);
    QCOMPARE(w->EditName->text(), QString("^2Green"));
    QVERIFY(tree.Dialog().errors.isEmpty());
  }

  void aControlsFileThatFailsLeavesNoStaleTalkEntries() {
    GameTree tree;
    tree.files["games/tfe/Players/talks.ctl"] = ControlsBytes({{"QELT Talk One", "X", "One"}});
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    QCOMPARE(w->ComboTalkAction->count(), 1);

    // The player's controls file grows beyond what a controls file can be.
    {
      QFile big(tree.Path("games/tfe/Controls/Controls0.ctl"));
      // 40 << 20 is 41943040 bytes, or 40 MiB.
      QVERIFY(big.resize(40 << 20));
    }
    // Another player is picked in between so that going back to the first is a real change and
    // reads the enlarged file.
    ClickItem(w->RadioSamPlayer, 1);
    ClickItem(w->RadioSamPlayer, 0);
    QCOMPARE(tree.Dialog().errors.size(), 1);
    QVERIFY(AsFileNamesCompare(tree.Dialog().errors[0]).contains(AsFileNamesCompare("Controls0.ctl")));
    QCOMPARE(w->ComboTalkAction->count(), 0);
    QCOMPARE(w->keys.Talks().Count(), std::size_t(0));
    // No bindings were read, so no key is held back and the full 96 are listed instead of 94.
    QCOMPARE(w->ComboTalkKeys->count(), 96);
    QVERIFY(!TalkControlsEnabled(*w));
    QVERIFY(!w->talkAvailable);

    // The same from the browser, after a good controls file filled the lists.
    ShowPage(*w, 2);
    ClickFile(*w, "talks.ctl");
    QCOMPARE(w->ComboTalkAction->count(), 1);
    {
      QFile big(tree.Path("games/tfe/Players/talks.ctl"));
      QVERIFY(big.resize(40 << 20));
    }
    ClickFile(*w, "Player1.plr");
    ClickFile(*w, "talks.ctl");
    // Errors add up over the whole test: one from the player list and one from the browser.
    QCOMPARE(tree.Dialog().errors.size(), 2);
    QCOMPARE(w->ComboTalkAction->count(), 0);
    QVERIFY(!TalkControlsEnabled(*w));
    // The kind follows the file clicked even when reading it fails, so SourceKind alone does not
    // prove that anything was loaded.
    QCOMPARE(w->SourceKind, TSourceKind::ControlsFile);
  }
};

// The .moc include has to follow because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(SourceSelectionTest)
#include "source_selection_test.moc"
