// The behaviour the window relies on in its radio groups, filtered edit
// boxes, spin edit and main menu.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "ui/adv_radio_group.h"
#include "ui/file_browser.h"
#include "ui/page_control.h"
#include "ui/spin_edit.h"
#include "ui/validator_edit.h"

using vexlor::TAdvRadioGroup;
using vexlor::TSpinEdit;
using vexlor::TValidatorEdit;

namespace {

// A radio group with counters on its three events, in a shown window with
// one more control to take the focus from.
struct Group {
  QWidget window;
  QLineEdit* outside = new QLineEdit(&window);
  TAdvRadioGroup* group = new TAdvRadioGroup(&window);
  int clicks = 0, enters = 0, dblClicks = 0;
  QStringList order;

  Group() {
    outside->setGeometry(0, 0, 100, 20);
    group->setGeometry(0, 30, 300, 200);
    group->OnClick = [this] {
      ++clicks;
      order << "click";
    };
    group->OnEnter = [this] {
      ++enters;
      order << "enter";
    };
    group->OnDblClick = [this] { ++dblClicks; };
    window.resize(320, 240);
  }
  void Show() {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
  }
  // Refills the group the way the window refills its lists.
  void Refill(const QStringList& items, const QStringList& states) {
    const int index = group->ItemIndex();
    group->SetItems({});
    group->SetItemActive({});
    group->SetItems(items);
    group->SetItemActive(states);
    group->SetItemIndex(index);
  }
  // On the item's radio mark.
  QPoint Center(int i) const { return QPoint(8, group->ItemButton(i)->height() / 2); }
};

const QStringList kEight = {"&1 : A", "&2 : B", "&3 : C", "&4 : D", "&5 : E", "&6 : F", "&7 : G", "&8 : H"};

}  // namespace

class ComponentsTest : public QObject {
  Q_OBJECT

