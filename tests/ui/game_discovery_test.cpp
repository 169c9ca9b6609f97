// The first start in a home where the games are installed: the folder boxes,
// their hints and the player lists fill without typing a path. Also the
// "Find games" button, typed folders with "~" and variables, the hint for a
// folder that does not exist, and going to a typed folder on the Files page.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
            "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + Escaped(world.NativePath("library")) +
            "\"\n\t}\n}\n");
    PutFile(world.Path("library/steamapps/appmanifest_41060.acf"),
            "\"AppState\"\n{\n\t\"appid\"\t\t\"41060\"\n\t\"name\"\t\t\"Serious Sam Classic: The Second "
            "Encounter\"\n\t\"installdir\"\t\t\"My TSE\"\n}\n");
    PutFile(world.Path("library/steamapps/common/My TSE/Players/Player1.plr"), ProfileBytes("SteamTwo"));
    // ioquake3 and iortcw, Team Arena in a Flatpak home; a decoy without files.
    Put(".q3a/baseq3/q3config.cfg", ConfigBytes("seta name \"^1Io^7Quake\""));
    Put(".var/app/org.ioquake3.ioquake3/.q3a/missionpack/q3config.cfg", ConfigBytes("seta name \"Flat\""));
    Put(".wolf/main/wolfconfig_mp.cfg", ConfigBytes("seta name \"^6Wolf\""));
    // A mod of Quake III Arena run once, another never run yet; OpenArena;
    // ET: Legacy with two profiles.
    Put(".q3a/osp/q3config.cfg", ConfigBytes("seta name \"Osp\""));
    Put(".q3a/defrag/zz-defrag.pk3", "PK");
    Put(".openarena/baseoa/q3config.cfg", ConfigBytes("seta name \"^3Open\""));
    Put(".etlegacy/legacy/profiles/Alpha/etconfig.cfg", ConfigBytes("seta name \"^2Al\""));
    Put(".etlegacy/legacy/profiles/Beta/etconfig.cfg", ConfigBytes("seta name \"Be\""));
    QDir().mkpath(world.Path("home/.local/share/Serious-Engine/serioussamse/Levels"));
  }

  std::string Home(const QString& relative) const { return Escaped(world.NativePath("home/" + relative)); }
  // A path inside a quoted value of Steam's files, where "\\" stands for "\".
  static std::string Escaped(QString path) { return path.replace("\\", "\\\\").toStdString(); }
  QString Folder(const QString& relative) const { return world.NativePath(relative) + QDir::separator(); }
  void Put(const QString& relative, const std::string& bytes) {
    PutFile(world.Path("home/" + relative), bytes);
  }

  std::unique_ptr<TFormVexlor> Open() {
    PutFile(QString::fromStdString(world.SettingsPath()), settings.toStdString());
    auto window = world.MakeWindow();
    window->show();
    [&window] { QVERIFY(WaitForGameSearch(*window)); }();
    return window;
  }

  WindowWorld world;
  QString settings = "[Editor]\r\n";
};

// A search for the games that runs until the test lets it end (or the
// window stops it), as a slow home's would.
class HeldSearch {
 public:
  // The search of the windows `world` makes from now on.
  explicit HeldSearch(WindowWorld& world) { world.findGames = Job(); }
  // Lets the running (or the next) search end with `found` (and the engine
  // games' home folders `homes`).
  void Release(const FoundGames& found, bool complete = true, const FoundGames& homes = {}) {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->result = {found, complete, homes};
    state_->released = true;
  }
  int Started() const { return Get(&State::started); }
  int Stopped() const { return Get(&State::stopped); }
  GameSet Wanted() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->wanted;
  }
  decltype(TFormVexlorEnvironment::findGames) Job() const {
    return [state = state_](const GameSet& wanted, const std::function<bool()>& stop) {
      std::unique_lock<std::mutex> lock(state->mutex);
      ++state->started;
      state->wanted = wanted;
      while (!state->released) {
        if (stop()) {
          ++state->stopped;
          return GameSearchResult{{}, false, {}};
        }
        state->changed.wait_for(lock, std::chrono::milliseconds(1));
      }
      state->released = false;
      return state->result;
    };
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    GameSearchResult result;
    GameSet wanted{};
    bool released = false;
    int started = 0, stopped = 0;
  };
  int Get(int State::*field) const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return (*state_).*field;
  }
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

