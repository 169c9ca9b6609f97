// Saving from the window: what each source writes, the backups, the flags
// after failures, the writes that are refused, and Exit.
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "gamefiles/q3_engine_model.h"
#include "gamefiles/unit_files.h"
#include "gamefiles/unit_keys.h"
#include "gamefiles/zip_maker.h"
#include "tests/ui/game_tree.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

QString Backup(const QString& relative) { return relative + "_Backup"; }

// Every game file of the tree as it is on disk now, backups included.
std::map<QString, std::string> Snapshot(const GameTree& tree) {
  std::map<QString, std::string> out;
  QDirIterator it(tree.Path("games"), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out[path] = ReadBytes(path);
  }
  return out;
}

void Save(TFormVexlor& w) { w.ButtonSave->click(); }

}  // namespace

class SavingTest : public QObject {
  Q_OBJECT

 private slots:
  void playerNameAndTalkActionsWithBackups() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    const std::string profileBefore = tree.Bytes(kProfile);
    const std::string controlsBefore = tree.Bytes(kControls);

    Retype(*w, "^cff0000New^bName");
    w->ButtonTalkAdd->click();
    Pick(w->ComboTalkKeys, "T");
    Type(*w, "Hi there");
    Save(*w);

    QVERIFY(tree.Dialog().errors.isEmpty());
    QCOMPARE(tree.Bytes(Backup(kProfile)), profileBefore);
    QCOMPARE(tree.Bytes(Backup(kControls)), controlsBefore);
    const std::string profile = tree.Bytes(kProfile);
    QCOMPARE(profile.substr(0, 4), std::string("PLC4"));
    QCOMPARE(profile.substr(4, 4), Le32(17));
    QCOMPARE(profile.substr(8, 17), std::string("^cff0000New^bName"));
    QCOMPARE(ProfileTail(profile), ProfileTail(profileBefore));

    QVERIFY(!w->nameModified && !w->talkModified && !w->talkEditing);
    QVERIFY(!w->EditName->isModified());
    QCOMPARE(Entries(w->RadioSamPlayer).at(0), QString("&1 : NewName"));
    QCOMPARE(w->EditName->text(), QString("^cff0000New^bName"));
    QCOMPARE(ComboEntries(w->ComboTalkAction), QStringList({"QELT Talk Hello", "QELT Talk Hi there"}));

    // The controls reader reads the written file back.
    UnitKeys keys;
    UnitFiles files(keys);
    QVERIFY(files.ReadControlsFile(tree.Path(kControls).toStdString()));
    QCOMPARE(keys.Talks().Count(), std::size_t(2));
    QCOMPARE(keys.Talks().Talk(1).Key, std::string("T"));
    QCOMPARE(keys.Talks().Talk(1).Text, std::string("Hi there"));
    QCOMPARE(files.OtherControls.size(), std::size_t(1));
    QCOMPARE(files.OtherControls[0].Key1, std::string("Space"));

