// The main window: its controls, start with and without a settings file,
// close (through the frame, through Exit, with a settings file that cannot
// be written), anchors, the swatches, the edit box and the preview timer.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>
#ifdef __linux__
#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "markup/tags.h"
#include "platform/io.h"
#include "settings/settings.h"
#include "tests/ui/window_env.h"
#include "ui/adv_radio_group.h"
#include "ui/file_browser.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/preview_panel.h"
#include "ui/run_event.h"
#include "ui/spin_edit.h"
#include "ui/url_label.h"
#include "ui/validator_edit.h"

using namespace vexlor;
using vexlor::testing::PaintCounter;
using vexlor::testing::WindowWorld;

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // No mail program lookup or start of a real program in these tests.
    tURLLabel::SetClientFinder([] { return std::string("mailer"); });
    tURLLabel::SetProgramStarter([](const std::string&, const std::string&) { return true; });
  }

  // Showing the window loads nothing its first page does not show: none of
  // Qt's image plugins, nor even a look into their folders (the program's
  // own pictures are compiled in), and not the desktop's font, which no
  // control of the window uses (each line edit used to lay its text out in
  // it once while being made). Kept first, before any test that opens the
  // Files page or a dialog, which do load them.
  void startLoadsNoImagePluginsNorTheDesktopFont() {
#ifndef __linux__
    QSKIP("reads the process's memory map and watches a folder with inotify");
#else
    // One more plugin folder, which Qt looks through with the others the
    // first time it needs to know which image formats are installed.
    QTemporaryDir plugins;
    QVERIFY(QDir(plugins.path()).mkdir(QStringLiteral("imageformats")));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch,
                              QFile::encodeName(plugins.filePath(QStringLiteral("imageformats"))).constData(),
                              IN_OPEN) >= 0);
    QCoreApplication::addLibraryPath(plugins.path());
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(!w->windowIcon().isNull());
    char event[sizeof(inotify_event) + NAME_MAX + 1];
    const bool looked = read(watch, event, sizeof event) > 0;
    close(watch);
    QCoreApplication::removeLibraryPath(plugins.path());
    QVERIFY2(!looked, "the image plugin folders were looked through");
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("/imageformats/"), "an image plugin was loaded");
    // Font files are mapped by FreeType; their names hold the family's name.
    const QString desktopFamily = QFontInfo(QApplication::font()).family();
    const QString windowFamily = QFontInfo(w->font()).family();
    QVERIFY(desktopFamily != windowFamily);
    QVERIFY2(mapped.contains(QString(windowFamily).remove(' ').toUtf8()), qPrintable(windowFamily));
    QVERIFY2(!mapped.contains(QString(desktopFamily).remove(' ').toUtf8()), qPrintable(desktopFamily));