FoundGames Found(const std::vector<std::pair<GameFolder, QString>>& folders) {
  FoundGames found;
  for (const auto& [game, folder] : folders)
    found[std::size_t(game)] = FoundFolder{QStringToPath(folder), "the test's search"};
  return found;
}

QStringList Placeholders(const TFormVexlor& w) {
  QStringList texts;
  for (const QLineEdit* box : w.GameFolderBoxes()) texts << box->placeholderText();
  return texts;
}

// Where a folder box's folder came from: the last line of its hint, below
// the whole folder.
QString Origin(const QLineEdit* box) {
  const QString hint = box->toolTip();
  if (!box->text().isEmpty() && !hint.startsWith(box->text() + '\n')) return "no folder in: " + hint;
  return hint.section('\n', -1);
}

// A typed folder's home and variables as each system writes them: Windows
// knows no "~" and writes a variable as %NAME%.
#ifdef Q_OS_WIN
const QString kTypedHome = "%HOME%", kTypedHomeVariable = "%HOME%";
QString TypedVariable(const QString& name) { return '%' + name + '%'; }
#else
const QString kTypedHome = "~", kTypedHomeVariable = "$HOME";
QString TypedVariable(const QString& name) { return "${" + name + '}'; }
#endif

const QString kNotFound = "Not found: type the game's folder here, or click \"Find games\"";

QStringList Hints(const TFormVexlor& w) {
  QStringList hints;
  for (const QLineEdit* box : w.GameFolderBoxes()) hints << Origin(box);
  return hints;
}

QStringList Texts(const TFormVexlor& w) {
  QStringList texts;
  for (const QLineEdit* box : w.GameFolderBoxes()) texts << box->text();
  return texts;
}

// The engine games' home folder boxes.
QStringList HomeTexts(const TFormVexlor& w) {
  QStringList texts;
  for (const QLineEdit* box : w.EditConfigHomePaths) texts << box->text();
  return texts;
}

QStringList HomeHints(const TFormVexlor& w) {
  QStringList hints;
  for (const QLineEdit* box : w.EditConfigHomePaths) hints << Origin(box);
  return hints;
}

}  // namespace

class GameDiscoveryTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartFillsTheBoxesAndThePlayerLists() {
    GameHome home;
    auto w = home.Open();
    // The engine games are not installed here: only their home folders.
    QCOMPARE(Texts(*w), QStringList({home.Folder("home/.local/share/Serious-Engine/serioussam"),
                                     home.Folder("library/steamapps/common/My TSE"), "", "", "", "", "", "",
                                     "", "", ""}));
    QCOMPARE(Hints(*w), QStringList({"Found in the Serious Sam Linux port's user folder",
                                     "Found in the Steam library " + home.world.NativePath("library") +
                                         " (Serious Sam Classic: The Second Encounter)",
                                     kNotFound, kNotFound, kNotFound, kNotFound, kNotFound, kNotFound,
                                     kNotFound, kNotFound, kNotFound}));
    QCOMPARE(HomeTexts(*w),
             QStringList({home.Folder("home/.q3a"), home.Folder("home/.var/app/org.ioquake3.ioquake3/.q3a"),
                          home.Folder("home/.wolf"), home.Folder("home/.openarena"), "",
                          home.Folder("home/.etlegacy"), "", "", ""}));
    QCOMPARE(HomeHints(*w),
             QStringList({"Found in ioquake3's home folder",
                          "Found in ioquake3's home folder (Flatpak org.ioquake3.ioquake3)",
                          "Found in iortcw's home folder", "Found in OpenArena's home folder", kNotFound,
                          "Found in ET: Legacy's home folder", kNotFound, kNotFound, kNotFound}));
    // The file browser starts in the First Encounter's profiles.
    QCOMPARE(
        AsFileNamesCompare(w->ComboDirectory->Directory()),
        AsFileNamesCompare(home.world.NativePath("home/.local/share/Serious-Engine/serioussam/PLAYERS")));

