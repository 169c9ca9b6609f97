// Saving files that changed on disk after the window loaded them: the game
// rewrote them on exit, another copy of the program saved them, or they were
// replaced by a link. The player is asked before such a file is overwritten;
// a refused save leaves the earlier backup as it was.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "platform/io.h"
#include "platform/system_hooks.h"
#include "tests/ui/game_tree.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

void Save(TFormVexlor& w) { w.ButtonSave->click(); }

// One file kind the window writes: the file, how the player loads and edits
// it, and what another program writes into it meanwhile.
struct Source {
  const char* what;
  QString file;
  std::function<void(TFormVexlor&)> edit;
  std::string theirs;
  std::function<bool(const TFormVexlor&)> modified;
  std::string mine;  // a part of the content Save writes
};

QList<Source> Sources() {
  return {
      {"profile", kProfile,
       [](TFormVexlor& w) {
         ClickItem(w.RadioSamPlayer, 0);
         Retype(w, "Mine");
       },
       ProfileBytes("Theirs"), [](const TFormVexlor& w) { return w.nameModified; }, "Mine"},
      {"controls file", kControls,
       [](TFormVexlor& w) {
         ClickItem(w.RadioSamPlayer, 0);
         w.ButtonTalkAdd->click();
         Type(w, "Mine");
       },
       ControlsBytes({{"QELT Talk Game", "G", "Game"}}), [](const TFormVexlor& w) { return w.talkModified; },
       "say(\"Mine\")"},
      {"configuration file", kQ3Config,
       [](TFormVexlor& w) {
         ShowPage(w, 1);
         ClickItem(w.RadioQ3Engine, 0);
         Retype(w, "Mine");
       },
       ConfigBytes("seta name \"Game\""), [](const TFormVexlor& w) { return w.nameModified; },
       "name \"Mine\""},
  };
}

QString ChangedQuestion(const GameTree& tree, const QString& file) {
  return "\"" + tree.Path(file) +
         "\" has changed since it was loaded (the game or another program wrote it).\n\nApply your change "
         "to the file as it is now, keeping the other change? Overwrite loses the other change.";
}

// What another program writes into each file without touching the part the
// window edits, and what the file holds once the player's edit is applied to
// it: both changes.
struct OtherChange {
  QString file;
  std::function<void(TFormVexlor&)> edit;
  std::string theirs;
  std::vector<std::string> both;  // parts of the file after the save
};

QList<OtherChange> OtherChanges() {
  std::string controls = ControlsBytes({{"QELT Talk Hello", "h", "Hello"}});
  controls.replace(controls.find("GlobalDontInvertLook"), 20, "GlobalInvertLook");
  std::string config = ConfigBytes("seta name \"^1Red^7Guy\"");
  config.replace(config.find("sensitivity \"5\""), 15, "sensitivity \"9\"");
  return {
      {kProfile,
       [](TFormVexlor& w) {
         ClickItem(w.RadioSamPlayer, 0);
         Retype(w, "Mine");
       },
       ProfileBytes("^cff0000Red^rSam", "Their team"),
       {ProfileBytes("Mine", "Their team")}},
      {kControls,
       [](TFormVexlor& w) {
         ClickItem(w.RadioSamPlayer, 0);
         w.ButtonTalkAdd->click();
         Type(w, "Mine");
       },
       controls,
       {"say(\"Mine\")", "say(\"Hello\")", "GlobalInvertLook"}},
      {kQ3Config,
       [](TFormVexlor& w) {
         ShowPage(w, 1);
         ClickItem(w.RadioQ3Engine, 0);
         Retype(w, "Mine");
       },
       config,
       {"name \"Mine\"", "sensitivity \"9\""}},
  };
}

}  // namespace

class ChangedFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void aFileChangedSinceItWasLoadedIsOverwrittenOnlyAfterYes() {
    for (const Source& source : Sources()) {
      GameTree tree;
      tree.files[source.file + "_Backup"] = "earlier backup";
      auto w = tree.Open();
      source.edit(*w);
      const QString shown = w->EditName->text();
      PutFile(tree.Path(source.file), source.theirs);

      // No: the file, its backup and the edits stay as they are.
      Save(*w);
      QCOMPARE(AsFileNamesCompare(tree.Dialog().questions),
               AsFileNamesCompare(QStringList{ChangedQuestion(tree, source.file)}));
      QCOMPARE(tree.Bytes(source.file), source.theirs);
      QCOMPARE(tree.Bytes(source.file + "_Backup"), std::string("earlier backup"));
      QVERIFY2(source.modified(*w), source.what);
      QVERIFY(w->EditName->isModified());
      QCOMPARE(w->EditName->text(), shown);
      QVERIFY(tree.Dialog().errors.isEmpty());

      // Yes: written after the backup of what the other program wrote.
      tree.Dialog().answers.push_back(true);
      Save(*w);
      QCOMPARE(tree.Dialog().questions.size(), 2);
      QVERIFY2(tree.Bytes(source.file).find(source.mine) != std::string::npos, source.what);
      QCOMPARE(tree.Bytes(source.file + "_Backup"), source.theirs);
      QVERIFY(!source.modified(*w));
      QVERIFY(tree.Dialog().errors.isEmpty());
    }
  }

#ifndef _WIN32
  // Another program writes the file after Save's look at it, while its
  // backup is put in place: Save looks again right before the replacement
  // and asks the same question.
  void aFileChangedDuringTheSaveIsAskedAboutToo() {
    for (const Source& source : Sources()) {
      GameTree tree;
      auto w = tree.Open();
      source.edit(*w);
      filetest::hooks::Scope hooks;
      filetest::hooks::BeforeRename([&] { PutFile(tree.Path(source.file), source.theirs); });
      Save(*w);
      QCOMPARE(AsFileNamesCompare(tree.Dialog().questions),
               AsFileNamesCompare(QStringList{ChangedQuestion(tree, source.file)}));
      QCOMPARE(tree.Bytes(source.file), source.theirs);
      QVERIFY2(source.modified(*w), source.what);
      QVERIFY(w->EditName->isModified());
      QVERIFY(tree.Dialog().errors.isEmpty());
    }
  }