#endif
  }

  // The window's icon is the one the package installs for the desktop, at
  // both its sizes; the talk buttons' pictures stand on a transparent
  // background.
  void theWindowShowsTheProgramsPictures() {
    WindowWorld world;
    auto w = world.MakeWindow();
    const auto pixels = [](const QImage& image) {
      return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QString installed = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../ui/resources/");
    for (const auto& [size, file] : {std::pair{32, "vexlor.png"}, std::pair{128, "vexlor-128.png"}}) {
      const QImage expected = pixels(QImage(installed + QLatin1String(file)));
      QVERIFY2(!expected.isNull(), file);
      QCOMPARE(pixels(w->windowIcon().pixmap(QSize(size, size), 1.0).toImage()), expected);
    }
    for (const QToolButton* button : {w->ButtonTalkAdd, w->ButtonTalkDelete}) {
      const QImage picture = pixels(button->icon().pixmap(QSize(25, 18), 1.0).toImage());
      QCOMPARE(picture.size(), QSize(25, 18));
      QCOMPARE(qAlpha(picture.pixel(0, 17)), 0);
      QCOMPARE(qAlpha(picture.pixel(12, 8)), 255);
    }
  }

  void everyControlIsNamed() {
    WindowWorld world;
    auto w = world.MakeWindow();
    const char* names[] = {"PageMenu",
                           "PageMenuSam",
                           "PageMenuQ3",
                           "PageMenuFiles",
                           "PageMenuConfig",
                           "PageMenuInfo",
                           "GroupTalk",
                           "PageEdit",
                           "PageEditSam",
                           "PageEditQ3",
                           "EditName",
                           "ComboBackFlash",
                           "PanelView",
                           "ButtonKillTags",
                           "ButtonSave",
                           "ButtonExit",
                           "LabelBackFlash",
                           "RadioSamPlayer",
                           "ComboSamGame",
                           "RadioQ3Engine",
                           "GroupFile",
                           "ComboDirectory",
                           "ComboDrive",
                           "ComboFilter",
                           "ComboFiles",
                           "GroupConfig",
                           "EditConfigPathSSTFE",
                           "EditConfigPathSSTSE",
                           "EditConfigQ3APath",
                           "EditConfigQ3TAPath",
                           "EditConfigRtCWPath",
                           "LabelConfigPathSSTFE",
                           "CheckConfigDblClickAdd",
                           "CheckConfigBackup",
                           "CheckConfigEnginePreview",
                           "PanelConfigFade1",
                           "PanelConfigFade2",
                           "LabelConfigFade1",
                           "LabelConfigFade2",
                           "GroupInfo",
                           "MemoInfo",
                           "EmailInfo",
                           "GroupFunction",
                           "EditAddColor",
                           "ButtonColor",
                           "EditAddFlash",
                           "EditAddTrans",
                           "ButtonAddFunction",
                           "GroupQ3Color",
                           "ButtonTalkAdd",
                           "ButtonTalkDelete",
                           "LabelTalkAction",
                           "ComboTalkAction",
                           "LabelTalkKey",
                           "ComboTalkKeys"};
    for (const char* name : names) {
      QWidget* control = w->findChild<QWidget*>(name);
      QVERIFY2(control, name);
      QVERIFY2(!control->accessibleName().isEmpty(), name);
    }
    QCOMPARE(w->EmailInfo->accessibleName(), QString("send eMail"));
    QCOMPARE(w->EditConfigQ3TAPath->accessibleName(), QString("Quake III TA path"));
  }

  // No settings file and nothing in the registry.
  void firstStartShowsDefaults() {
    WindowWorld world;
    auto w = world.MakeWindow();
    QCOMPARE(w->windowTitle(), QString("Quillfex v1.4"));
    QCOMPARE(w->PageMenu->currentIndex(), 4);
    for (QLineEdit* box : {w->EditConfigPathSSTFE, w->EditConfigPathSSTSE, w->EditConfigQ3APath,
                           w->EditConfigQ3TAPath, w->EditConfigRtCWPath})
      QCOMPARE(box->text(), QString());
    QCOMPARE(w->ComboBackFlash->currentIndex(), 0);
    QCOMPARE(w->ComboBackFlash->currentText(), QString("no flash"));
    const Color darkGreen = MakeColor(0, 80, 0);
    QCOMPARE(w->preview.backgroundColor, darkGreen);
    QCOMPARE(w->PanelConfigFade1->PanelColor(), darkGreen);
    QCOMPARE(w->PanelConfigFade2->PanelColor(), darkGreen);
    QCOMPARE(w->EditAddColor->text(), QString("000000"));
    QCOMPARE(w->EditAddFlash->text(), QString("0"));
    QCOMPARE(w->EditAddTrans->text(), QString("ff"));
    QVERIFY(w->CheckConfigDblClickAdd->isChecked());
    QVERIFY(w->CheckConfigBackup->isChecked());
    QVERIFY(!w->CheckConfigEnginePreview->isChecked());
    QCOMPARE(w->SourceKind, TSourceKind::None);
    QVERIFY(w->keys.HasKeyList() && w->keys.HasTalkList());
    QVERIFY(w->PanelView->Surface() != nullptr);
    QCOMPARE(w->EmailInfo->Subject(), QString("Quillfex v1.4"));
    QCOMPARE(w->GroupFunction->ItemIndex(), 0);
    QCOMPARE(w->PageEdit->currentWidget(), w->PageEditSam);
    QVERIFY(w->Timer->isActive());
    QCOMPARE(w->Timer->interval(), 50);
    QVERIFY(w->MemoInfo->toPlainText().startsWith("Quillfex v1.4\n"));
    QVERIFY(Dialogs::Script().errors.isEmpty());
  }

  // Every setting reaches its control and comes back from it at close.
  void settingsRoundTrip() {
    WindowWorld world;
    SettingsValues stored;
    stored.firstEncounterPath = world.Path("first").toStdString() + "/";
    stored.secondEncounterPath = world.Path("second").toStdString() + "/";
    stored.q3aPath = "/q3a/";
    stored.q3taPath = "/q3ta/";
    stored.rtcwPath = "/rtcw/";
    stored.lastOpenPath = world.NativePath("app").toStdString();  // as the window writes it
    stored.samGame = 1;
    stored.flashBack = 3;
    stored.colorBack = 0x123456;
    stored.addColor = "abcdef";
    stored.addFlash = "7";
    stored.addTrans = "80";
    stored.fade1 = 0x0000FF;
    stored.fade2 = 0xFF0000;
    stored.activeDblClick = false;
    stored.makeBackup = false;
    stored.lastPage = 3;
    stored.enginePreview = true;
    WriteSettingsValues(world.SettingsPath(), stored);

    auto w = world.MakeWindow();
    // The First Encounter folder ("SamTSEPath") goes into the TFE box.
    QCOMPARE(w->EditConfigPathSSTFE->text().toStdString(), stored.firstEncounterPath);
    QCOMPARE(w->EditConfigPathSSTSE->text().toStdString(), stored.secondEncounterPath);
    QCOMPARE(w->ComboDirectory->Directory(), world.NativePath("app"));
    QCOMPARE(w->ComboFiles->Directory(), world.NativePath("app"));
    QCOMPARE(w->ComboSamGameTag, 1);
    QCOMPARE(w->ComboBackFlash->currentIndex(), 3);
    QCOMPARE(w->EditAddColor->text(), QString("abcdef"));
    QCOMPARE(w->PanelConfigFade2->PanelColor(), Color(0xFF0000));
    QVERIFY(!w->CheckConfigBackup->isChecked());
    QVERIFY(w->CheckConfigEnginePreview->isChecked());
    QCOMPARE(w->PageMenu->currentIndex(), 3);

    // Stop the fading background so the colour stays what was loaded.
    w->ComboBackFlash->setCurrentIndex(0);
    w->close();
    SettingsValues expected = stored;
    expected.samGame = -1;  // the game list was never filled
    expected.flashBack = 0;
    const SettingsValues saved = ReadSettingsValues(world.SettingsPath());
    QVERIFY(saved == expected);
  }

  // A missing "LastOpenPath" (here the default "Players/" after an empty
  // First Encounter folder, and a missing absolute folder) is no error: the
  // folder list stays where it was.
  void missingLastFolderKeepsTheFolderList_data() {
    QTest::addColumn<QString>("lastOpenPath");
    QTest::newRow("default after an empty folder") << "";
    QTest::newRow("missing folder") << "/no/such/folder/Players/";
  }
  void missingLastFolderKeepsTheFolderList() {
    QFETCH(QString, lastOpenPath);
    WindowWorld world;
    SettingsValues stored;
    stored.lastOpenPath = lastOpenPath.toStdString();
    WriteSettingsValues(world.SettingsPath(), stored);
    auto w = world.MakeWindow();
    QCOMPARE(w->ComboDirectory->Directory(), QDir::toNativeSeparators(QDir::currentPath()));
    QVERIFY(Dialogs::Script().errors.isEmpty());
  }

  void swatchesShowThePaletteWithTheirTags() {
    WindowWorld world;
    auto w = world.MakeWindow();
    for (int i = 0; i < 10; ++i) {
      TPanel* swatch = w->PanelQ3Color[std::size_t(i)];
      QVERIFY(swatch);
      QCOMPARE(swatch->parentWidget(), w->GroupQ3Color);
      QCOMPARE(swatch->PanelColor(), Q3Palette[std::size_t(i)]);
      QCOMPARE(swatch->Tag(), i);
      QCOMPARE(swatch->geometry(), QRect(16 + 32 * i, 19, 25, 25));
    }
  }

  void enlargingMovesAndStretchesTheAnchoredControls() {
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    QCOMPARE(w->size(), QSize(559, 570));
    const QRect talk = w->GroupTalk->geometry();
    w->resize(559 + 100, 570 + 40);
    QCOMPARE(w->GroupTalk->geometry(), talk);
    QCOMPARE(w->PageMenu->geometry(), QRect(0, 0, 659, 217));
    QCOMPARE(w->EditName->geometry(), QRect(8, 327 + 40, 645, 21));
    QCOMPARE(w->PanelView->geometry(), QRect(8, 351 + 40, 645, 25));
    QCOMPARE(w->PageEdit->geometry(), QRect(4, 383 + 40, 445, 185));
    QCOMPARE(w->ComboBackFlash->geometry(), QRect(456, 439 + 40, 97, 21));
    QCOMPARE(w->LabelBackFlash->geometry().topLeft(), QPoint(456, 423 + 40));
    QCOMPARE(w->ButtonKillTags->geometry(), QRect(456, 471 + 40, 99, 25));
    QCOMPARE(w->ButtonSave->geometry(), QRect(456, 503 + 40, 99, 25));
    QCOMPARE(w->ButtonExit->geometry(), QRect(456, 535 + 40, 99, 25));
    // The pages follow the menu's width.
    QCOMPARE(w->GroupInfo->width(), w->PageMenuInfo->width());
  }

  void closeThroughTheFrameAsksOnlyAboutUnsavedEditsAndSaves() {
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    w->EditName->setText("unsaved");
    w->nameModified = true;
    Dialogs::Script().unsaved.push_back(Dialogs::Unsaved::Cancel);
    QVERIFY(!w->close());
    QVERIFY(w->isVisible() && !w->Closing());
    QCOMPARE(Dialogs::Script().questions,
             QStringList{"Your changes have not been saved. Save them before quitting?"});
    Dialogs::Script().unsaved.push_back(Dialogs::Unsaved::Discard);
    QVERIFY(w->close());
    QCOMPARE(Dialogs::Script().questions.size(), 2);
    QVERIFY(QFile::exists(QString::fromStdString(world.SettingsPath())));
    QVERIFY(!w->keys.HasKeyList() && !w->keys.HasTalkList());
    QVERIFY(w->PanelView->Surface() == nullptr);
    for (TPanel* swatch : w->PanelQ3Color) QVERIFY(swatch == nullptr);
  }

  void settingsThatCannotBeWrittenAreReportedAndTheWindowStillCloses_data() {
    QTest::addColumn<bool>("throughExit");
    QTest::newRow("frame") << false;
    QTest::newRow("Exit") << true;
  }

  void settingsThatCannotBeWrittenAreReportedAndTheWindowStillCloses() {
    QFETCH(bool, throughExit);
    WindowWorld world;
    QFile blocker(world.Path("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder that cannot exist: its parent is a file.
    auto w = world.MakeWindow(world.Path("blocker/Vexlor.ini").toStdString());
    w->show();
    if (throughExit) {
      Dialogs::Script().answers = {true};
      QTest::mouseClick(w->ButtonExit, Qt::LeftButton);
    } else {
      QVERIFY(w->close());
    }
    QVERIFY(!w->isVisible());
    QCOMPARE(Dialogs::Script().errors.size(), 1);
    QVERIFY(Dialogs::Script().errors[0].contains("blocker"));
    QCOMPARE(Dialogs::Script().errorCaptions[0], QString("Quillfex v1.4"));
    QVERIFY(!w->keys.HasKeyList() && !w->keys.HasTalkList());
    QVERIFY(w->PanelView->Surface() == nullptr);
    // A second close releases nothing twice and reports nothing again.
    w->show();
    w->close();
    QCOMPARE(Dialogs::Script().errors.size(), 1);
  }

  void settingsThatCannotBeReadAreReportedAndKept_data() {
    QTest::addColumn<bool>("readableAgainAtExit");
    QTest::newRow("still refused at exit") << false;
    QTest::newRow("readable again at exit") << true;
  }

  // A settings file the reader refuses (here: far too large for one) is
  // reported at start; the window then runs on the values of no file and
  // writes none of them over the file at exit, even when the file could be
  // read again by then.
  void settingsThatCannotBeReadAreReportedAndKept() {
    QFETCH(bool, readableAgainAtExit);
    WindowWorld world;
    const QString ini = QString::fromStdString(world.SettingsPath());
    const auto put = [&ini](const QByteArray& bytes) {
      QFile file(ini);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QCOMPARE(file.write(bytes), bytes.size());
    };
    const QByteArray settings = "[Editor]\r\nLastPage=1\r\nMakeBackup=0\r\n";
    put(settings + QByteArray(5 << 20, ';'));
    auto w = world.MakeWindow();
    QCOMPARE(Dialogs::Script().errors.size(), 1);
    QVERIFY(Dialogs::Script().errors[0].contains(ini));
    QCOMPARE(w->PageMenu->ActivePageIndex(), kInfoPageIndex);  // the values of no file
    QVERIFY(w->PanelQ3Color[9] != nullptr);                    // and a whole window
    w->show();
    if (readableAgainAtExit) put(settings);
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(w->close());
    QCOMPARE(Dialogs::Script().errors.size(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == before);
  }

  void exitAsksFirst() {
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    Dialogs::Script().answers = {false};
    QTest::mouseClick(w->ButtonExit, Qt::LeftButton);
    QCOMPARE(Dialogs::Script().questions, QStringList({"Do you really want to quit?"}));
    QVERIFY(w->isVisible());
    QVERIFY(!QFile::exists(QString::fromStdString(world.SettingsPath())));
    Dialogs::Script().answers = {true};
    QTest::mouseClick(w->ButtonExit, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QVERIFY(QFile::exists(QString::fromStdString(world.SettingsPath())));
  }

  void editNameTextFromCode() {
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    w->EditName->setFocus();
    QTest::keyClicks(w->EditName, "typed");
    QVERIFY(w->EditName->isModified());
    QList<bool> modifiedAtChange;
    connect(w->EditName, &QLineEdit::textChanged, w.get(),
            [&] { modifiedAtChange << w->EditName->isModified(); });
    w->SetEditNameText("Serious \xE9");
    QCOMPARE(modifiedAtChange, QList<bool>({false}));  // once, and already cleared
    QCOMPARE(w->EditName->cursorPosition(), 0);
    w->SetEditNameText("Serious \xE9");  // the same text: no change event
    QCOMPARE(modifiedAtChange.size(), 1);
    // Every byte survives the trip through the edit box.
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    w->SetEditNameBytes(all);
    QCOMPARE(w->EditNameBytes(), all);
  }

  void timerDrawsTheEditBoxIntoThePreview() {
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    w->SetEditNameText("^cff0000WWWW");
    const QColor red(255, 0, 0);
    auto hasRed = [&] {
      const QImage shot = w->PanelView->Snapshot();
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (shot.pixelColor(x, y) == red) return true;
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(hasRed(), 2000);
  }

  // The strip is painted again only when its picture changes, and then only
  // inside its bevel.
  void previewRepaintsOnlyWhenThePictureChanges() {
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->PanelConfigFade2->SetPanelColor(MakeColor(255, 255, 255));
    PaintCounter paints(w->PanelView);
    auto paintsOver = [&](int ms) {
      QTest::qWait(200);  // the change shows at the next tick
      paints.rects.clear();
      QTest::qWait(ms);
      return paints.rects;
    };
    const struct {
      const char* text;
      int backFlash;
      bool moves;
    } cases[] = {
        {"", 0, false},
        {"^cff0000^bSam^r the ^a80Serious", 0, false},
        {"^f9^cffff00Flash", 0, true},
        {"Steady", 10, true},
        {"^f5Both", 6, true},
        {"^a00^f4Ghost", 0, false},
    };
    for (const auto& c : cases) {
      w->ComboBackFlash->setCurrentIndex(c.backFlash);
      w->SetEditNameText(QString::fromLatin1(c.text));
      const QList<QRect> rects = paintsOver(600);
      if (!c.moves) {
        QVERIFY2(rects.isEmpty(), c.text);
        continue;
      }
      QVERIFY2(rects.size() >= 5, c.text);
      for (const QRect& rect : rects) QVERIFY2(w->PanelView->contentsRect().contains(rect), c.text);
    }
  }

  // While nothing in the preview moves its timer sleeps; whatever the player
  // does wakes it, with the phases where the ticks would have left them.
  void previewTimerSleepsWhileNothingMoves() {
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->SetEditNameText("^cff0000Still");
    const struct {
      const char* name;
      std::function<void()> act;
    } wakes[] = {
        {"typing", [&] { QTest::keyClicks(w->EditName, "s"); }},
        {"flash list",
         [&] {  // a background flash and back to none
           QTest::keyClick(w->ComboBackFlash, Qt::Key_Down);
           QTest::keyClick(w->ComboBackFlash, Qt::Key_Up);
         }},
        {"fade colour",
         [&] {
           Dialogs::Script().colors = {std::optional<Color>(MakeColor(9, 9, 9))};
           QTest::mouseClick(w->PanelConfigFade1, Qt::LeftButton);
         }},
        {"resize", [&] { w->resize(w->width() + 20, w->height()); }},
        {"page",
         [&] {
           QTest::mouseClick(w->PageMenu->tabBar(), Qt::LeftButton, {},
                             w->PageMenu->tabBar()->tabRect(1).center());
         }},
    };
    w->EditName->setFocus();
    for (const auto& wake : wakes) {
      // Asleep soon after the picture stopped changing, and it stays asleep.
      QElapsedTimer waited;
      waited.start();
      while (w->Timer->isActive() && waited.elapsed() < 3000) QTest::qWait(2);
      QVERIFY2(!w->Timer->isActive(), wake.name);
      QElapsedTimer slept;
      slept.start();
      const auto phases = w->preview.FlashPhase;
      QTest::qWait(330);
      QVERIFY2(!w->Timer->isActive(), wake.name);
      QVERIFY2(w->preview.FlashPhase == phases, wake.name);

      const qint64 least = slept.elapsed() / 50;
      wake.act();
      const qint64 most = slept.elapsed() / 50 + 3;  // the sleep began a moment before it was seen
      QVERIFY2(w->Timer->isActive(), wake.name);
      bool onBeat = false;
      for (qint64 ticks = least; ticks <= most && !onBeat; ++ticks) {
        PreviewState ran;
        ran.FlashPhase = phases;
        ran.SkipTicks(ticks);
        onBeat = ran.FlashPhase == w->preview.FlashPhase;
      }
      QVERIFY2(onBeat, wake.name);
    }
  }

  // The Config page's check box switches the preview to the game's way of
  // drawing: "^cff00zz" is green to the game, black (not six hex digits) to
  // the program's own rules.
  void enginePreviewBoxDrawsTheNameAsTheGame() {
    WindowWorld world;
    SettingsValues stored;
    stored.lastPage = 3;  // "Config"
    WriteSettingsValues(world.SettingsPath(), stored);
    auto w = world.MakeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->SetEditNameText("^cff00zzWWWW");
    auto count = [&](const QColor& color) { return testing::PreviewPixels(*w, color); };
    const QColor green(0, 255, 0);
    const QColor black(0, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(count(black) > 20, 2000);
    QCOMPARE(count(green), 0);

    QTest::mouseClick(w->CheckConfigEnginePreview, Qt::LeftButton);
    QVERIFY(w->CheckConfigEnginePreview->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(count(green) > 20, 2000);
    QCOMPARE(count(black), 0);

    QTest::mouseClick(w->CheckConfigEnginePreview, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(count(green) == 0, 2000);
    QVERIFY(count(black) > 20);
  }

  // The file browser reads nothing while the Files page is hidden (no
  // folder or volume listing, no picture look-up at start); once the page
  // is shown, its lists hold the current folder, every entry with its
  // picture, and follow each folder change at once.
  void fileBrowserReadsItsFoldersWhenTheFilesPageShows() {
    WindowWorld world;
    QDir(world.Path("games")).mkpath("sub");
    QFile(world.Path("games/Player0.plr")).open(QIODevice::WriteOnly);
    auto w = world.MakeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->ComboDirectory->SetDirectory(world.Path("games")));
    QCOMPARE(w->EditFilePath->text(), world.NativePath("games"));
    QCOMPARE(w->ComboDirectory->count() + w->ComboFiles->count() + w->ComboDrive->count(), 0);

    QTest::mouseClick(w->PageMenu->tabBar(), Qt::LeftButton, {},
                      w->PageMenu->tabBar()->tabRect(2).center());  // "Files"
    auto pictured = [](QListWidget* list) {
      int count = 0;
      for (int row = 0; row < list->count(); ++row) count += list->item(row)->icon().isNull() ? 0 : 1;
      return count;
    };
    QVERIFY(w->ComboDirectory->count() >= 2);
    QCOMPARE(w->ComboDirectory->currentItem()->text().trimmed(), QString("games"));
    QCOMPARE(pictured(w->ComboDirectory), w->ComboDirectory->count());
    QCOMPARE(w->ComboFiles->count(), 1);
    QCOMPARE(pictured(w->ComboFiles), 1);
    QVERIFY(w->ComboDrive->count() >= 1);
    QCOMPARE(w->ComboDrive->currentText(), w->ComboDrive->DriveOf(world.Path("games")));

    QVERIFY(w->ComboDirectory->SetDirectory(world.Path("games/sub")));
    QCOMPARE(w->ComboDirectory->currentItem()->text().trimmed(), QString("sub"));
    QCOMPARE(pictured(w->ComboDirectory), w->ComboDirectory->count());
    QCOMPARE(w->ComboFiles->count(), 0);

    // Hidden again, a folder change waits for the next showing.
    QTest::mouseClick(w->PageMenu->tabBar(), Qt::LeftButton, {}, w->PageMenu->tabBar()->tabRect(4).center());
    QVERIFY(w->ComboDirectory->SetDirectory(world.Path("games")));
    QCOMPARE(w->ComboFiles->count(), 0);
    QTest::mouseClick(w->PageMenu->tabBar(), Qt::LeftButton, {}, w->PageMenu->tabBar()->tabRect(2).center());
    QCOMPARE(w->ComboDirectory->currentItem()->text().trimmed(), QString("games"));
    QCOMPARE(w->ComboFiles->count(), 1);
  }

  // The drop-down lists drop down with items 13 pixels high, however late
  // their list is made.
  void dropDownListsHaveThirteenPixelItems() {
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    for (QComboBox* combo : {w->ComboBackFlash, w->ComboTalkKeys}) {
      if (combo->count() == 0) combo->addItem(QStringLiteral("x"));
      combo->showPopup();
      QAbstractItemView* view = combo->view();
      QTRY_VERIFY(view->isVisible());
      QCOMPARE(view->visualRect(view->model()->index(0, 0)).height(), 13);
      combo->hidePopup();
    }
  }

  void fadePanelTakesTheChosenColour() {
    WindowWorld world;
    auto w = world.MakeWindow();
    w->show();
    Dialogs::Script().colors = {std::optional<Color>(MakeColor(1, 2, 3)), std::nullopt};
    QTest::mouseClick(w->PanelConfigFade2, Qt::LeftButton);
    QCOMPARE(w->PanelConfigFade2->PanelColor(), MakeColor(1, 2, 3));
    QTest::mouseClick(w->PanelConfigFade2, Qt::LeftButton);  // cancelled
    QCOMPARE(w->PanelConfigFade2->PanelColor(), MakeColor(1, 2, 3));
  }

  // Only the outermost event shows an error; nested handlers let it pass,
  // and the events after it run normally.
  void errorsStopEveryNestedHandlerAndAreShownOnce() {
    WindowWorld world;
    QStringList ran;
    RunEvent(nullptr, [&] {
      RunEvent(nullptr, [&] {
        ran << "inner";
        throw IoError("Cannot open \"x.plr\" for reading: No such file or directory");
      });
      ran << "after inner";
    });
    RunEvent(nullptr, [&] { ran << "next event"; });
    QCOMPARE(ran, QStringList({"inner", "next event"}));
    QCOMPARE(Dialogs::Script().errors,
             QStringList({"Cannot open \"x.plr\" for reading: No such file or directory."}));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
