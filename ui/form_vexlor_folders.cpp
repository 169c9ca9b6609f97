// The game folders: where each came from (the settings file, the registry,
// or game discovery), the "Find games" button, the typed folders with "~"
// and variables, the hint on the "Serious Sam" page when a game's folder
// cannot be listed, and the folder box of the "Files" page.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "discovery/engine_games.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/dialogs.h"
#include "ui/file_browser.h"
#include "ui/form_vexlor.h"
#include "ui/page_control.h"
#include "ui/qt_text.h"
#include "ui/run_event.h"

namespace vexlor {
namespace {

constexpr const char* kFromSettings = "From the settings file";
constexpr const char* kFromRegistry = "From the game's installer entry in the registry";
constexpr const char* kNotFound = "Not found: type the game's folder here, or click \"Find games\"";
constexpr const char* kTyped = "Typed in this box";
constexpr const char* kOriginProperty = "vexlorFolderOrigin";
// The origin of a folder that the start's search took from the registry.
constexpr const char* kInstallerOrigin = "the game's installer entry in the registry";

// How often a search's result that waits for a dialog or a handler to end
// is offered again.
constexpr int kSearchRetryMs = 100;

QString FoundHint(const FoundFolder& found) { return "Found in " + PathToQString(found.origin); }

// A folder box's folder as the Config page names it.
QString FolderNameOf(const TFormVexlor::FolderBox& folder) {
  const std::size_t game = static_cast<std::size_t>(folder.game);
  if (game == 0) return QStringLiteral("Serious Sam TFE");
  if (game == 1) return QStringLiteral("Serious Sam TSE");
  return QString::fromLatin1(EngineGameOf(folder.game)->shortName) +
         (folder.home ? QStringLiteral(" home folder") : QString());
}

// What the search found for a folder box.
const std::optional<FoundFolder>& FoundFor(const GameSearchResult& result,
                                           const TFormVexlor::FolderBox& folder) {
  return (folder.home ? result.homes : result.found)[static_cast<std::size_t>(folder.game)];
}

}  // namespace

std::array<QLineEdit*, kGameFolderCount> TFormVexlor::GameFolderBoxes() const {
  std::array<QLineEdit*, kGameFolderCount> boxes = {
      EditConfigPathSSTFE, EditConfigPathSSTSE, EditConfigQ3APath, EditConfigQ3TAPath, EditConfigRtCWPath};
  std::copy(EditConfigAddedPaths.begin(), EditConfigAddedPaths.end(), boxes.begin() + kFirstAddedGame);
  return boxes;
}

std::vector<TFormVexlor::FolderBox> TFormVexlor::AllFolderBoxes() const {
  std::vector<FolderBox> all;
  const auto boxes = GameFolderBoxes();
  for (std::size_t i = 0; i < kGameFolderCount; ++i)
    all.push_back({boxes[i], static_cast<GameFolder>(i), false});
  for (std::size_t i = 0; i < EditConfigHomePaths.size(); ++i)
    all.push_back({EditConfigHomePaths[i], EngineGames()[i].folder, true});
  return all;
}

EngineFolders TFormVexlor::EngineFoldersOf(GameFolder game) const {
  const std::size_t index = static_cast<std::size_t>(game);
  return {GameFolderOf(GameFolderBoxes()[index]),
          GameFolderOf(EditConfigHomePaths[index - kFirstEngineGame])};
}

std::string TFormVexlor::GameFolderOf(const QLineEdit* box) const {
  std::string folder =
      ExpandFolderText(QStringToPath(box->text()), home_, environment_.environment, kWindowsFolderForm);
  if (!folder.empty() && folder.back() != kPathSeparator && folder.back() != '/') folder += kPathSeparator;
  return folder;
}

// A folder box's hint: the whole folder, which a long one does not show in
// the box, above where it came from.
void TFormVexlor::SetFolderHint(QLineEdit* box, const QString& hint) {
  box->setProperty(kOriginProperty, hint);
  ShowFolderHint(box);
}

void TFormVexlor::ShowFolderHint(QLineEdit* box) {
  const QString origin = box->property(kOriginProperty).toString();
  box->setToolTip(box->text().isEmpty() ? origin : box->text() + QLatin1Char('\n') + origin);
  // Set from code, the box shows the end of its folder: the folder's own name.
  if (!box->hasFocus()) box->end(false);
}

bool TFormVexlor::Edited(const QLineEdit* box) const {
  return std::find(editedDuringSearch_.begin(), editedDuringSearch_.end(), box) != editedDuringSearch_.end();
}

bool TFormVexlor::SearchFills(const FolderBox& folder) const {
  return searchWanted_[static_cast<std::size_t>(folder.game)] && !Edited(folder.box) &&
         folder.box->text().isEmpty();
}

void TFormVexlor::GameFolderBoxEdited(QLineEdit* box) {
  SetFolderHint(box, QString::fromLatin1(box->text().isEmpty() ? kNotFound : kTyped));
  box->setPlaceholderText(QString());
  if (!search_) return;
  // What the player types stays: the running search leaves this box alone.
  editedDuringSearch_.push_back(box);
}

GameSet TFormVexlor::NoteGameFolderOrigins(const SettingsValues& v) {
  GameSet empty{};
  for (const FolderBox& folder : AllFolderBoxes()) {
    const bool none =
        (folder.home ? HomeFolderSetting(v, folder.game) : FolderSetting(v, folder.game)).empty();
    empty[static_cast<std::size_t>(folder.game)] |= none;
    SetFolderHint(folder.box, QString::fromLatin1(none ? kNotFound : kFromSettings));
  }
  return empty;
}

void TFormVexlor::StartGameSearch(const GameSet& wanted, bool asked) {
  search_.reset();  // a search still running is cancelled: this one replaces it
  searchWanted_ = wanted;
  searchAsked_ = asked;
  editedDuringSearch_.clear();
  searchStoppedEarly_ = false;
  bool any = false;
  for (const bool w : wanted) any |= w;
  if (!any) {
    startFillPending_ = false;
    ShowGameSearchState();
    return;
  }
  auto find = environment_.findGames;
  if (!find) {
    find = [home = home_, environment = DiscoveryEnvironment(environment_.environment),
            prefix = environment_.environment("WINEPREFIX")](const GameSet& games,
                                                             const std::function<bool()>& stop) {
      return RealGameSearch(home, environment, prefix, games)(stop);
    };
  }
  GameSearchJob job = [find, wanted, installerFirst = !asked, machine = environment_.readRegistry,
                       mapPath = environment_.mapPath](const std::function<bool()>& stop) {
    // The settings' rule first: an installer's entry in the registry names
    // the game's folder. Null readers: the real registry, read here.
    GameSearchResult fromInstaller;
    GameSet rest = wanted;
    if (installerFirst) {
      const MachineStringReader read = machine ? machine : OpenMachineStringReader();
      for (std::size_t i = 0; i < kGameFolderCount; ++i) {
        if (!wanted[i]) continue;
        if (stop()) return GameSearchResult{fromInstaller.found, false, {}};
        const std::string folder = GameFolderFromRegistry(static_cast<GameFolder>(i), read, mapPath);
        if (folder.empty()) continue;
        fromInstaller.found[i] = FoundFolder{folder, kInstallerOrigin};
        rest[i] = false;
      }
    }
    bool any = false;
    for (const bool r : rest) any |= r;
    GameSearchResult result = any ? find(rest, stop) : fromInstaller;
    for (std::size_t i = 0; i < kGameFolderCount; ++i)
      if (fromInstaller.found[i]) result.found[i] = fromInstaller.found[i];
    return result;
  };
  // The news goes to the window's thread as an event; the window cancels the
  // search (and waits for its thread) before it goes, so `this` is alive.
  search_ = std::make_unique<GameSearch>(std::move(job), kGameSearchTimeLimit, [this] {
    QMetaObject::invokeMethod(
        this, [this] { TakeGameSearch(); }, Qt::QueuedConnection);
  });
  ShowGameSearchState();
}

void TFormVexlor::ShowGameSearchState() {
  const QString seconds = QString::number(kGameSearchTimeLimit.count());
  for (const FolderBox& folder : AllFolderBoxes()) {
    QLineEdit* box = folder.box;
    const bool searched = SearchFills(folder);
    if (search_ && searched) {
      box->setPlaceholderText(QStringLiteral("Searching..."));
      SetFolderHint(
          box, "Looking for the game where it is installed; the search stops after " + seconds + " seconds");
    } else if (searchStoppedEarly_ && searched) {
      box->setPlaceholderText("The search stopped after " + seconds + " s");
      SetFolderHint(box, "The search for the games stopped after " + seconds +
                             " seconds before it had looked everywhere: type the game's folder here, or "
                             "click \"Find games\" to look again");
    } else {
      box->setPlaceholderText(QString());
    }
  }
  const bool playerWaits = search_ && searchAsked_;
  ButtonConfigFindGames->setText(playerWaits ? QStringLiteral("Searching...")
                                             : QStringLiteral("Fin&d games"));
  ButtonConfigFindGames->setEnabled(!playerWaits);
}

void TFormVexlor::TakeGameSearch() {
  RunEvent(this, [this] { GameSearchFinished(); });
  WakePreview();
}

void TFormVexlor::GameSearchFinished() {
  if (closed_ || !search_ || !search_->Finished()) return;  // news of a search cancelled since
  // A question or a colour dialog is open, or a handler runs: the folders
  // must not change under it. Taken once it is done.
  if (QApplication::activeModalWidget() || detail::EventDepth() > 1) {
    QTimer::singleShot(kSearchRetryMs, this, [this] { TakeGameSearch(); });
    return;
  }
  const GameSearchResult result = search_->Result();
  // Searches cancelled are never heard of: an incomplete one met its time limit.
  searchStoppedEarly_ = !result.complete;
  search_.reset();
  std::array<bool, kGameFolderCount> filled{};
  std::vector<FolderBox> others;
  QStringList otherLines;
  for (const FolderBox& folder : AllFolderBoxes()) {
    const std::size_t i = static_cast<std::size_t>(folder.game);
    const std::optional<FoundFolder>& found = FoundFor(result, folder);
    if (!searchWanted_[i] || Edited(folder.box) || !found) continue;
    if (folder.box->text().isEmpty()) {
      folder.box->setText(PathToQString(found->folder));
      SetFolderHint(folder.box, found->origin == kInstallerOrigin ? QString::fromLatin1(kFromRegistry)
                                                                  : FoundHint(*found));
      filled[i] = true;
    } else if (searchAsked_ && GameFolderOf(folder.box) != found->folder) {
      others.push_back(folder);
      otherLines << FolderNameOf(folder) + ": " + PathToQString(found->folder);
    }
  }
  for (const FolderBox& folder : AllFolderBoxes())
    if (SearchFills(folder)) SetFolderHint(folder.box, QString::fromLatin1(kNotFound));
  ShowGameSearchState();

  // What the start left for this moment: the file browser goes to the
  // profiles of a First Encounter found now, unless the player moved it.
  if (startFillPending_) {
    startFillPending_ = false;
    if (filled[0] && startBrowserDefault_ && browserClicked_.empty() &&
        ComboDirectory->Directory() == startDirectory_)
      ComboDirectory->SetDirectory(
          PathToQString(ResolveBuiltPath(GameFolderOf(EditConfigPathSSTFE) + "Players") + kPathSeparator));
  }
  // The page shown lists the games of the folders filled now, unless an
  // edit there waits to be saved. The settings' Serious Sam game is still
  // the one to choose when the game list has had no entries yet; a game
  // chosen from the list stays chosen.
  const bool samFilled = filled[0] || filled[1];
  bool engineFilled = false;
  for (std::size_t i = kFirstEngineGame; i < kGameFolderCount; ++i) engineFilled |= filled[i];
  if (samFilled && ComboSamGame->count() == 0) ComboSamGameTag = startSamGame_;
  const int page = PageMenu->ActivePageIndex();
  if (!HasUnsavedEdit() && ((page == 0 && samFilled) || (page == 1 && engineFilled))) {
    if (page == 0 && filled[0] && ComboSamGame->count() > 0) ComboSamGameTag = 1;  // the Second Encounter
    PageMenuChange();
  } else if (page == 0) {
    ShowSamFolderHint();
  }

  if (!searchAsked_) return;
  const QString stopped = searchStoppedEarly_
                              ? "The search stopped after " + QString::number(kGameSearchTimeLimit.count()) +
                                    " seconds before it had looked everywhere.\n\n"
                              : QString();
  if (!others.empty()) {
    const QString question = stopped + "Games were also found in other folders than the ones set:\n\n" +
                             otherLines.join(QLatin1Char('\n')) + "\n\nUse these folders instead?";
    if (Dialogs::AskYesNo(this, question)) {
      for (const FolderBox& folder : others) {
        folder.box->setText(PathToQString(FoundFor(result, folder)->folder));
        SetFolderHint(folder.box, FoundHint(*FoundFor(result, folder)));
      }
    }
    return;
  }
  bool anyFilled = false, anyFound = false;
  for (std::size_t i = 0; i < kGameFolderCount; ++i) {
    anyFilled |= filled[i];
    anyFound |= result.found[i].has_value() || result.homes[i].has_value();
  }
  if (anyFilled) {
    if (!stopped.isEmpty()) Dialogs::ShowInfo(this, stopped.trimmed());
    return;
  }
  Dialogs::ShowInfo(
      this, stopped + (anyFound ? QStringLiteral("The games found are in the folders already set.")
                                : QStringLiteral("No games were found. Type their folders into the boxes.")));
}

void TFormVexlor::ButtonConfigFindGamesClick() {
  if (search_ && searchAsked_) return;  // the player's search runs already
  // A search of the start looks only for the empty folders: this one looks
  // for every game and takes its place.
  StartGameSearch(kAllGames, true);
}

void TFormVexlor::ShowSamFolderHint() {
  QString hint;
  const bool samSearched = searchWanted_[0] || searchWanted_[1];
  if (ComboSamGame->count() == 0 && search_ && samSearched) {
    hint = QStringLiteral("Looking for the Serious Sam games...");
  } else if (ComboSamGame->count() == 0 && searchStoppedEarly_ && samSearched) {
    hint = "The search for the games stopped after " + QString::number(kGameSearchTimeLimit.count()) +
           " seconds: set the Serious Sam folder on the Config page or click \"Find games\" there.";
  } else if (ComboSamGame->count() == 0) {
    hint = QStringLiteral(
        "No Serious Sam folder is set: set one on the Config page or click \"Find games\" there.");
  } else if (!samGamePath.empty()) {
    const QString folder = PathToQString(samGamePath);
    if (!FolderExists(samGamePath))
      hint = "The folder " + folder + " does not exist. Correct it on the Config page.";
    else if (!FolderExists(ResolveBuiltPath(samGamePath + "Players")))
      hint = "The folder " + folder + " holds no Players folder: is it the game's folder?";
  }
  LabelSamHint->setText(hint);
  LabelSamHint->setToolTip(hint);
}

void TFormVexlor::ButtonFilePathGoClick() {
  const QString typed = EditFilePath->text().trimmed();
  const std::string folder =
      ExpandFolderText(QStringToPath(typed), home_, environment_.environment, kWindowsFolderForm);
  if (!folder.empty() && ComboDirectory->SetDirectory(PathToQString(folder))) {
    LabelFilePathHint->clear();
    return;
  }
  // A path to a file: its folder opens and the file is selected (which
  // loads it), under "All files" when the chosen file type hides it.
  const QFileInfo file(PathToQString(folder));
  if (!folder.empty() && file.isFile() && ComboDirectory->SetDirectory(file.absolutePath())) {
    LabelFilePathHint->clear();
    auto find = [this, &file] { return ComboFiles->findItems(file.fileName(), Qt::MatchExactly); };
    if (find().isEmpty()) {
      ComboFilter->setCurrentIndex(ComboFilter->count() - 1);
      ComboFiles->SetMask(ComboFilter->Mask());
    }
    const auto found = find();
    if (!found.isEmpty()) ComboFiles->setCurrentItem(found.first());
    return;
  }
  LabelFilePathHint->setText(typed.isEmpty() ? QStringLiteral("Type a folder to go to.")
                                             : QStringLiteral("No such folder."));
}

}  // namespace vexlor
