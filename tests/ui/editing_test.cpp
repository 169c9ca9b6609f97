// Editing in the window: talk actions, the name box's change handling and
// the tag commands.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include "tests/ui/game_tree.h"
#include "ui/name_edit.h"
#include "ui/panel.h"
#include "ui/spin_edit.h"
#include "ui/validator_edit.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

QString TalkName(const TFormVexlor& w, int index) { return AnsiToQString(w.keys.Talks().Name(index)); }
QString TalkText(const TFormVexlor& w, int index) { return AnsiToQString(w.keys.Talks().Talk(index).Text); }
QString TalkKey(const TFormVexlor& w, int index) { return AnsiToQString(w.keys.Talks().Talk(index).Key); }

// Opens the window with First Encounter player 1 (one talk action) loaded.
std::unique_ptr<TFormVexlor> OpenPlayerOne(GameTree& tree) {
  auto w = tree.Open();
  ClickItem(w->RadioSamPlayer, 0);
  return w;
}

}  // namespace

class EditingTest : public QObject {
  Q_OBJECT

 private slots:
  void addKeyAndTypeATalkAction() {
    GameTree tree;
    auto w = OpenPlayerOne(tree);
    w->ButtonTalkAdd->click();
    QCOMPARE(ComboEntries(w->ComboTalkAction), QStringList({"QELT Talk Hello", "New"}));
    QCOMPARE(w->ComboTalkAction->currentIndex(), 1);
    QCOMPARE(w->EditName->text(), QString());
    QCOMPARE(w->ComboTalkKeys->currentText(), QString("None"));
    QVERIFY(w->talkEditing && w->talkModified && !w->nameModified);

    Pick(w->ComboTalkKeys, "T");
    QCOMPARE(TalkKey(*w, 1), QString("T"));
    QCOMPARE(TalkName(*w, 1), QString("New"));  // a key alone keeps the name

    Type(*w, "^cff0000Hi");
    QCOMPARE(TalkName(*w, 1), QString("QELT Talk Hi"));
    QCOMPARE(TalkText(*w, 1), QString("^cff0000Hi"));
    QCOMPARE(w->ComboTalkAction->currentText(), QString("QELT Talk Hi"));
    QCOMPARE(w->ComboTalkAction->currentIndex(), 1);
    QCOMPARE(TalkKey(*w, 1), QString("T"));

    // All text deleted: the name keeps its final blank.
    w->EditName->selectAll();
    QTest::keyClick(w->EditName, Qt::Key_Backspace);
    QCOMPARE(TalkName(*w, 1), QString("QELT Talk "));
    QCOMPARE(TalkText(*w, 1), QString());

    // The player's name is untouched by all of it.
    QCOMPARE(w->playerName, std::string("^cff0000Red^rSam"));
    QVERIFY(!w->nameModified);
  }

  void removingActions() {
    GameTree tree;
    auto w = OpenPlayerOne(tree);
    w->ButtonTalkAdd->click();
    Type(*w, "Two");
    w->ButtonTalkAdd->click();
    Type(*w, "Three");
    QCOMPARE(w->keys.Talks().Count(), std::size_t(3));

    Pick(w->ComboTalkAction, "QELT Talk Hello");
    w->ButtonTalkDelete->click();
    QCOMPARE(ComboEntries(w->ComboTalkAction), QStringList({"QELT Talk Two", "QELT Talk Three"}));
    QCOMPARE(w->ComboTalkAction->currentIndex(), 0);
    QCOMPARE(w->EditName->text(), QString("Two"));

    Pick(w->ComboTalkAction, "QELT Talk Three");
    w->ButtonTalkDelete->click();
    QCOMPARE(w->ComboTalkAction->currentIndex(), 0);
    w->ButtonTalkDelete->click();
    QCOMPARE(w->ComboTalkAction->count(), 0);
    QCOMPARE(w->ComboTalkAction->currentIndex(), -1);
    QCOMPARE(w->EditName->text(), QString("Two"));  // the deleted action's text stays shown

    // With nothing selected no action changes, but the file is due for writing.
    w->talkModified = false;
    w->ButtonTalkDelete->click();
    QVERIFY(w->talkModified);
    // Typing with no action selected changes no action and no name.
    Type(*w, "x");
    QCOMPARE(w->keys.Talks().Count(), std::size_t(0));
    QVERIFY(!w->nameModified);
  }

  void aKeyBoundElsewhereIsNotOffered() {
    GameTree tree;
    tree.files["games/tfe/Controls/Controls0.ctl"] = ControlsBytes({{"QELT Talk Fire", "Space", "Go"}});
    auto w = OpenPlayerOne(tree);
    Pick(w->ComboTalkAction, "QELT Talk Fire");
    QCOMPARE(w->EditName->text(), QString("Go"));
    QCOMPARE(w->ComboTalkKeys->currentIndex(), -1);
  }