    // A second save: the backup holds what the first save wrote.
    Retype(*w, "Third");
    Save(*w);
    QCOMPARE(tree.Bytes(Backup(kProfile)), profile);
    QCOMPARE(tree.Bytes(Backup(kControls)), controlsBefore);  // only the name was due
  }

  void saveWithNothingModifiedWritesNothing() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    Pick(w->ComboTalkAction, "QELT Talk Hello");
    w->EditName->setModified(true);
    const auto before = Snapshot(tree);
    Save(*w);
    QVERIFY(Snapshot(tree) == before);
    QVERIFY(!w->EditName->isModified());
    // Page selection ran: talk editing has ended and the name is back.
    QVERIFY(!w->talkEditing);
    QCOMPARE(w->EditName->text(), QString("^cff0000Red^rSam"));
  }

  void withoutTheBackupOptionNoBackupIsTouched() {
    GameTree tree;
    tree.settings["MakeBackup"] = "0";
    tree.files[Backup(kProfile)] = "old backup";
    auto w = tree.Open();
    QVERIFY(!w->CheckConfigBackup->isChecked());
    ClickItem(w->RadioSamPlayer, 0);
    Retype(*w, "NoBackup");
    w->ButtonTalkAdd->click();
    Save(*w);
    QVERIFY(tree.Dialog().errors.isEmpty());
    QCOMPARE(tree.Bytes(Backup(kProfile)), std::string("old backup"));
    QVERIFY(!Exists(tree.Path(Backup(kControls))));
    QCOMPARE(tree.Bytes(kProfile).substr(8, 8), std::string("NoBackup"));
  }

  void anEditDiscardedForAnotherPlayerWritesNothing() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    Type(*w, "Lost");
    const auto before = Snapshot(tree);
    tree.Dialog().unsaved.push_back(Dialogs::Unsaved::Discard);
    ClickItem(w->RadioSamPlayer, 1);
    QCOMPARE(tree.Dialog().questions.size(), 1);
    QCOMPARE(w->EditName->text(), QString("Plain"));
    QVERIFY(!w->nameModified);
    Save(*w);
    QVERIFY(Snapshot(tree) == before);
  }

  void engineGameName() {
    GameTree tree;
    auto w = tree.Open();
    ShowPage(*w, 1);
    ClickItem(w->RadioQ3Engine, 0);
    const std::string before = tree.Bytes(kQ3Config);
    Retype(*w, "^3Yellow");
    Save(*w);
    QVERIFY(tree.Dialog().errors.isEmpty());
    QCOMPARE(tree.Bytes(Backup(kQ3Config)), before);
    QCOMPARE(tree.Bytes(kQ3Config), ConfigBytes("seta name \"^3Yellow\""));
    QCOMPARE(Entries(w->RadioQ3Engine).at(0), QString("Quake III Arena - Yellow"));
    QVERIFY(!w->nameModified);

    // A name typed while no engine game is selected is not dropped without
    // a word: the save says why it cannot write it.
    GameTree other;
    auto v = other.Open();
    ShowPage(*v, 1);
    Type(*v, "x");
    const auto snapshot = Snapshot(other);
    Save(*v);
    QVERIFY(Snapshot(other) == snapshot);
    QCOMPARE(other.Dialog().errors,
             QStringList{"The name was not saved: no game is selected on the \"Q3 Engine\" page."});
  }

  void oneNameForTheBaseGameAndEveryMod() {
    // Two mods run once, each with its own configuration file, and one the
    // game has not run yet (its archive only).
    GameTree tree;
    const QStringList configs = {kQ3Config, "games/q3a/cpma/q3config.cfg", "games/q3a/osp/q3config.cfg"};
    tree.files[configs[1]] = ConfigBytes("seta name \"Cpma\"");
    tree.files[configs[2]] = ConfigBytes("seta name \"Osp\"");
    tree.files["games/q3a/defrag/zz-defrag.pk3"] = "PK";
    auto w = tree.Open();
    ShowPage(*w, 1);
    const QStringList entries = Entries(w->RadioQ3Engine);
    const int all = int(entries.indexOf("All of Quake III Arena (3 files)"));
    QVERIFY2(all == 4, qPrintable(entries.join(" | ")));
    ClickItem(w->RadioQ3Engine, all);
    QCOMPARE(w->EditName->text(), QString("^1Red^7Guy"));
    QCOMPARE(
        w->LabelQ3NameSource->Caption(),
        QString("Save writes the name to the 3 files of Quake III Arena listed above, each where the game "
                "takes it from."));
    std::map<QString, std::string> before;
    for (const QString& config : configs) before[config] = tree.Bytes(config);
    Retype(*w, "^2All");

    // One question lists the files, their backups and the mod left out;
    // No writes nothing.
    const auto untouched = Snapshot(tree);
    Save(*w);
    QCOMPARE(tree.Dialog().questions.size(), 1);
    const QString question = tree.Dialog().questions.at(0);
    QVERIFY2(question.startsWith("Save the name to 3 files?"), qPrintable(question));
    for (const QString& config : configs) {
      QVERIFY2(question.contains("\"" + tree.Path(config) + "\""), qPrintable(question));
      QVERIFY2(question.contains("\"" + tree.Path(Backup(config)) + "\""), qPrintable(question));
    }
    QVERIFY2(question.contains("\"" + tree.Path("games/q3a/defrag/q3config.cfg") + "\""),
             qPrintable(question));
    QVERIFY(Snapshot(tree) == untouched);
    QVERIFY(w->nameModified);

    // Yes writes every file after its own backup; each game reads the name.
    tree.Dialog().answers.push_back(true);
    Save(*w);
    QVERIFY2(tree.Dialog().errors.isEmpty(), qPrintable(tree.Dialog().errors.join("\n")));
    for (const QString& config : configs) {
      QCOMPARE(tree.Bytes(Backup(config)), before[config]);
      QCOMPARE(Q3NameAfterStart(tree.Bytes(config)), std::optional<std::string>("^2All"));
    }
    QVERIFY(!Exists(tree.Path("games/q3a/defrag/q3config.cfg")));
    QVERIFY(!w->nameModified);
    QCOMPARE(
        Entries(w->RadioQ3Engine).mid(0, 4),
        QStringList({"Quake III Arena - All", "Quake III Arena / cpma - All",
                     "Quake III Arena / defrag - no q3config.cfg in defrag", "Quake III Arena / osp - All"}));

    // A file one of them refuses stops the save before anything is written,
    // backups included.
    PutFile(tree.Path(configs[2]), ConfigBytes("seta name \"Osp\" // " + std::string(1000, 'c')));
    ClickItem(w->RadioQ3Engine, 0);
    ClickItem(w->RadioQ3Engine, all);
    Retype(*w, "^3Longer");
    const auto kept = Snapshot(tree);
    tree.Dialog().answers.push_back(true);
    Save(*w);
    QCOMPARE(tree.Dialog().errors.size(), 1);
    QVERIFY2(tree.Dialog().errors.at(0).contains(tree.Path(configs[2])),
             qPrintable(tree.Dialog().errors.at(0)));
    QVERIFY(Snapshot(tree) == kept);
  }

  void engineGameNameFromAutoexec() {
    // autoexec.cfg runs after the configuration file: its name is the one
    // the game uses, so the page shows it, says so, and Save writes it there.
    GameTree tree;
    const QString autoexec = "games/q3a/baseq3/autoexec.cfg";
    tree.files[autoexec] = "seta rate \"25000\"; seta name \"^4Auto\" // mine\r\n";
    auto w = tree.Open();
    ShowPage(*w, 1);
    QCOMPARE(Entries(w->RadioQ3Engine).at(0), QString("Quake III Arena - Auto"));
    ClickItem(w->RadioQ3Engine, 0);
    QCOMPARE(w->EditName->text(), QString("^4Auto"));
    QVERIFY2(w->LabelQ3NameSource->text().contains("autoexec.cfg\", which the game runs after"),
             qPrintable(w->LabelQ3NameSource->text()));
    const std::string config = tree.Bytes(kQ3Config);
    Retype(*w, "^3Yellow");
    Save(*w);
    QVERIFY(tree.Dialog().errors.isEmpty());
    QCOMPARE(tree.Bytes(autoexec), std::string("seta rate \"25000\"; seta name \"^3Yellow\" // mine\r\n"));
    QCOMPARE(tree.Bytes(kQ3Config), config);
    QCOMPARE(w->EditName->text(), QString("^3Yellow"));

    // Without it the configuration file gives the name again.
    QFile::remove(tree.Path(autoexec));
    ShowPage(*w, 2);
    ShowPage(*w, 1);
    QCOMPARE(w->EditName->text(), QString("^1Red^7Guy"));
    QVERIFY(w->LabelQ3NameSource->text().startsWith("The name comes from \""));
    QVERIFY(w->LabelQ3NameSource->text().endsWith("q3config.cfg\"."));
  }

  void engineGameNameFromAnArchive() {
    // An autoexec.cfg inside an archive of the game's folder sets the name
    // last (Quake III Arena 1.32): the page shows that name and where it
    // comes from, and Save refuses before anything is written.
    GameTree tree;
    tree.files["games/q3a/baseq3/zz-name.pk3"] =
        testing::ZipBytes({{"autoexec.cfg", "seta name \"^5Zip\"\n", true}});
    auto w = tree.Open();
    ShowPage(*w, 1);
    ClickItem(w->RadioQ3Engine, 0);
    QCOMPARE(w->EditName->text(), QString("^5Zip"));
    const QString caption = w->LabelQ3NameSource->Caption();
    QVERIFY2(caption.startsWith("The name comes from \"autoexec.cfg\" in \"") &&
                 caption.endsWith("zz-name.pk3\", an archive Save cannot change."),
             qPrintable(caption));
    const auto snapshot = Snapshot(tree);
    Retype(*w, "^3Yellow");
    Save(*w);
    QVERIFY(Snapshot(tree) == snapshot);
    QCOMPARE(tree.Dialog().errors.size(), 1);
    QVERIFY2(tree.Dialog().errors.at(0).contains("\"autoexec.cfg\" in the archive \"") &&
                 tree.Dialog().errors.at(0).contains("zz-name.pk3\" sets the name last"),
             qPrintable(tree.Dialog().errors.at(0)));

    // An archive that cannot be read: the list says so, and the selected
    // game's read says why, with no other game's name left in the box.
    PutFile(tree.Path("games/q3a/baseq3/zz-name.pk3"), "PK not an archive, only a text of a few words");
    tree.Dialog().errors.clear();
    ShowPage(*w, 2);
    ShowPage(*w, 1);
    QCOMPARE(Entries(w->RadioQ3Engine).at(0), QString("Quake III Arena - its name cannot be read"));
    QCOMPARE(w->EditName->text(), QString());
    QCOMPARE(tree.Dialog().errors.size(), 1);
    QVERIFY2(tree.Dialog().errors.at(0).contains("zz-name.pk3\": it is no zip archive"),
             qPrintable(tree.Dialog().errors.at(0)));
  }

  void aNameTypedWithNoPlayerChosenIsNotSavedWithoutAWord() {
    GameTree tree;
    auto w = tree.Open();
    const auto snapshot = Snapshot(tree);
    QTest::mouseClick(w->EditName, Qt::LeftButton);
    QTest::keyClicks(w->EditName, "Nobody");
    Save(*w);
    QVERIFY(Snapshot(tree) == snapshot);
    QCOMPARE(tree.Dialog().errors,
             QStringList{"The name was not saved: no player is selected on the \"Serious Sam\" page."});
    QCOMPARE(w->EditName->text(), QString("Nobody"));
  }

  void theConfigPageSavesTheSourceLoadedBeforeIt() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 1);
    Type(*w, "2");
    ShowPage(*w, 3);
    Save(*w);
    QCOMPARE(tree.Bytes("games/tfe/Players/Player1.plr").substr(8, 6), std::string("Plain2"));
    QCOMPARE(w->PageMenu->ActivePageIndex(), 3);
  }

  void browserFiles() {
    GameTree tree;
    tree.files["games/tfe/Players/game.cfg"] = ConfigBytes("seta name \"Cfg\"");
    tree.files["games/tfe/Players/talks.ctl"] = ControlsBytes({{"QELT Talk One", "X", "One"}});
    auto w = tree.Open();
    ShowPage(*w, 2);

    ClickFile(*w, "Player1.plr");
    Type(*w, "File");
    Save(*w);
    QCOMPARE(tree.Bytes("games/tfe/Players/Player1.plr").substr(8, 9), std::string("PlainFile"));
    QVERIFY(Exists(tree.Path("games/tfe/Players/Player1.plr_Backup")));
    QVERIFY(!w->nameModified);

    ClickFile(*w, "talks.ctl");
    Type(*w, "!");
    Save(*w);
    UnitKeys keys;
    UnitFiles files(keys);
    QVERIFY(files.ReadControlsFile(tree.Path("games/tfe/Players/talks.ctl").toStdString()));
    QCOMPARE(keys.Talks().Name(0), std::string("QELT Talk One!"));
    QVERIFY(!w->talkModified);

    ClickFile(*w, "game.cfg");
    Retype(*w, "^1Q");
    Save(*w);
    QCOMPARE(tree.Bytes("games/tfe/Players/game.cfg"), ConfigBytes("seta name \"^1Q\""));
    QVERIFY(!w->nameModified);
    QVERIFY(tree.Dialog().errors.isEmpty());
  }

  // The file loaded from the Files page is written also when a change of
  // folder has left no file selected, as the player meets it: tab, file and
  // folder clicked with the mouse, the name typed, Save pressed.
  void aSaveAfterAnotherFolderWasOpenedWritesTheLoadedFile() {
    GameTree tree;
    auto w = tree.Open();
    Activate(*w);
    QTabBar* tabs = w->PageMenu->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    PressListItem(w->ComboFiles, "Player1.plr");
    QCOMPARE(w->EditName->text(), QString("Plain"));
    Type(*w, "Y");
    OpenFolder(*w, tree.Path("games/tfe"));
    QCOMPARE(w->ComboFiles->FileName(), QString());
    QCOMPARE(w->EditName->text(), QString("PlainY"));
    Press(w->ButtonSave);
    QVERIFY2(tree.Dialog().errors.isEmpty(), qPrintable(tree.Dialog().errors.join('\n')));
    QCOMPARE(tree.Bytes("games/tfe/Players/Player1.plr"), ProfileBytes("PlainY"));
    QCOMPARE(tree.Bytes("games/tfe/Players/Player1.plr_Backup"), ProfileBytes("Plain"));
    QVERIFY(!w->nameModified);
  }

  // Once another file has been clicked, the name box no longer holds the
  // loaded file's name: nothing is written, and the save says so while a
  // change is pending, however the selection changes afterwards.
  void aSaveThatCannotWriteTheLoadedFileSaysWhy() {
    GameTree tree;
    tree.files["games/tfe/Players/Notes.PLR"] = ProfileBytes("Capitals");
    tree.files["games/tfe/Players/talks.ctl"] = ControlsBytes({{"QELT Talk One", "X", "One"}});
    auto w = tree.Open();
    ShowPage(*w, 2);

    ClickFile(*w, "Player1.plr");
    ClickFile(*w, "Notes.PLR");  // no game file: the box is emptied, nothing loaded
    Type(*w, "X");
    auto before = Snapshot(tree);
    Save(*w);
    QCOMPARE(tree.Dialog().errors.size(), 1);
    const QString message = tree.Dialog().errors[0];
    QVERIFY2(message.startsWith("The name was not saved") && message.contains("Notes.PLR") &&
                 message.contains("Player1.plr"),
             qPrintable(message));
    QVERIFY(Snapshot(tree) == before);
    QVERIFY(w->nameModified);
    // No file selected any more: the emptied box is still not Player1's name.
    w->ComboDirectory->SetDirectory(tree.Path("games/tfe/Controls"));
    Save(*w);
    QCOMPARE(tree.Dialog().errors.size(), 2);
    QVERIFY(Snapshot(tree) == before);

    // Talk actions of a controls file, the same way.
    ShowPage(*w, 2);
    w->ComboDirectory->SetDirectory(tree.Path("games/tfe/Players"));
    ClickFile(*w, "talks.ctl");
    ClickFile(*w, "Notes.PLR");
    w->ButtonTalkAdd->click();  // the lists still hold talks.ctl's actions
    QVERIFY(w->talkModified);
    Save(*w);
    QCOMPARE(tree.Dialog().errors.size(), 3);
    QVERIFY(tree.Dialog().errors[2].startsWith("The talk actions were not saved"));
    QVERIFY(Snapshot(tree) == before);

    // Nothing pending: nothing to say.
    w->nameModified = w->talkModified = false;
    Save(*w);
    QCOMPARE(tree.Dialog().errors.size(), 3);
  }

  void aProfileThatFailedToReadIsNeverWritten() {
    GameTree tree;
    tree.files["games/tfe/Players/game.cfg"] = ConfigBytes("seta name \"Cfg\"");
    auto w = tree.Open();
    ShowPage(*w, 2);

    // A refused profile (a name length with its top bit set) clicked: the error box says why.
    ClickFile(*w, "Player2.plr");
    QCOMPARE(w->EditName->text(), QString());
    QCOMPARE(tree.Dialog().errors.size(), 1);
    QCOMPARE(tree.Dialog().errors[0],
             "Cannot load \"" + tree.Path("games/tfe/Players/Player2.plr") +
                 "\" as a player profile: the name length in its header (2147483948) is "
                 "not that of a player profile.");
    // Then a name typed: Save refuses it and says so.
    Type(*w, "Typed");
    Save(*w);
    QCOMPARE(tree.Dialog().errors.size(), 2);
    QVERIFY(tree.Dialog().errors[1].contains("Player2.plr"));
    QVERIFY(w->nameModified);
    QVERIFY(w->EditName->isModified());
    // A refused write makes no backup and leaves the file untouched.
    QVERIFY(!Exists(tree.Path("games/tfe/Players/Player2.plr_Backup")));
    QCOMPARE(tree.Bytes("games/tfe/Players/Player2.plr"), tree.files["games/tfe/Players/Player2.plr"]);

    // A profile read well, then cut short outside the program and read again.
    ClickFile(*w, "Player1.plr");
    Type(*w, "Again");
    PutFile(tree.Path("games/tfe/Players/Player1.plr"), "PLC4");
    ClickFile(*w, "game.cfg");
    ClickFile(*w, "Player1.plr");
    QCOMPARE(w->EditName->text(), QString());
    QCOMPARE(tree.Dialog().errors.size(), 3);
    QVERIFY(tree.Dialog().errors[2].endsWith(": the file is too short for a player profile."));
    Type(*w, "Stale");
    Save(*w);
    QCOMPARE(tree.Dialog().errors.size(), 4);
    QCOMPARE(tree.Bytes("games/tfe/Players/Player1.plr"), std::string("PLC4"));
  }

  void aSelectedPlayerWhoseProfileVanishedIsNotRecreated() {
    GameTree tree;
    tree.settings["MakeBackup"] = "0";
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 4);
    Type(*w, "!");
    QFile::remove(tree.Path("games/tfe/Players/Player4.plr"));
    ShowPage(*w, 3);
    ShowPage(*w, 0);  // the edit discarded; the reselect fails on the missing profile
    QCOMPARE(tree.Dialog().errors.size(), 1);
    Type(*w, "!");
    QVERIFY(w->nameModified);
    Save(*w);
    QCOMPARE(tree.Dialog().errors.size(), 2);
    QVERIFY(!Exists(tree.Path("games/tfe/Players/Player4.plr")));
    QVERIFY(w->nameModified);
  }

  // A save of a name and talk actions writes both files or neither: what
  // only opening a file for writing finds (a read-only file, a folder, a
  // link to nothing) stops it before any file or backup is written.
  void aSaveOfTwoFilesWritesBothOrNeither() {
    struct Case {
      const char* what;
      std::function<bool(const GameTree&)> spoil;  // false: this system cannot
      QString reason;
    } cases[] = {
        {"read-only controls file",
         [](const GameTree& t) { return QFile::setPermissions(t.Path(kControls), QFile::ReadOwner); },
         "Controls0.ctl\": the file is read-only"},
        {"controls file turned into a link to nothing",
         [](const GameTree& t) {
           QFile::remove(t.Path(kControls));
           return MakeLink(t.Path("games/tfe/Controls/gone.ctl"), t.Path(kControls));
         },
         "Controls0.ctl\": it is a link to a missing file"},
        {"a folder in place of the controls file's backup",
         [](const GameTree& t) { return QDir().mkpath(t.Path(Backup(kControls))); }, "Controls0.ctl_Backup"},
        {"a folder in place of the profile's backup",
         [](const GameTree& t) { return QDir().mkpath(t.Path(Backup(kProfile))); }, "Player0.plr_Backup"},
    };
    for (const Case& c : cases) {
      GameTree tree;
      auto w = tree.Open();
      ClickItem(w->RadioSamPlayer, 0);
      Retype(*w, "Never");
      w->ButtonTalkAdd->click();
      Type(*w, "Talk");
      if (!c.spoil(tree)) {
        qWarning("%s: not tried, this system makes no symbolic links for this user", c.what);
        continue;
      }
      const auto before = Snapshot(tree);
      Save(*w);
      QCOMPARE(tree.Dialog().errors.size(), 1);
      QVERIFY2(AsFileNamesCompare(tree.Dialog().errors.first()).contains(AsFileNamesCompare(c.reason)),
               qPrintable(tree.Dialog().errors.first()));
      QVERIFY2(Snapshot(tree) == before, c.what);
      QVERIFY(w->nameModified && w->talkModified);
      QVERIFY(w->EditName->isModified());
      // Page selection did not run: the talk editing goes on.
      QVERIFY(w->talkEditing);
      QCOMPARE(w->keys.Talks().Count(), std::size_t(2));
    }
  }

  // A name or talk text the game would read otherwise refuses the whole save
  // before anything, a backup included, is written.
  void aRefusedSaveWritesNothing() {
    struct Case {
      int page;
      QString name;  // typed as the name; empty: the name stays
      QString talk;  // typed as a new talk action's text; empty: none
      const char* reason;
    };
    const QString longTalk(257, 'x');
    const std::vector<Case> cases = {
        {1, "Bob\"Quote", "", "does not accept a double quote in a player name"},
        {1, "a;quit", "", "does not accept a semicolon"},
        {0, "FineName", longTalk, "no chat message over 256 bytes"},  // the profile is not written either
    };
    for (const Case& c : cases) {
      GameTree tree;
      auto w = tree.Open();
      ShowPage(*w, c.page);
      ClickItem(c.page == 0 ? w->RadioSamPlayer : w->RadioQ3Engine, 0);
      Retype(*w, c.name);
      if (!c.talk.isEmpty()) {
        w->ButtonTalkAdd->click();
        Type(*w, c.talk);
      }
      const auto before = Snapshot(tree);
      Save(*w);
      QCOMPARE(tree.Dialog().errors.size(), 1);
      const QString error = tree.Dialog().errors.first();
      QVERIFY2(error.contains(c.reason), qPrintable(error));
      QVERIFY2(AsFileNamesCompare(error).contains(
                   AsFileNamesCompare(c.page == 0 ? "Controls0.ctl" : "q3config.cfg")),
               qPrintable(error));
      QVERIFY(Snapshot(tree) == before);
      QVERIFY(w->nameModified);
    }
  }

  void exitAsksFirst() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    Type(*w, "Unsaved");
    QFile::remove(QString::fromStdString(tree.world.SettingsPath()));
    const auto before = Snapshot(tree);

    // With an edit not saved, that is the question; Cancel keeps it all.
    tree.Dialog().unsaved.push_back(Dialogs::Unsaved::Cancel);
    w->ButtonExit->click();
    QCOMPARE(tree.Dialog().questions.last(),
             QString("Your changes have not been saved. Save them before quitting?"));
    QVERIFY(w->isVisible() && w->nameModified);
    QVERIFY(!Exists(QString::fromStdString(tree.world.SettingsPath())));

    tree.Dialog().unsaved.push_back(Dialogs::Unsaved::Discard);
    w->ButtonExit->click();
    QCOMPARE(tree.Dialog().questions.size(), 2);
    QVERIFY(!w->isVisible());
    QVERIFY(Exists(QString::fromStdString(tree.world.SettingsPath())));
    QVERIFY(Snapshot(tree) == before);
  }
};

QTEST_MAIN(SavingTest)
#include "saving_test.moc"