    ShowPage(*w, 0);
    QCOMPARE(ComboEntries(w->ComboSamGame), QStringList({"First Encounter", "Second Encounter"}));
    QCOMPARE(Entries(w->RadioSamPlayer).first(), QString("&1 : PortSam"));
    QCOMPARE(w->LabelSamHint->text(), QString());
    Pick(w->ComboSamGame, "Second Encounter");
    QCOMPARE(Entries(w->RadioSamPlayer).mid(0, 2), QStringList({"&1 not found", "&2 : SteamTwo"}));

    ShowPage(*w, 1);
    QCOMPARE(
        Entries(w->RadioQ3Engine),
        QStringList({"Quake III Arena - IoQuake", "Quake III Arena / defrag - no q3config.cfg in defrag",
                     "Quake III Arena / osp - Osp", "All of Quake III Arena (2 files)",
                     "Quake III Team Arena - Flat", "Return to Castle Wolfenstein ( Multiplayer ) - Wolf",
                     "OpenArena - Open", "ET: Legacy / Alpha - Al", "ET: Legacy / Beta - Be",
                     "All of ET: Legacy (2 files)"}));
    w->close();
    QVERIFY(ReadBytes(QString::fromStdString(home.world.SettingsPath()))
                .find("Q3AHomePath=" + home.Folder("home/.q3a").toStdString()) != std::string::npos);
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

  // A Wine prefix's registry is megabytes: the start asks it only from the
  // search's thread, never from the window's.
  void theStartAsksTheRegistryOnlyFromTheSearchsThread() {
    WindowWorld world;
    world.registry["\\Software\\Croteam\\SeriousSam|Path"] = "C:\\Sam";
    PutFile(QString::fromStdString(world.SettingsPath()), "[Editor]\r\n");
    TFormVexlorEnvironment env = world.Environment();
    auto readers = std::make_shared<std::vector<std::thread::id>>();
    auto mutex = std::make_shared<std::mutex>();
    env.readRegistry = [inner = env.readRegistry, readers, mutex](const std::string& key,
                                                                  const std::string& name) {
      const std::lock_guard<std::mutex> lock(*mutex);
      readers->push_back(std::this_thread::get_id());
      return inner(key, name);
    };
    TFormVexlor w(env);
    QVERIFY(WaitForGameSearch(w));
    QCOMPARE(w.EditConfigPathSSTFE->text(), QString("C:\\Sam\\"));
    QCOMPARE(Origin(w.EditConfigPathSSTFE), QString("From the game's installer entry in the registry"));
    const std::lock_guard<std::mutex> lock(*mutex);
    std::size_t recorded = 0;  // one look-up for each game with an installer's entry
    for (std::size_t i = 0; i < kGameFolderCount; ++i)
      recorded += InstallerRecordOf(GameFolder(i)).key != nullptr;
    QCOMPARE(readers->size(), recorded);
    for (const std::thread::id reader : *readers) QVERIFY(reader != std::this_thread::get_id());
  }

