// The length shown beside the name while it is edited: what the selected game
// keeps of it, plainly over the limit, and no control moving for it.
#include <QLabel>
#include <QToolButton>
#include <QtTest>
#include <map>

#include "tests/ui/game_tree.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

// Where every control of the window stands.
std::map<const QWidget*, QRect> Places(const QWidget& window) {
  std::map<const QWidget*, QRect> places;
  for (const QWidget* w : window.findChildren<QWidget*>())
    if (w->isVisible()) places[w] = QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
  return places;
}

}  // namespace

class NameLengthTest : public QObject {
  Q_OBJECT

 private slots:
  void theLengthFollowsEachEditAgainstTheSelectedGamesLimit() {
    GameTree tree;
    auto w = tree.Open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QLabel* length = w->findChild<QLabel*>("LabelNameLength");
    QLabel* tooLong = w->findChild<QLabel*>("LabelNameTooLong");
    QVERIFY(length && tooLong);
    QCOMPARE(length->accessibleName(), QString("Name length"));

    struct Step {
      int page;   // 0 Serious Sam, 1 Q3 Engine
      bool talk;  // a new talk action's text instead of the name
      QString typed;
      QString shown;
      bool over;
    };
    const QString q3Max = "^1" + QString(33, 'q');                // tags count in a Quake III engine name
    const QString samMax = "^cff0000" + QString(26, 's') + "^r";  // they do not in a Serious Sam one
    const std::vector<Step> steps = {
        {0, false, samMax, "26/26 characters", false},
        {0, false, samMax + "s", "27/26 characters", true},
        // Counted as the game's name box counts them.
        {0, false, "^^Hat", "4/26 characters", false},
        {0, false, "^xHat^", "6/26 characters", false},
        {0, false, "^f5Fast", "3/26 characters", false},
        {0, true, QString(256, 't'), "256/256 bytes", false},
        {0, true, QString(257, 't'), "257/256 bytes", true},
        {1, false, q3Max, "35/35 bytes", false},
        {1, false, q3Max + "q", "36/35 bytes", true},
    };
    for (const Step& step : steps) {
      ShowPage(*w, step.page);
      ClickItem(step.page == 0 ? w->RadioSamPlayer : w->RadioQ3Engine, 0);
      if (step.talk) w->ButtonTalkAdd->click();
      const auto before = Places(*w);
      Retype(*w, step.typed);
      QCOMPARE(length->text(), step.shown);
      QCOMPARE(tooLong->isVisible(), step.over);
      // Nothing moved for it (the note below appears in its own free place).
      auto after = Places(*w);
      after.erase(tooLong);
      auto expected = before;
      expected.erase(tooLong);
      QVERIFY(after == expected);
    }

    // Loading a text shows its length at once, against the limit of its kind.
    ShowPage(*w, 0);
    ClickItem(w->RadioSamPlayer, 0);
    QCOMPARE(length->text(), QString("6/26 characters"));  // ^cff0000Red^rSam
    QVERIFY(!tooLong->isVisible());
    Pick(w->ComboTalkAction, "QELT Talk Hello");
    QCOMPARE(length->text(), QString("5/256 bytes"));
    ShowPage(*w, 1);
    ClickItem(w->RadioQ3Engine, 0);
    QCOMPARE(length->text(), QString("10/35 bytes"));  // ^1Red^7Guy
  }
};

QTEST_MAIN(NameLengthTest)
#include "name_length_test.moc"