#endif

  // The edit applied to the file as it is now: the other program's change
  // stays, and the player's goes in; asked again only where both changed the
  // same part, and then the player chooses whose.
  void anEditIsAppliedToTheFileAsItIsNow() {
    for (const OtherChange& change : OtherChanges()) {
      GameTree tree;
      auto w = tree.Open();
      change.edit(*w);
      PutFile(tree.Path(change.file), change.theirs);
      tree.Dialog().changed.push_back(ChangedFileAnswer::Reapply);
      Save(*w);
      QCOMPARE(AsFileNamesCompare(tree.Dialog().questions),
               AsFileNamesCompare(QStringList{ChangedQuestion(tree, change.file)}));
      const std::string written = tree.Bytes(change.file);
      for (const std::string& part : change.both)
        QVERIFY2(written.find(part) != std::string::npos, qPrintable(QString::fromStdString(part)));
      QVERIFY(!w->nameModified && !w->talkModified);
      QVERIFY(tree.Dialog().errors.isEmpty());
    }
    // Both changed the name: the player is asked whose to keep.
    for (const bool keepMine : {true, false}) {
      GameTree tree;
      auto w = tree.Open();
      ShowPage(*w, 1);
      ClickItem(w->RadioQ3Engine, 0);
      Retype(*w, "Mine");
      std::string theirs = ConfigBytes("seta name \"Theirs\"");
      theirs.replace(theirs.find("sensitivity \"5\""), 15, "sensitivity \"9\"");
      PutFile(tree.Path(kQ3Config), theirs);
      tree.Dialog().changed.push_back(ChangedFileAnswer::Reapply);
      tree.Dialog().answers.push_back(keepMine);
      Save(*w);
      QCOMPARE(tree.Dialog().questions.size(), 2);
      QVERIFY(tree.Dialog().questions[1].contains("was changed there too"));
      const std::string written = tree.Bytes(kQ3Config);
      QVERIFY(written.find(keepMine ? "name \"Mine\"" : "name \"Theirs\"") != std::string::npos);
      QVERIFY(written.find("sensitivity \"9\"") != std::string::npos);
    }
  }

  // The real question box: Enter, the key a hurried player presses, applies
  // the edit to the file as the other program left it: neither change is lost.
  void enterAtTheRealQuestionKeepsBothChanges() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    Retype(*w, "Mine");
    PutFile(tree.Path(kProfile), ProfileBytes("^cff0000Red^rSam", "Their team"));
    Dialogs::EndScript();
    QString asked;
    QTimer::singleShot(0, [&asked] {
      QWidget* box = QApplication::activeModalWidget();
      QVERIFY(box);
      asked = box->findChild<QLabel*>("qt_msgbox_label")->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    Save(*w);
    Dialogs::Script();
    QCOMPARE(asked, ChangedQuestion(tree, kProfile));
    QCOMPARE(tree.Bytes(kProfile), ProfileBytes("Mine", "Their team"));
    QVERIFY(!w->nameModified);
  }

  void twoCopiesOfTheProgramSavingOneProfile() {
    GameTree tree;
    auto first = tree.Open();
    auto second = tree.world.MakeWindow();
    second->show();
    ClickItem(first->RadioSamPlayer, 0);
    ClickItem(second->RadioSamPlayer, 0);
    Retype(*first, "First");
    Retype(*second, "Second");
    Save(*first);
    QVERIFY(tree.Dialog().questions.isEmpty());
    QCOMPARE(tree.Bytes(kProfile).substr(8, 5), std::string("First"));
    // The second copy loaded the profile before the first saved it.
    Save(*second);
    QCOMPARE(tree.Dialog().questions, QStringList{ChangedQuestion(tree, kProfile)});
    QCOMPARE(tree.Bytes(kProfile).substr(8, 5), std::string("First"));
    QVERIFY(second->nameModified);
    // After it loads the profile again (its unsaved name discarded), its
    // save asks nothing.
    tree.Dialog().unsaved.push_back(Dialogs::Unsaved::Discard);
    ClickItem(second->RadioSamPlayer, 1);
    ClickItem(second->RadioSamPlayer, 0);
    Retype(*second, "Second");
    Save(*second);
    QCOMPARE(tree.Dialog().questions.size(), 2);
    QCOMPARE(tree.Bytes(kProfile).substr(8, 6), std::string("Second"));
  }

  void aFileSavedFromTheBrowserTwiceAsksNothing() {
    GameTree tree;
    auto w = tree.Open();
    ShowPage(*w, 2);
    ClickFile(*w, "Player1.plr");
    Type(*w, "A");
    Save(*w);
    Type(*w, "B");
    Save(*w);
    QVERIFY(tree.Dialog().questions.isEmpty());
    QVERIFY(tree.Dialog().errors.isEmpty());
    QCOMPARE(tree.Bytes("games/tfe/Players/Player1.plr").substr(8, 7), std::string("PlainAB"));
    QCOMPARE(tree.Bytes("games/tfe/Players/Player1.plr_Backup").substr(8, 6), std::string("PlainA"));
  }

  // Every refusal comes before the backup: the earlier backup stays.
  void aRefusedSaveLeavesTheEarlierBackup() {
    struct Case {
      const char* what;
      std::function<bool(const GameTree&)> spoil;  // false: this system cannot
      QString reason;
    } cases[] = {
        {"read-only",
         [](const GameTree& t) { return QFile::setPermissions(t.Path(kProfile), QFile::ReadOwner); },
         "the file is read-only."},
        {"replaced by a link",
         [](const GameTree& t) {
           QFile::remove(t.Path(kProfile));
           return MakeLink(t.Path("games/tfe/Players/Player1.plr"), t.Path(kProfile));
         },
         "it has been replaced by a link to another file since it was read."},
    };
    for (const Case& c : cases) {
      GameTree tree;
      tree.files[kProfile + "_Backup"] = "earlier backup";
      auto w = tree.Open();
      ClickItem(w->RadioSamPlayer, 0);
      Retype(*w, "Refused");
      if (!c.spoil(tree)) {
        qWarning("%s: not tried, this system makes no symbolic links for this user", c.what);
        continue;
      }
      const std::string other = tree.Bytes("games/tfe/Players/Player1.plr");
      Save(*w);
      QCOMPARE(tree.Dialog().errors,
               QStringList{"Cannot write \"" + tree.Path(kProfile) + "\": " + c.reason});
      QCOMPARE(tree.Bytes(kProfile + "_Backup"), std::string("earlier backup"));
      QCOMPARE(tree.Bytes("games/tfe/Players/Player1.plr"), other);
      QVERIFY2(w->nameModified, c.what);
    }
  }
};

QTEST_MAIN(ChangedFilesTest)
#include "changed_files_test.moc"