  void findGamesFillsEmptyBoxesAndAsksBeforeReplacingOthers() {
    GameHome home;
    home.settings = "[Editor]\r\nQ3AHomePath=" + QDir::toNativeSeparators(home.world.Path("typed")) + "\r\n";
    auto w = home.Open();
    ShowPage(*w, 3);
    QLineEdit* q3a = w->EditConfigHomePaths[0];
    QLineEdit* q3ta = w->EditConfigHomePaths[1];
    QLineEdit* rtcw = w->EditConfigHomePaths[2];
    // The player empties a box, then looks for the games.
    Pick(w->ComboConfigEngineGame, "Return to Castle Wolfenstein home folder");
    QVERIFY(rtcw->isVisible() && !w->EditConfigRtCWPath->isVisible());
    rtcw->selectAll();
    QTest::keyClick(rtcw, Qt::Key_Backspace);
    QCOMPARE(Origin(rtcw), QString("Not found: type the game's folder here, or click \"Find games\""));
    Pick(w->ComboConfigEngineGame, "Quake III TA home folder");
    QTest::keyClicks(q3ta, "x");
    QCOMPARE(Origin(q3ta), QString("Typed in this box"));

    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(rtcw->text(), home.Folder("home/.wolf"));
    QCOMPARE(Dialogs::Script().questions.size(), 1);
    QVERIFY(Dialogs::Script().questions[0].contains("Quake III home folder: " + home.Folder("home/.q3a")));
    QCOMPARE(q3a->text(), QDir::toNativeSeparators(home.world.Path("typed")));  // answered No

    Dialogs::Script().answers.push_back(true);
    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(q3a->text(), home.Folder("home/.q3a"));
    QCOMPARE(q3ta->text(), home.Folder("home/.var/app/org.ioquake3.ioquake3/.q3a"));
    QCOMPARE(Origin(q3a), QString("Found in ioquake3's home folder"));

    // Everything found is set now: the player is told so.
    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(Dialogs::Script().infos, QStringList({"The games found are in the folders already set."}));
  }

  // Quake III installed in one folder and ioquake3's home folder beside it:
  // the page lists each mod once with the file the game reads (the home
  // folder's), a mod only installed greyed, and the name set by the
  // install folder's autoexec.cfg.
  void theQ3PageListsTheHomeAndInstallFoldersAsTheGameSeesThem() {
    GameTree tree;
    tree.files["games/q3a/baseq3/autoexec.cfg"] = ConfigBytes("seta name \"Auto\"");
    tree.files["games/q3a/cpma/q3config.cfg"] = ConfigBytes("seta name \"Shadowed\"");
    tree.files["games/q3a/defrag/zz-defrag.pk3"] = "PK";
    tree.files["home/.q3a/baseq3/q3config.cfg"] = ConfigBytes("seta name \"Home\"");
    tree.files["home/.q3a/cpma/q3config.cfg"] = ConfigBytes("seta name \"Cpma\"");
    tree.settings["Q3AHomePath"] = tree.Folder("home/.q3a");
    tree.settings["LastPage"] = "1";
    HeldSearch search(tree.world);
    search.Release({});
    auto w = tree.Open();
    QStringList q3a;
    for (const QString& entry : Entries(w->RadioQ3Engine))
      if (entry.startsWith("Quake III Arena")) q3a << entry;
    // The base folder's autoexec.cfg runs in a mod too (the mod's folders are
    // searched first, then the base folder's).
    QCOMPARE(q3a, QStringList({"Quake III Arena - Auto", "Quake III Arena / cpma - Auto",
                               "Quake III Arena / defrag - no q3config.cfg in defrag"}));
    QCOMPARE(QString::fromStdString(w->engineEntries[1].path), tree.Path("home/.q3a/cpma/q3config.cfg"));
    QCOMPARE(QString::fromStdString(w->engineEntries[2].path), tree.Path("home/.q3a/defrag/q3config.cfg"));
    ClickItem(w->RadioQ3Engine, 0);
    QCOMPARE(w->EditName->text(), QString("Auto"));
    QVERIFY2(w->LabelQ3NameSource->text().contains(tree.Path("games/q3a/baseq3/autoexec.cfg")),
             qPrintable(w->LabelQ3NameSource->text()));
  }

