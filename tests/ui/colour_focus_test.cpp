// The colour dialog between a selection in the name box and "Add Function at
// Cursor", as a player goes through it: the real dialog, opened with a click
// and confirmed with Enter, while the processor is busy with other work. The
// dialog's own event loop runs the name box's pending updates in whatever
// order the focus and activation events come; the tag must replace the
// selection the box shows, every time.
#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tests/ui/game_tree.h"
#include "ui/validator_edit.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

// Keeps the processor's cores busy while it lives.
class Load {
 public:
  explicit Load(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i)
      workers_.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!stop_) spin = spin + 1;
      });
  }
  ~Load() {
    stop_ = true;
    for (std::thread& worker : workers_) worker.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

// Confirms the colour dialog with Enter once it is open, after choosing red.
void ConfirmRedWhenOpen() {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    dialog->setCurrentColor(Qt::red);
    QTest::keyClick(dialog, Qt::Key_Return);
    poll->deleteLater();
  });
  poll->start(1);
}

}  // namespace

class ColourFocusTest : public QObject {
  Q_OBJECT

 private slots:
  void theSelectionOutlivesTheRealColourDialogUnderLoad() {
    GameTree tree;
    auto w = tree.Open();
    Activate(*w);
    const Load load(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
    for (int run = 0; run < 50; ++run) {
      Press(w->EditName);
      Retype(*w, "xabcx");
      SelectWithKeys(*w, 1, 3);
      QCOMPARE(w->EditName->selectedText(), QString("abc"));
      Dialogs::EndScript();  // the real dialog
      ConfirmRedWhenOpen();
      Press(w->ButtonColor);
      Dialogs::Script();
      QCOMPARE(w->EditAddColor->text(), QString("ff0000"));
      Press(w->ButtonAddFunction);
      QCOMPARE(w->EditName->text(), QString("x^cff0000x"));
      QCOMPARE(w->EditName->cursorPosition(), 9);
    }
  }
};

QTEST_MAIN(ColourFocusTest)
#include "colour_focus_test.moc"
