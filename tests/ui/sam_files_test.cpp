// Serious Sam's files as a player meets them in the window: whatever the game
// reads opens, whatever the program writes opens again, and the length and
// the preview count and colour as the game does.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "gamefiles/tricky_names.h"
#include "tests/ui/game_tree.h"
#include "ui/preview_panel.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

void Save(TFormVexlor& w) { w.ButtonSave->click(); }

}  // namespace

class SamFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void aTagHeavyNameOpensAndOpensAgainAfterASave() {
    GameTree tree;
    const QString profile = "games/tfe/Players/Player3.plr";
    tree.files[profile] = ProfileBytes(TagHeavyName());
    auto w = tree.Open();
    QCOMPARE(Entries(w->RadioSamPlayer).at(3), QString("&4 : ABCDEFGHIJKLMNOPQRSTUVWXY"));
    ClickItem(w->RadioSamPlayer, 3);
    QCOMPARE(w->EditNameBytes(), TagHeavyName());
    Type(*w, "^r");
    Save(*w);
    QVERIFY(tree.Dialog().errors.isEmpty());
    QCOMPARE(Entries(w->RadioSamPlayer).at(3), QString("&4 : ABCDEFGHIJKLMNOPQRSTUVWXY"));
    QCOMPARE(w->EditNameBytes(), TagHeavyName() + "^r");
  }

  // A talk text with \n in the file says a line feed; it is written back
  // as \n, so the file can be saved with any other change.
  void aTalkTextWithALineBreakIsSavedAsTheGameReadsIt() {
    GameTree tree;
    tree.files[kControls] = ControlsBytes({{"QELT Talk two lines", "h", "two\\nlines\\r"}});
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    w->ButtonTalkAdd->click();
    Pick(w->ComboTalkKeys, "T");
    Type(*w, "Hi");
    Save(*w);
    QVERIFY2(tree.Dialog().errors.isEmpty(), qPrintable(tree.Dialog().errors.join('\n')));
    QVERIFY(tree.Bytes(kControls).find(" Pressed:  say(\"two\\nlines\\r\");") != std::string::npos);
    QCOMPARE(w->keys.Talks().Talk(0).Text, std::string("two\nlines\r"));
    QCOMPARE(w->keys.Talks().Talk(1).Text, std::string("Hi"));
  }

  // An action added and never typed into, or one with only tags for its
  // text, stays a talk action after a save: its key stays free, and it can
  // still be edited and removed.
  void aTalkActionWithNothingToSayStaysATalkAction() {
    GameTree tree;
    auto w = tree.Open();
    ClickItem(w->RadioSamPlayer, 0);
    w->ButtonTalkAdd->click();
    Pick(w->ComboTalkKeys, "T");
    w->ButtonTalkAdd->click();
    Pick(w->ComboTalkKeys, "U");
    Type(*w, "^cff0000");
    Save(*w);
    QVERIFY(tree.Dialog().errors.isEmpty());
    QCOMPARE(ComboEntries(w->ComboTalkAction),
             QStringList({"QELT Talk Hello", "QELT Talk New", "QELT Talk"}));
    QVERIFY(ComboEntries(w->ComboTalkKeys).contains("T"));
    QVERIFY(ComboEntries(w->ComboTalkKeys).contains("U"));

    Pick(w->ComboTalkAction, "QELT Talk New");
    QCOMPARE(w->ComboTalkKeys->currentText(), QString("T"));
    Type(*w, "Later");
    Pick(w->ComboTalkAction, "QELT Talk");
    w->ButtonTalkDelete->click();
    Save(*w);
    QVERIFY(tree.Dialog().errors.isEmpty());
    QCOMPARE(ComboEntries(w->ComboTalkAction), QStringList({"QELT Talk Hello", "QELT Talk Later"}));
  }

  // A name the game would cut (a NUL byte) or that is no one line is refused
  // with the file as it was, as every other writer refuses it.
  void aProfileNameWithALineBreakIsRefused() {
    GameTree tree;
    tree.files["games/tfe/Players/Player3.plr"] = ProfileBytes("Two\nLines");
    auto w = tree.Open();
    ShowPage(*w, 2);
    ClickFile(*w, "Player3.plr");
    QCOMPARE(w->EditNameBytes(), std::string("Two\nLines"));
    Type(*w, "!");
    const std::string before = tree.Bytes("games/tfe/Players/Player3.plr");
    Save(*w);
    QCOMPARE(tree.Dialog().errors.size(), 1);
    QVERIFY2(tree.Dialog().errors.first().endsWith("Player3.plr\": the name holds a line feed."),
             qPrintable(tree.Dialog().errors.first()));
    QCOMPARE(tree.Bytes("games/tfe/Players/Player3.plr"), before);
    QVERIFY(!Exists(tree.Path("games/tfe/Players/Player3.plr_Backup")));
  }

  // The game prints a chat message after "^o^cFFFFFF": drawn as the game
  // draws it, an untagged talk text is white, a name light blue.
  void theEnginePreviewDrawsATalkTextWhite() {
    GameTree tree;
    tree.settings["EnginePreview"] = "1";
    auto w = tree.Open();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->CheckConfigEnginePreview->isChecked());
    auto count = [&](const QColor& color) { return PreviewPixels(*w, color); };
    const QColor white(255, 255, 255);
    const QColor console(0x64, 0xB4, 0xFF);
    ClickItem(w->RadioSamPlayer, 0);  // ^cff0000Red^rSam
    QTRY_VERIFY_WITH_TIMEOUT(count(console) > 20, 2000);
    QCOMPARE(count(white), 0);
    Pick(w->ComboTalkAction, "QELT Talk Hello");
    QTRY_VERIFY_WITH_TIMEOUT(count(white) > 20, 2000);
    QCOMPARE(count(console), 0);
    Type(*w, "^rBlue");  // a reset goes back to the console's colour
    QTRY_VERIFY_WITH_TIMEOUT(count(console) > 20, 2000);
    QVERIFY(count(white) > 20);
  }
};

QTEST_MAIN(SamFilesTest)
#include "sam_files_test.moc"