  void nameBoxChangesReachTheSourceBeingEdited() {
    GameTree tree;
    tree.files["games/tfe/Players/game.cfg"] = ConfigBytes("seta name \"Cfg\"");
    auto w = OpenPlayerOne(tree);

    // Text set by the program never counts as an edit.
    ClickItem(w->RadioSamPlayer, 1);
    QVERIFY(!w->nameModified && !w->EditName->isModified());

    Type(*w, "!");
    QVERIFY(w->nameModified);
    QCOMPARE(w->playerName, std::string("Plain!"));

    // Engine page with no game selected: typing changes nothing but the box.
    w->nameModified = false;
    ShowPage(*w, 1);
    Type(*w, "?");
    QVERIFY(!w->nameModified);
    QCOMPARE(w->playerName, std::string("Plain!"));
    ClickItem(w->RadioQ3Engine, 0);
    Type(*w, "2");
    QVERIFY(w->nameModified);
    QCOMPARE(w->EditName->text(), QString("^1Red^7Guy2"));
    // Selecting a game again reads it afresh and clears the flag.
    ClickItem(w->RadioQ3Engine, 2);
    QVERIFY(!w->nameModified);

    ShowPage(*w, 2);
    ClickFile(*w, "game.cfg");
    QVERIFY(!w->nameModified);
    Type(*w, "3");
    QVERIFY(w->nameModified);

    w->nameModified = false;
    ClickFile(*w, "Player1.plr");
    Type(*w, "4");
    QVERIFY(w->nameModified);
    QCOMPARE(w->playerName, std::string("Plain!"));  // only the Serious Sam page edits it
  }