  void findGamesInAnEmptyHomeSaysSo() {
    WindowWorld world;
    PutFile(QString::fromStdString(world.SettingsPath()), "");
    auto w = world.MakeWindow();
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(Texts(*w), QStringList(int(kGameFolderCount), QString()));
    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QVERIFY(WaitForGameSearch(*w));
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
    home.settings = "[Editor]\r\nSamTSEPath=" + kTypedHome +
                    "/Sam FE\r\nSamTFEPath=" + TypedVariable("VEXLOR_TEST_LIBRARY") +
                    "/steamapps/common/My TSE\r\nLastPage=0\r\n";
    auto w = home.Open();
    QCOMPARE(w->EditConfigPathSSTFE->text(), kTypedHome + "/Sam FE");  // kept as typed
    QCOMPARE(Entries(w->RadioSamPlayer)[2], QString("&3 : Typed"));
    Pick(w->ComboSamGame, "Second Encounter");
    QCOMPARE(Entries(w->RadioSamPlayer)[1], QString("&2 : SteamTwo"));
    qunsetenv("VEXLOR_TEST_LIBRARY");

    // A folder that does not exist: the page says so beside the list.
    ShowPage(*w, 3);
    w->EditConfigPathSSTFE->selectAll();
    QTest::keyClicks(w->EditConfigPathSSTFE, kTypedHome + QDir::separator() + "Sam XE");
    ShowPage(*w, 0);
    Pick(w->ComboSamGame, "First Encounter");
    QCOMPARE(Entries(w->RadioSamPlayer)[2], QString("&3 not found"));
    // The engine list says so too.
    ShowPage(*w, 3);
    w->EditConfigQ3TAPath->selectAll();
    QTest::keyClicks(w->EditConfigQ3TAPath, kTypedHomeVariable + QDir::separator() + "no TA");
    Pick(w->ComboConfigEngineGame, "Quake III TA home folder");
    w->EditConfigHomePaths[1]->selectAll();
    QTest::keyClick(w->EditConfigHomePaths[1], Qt::Key_Backspace);
    ShowPage(*w, 1);
    QVERIFY(Entries(w->RadioQ3Engine).contains("Quake III Team Arena - its folder does not exist"));
    ShowPage(*w, 0);
    QCOMPARE(w->LabelSamHint->text(), "The folder " + home.world.NativePath("home/Sam XE/") +
                                          " does not exist. Correct it on the Config page.");
    // A folder without profiles: the page asks whether it is the game's.
    ShowPage(*w, 3);
    w->EditConfigPathSSTFE->selectAll();
    QTest::keyClicks(w->EditConfigPathSSTFE, kTypedHome);
    ShowPage(*w, 0);
    Pick(w->ComboSamGame, "First Encounter");
    QCOMPARE(w->LabelSamHint->text(), "The folder " + home.world.NativePath("home/") +
                                          " holds no Players folder: is it the game's folder?");
  }

  // The window shows at once and answers the player while the search runs;
  // the search's folders go only into the boxes still empty and untouched.
  void theWindowAnswersWhileTheSearchRunsAndKeepsWhatThePlayerTyped() {
    GameTree tree;
    tree.settings = {{"LastPage", "0"},
                     {"SamGame", "1"},
                     {"RtCWPath", tree.Folder("games/rtcw")},
                     {"RtCWHomePath", tree.Folder("games/rtcw")}};
    HeldSearch search(tree.world);
    auto w = tree.Open();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->GameSearchRunning());
    QVERIFY(QTest::qWaitFor([&search] { return search.Started() == 1; }));
    GameSet wanted = kAllGames;
    wanted[std::size_t(GameFolder::RtCW)] = false;
    QCOMPARE(search.Wanted(), wanted);
    QCOMPARE(w->LabelSamHint->text(), QString("Looking for the Serious Sam games..."));
    QCOMPARE(Placeholders(*w).mid(0, 5),
             QStringList({"Searching...", "Searching...", "Searching...", "Searching...", ""}));
    QCOMPARE(w->EditConfigQ3APath->toolTip(),
             QString("Looking for the game where it is installed; the search stops after 10 seconds"));
    QCOMPARE(w->ButtonConfigFindGames->text(), QString("Fin&d games"));