 private slots:
  void radioRefillFiresClickOnceOrNever_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("restoredState");
    QTest::addColumn<int>("clicks");
    QTest::newRow("selected item") << 3 << "1" << 1;
    QTest::newRow("greyed item") << 3 << "0" << 1;
    QTest::newRow("nothing selected") << -1 << "1" << 0;
  }
  void radioRefillFiresClickOnceOrNever() {
    QFETCH(int, before);
    QFETCH(QString, restoredState);
    QFETCH(int, clicks);
    Group g;
    g.group->SetItems(kEight);
    g.group->SetItemIndex(before);
    g.clicks = 0;
    QStringList states(8, "1");
    if (before >= 0) states[before] = restoredState;
    g.Refill(kEight, states);
    QCOMPARE(g.clicks, clicks);
    QCOMPARE(g.group->ItemIndex(), before);
    if (before >= 0) QVERIFY(g.group->ItemButton(before)->isChecked());
  }

  void radioIndexFromCode() {
    Group g;
    g.group->SetItems(kEight);
    g.group->SetItemIndex(2);
    QCOMPARE(g.clicks, 1);
    g.group->SetItemIndex(2);  // the same value: nothing
    QCOMPARE(g.clicks, 1);
    g.group->SetItemIndex(99);  // beyond the last item: the last item
    QCOMPARE(g.group->ItemIndex(), 7);
    QCOMPARE(g.clicks, 2);
    g.group->SetItemIndex(-5);  // below -1: -1, and no click for -1
    QCOMPARE(g.group->ItemIndex(), -1);
    QCOMPARE(g.clicks, 2);
    g.group->SetItemActive({"1", "0"});
    g.group->SetItemIndex(1);  // a greyed item can be selected by code
    QCOMPARE(g.group->ItemIndex(), 1);
    QCOMPARE(g.clicks, 3);
    // Fewer items pull the index back without a click; no items give -1.
    g.group->SetItemIndex(7);
    g.group->SetItems(kEight.mid(0, 4));
    QCOMPARE(g.group->ItemIndex(), 3);
    g.group->SetItems({});
    QCOMPARE(g.group->ItemIndex(), -1);
    QCOMPARE(g.clicks, 4);
  }

  void radioUserClicks() {
    Group g;
    g.group->SetItems(kEight);
    g.group->SetItemActive({"1", "1", "0"});
    g.Show();
    QTest::mouseClick(g.group->ItemButton(1), Qt::LeftButton, {}, g.Center(1));
    QCOMPARE(g.group->ItemIndex(), 1);
    QCOMPARE(g.clicks, 1);
    QTest::mouseClick(g.group->ItemButton(1), Qt::LeftButton, {}, g.Center(1));  // the selected item
    QCOMPARE(g.clicks, 1);
    QVERIFY(g.group->ItemButton(1)->isChecked());
    QTest::mouseClick(g.group->ItemButton(2), Qt::LeftButton, {}, g.Center(2));  // greyed
    QCOMPARE(g.group->ItemIndex(), 1);
    QCOMPARE(g.clicks, 1);
    QVERIFY(!g.group->ItemButton(2)->isChecked());
  }

  void radioEnterComesBeforeClick() {
    Group g;
    g.group->SetItems(kEight);
    g.Show();
    g.outside->setFocus();
    QTRY_VERIFY(g.outside->hasFocus());
    QTest::mouseClick(g.group->ItemButton(4), Qt::LeftButton, {}, g.Center(4));
    QCOMPARE(g.order, QStringList({"enter", "click"}));
    // Moving inside the group is no new enter.
    QTest::mouseClick(g.group->ItemButton(5), Qt::LeftButton, {}, g.Center(5));
    QCOMPARE(g.enters, 1);
  }

  void radioFocusComingBackFromAnotherWindowIsNoEnter() {
    Group g;
    g.group->SetItems(kEight);
    g.Show();
    QRadioButton* item = g.group->ItemButton(4);
    // Closing a modal box over the window (an error box after a click) gives
    // the focus straight back to the item that had it, as Windows does.
    QDialog box(&g.window);
    auto* field = new QLineEdit(&box);
    emit qApp->focusChanged(field, item);
    emit qApp->focusChanged(nullptr, item);  // the program activated again
    QCOMPARE(g.enters, 0);
    emit qApp->focusChanged(g.outside, item);
    QCOMPARE(g.enters, 1);
  }

  void radioDoubleClickSelectsAndFires() {
    Group g;
    g.group->SetItems(kEight);
    g.Show();
    QTest::mouseDClick(g.group->ItemButton(6), Qt::LeftButton, {}, g.Center(6));
    QCOMPARE(g.group->ItemIndex(), 6);
    QCOMPARE(g.dblClicks, 1);
    QCOMPARE(g.clicks, 1);
  }

  void radioKeyboard() {
    Group g;
    g.group->SetItems({"a", "b", "c", "d"});
    g.group->SetItemActive({"1", "1", "1", "0"});
    g.group->SetItemIndex(0);
    g.Show();
    g.group->ItemButton(0)->setFocus();
    // Up from the first item goes round to the last enabled one, skipping "d".
    QTest::keyClick(g.group->ItemButton(0), Qt::Key_Up);
    QCOMPARE(g.group->ItemIndex(), 2);
    QVERIFY(g.group->ItemButton(2)->hasFocus());
    QTest::keyClick(g.group->ItemButton(2), Qt::Key_Right);
    QCOMPARE(g.group->ItemIndex(), 0);
    QCOMPARE(g.clicks, 3);
    // Tab reaches only the selected item.
    QCOMPARE(g.group->ItemButton(0)->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    QCOMPARE(g.group->ItemButton(1)->focusPolicy() & Qt::TabFocus, 0);
  }

  // Items made after the controls that follow the group still come right
  // after it in the tab order, and Tab reaches only the selected one.
  void radioTabReachesTheSelectedItemInPlace() {
    Group g;
    auto* after = new QLineEdit(&g.window);
    after->setGeometry(0, 235, 100, 20);
    g.group->SetItems({"a", "b", "c"});
    g.group->SetItemIndex(1);
    g.Show();
    g.outside->setFocus();
    QTest::keyClick(g.outside, Qt::Key_Tab);
    QVERIFY(g.group->ItemButton(1)->hasFocus());
    QTest::keyClick(g.group->ItemButton(1), Qt::Key_Tab);
    QVERIFY(after->hasFocus());
    // A group without a selected item is skipped.
    g.group->SetItems({});
    g.group->SetItems({"x", "y"});
    g.outside->setFocus();
    QTest::keyClick(g.outside, Qt::Key_Tab);
    QVERIFY(after->hasFocus());
  }

  void radioAcceleratorSelects() {
    Group g;
    g.group->SetItems(kEight);
    g.Show();
    QCOMPARE(g.group->ItemButton(1)->text(), QString("&2 : B"));
    QTest::keyClick(&g.window, Qt::Key_2, Qt::AltModifier);
    QTRY_COMPARE(g.group->ItemIndex(), 1);
    QCOMPARE(g.clicks, 1);
  }

  void radioColumnsFilledColumnByColumn() {
    Group g;
    g.group->resize(425, 177);
    g.group->SetColumns(2);
    g.group->SetItems({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    // Six rows: items 0-5 in the first column, 6-10 in the second.
    QCOMPARE(g.group->ItemRect(5).left(), g.group->ItemRect(0).left());
    QVERIFY(g.group->ItemRect(6).left() > g.group->ItemRect(5).left());
    QCOMPARE(g.group->ItemRect(6).top(), g.group->ItemRect(0).top());
    QVERIFY(g.group->ItemRect(5).top() > g.group->ItemRect(4).top());
  }

  void validatorEditTyping() {
    QWidget window;
    auto* edit = new TValidatorEdit(&window);
    edit->SetKeys("0123456789abcdefABCDEF");
    edit->SetLowerCase(true);
    edit->setMaxLength(6);
    window.show();
    edit->setFocus();
    QTest::keyClicks(edit, "G");  // not a key: refused
    QCOMPARE(edit->text(), QString());
    QTest::keyClicks(edit, "A");  // lower case
    QCOMPARE(edit->text(), QString("a"));
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);  // a control character
    QTest::keyClicks(edit, "b12345");                       // the seventh character is not accepted
    QCOMPARE(edit->text(), QString("ab1234"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString("ab123"));
  }

  void validatorEditCodeAndPasteAreNotFiltered() {
    TValidatorEdit edit;
    edit.SetKeys("0123456789abcdef");
    edit.SetLowerCase(true);
    edit.setText("XY!");  // set by code: kept, in lower case
    QCOMPARE(edit.text(), QString("xy!"));
    edit.clear();
    QApplication::clipboard()->setText("Z-Q");
    edit.paste();
    QCOMPARE(edit.text(), QString("z-q"));
  }

  void spinEditLimits() {
    QWidget window;
    auto* spin = new TSpinEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    spin->SetRange(0, 9);
    spin->setText("9");
    window.show();
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    QCOMPARE(spin->text(), QString("9"));
    spin->setText("0");
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    QCOMPARE(spin->text(), QString("0"));
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->text(), QString("1"));

    // A typed "-" is no number: it stays when the focus leaves, and counts as
    // the minimum for the buttons.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    spin->setFocus();
    spin->clear();
    QTest::keyClicks(spin, "x-");  // "x" refused
    QCOMPARE(spin->text(), QString("-"));
    other->setFocus();
    QCOMPARE(spin->text(), QString("-"));
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    QCOMPARE(spin->text(), QString("1"));

    // A number out of range becomes the nearest limit when the focus leaves.
    spin->setFocus();
    spin->setText("42");
    other->setFocus();
    QCOMPARE(spin->text(), QString("9"));
  }

  void fileBrowserFollowsFolderAndFilter() {
    QTemporaryDir dir;
    for (const char* name :
         {"a.plr", "a.plr.bak", "b.ctl", "D.CFG", "notes.txt", "README", "x.cfgx", "sub/c.plr"}) {
      QDir(dir.path()).mkpath(QFileInfo(QDir(dir.path()).filePath(name)).path());
      QFile file(QDir(dir.path()).filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QWidget window;
    auto* folders = new vexlor::TDirectoryListBox(&window);
    auto* filter = new vexlor::TFilterComboBox(&window);
    auto* files = new vexlor::TFileListBox(&window);
    folders->SetFileList(files);
    filter->SetFileList(files);
    filter->SetFilter("All game files|*.plr;*.ctl;*.cfg|All files (*.*)|*.*");
    files->SetMask(filter->Mask());
    files->setGeometry(0, 0, 200, 150);
    window.show();  // the lists read their folder while they are shown
    QString clickedFile;
    int clicks = 0;
    files->OnClick = [&] {
      ++clicks;
      clickedFile = files->FileName();
    };
    QVERIFY(folders->SetDirectory(dir.path()));
    auto listed = [&] {
      QStringList names;
      for (int i = 0; i < files->count(); ++i) names << files->item(i)->text();
      return names;
    };
    // Letter case ignored; a mask matches the whole name.
    QCOMPARE(listed(), QStringList({"a.plr", "b.ctl", "D.CFG"}));
    QCOMPARE(files->FileName(), QString());  // nothing selected
    filter->setCurrentIndex(1);
    emit filter->activated(1);
    QCOMPARE(listed(),
             QStringList({"a.plr", "a.plr.bak", "b.ctl", "D.CFG", "notes.txt", "README", "x.cfgx"}));
    QVERIFY(!folders->SetDirectory(dir.filePath("missing")));  // stays where it was
    QCOMPARE(files->Directory(), QDir::toNativeSeparators(dir.path()));

    // A click selects the file and reports it, with its folder.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(2)).center());
    QCOMPARE(clicks, 1);
    QCOMPARE(clickedFile, QDir::toNativeSeparators(dir.filePath("b.ctl")));
    QVERIFY(folders->SetDirectory(dir.filePath("sub")));
    QCOMPARE(listed(), QStringList({"c.plr"}));
    QCOMPARE(clicks, 1);  // refilling reports nothing
  }

  void pageControlFiresOnlyForTheUser() {
    vexlor::TPageControl pages;
    for (const char* name : {"a", "b", "c"}) pages.addTab(new QWidget, name);
    int changes = 0;
    pages.OnChange = [&] { ++changes; };
    pages.SetActivePageIndex(2);
    QCOMPARE(pages.currentIndex(), 2);
    QCOMPARE(changes, 0);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, pages.SetActivePageIndex(5));
    pages.show();
    QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(0).center());
    QCOMPARE(pages.currentIndex(), 0);
    QCOMPARE(changes, 1);
  }

  // Flat tabs: 8 pixels beside the caption and 2 above and below it inside a
  // one-pixel frame, 1 pixel between tabs and 2 above and below. Only the
  // page shown (a dark frame on a light face) and the tab under the pointer
  // (a mid frame) have a frame.
  void pageControlDrawsFlatTabs() {
    vexlor::TPageControl pages;
    for (const char* name : {"Serious Sam", "Q3 Engine", "Files"}) pages.addTab(new QWidget, name);
    pages.SetActivePageIndex(1);
    pages.resize(300, 100);
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));
    QTabBar* bar = pages.tabBar();
    const QFontMetrics metrics = bar->fontMetrics();
    int left = 0;
    for (int i = 0; i < bar->count(); ++i) {
      const QSize caption = metrics.size(Qt::TextShowMnemonic, bar->tabText(i));
      QCOMPARE(bar->tabRect(i), QRect(left, 0, caption.width() + 20, metrics.height() + 10));
      left += bar->tabRect(i).width();
    }
    // The colour drawn at the middle of a pixel of the bar.
    const auto at = [](const QImage& image, int x, int y) {
      const qreal scale = image.devicePixelRatio();
      return image.pixelColor(int((x + 0.5) * scale), int((y + 0.5) * scale)).rgb();
    };
    QTest::mouseMove(pages.windowHandle(), bar->mapTo(&pages, bar->tabRect(2).center()));
    const QPalette& palette = bar->palette();
    const QRect hovered = bar->tabRect(2).adjusted(1, 2, -1, -2);
    QTRY_COMPARE(at(bar->grab().toImage(), hovered.left(), hovered.center().y()),
                 palette.color(QPalette::Mid).rgb());
    const QImage image = bar->grab().toImage();
    const QRect shown = bar->tabRect(1).adjusted(1, 2, -1, -2);
    QCOMPARE(at(image, shown.left(), shown.center().y()), palette.color(QPalette::Dark).rgb());
    QCOMPARE(at(image, shown.center().x(), shown.top()), palette.color(QPalette::Dark).rgb());
    QCOMPARE(at(image, shown.right(), shown.center().y()), palette.color(QPalette::Dark).rgb());
    QCOMPARE(at(image, shown.center().x(), shown.bottom()), palette.color(QPalette::Dark).rgb());
    // The light face, just inside the frame: a style may draw its focus
    // frame further in when the bar has the focus (the Windows style's
    // dotted one, 2 pixels inside the tab's frame).
    QCOMPARE(at(image, shown.left() + 1, shown.top() + 1), palette.color(QPalette::Midlight).rgb());
    QCOMPARE(at(image, shown.left() - 1, shown.center().y()),
             palette.color(QPalette::Window).rgb());  // the gap between tabs
    const QRect plain = bar->tabRect(0).adjusted(1, 2, -1, -2);
    QCOMPARE(at(image, plain.left(), plain.center().y()), palette.color(QPalette::Window).rgb());
    QCOMPARE(at(image, plain.center().x(), plain.top()), palette.color(QPalette::Window).rgb());
  }
};

QTEST_MAIN(ComponentsTest)
#include "components_test.moc"