  void insertingTags_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("flash");
    QTest::addColumn<QString>("opacity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor");
    QTest::newRow("colour at the start") << 0 << "ff"
                                         << "0"
                                         << "ff"
                                         << "Sam" << 0 << 0 << "^c0000ffSam" << 8;
    QTest::newRow("empty colour box") << 0 << ""
                                      << "0"
                                      << "ff"
                                      << "" << 0 << 0 << "^c000000" << 8;
    QTest::newRow("bold over a selection") << 1 << ""
                                           << "0"
                                           << "ff"
                                           << "xabcx" << 1 << 3 << "x^bx" << 3;
    QTest::newRow("flash as typed") << 3 << ""
                                    << "7"
                                    << "ff"
                                    << "ab" << 1 << 0 << "a^f7b" << 4;
    QTest::newRow("empty flash box") << 3 << ""
                                     << ""
                                     << "ff"
                                     << "ab" << 2 << 0 << "ab^f" << 4;
    QTest::newRow("one opacity digit") << 4 << ""
                                       << "0"
                                       << "f"
                                       << "" << 0 << 0 << "^a0f" << 4;
    QTest::newRow("empty opacity box") << 4 << ""
                                       << "0"
                                       << ""
                                       << "" << 0 << 0 << "^a00" << 4;
    QTest::newRow("reset all") << 5 << ""
                               << "0"
                               << "ff"
                               << "a" << 1 << 0 << "a^r" << 3;
    QTest::newRow("reset colour") << 6 << ""
                                  << "0"
                                  << "ff"
                                  << "" << 0 << 0 << "^C" << 2;
    QTest::newRow("reset transparent") << 10 << ""
                                       << "0"
                                       << "ff"
                                       << "" << 0 << 0 << "^A" << 2;
    QTest::newRow("no function") << -1 << ""
                                 << "0"
                                 << "ff"
                                 << "ab" << 1 << 0 << "ab" << 1;
  }

  void insertingTags() {
    QFETCH(int, function);
    QFETCH(QString, color);
    QFETCH(QString, flash);
    QFETCH(QString, opacity);
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, expected);
    QFETCH(int, cursor);
    GameTree tree;
    auto w = OpenPlayerOne(tree);
    Activate(*w);
    // The player fills the argument boxes, picks the function and selects
    // in the name box, with the mouse and the keys.
    TypeInto(w->EditAddColor, color);
    TypeInto(w->EditAddFlash, flash);
    TypeInto(w->EditAddTrans, opacity);
    Press(w->EditName);
    Retype(*w, text);
    w->nameModified = false;
    w->EditName->setModified(false);
    if (function >= 0)
      PressItem(w->GroupFunction, function);
    else
      w->GroupFunction->SetItemIndex(-1);  // no item can be unselected by the player
    SelectWithKeys(*w, selectionStart, selectionLength);

    Press(w->ButtonAddFunction);
    QCOMPARE(w->EditName->text(), expected);
    QCOMPARE(w->EditName->cursorPosition(), cursor);
    QVERIFY(!w->EditName->hasSelectedText());
    const bool inserted = function >= 0;
    QCOMPARE(w->EditName->hasFocus(), inserted);
    QCOMPARE(w->EditName->isModified(), inserted);
    QCOMPARE(w->nameModified, inserted);
    if (inserted) QCOMPARE(w->playerName, expected.toStdString());
  }

  // The selection made in the name box is still there when the command runs,
  // however the focus left the box on the way to the command.
  void theSelectionOutlivesTheWayToTheCommand_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("expected");
    QTest::newRow("click the function, then the button") << "click"
                                                         << "x^bx";
    QTest::newRow("double-click the function") << "double-click"
                                               << "x^bx";
    QTest::newRow("Tab away, then the button") << "tab"
                                               << "x^bx";
    QTest::newRow("Alt with the player's number, then the button") << "mnemonic"
                                                                   << "x^bx";
    QTest::newRow("the colour dialog, then the button") << "colour"
                                                        << "x^cff0000x";
    QTest::newRow("Tab away, then a colour swatch") << "swatch"
                                                    << "x^3x";
  }

  void theSelectionOutlivesTheWayToTheCommand() {
    QFETCH(QString, way);
    QFETCH(QString, expected);
    GameTree tree;
    auto w = OpenPlayerOne(tree);
    Activate(*w);
    Press(w->EditName);
    Retype(*w, "xabcx");
    SelectWithKeys(*w, 1, 3);
    QCOMPARE(w->EditName->selectedText(), QString("abc"));

    if (way == "click") {
      PressItem(w->GroupFunction, 1);
      Press(w->ButtonAddFunction);
    } else if (way == "double-click") {
      QRadioButton* bold = w->GroupFunction->ItemButton(1);
      DoubleClick(bold, QPoint(8, bold->height() / 2));
    } else if (way == "tab") {
      QTest::keyClick(w->EditName, Qt::Key_Tab);
      QVERIFY(!w->EditName->hasFocus());
      PressItem(w->GroupFunction, 1);
      Press(w->ButtonAddFunction);
    } else if (way == "mnemonic") {
      QTest::keyClick(w.get(), Qt::Key_1, Qt::AltModifier);  // "&1", the player being edited
      QVERIFY(w->RadioSamPlayer->isAncestorOf(QApplication::focusWidget()));
      PressItem(w->GroupFunction, 1);
      Press(w->ButtonAddFunction);
    } else if (way == "colour") {
      tree.Dialog().colors.push_back(MakeColor(255, 0, 0));
      Press(w->ButtonColor);
      QCOMPARE(w->EditAddColor->text(), QString("ff0000"));
      Press(w->ButtonAddFunction);
    } else if (way == "swatch") {
      QTest::keyClick(w->EditName, Qt::Key_Tab);
      QVERIFY(!w->EditName->hasFocus());
      w->PageEdit->setCurrentWidget(w->PageEditQ3);  // swatches insert whatever the dialect
      Press(w->PanelQ3Color[3]);
    }
    QCOMPARE(w->EditName->text(), expected);
    QCOMPARE(w->EditName->cursorPosition(), expected.size() - 1);
    QVERIFY(w->EditName->hasFocus());
  }

  // While another control has the focus, the selection stays in the box and
  // is drawn as it is with the focus; coming back with Tab keeps it too.
  void theSelectionStaysVisibleWithoutTheFocus() {
    GameTree tree;
    auto w = OpenPlayerOne(tree);
    Activate(*w);
    SelectWithKeys(*w, 2, 3);
    const QString selected = w->EditName->selectedText();
    QTest::keyClick(w->EditName, Qt::Key_Tab);
    QVERIFY(!w->EditName->hasFocus());
    QCOMPARE(w->EditName->selectedText(), selected);
    const QImage unfocused = w->EditName->grab().toImage();
    int highlighted = 0;
    const QColor highlight = w->EditName->palette().color(QPalette::Active, QPalette::Highlight);
    for (int y = 0; y < unfocused.height(); ++y)
      for (int x = 0; x < unfocused.width(); ++x) highlighted += unfocused.pixelColor(x, y) == highlight;
    QVERIFY(highlighted > 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(w->EditName->hasFocus());
    QCOMPARE(w->EditName->selectedText(), selected);
  }

  // Left focused without a key or a click, the name box's caret stops
  // blinking (the box is no longer repainted) and stays lit; a key, a click
  // or the focus coming back makes it blink again, and whenever it is not
  // resting the flash time is the desktop's own.
  void theCaretRestsWhenTheBoxIsLeftAlone() {
    GameTree tree;
    auto w = OpenPlayerOne(tree);
    Activate(*w);
    auto* box = qobject_cast<TNameEdit*>(w->EditName);
    QVERIFY(box);
    box->SetCaretRest(1200);
    const int flash = QApplication::cursorFlashTime();
    QVERIFY(flash > 0);
    PaintCounter paints(box);
    auto paintsWithin = [&](int milliseconds) {
      QTest::qWait(30);  // the paint of the last key or change
      paints.rects.clear();
      QTest::qWait(milliseconds);
      return int(paints.rects.size());
    };

    Press(box);
    QTest::keyClick(box, Qt::Key_End);
    QVERIFY(paintsWithin(900) >= 1);  // blinking
    QTRY_VERIFY(box->CaretResting());
    QCOMPARE(paintsWithin(1500), 0);
    // Lit: past the end of the text, the caret's column is drawn dark.
    const QRect caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    auto darkAtCaret = [&] {
      const QImage picture = box->grab().toImage();
      int dark = 0;
      for (int y = caret.top(); y <= caret.bottom(); ++y)
        for (int x = caret.left(); x <= caret.right(); ++x) dark += qGray(picture.pixel(x, y)) < 96;
      return dark;
    };
    const int litCaret = darkAtCaret();

    QTest::keyClick(box, Qt::Key_Left);
    QVERIFY(!box->CaretResting());
    QCOMPARE(QApplication::cursorFlashTime(), flash);
    QVERIFY(paintsWithin(900) >= 1);
    QTRY_VERIFY(box->CaretResting());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->CaretResting());
    QTRY_VERIFY(box->CaretResting());
    QTest::keyClick(box, Qt::Key_Tab);  // the focus leaves while resting
    QVERIFY(!box->hasFocus() && !box->CaretResting());
    QCOMPARE(QApplication::cursorFlashTime(), flash);
    QVERIFY(litCaret - darkAtCaret() >= 5);  // without the focus no caret is drawn there
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(box->hasFocus() && !box->CaretResting());
    QTRY_VERIFY(box->CaretResting());
  }

  void swatchesKillTagsAndTheDoubleClickOption() {
    GameTree tree;
    auto w = OpenPlayerOne(tree);
    w->EditName->setCursorPosition(3);
    w->PanelQ3Color[3]->OnClick(w->PanelQ3Color[3]);  // whatever the dialect
    QCOMPARE(w->EditName->text(), QString("^cf^3f0000Red^rSam"));
    QCOMPARE(w->EditName->cursorPosition(), 5);
    QVERIFY(w->nameModified);

    // Answered No: nothing changes.
    w->nameModified = false;
    Retype(*w, "^cff0000Red^CBlue");
    w->nameModified = false;
    w->EditName->setModified(false);
    w->ButtonKillTags->click();
    QCOMPARE(tree.Dialog().questions.last(), QString("Do you really want to delete all tags?"));
    QCOMPARE(w->EditName->text(), QString("^cff0000Red^CBlue"));
    QVERIFY(!w->nameModified);
    tree.Dialog().answers.push_back(true);
    w->ButtonKillTags->click();
    QCOMPARE(w->EditName->text(), QString("RedBlue"));
    QVERIFY(w->nameModified);
    QCOMPARE(w->playerName, std::string("RedBlue"));
    // Yes on a text without tags still counts as an edit.
    w->nameModified = false;
    tree.Dialog().answers.push_back(true);
    w->ButtonKillTags->click();
    QCOMPARE(w->EditName->text(), QString("RedBlue"));
    QVERIFY(w->nameModified);

    // A double click adds the function only while the option is ticked.
    w->GroupFunction->SetItemIndex(1);
    w->EditName->setCursorPosition(0);
    w->CheckConfigDblClickAdd->setChecked(false);
    w->GroupFunction->OnDblClick();
    QCOMPARE(w->EditName->text(), QString("RedBlue"));
    w->CheckConfigDblClickAdd->setChecked(true);
    w->GroupFunction->OnDblClick();
    QCOMPARE(w->EditName->text(), QString("^bRedBlue"));
  }

  void colourDialog() {
    GameTree tree;
    auto w = OpenPlayerOne(tree);
    w->EditAddColor->setText("12");
    w->ButtonColor->click();  // cancelled
    QCOMPARE(w->EditAddColor->text(), QString("12"));
    tree.Dialog().colors.push_back(MakeColor(255, 0, 0));
    w->ButtonColor->click();
    QCOMPARE(w->EditAddColor->text(), QString("ff0000"));
    tree.Dialog().colors.push_back(MakeColor(0x12, 0x34, 0xAB));
    w->ButtonColor->click();
    QCOMPARE(w->EditAddColor->text(), QString("1234ab"));
    QCOMPARE(w->EditName->text(), QString("^cff0000Red^rSam"));
    QVERIFY(!w->nameModified);
  }
};

QTEST_MAIN(EditingTest)
#include "editing_test.moc"