    // The player works meanwhile: a page, a typed folder, a box emptied.
    ShowPage(*w, 3);
    Activate(*w);
    TypeInto(w->EditConfigQ3APath, tree.Folder("games/q3a"));
    TypeInto(w->EditConfigPathSSTSE, "x");
    TypeInto(w->EditConfigPathSSTSE, "");
    QCOMPARE(Placeholders(*w).mid(0, 5), QStringList({"Searching...", "", "", "Searching...", ""}));
    ShowPage(*w, 0);
    QVERIFY(w->GameSearchRunning());

    search.Release(Found({{GameFolder::FirstEncounter, tree.Folder("games/tfe")},
                          {GameFolder::SecondEncounter, tree.Folder("games/tse")},
                          {GameFolder::Q3A, tree.Folder("elsewhere/q3a")}}));
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(Texts(*w).mid(0, 5), QStringList({tree.Folder("games/tfe"), "", tree.Folder("games/q3a"), "",
                                               tree.Folder("games/rtcw")}));
    QCOMPARE(
        Hints(*w).mid(0, 5),
        QStringList({"Found in the test's search",
                     "Not found: type the game's folder here, or click \"Find games\"", "Typed in this box",
                     "Not found: type the game's folder here, or click \"Find games\"",
                     "From the settings file"}));
    QCOMPARE(Placeholders(*w).mid(0, 5), QStringList({"", "", "", "", ""}));
    // The page shown lists the game found now, its players loaded.
    QCOMPARE(ComboEntries(w->ComboSamGame), QStringList({"First Encounter"}));
    QCOMPARE(Entries(w->RadioSamPlayer).first(), QString("&1 : RedSam"));
    QCOMPARE(w->LabelSamHint->text(), QString());
    QVERIFY(Dialogs::Script().infos.isEmpty() && Dialogs::Script().questions.isEmpty());
  }

  // The settings' Serious Sam game is chosen once the search has filled the
  // game list, and a list shown meanwhile keeps the game chosen in it.
  void theSettingsGameIsChosenWhenTheSearchFillsTheList() {
    GameTree tree;
    tree.settings = {{"LastPage", "0"}, {"SamGame", "1"}};
    HeldSearch search(tree.world);
    auto w = tree.Open();
    QCOMPARE(w->ComboSamGame->count(), 0);
    search.Release(Found({{GameFolder::FirstEncounter, tree.Folder("games/tfe")},
                          {GameFolder::SecondEncounter, tree.Folder("games/tse")}}));
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(w->ComboSamGame->currentText(), QString("Second Encounter"));
    QCOMPARE(Entries(w->RadioSamPlayer).first(), QString("&1 : SeOne"));

    // Only the Second Encounter's folder set: the First found later comes
    // first in the list, the Second stays chosen.
    GameTree other;
    other.settings = {{"LastPage", "0"}, {"SamTFEPath", other.Folder("games/tse")}};
    HeldSearch second(other.world);
    auto v = other.Open();
    QCOMPARE(ComboEntries(v->ComboSamGame), QStringList({"Second Encounter"}));
    second.Release(Found({{GameFolder::FirstEncounter, other.Folder("games/tfe")}}));
    QVERIFY(WaitForGameSearch(*v));
    QCOMPARE(ComboEntries(v->ComboSamGame), QStringList({"First Encounter", "Second Encounter"}));
    QCOMPARE(v->ComboSamGame->currentText(), QString("Second Encounter"));
  }

  // An edit that waits to be saved is never reloaded by a search's end.
  void theSearchNeverReloadsAnUnsavedEdit() {
    GameTree tree;
    tree.settings.erase("Q3APath");
    tree.settings["LastPage"] = "1";
    HeldSearch search(tree.world);
    auto w = tree.Open();
    ClickItem(w->RadioQ3Engine, 2);
    QCOMPARE(w->EditName->text(), QString("^6Wolf"));
    Activate(*w);
    Press(w->EditName);
    Type(*w, "X");
    search.Release(Found({{GameFolder::Q3A, tree.Folder("games/q3a")}}));
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(w->EditConfigQ3APath->text(), tree.Folder("games/q3a"));
    QCOMPARE(w->EditName->text(), QString("^6WolfX"));
    QVERIFY(w->nameModified);
    // The list follows once the page is chosen again.
    QTest::mouseClick(w->ButtonSave, Qt::LeftButton);
    QCOMPARE(Entries(w->RadioQ3Engine).first(), QString("Quake III Arena - RedGuy"));
  }

  // "Find games" while the start's search runs: that search stops and one
  // for every game takes its place; a second click waits for it.
  void findGamesWhileTheStartsSearchRunsLooksForEveryGame() {
    GameTree tree;
    tree.settings = {{"Q3APath", tree.Folder("typed")}};
    HeldSearch search(tree.world);
    auto w = tree.Open();
    ShowPage(*w, 3);
    QVERIFY(QTest::qWaitFor([&search] { return search.Started() == 1; }));
    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&search] { return search.Started() == 2; }));
    QCOMPARE(search.Stopped(), 1);
    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);  // waits for the running one
    QCOMPARE(search.Wanted(), kAllGames);
    QCOMPARE(w->ButtonConfigFindGames->text(), QString("Searching..."));
    QVERIFY(!w->ButtonConfigFindGames->isEnabled());

    Dialogs::Script().answers.push_back(true);
    search.Release(
        Found({{GameFolder::Q3A, tree.Folder("games/q3a")}, {GameFolder::RtCW, tree.Folder("games/rtcw")}}));
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(search.Started(), 2);
    QCOMPARE(Dialogs::Script().questions.size(), 1);
    QCOMPARE(w->EditConfigQ3APath->text(), tree.Folder("games/q3a"));
    QCOMPARE(w->EditConfigRtCWPath->text(), tree.Folder("games/rtcw"));
    QCOMPARE(w->ButtonConfigFindGames->text(), QString("Fin&d games"));
    QVERIFY(w->ButtonConfigFindGames->isEnabled());
  }

  // A search that ends at its time limit says so where the player looks,
  // without a message box; "Find games" says so in its answer.
  void aSearchStoppedAtItsLimitSaysSo() {
    GameTree tree;
    tree.settings = {{"LastPage", "0"}};
    HeldSearch search(tree.world);
    search.Release(Found({{GameFolder::Q3A, tree.Folder("games/q3a")}}), false);
    auto w = tree.Open();
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(w->EditConfigQ3APath->text(), tree.Folder("games/q3a"));
    QCOMPARE(Placeholders(*w).mid(0, 5),
             QStringList({"The search stopped after 10 s", "The search stopped after 10 s", "",
                          "The search stopped after 10 s", "The search stopped after 10 s"}));
    QCOMPARE(
        w->EditConfigRtCWPath->toolTip(),
        QString("The search for the games stopped after 10 seconds before it had looked everywhere: type "
                "the game's folder here, or click \"Find games\" to look again"));
    QCOMPARE(w->LabelSamHint->text(),
             QString("The search for the games stopped after 10 seconds: set the Serious Sam folder on the "
                     "Config page or click \"Find games\" there."));
    QVERIFY(Dialogs::Script().infos.isEmpty());

    search.Release({}, false);
    QTest::mouseClick(w->ButtonConfigFindGames, Qt::LeftButton);
    QVERIFY(WaitForGameSearch(*w));
    QCOMPARE(Dialogs::Script().infos,
             QStringList({"The search stopped after 10 seconds before it had looked everywhere.\n\nNo games "
                          "were found. Type their folders into the boxes."}));
  }

  // Closing the window while the search runs stops it at once and writes
  // the folders as the boxes hold them: a folder still empty stays empty in
  // the settings, to be looked for again at the next start.
  void closingWhileTheSearchRunsStopsItAndKeepsWhatThePlayerHas() {
    GameTree tree;
    tree.settings = {{"RtCWPath", tree.Folder("games/rtcw")}};
    HeldSearch search(tree.world);
    auto w = tree.Open();
    ShowPage(*w, 3);
    TypeInto(w->EditConfigQ3APath, "~/q3");
    QVERIFY(QTest::qWaitFor([&search] { return search.Started() == 1; }));
    w->close();
    QCOMPARE(search.Stopped(), 1);
    QVERIFY(!w->GameSearchRunning());
    const std::string ini = ReadBytes(QString::fromStdString(tree.world.SettingsPath()));
    for (const std::string line : {"SamTSEPath=\r\n", "SamTFEPath=\r\n", "Q3APath=~/q3\r\n", "Q3TAPath=\r\n"})
      QVERIFY2(ini.find(line) != std::string::npos, ini.c_str());
    QVERIFY(ini.find("RtCWPath=" + tree.Folder("games/rtcw").toStdString() + "\r\n") != std::string::npos);
    // News of the stopped search never reaches the closed window.
    search.Release(Found({{GameFolder::Q3TA, tree.Folder("games/q3a")}}));
    QTest::qWait(0);
    QCOMPARE(w->EditConfigQ3TAPath->text(), QString());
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
    go(kTypedHome);
    QCOMPARE(w->ComboDirectory->Directory(), home.world.NativePath("home"));
    QStringList folders;
    for (int i = 0; i < w->ComboDirectory->count(); ++i)
      folders << w->ComboDirectory->item(i)->text().trimmed();
    QVERIFY2(folders.contains(".q3a") && folders.contains(".local") && folders.contains(".wolf"),
             qPrintable(folders.join(',')));

    go(kTypedHome + "/.q3a/baseq3");
    QCOMPARE(w->EditFilePath->text(), home.world.NativePath("home/.q3a/baseq3"));
    ClickFile(*w, "q3config.cfg");
    QCOMPARE(w->EditName->text(), QString("^1Io^7Quake"));

    go("/no/such/folder");
    QCOMPARE(w->LabelFilePathHint->text(), QString("No such folder."));
    QCOMPARE(w->ComboDirectory->Directory(), home.world.NativePath("home/.q3a/baseq3"));
    QTest::mouseClick(w->ButtonFilePathGo, Qt::LeftButton);  // the Go button does the same
    QCOMPARE(w->LabelFilePathHint->text(), QString("No such folder."));
    go(home.world.Path("home/.wolf/main"));
    QCOMPARE(w->LabelFilePathHint->text(), QString());
    QCOMPARE(w->ComboFiles->count(), 1);
    // The box's hint holds the whole folder, which a long one cuts in the box.
    QVERIFY(w->EditFilePath->toolTip().startsWith(home.world.NativePath("home/.wolf/main") + '\n'));

    // A path to a file opens its folder and selects (loads) the file; one
    // that the chosen file type hides is shown under "All files".
    go(kTypedHome + "/.q3a/baseq3/q3config.cfg");
    QCOMPARE(w->ComboDirectory->Directory(), home.world.NativePath("home/.q3a/baseq3"));
    QCOMPARE(w->ComboFiles->currentItem()->text(), QString("q3config.cfg"));
    QCOMPARE(w->SourceKind, TSourceKind::ConfigFile);
    QCOMPARE(w->EditName->text(), QString("^1Io^7Quake"));
    QCOMPARE(w->LabelFilePathHint->text(), QString());
    PutFile(home.world.Path("home/.wolf/main/readme.txt"), "notes");
    go(home.world.Path("home/.wolf/main/readme.txt"));
    QCOMPARE(w->ComboDirectory->Directory(), home.world.NativePath("home/.wolf/main"));
    QCOMPARE(w->ComboFilter->currentText(), QString("All files (*.*)"));
    QCOMPARE(w->ComboFiles->currentItem()->text(), QString("readme.txt"));
  }
};

QTEST_MAIN(GameDiscoveryTest)
#include "game_discovery_test.moc"
