// The first start in a home where the games are installed: the folder boxes,
// their hints and the player lists fill without typing a path. Also the
// "Find games" button, typed folders with "~" and variables, the hint for a
// folder that does not exist, and going to a typed folder on the Files page.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "tests/ui/game_tree.h"

using namespace vexlor;
using namespace vexlor::testing;

namespace {

// A home with each game where its Linux build or Steam keeps it.
class GameHome {
 public:
  GameHome() {
    // The Linux port of the First Encounter, in mixed letter case.
    Put(".local/share/Serious-Engine/serioussam/PLAYERS/Player0.plr", ProfileBytes("^cff0000Port^rSam"));
    // The Second Encounter in a Steam library of its own, in a renamed folder.
    Put(".local/share/Steam/steamapps/libraryfolders.vdf",
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + Home(".local/share/Steam") +
            "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + world.Path("library").toStdString() +
            "\"\n\t}\n}\n");
    PutFile(world.Path("library/steamapps/appmanifest_41060.acf"),
            "\"AppState\"\n{\n\t\"appid\"\t\t\"41060\"\n\t\"name\"\t\t\"Serious Sam Classic: The Second "
            "Encounter\"\n\t\"installdir\"\t\t\"My TSE\"\n}\n");
    PutFile(world.Path("library/steamapps/common/My TSE/Players/Player1.plr"), ProfileBytes("SteamTwo"));
    // ioquake3 and iortcw, Team Arena in a Flatpak home; a decoy without files.
    Put(".q3a/baseq3/q3config.cfg", ConfigBytes("seta name \"^1Io^7Quake\""));
    Put(".var/app/org.ioquake3.ioquake3/.q3a/missionpack/q3config.cfg", ConfigBytes("seta name \"Flat\""));
    Put(".wolf/main/wolfconfig_mp.cfg", ConfigBytes("seta name \"^6Wolf\""));
    QDir().mkpath(world.Path("home/.local/share/Serious-Engine/serioussamse/Levels"));
  }

  std::string Home(const QString& relative) const { return world.Path("home/" + relative).toStdString(); }
  QString Folder(const QString& relative) const { return world.Path(relative) + "/"; }
  void Put(const QString& relative, const std::string& bytes) {
    PutFile(world.Path("home/" + relative), bytes);
  }

  std::unique_ptr<TFormVexlor> Open() {
    PutFile(QString::fromStdString(world.SettingsPath()), settings.toStdString());
    auto window = world.MakeWindow();
    window->show();
    return window;
  }

  WindowWorld world;
  QString settings = "[Editor]\r\n";
};

QStringList Hints(const TFormVexlor& w) {
  QStringList hints;
  for (const QLineEdit* box : w.GameFolderBoxes()) hints << box->toolTip();
  return hints;
}

QStringList Texts(const TFormVexlor& w) {
  QStringList texts;
  for (const QLineEdit* box : w.GameFolderBoxes()) texts << box->text();
  return texts;
}

}  // namespace

class GameDiscoveryTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartFillsTheBoxesAndThePlayerLists() {
    GameHome home;
    auto w = home.Open();
    QCOMPARE(Texts(*w), QStringList({home.Folder("home/.local/share/Serious-Engine/serioussam"),
                                     home.Folder("library/steamapps/common/My TSE"), home.Folder("home/.q3a"),
                                     home.Folder("home/.var/app/org.ioquake3.ioquake3/.q3a"),
                                     home.Folder("home/.wolf")}));
    QCOMPARE(Hints(*w), QStringList({"Found in the Serious Sam Linux port's user folder",
                                     "Found in the Steam library " + home.world.Path("library") +
                                         " (Serious Sam Classic: The Second Encounter)",
                                     "Found in ioquake3's home folder",
                                     "Found in ioquake3's home folder (Flatpak org.ioquake3.ioquake3)",
                                     "Found in iortcw's home folder"}));
    // The file browser starts in the First Encounter's profiles.
    QCOMPARE(w->ComboDirectory->Directory(),
             home.world.Path("home/.local/share/Serious-Engine/serioussam/PLAYERS"));

    ShowPage(*w, 0);
    QCOMPARE(ComboEntries(w->ComboSamGame), QStringList({"First Encounter", "Second Encounter"}));
    QCOMPARE(Entries(w->RadioSamPlayer).first(), QString("&1 : PortSam"));
    QCOMPARE(w->LabelSamHint->text(), QString());
    Pick(w->ComboSamGame, "Second Encounter");
    QCOMPARE(Entries(w->RadioSamPlayer).mid(0, 2), QStringList({"&1 not found", "&2 : SteamTwo"}));

    ShowPage(*w, 1);
    QCOMPARE(Entries(w->RadioQ3Engine),
             QStringList({"Quake III Arena - IoQuake", "Quake III Team Arena - Flat",
                          "Return to Castle Wolfenstein ( Multiplayer ) - Wolf"}));
    w->close();
    QVERIFY(ReadBytes(QString::fromStdString(home.world.SettingsPath()))
                .find("Q3APath=" + home.Folder("home/.q3a").toStdString()) != std::string::npos);
  }

  void foldersFromTheSettingsOrTheRegistryAreKept() {
    GameHome home;
    home.settings = "[Editor]\r\nQ3APath=" + QDir::toNativeSeparators(home.world.Path("typed")) + "\r\n";
    home.world.registry["\\Software\\Id\\Quake III Team Arena|INSTALLPATH"] = "C:\\TA";
    auto w = home.Open();
    QCOMPARE(w->EditConfigQ3APath->text(), QDir::toNativeSeparators(home.world.Path("typed")));
    QCOMPARE(w->EditConfigQ3TAPath->text(), QString("C:\\TA\\"));
    QCOMPARE(Hints(*w).mid(2, 2),
             QStringList({"From the settings file", "From the game's installer entry in the registry"}));
  }

  void findGamesFillsEmptyBoxesAndAsksBeforeReplacingOthers() {
    GameHome home;
    home.settings = "[Editor]\r\nQ3APath=" + QDir::toNativeSeparators(home.world.Path("typed")) + "\r\n";
    auto w = home.Open();
    ShowPage(*w, 3);
    // The player empties a box, then looks for the games.
    w->EditConfigRtCWPath->selectAll();
    QTest::keyClick(w->EditConfigRtCWPath, Qt::Key_Backspace);
    QCOMPARE(w->EditConfigRtCWPath->toolTip(),
             QString("Not found: type the game's folder here, or click \"Find games\""));
    QTest::keyClicks(w->EditConfigQ3TAPath, "x");
    QCOMPARE(w->EditConfigQ3TAPath->toolTip(), QString("Typed in this box"));

    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QCOMPARE(w->EditConfigRtCWPath->text(), home.Folder("home/.wolf"));
    QCOMPARE(Dialogs::Script().questions.size(), 1);
    QVERIFY(Dialogs::Script().questions[0].contains("Quake III: " + home.Folder("home/.q3a")));
    QCOMPARE(w->EditConfigQ3APath->text(),
             QDir::toNativeSeparators(home.world.Path("typed")));  // answered No

    Dialogs::Script().answers.push_back(true);
    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QCOMPARE(w->EditConfigQ3APath->text(), home.Folder("home/.q3a"));
    QCOMPARE(w->EditConfigQ3TAPath->text(), home.Folder("home/.var/app/org.ioquake3.ioquake3/.q3a"));
    QCOMPARE(w->EditConfigQ3APath->toolTip(), QString("Found in ioquake3's home folder"));

    // Everything found is set now: the player is told so.
    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QCOMPARE(Dialogs::Script().infos, QStringList({"The games found are in the folders already set."}));
  }

  void findGamesInAnEmptyHomeSaysSo() {
    WindowWorld world;
    PutFile(QString::fromStdString(world.SettingsPath()), "");
    auto w = world.MakeWindow();
    QCOMPARE(Texts(*w), QStringList({"", "", "", "", ""}));
    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QCOMPARE(Dialogs::Script().infos,
             QStringList({"No games were found. Type their folders into the boxes."}));
    ShowPage(*w, 0);
    QCOMPARE(
        w->LabelSamHint->text(),
        QString("No Serious Sam folder is set: set one on the Config page or click \"Find games\" there."));
  }

  void typedFoldersExpandTheHomeAndVariables() {
    GameHome home;
    home.Put("Sam FE/Players/Player2.plr", ProfileBytes("Typed"));
    qputenv("VEXLOR_TEST_LIBRARY", home.world.Path("library").toLocal8Bit());
    // The Serious Sam keys are crossed: "SamTSEPath" is the First Encounter.
    home.settings =
        "[Editor]\r\nSamTSEPath=~/Sam FE\r\nSamTFEPath=${VEXLOR_TEST_LIBRARY}/steamapps/common/My TSE\r\n"
        "LastPage=0\r\n";
    auto w = home.Open();
    QCOMPARE(w->EditConfigPathSSTFE->text(), QString("~/Sam FE"));  // kept as typed
    QCOMPARE(Entries(w->RadioSamPlayer)[2], QString("&3 : Typed"));
    Pick(w->ComboSamGame, "Second Encounter");
    QCOMPARE(Entries(w->RadioSamPlayer)[1], QString("&2 : SteamTwo"));
    qunsetenv("VEXLOR_TEST_LIBRARY");

    // A folder that does not exist: the page says so beside the list.
    ShowPage(*w, 3);
    w->EditConfigPathSSTFE->selectAll();
    QTest::keyClicks(w->EditConfigPathSSTFE, "~/Sam XE");
    ShowPage(*w, 0);
    Pick(w->ComboSamGame, "First Encounter");
    QCOMPARE(Entries(w->RadioSamPlayer)[2], QString("&3 not found"));
    // The engine list says so too.
    ShowPage(*w, 3);
    w->EditConfigQ3TAPath->selectAll();
    QTest::keyClicks(w->EditConfigQ3TAPath, "$HOME/no TA");
    ShowPage(*w, 1);
    QCOMPARE(Entries(w->RadioQ3Engine)[1], QString("Quake III Team Arena - its folder does not exist"));
    ShowPage(*w, 0);
    QCOMPARE(w->LabelSamHint->text(), "The folder " + home.world.Path("home/Sam XE/") +
                                          " does not exist. Correct it on the Config page.");
    // A folder without profiles: the page asks whether it is the game's.
    ShowPage(*w, 3);
    w->EditConfigPathSSTFE->selectAll();
    QTest::keyClicks(w->EditConfigPathSSTFE, "~");
    ShowPage(*w, 0);
    Pick(w->ComboSamGame, "First Encounter");
    QCOMPARE(w->LabelSamHint->text(),
             "The folder " + home.world.Path("home/") + " holds no Players folder: is it the game's folder?");
  }

  void filesPageListsDotFoldersAndGoesToATypedFolder() {
    GameHome home;
    auto w = home.Open();
    ShowPage(*w, 2);
    const auto go = [&w](const QString& typed) {
      w->EditFilePath->selectAll();
      QTest::keyClicks(w->EditFilePath, typed);
      QTest::keyClick(w->EditFilePath, Qt::Key_Return);
    };
    go("~");
    QCOMPARE(w->ComboDirectory->Directory(), home.world.Path("home"));
    QStringList folders;
    for (int i = 0; i < w->ComboDirectory->count(); ++i)
      folders << w->ComboDirectory->item(i)->text().trimmed();
    QVERIFY2(folders.contains(".q3a") && folders.contains(".local") && folders.contains(".wolf"),
             qPrintable(folders.join(',')));

    go("~/.q3a/baseq3");
    QCOMPARE(w->EditFilePath->text(), home.world.Path("home/.q3a/baseq3"));
    ClickFile(*w, "q3config.cfg");
    QCOMPARE(w->EditName->text(), QString("^1Io^7Quake"));

    go("/no/such/folder");
    QCOMPARE(w->LabelFilePathHint->text(), QString("No such folder."));
    QCOMPARE(w->ComboDirectory->Directory(), home.world.Path("home/.q3a/baseq3"));
    QTest::mouseClick(w->ButtonFilePathGo, Qt::LeftButton);  // the Go button does the same
    QCOMPARE(w->LabelFilePathHint->text(), QString("No such folder."));
    go(home.world.Path("home/.wolf/main"));
    QCOMPARE(w->LabelFilePathHint->text(), QString());
    QCOMPARE(w->ComboFiles->count(), 1);
  }
};

QTEST_MAIN(GameDiscoveryTest)
#include "game_discovery_test.moc"
