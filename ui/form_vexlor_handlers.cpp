// The window's handlers for choosing what is edited, editing talk actions,
// saving and the tag commands.
//
// Done in form_vexlor.cpp: FormCreate, FormClose, LoadSettings, SaveSettings,
// TimerTimer, PanelConfigFade1Click, PanelConfigFade2Click, ButtonExitClick,
// SetEditNameText / SetEditNameBytes / EditNameBytes.
//
// Every handler is wired to its event in form_vexlor.cpp (through RunEvent);
// handlers call each other directly and let errors pass, so an error stops
// the running handler and every handler that called it.
//
// The file readers keep the unedited parts of the file read last, and the
// writers write only into that very file. Every file name the window builds
// therefore goes through BuiltPath (resolved once, the same way), so a reader
// and the later writer of the same file get the same path string.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "discovery/engine_games.h"
#include "gamefiles/engine_rules.h"
#include "gamefiles/save_plan.h"
#include "gamefiles/unit_files.h"
#include "gamefiles/unit_keys.h"
#include "markup/tags.h"
#include "platform/io.h"
#include "platform/letter_case.h"
#include "platform/paths.h"
#include "ui/adv_radio_group.h"
#include "ui/dialogs.h"
#include "ui/file_browser.h"
#include "ui/form_vexlor.h"
#include "ui/name_edit.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/path_caption.h"
#include "ui/qt_text.h"
#include "ui/spin_edit.h"
#include "ui/validator_edit.h"

namespace vexlor {
namespace {

constexpr const char* kFirstEncounter = "First Encounter";
constexpr const char* kSecondEncounter = "Second Encounter";
constexpr const char* kKillTagsQuestion = "Do you really want to delete all tags?";
constexpr std::string_view kNewTalkName = "New";
constexpr std::string_view kNoKey = "None";
constexpr const char* kUnsavedQuestion = "Your changes have not been saved. Save them before going on?";
constexpr const char* kUnsavedExitQuestion = "Your changes have not been saved. Save them before quitting?";
constexpr const char* kChangedQuestion =
    " has changed since it was loaded (the game or another program wrote it).\n\nApply your change to the "
    "file as it is now, keeping the other change? Overwrite loses the other change.";
constexpr const char* kConflictQuestion =
    " was changed there too (the same name or talk actions). Keep yours? No keeps the one in the file.";

// A file the window names itself: a game folder (empty, or ending with the
// separator), a folder below it and the file's name.
std::string BuiltPath(const std::string& gameFolder, const char* folder, const char* name) {
  return ResolveBuiltPath(gameFolder + folder + kPathSeparator + name);
}

// A file of Serious Sam player N: the name made from `pattern` in `folder`.
std::string PlayerFilePath(const std::string& gamePath, const char* folder, const char* pattern, int player) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, player);
  return BuiltPath(gamePath, folder, name);
}

std::string ProfilePath(const std::string& gamePath, int player) {
  return PlayerFilePath(gamePath, "Players", "Player%d.plr", player);
}

std::string ControlsPath(const std::string& gamePath, int player) {
  return PlayerFilePath(gamePath, "Controls", "controls%d.ctl", player);
}

// The extension of the file name at the end of the path: from its last "."
// on, or empty.
std::string ExtensionOf(const std::string& path) {
  const std::size_t nameStart = path.find_last_of(std::string("/") + kPathSeparator);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) return {};
  return path.substr(dot);
}

std::string HexDigits(Color color) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", RedOf(color), GreenOf(color), BlueOf(color));
  return text;
}

// The files an engine game runs at start for an entry of the "Q3 Engine"
// page: the entry's configuration file, and the folders where the game
// finds autoexec.cfg and the files run with exec, in its file system's
// order (EngineSearchFolders): its home folder's, then its install folder's.
GameScripts EngineScripts(const TFormVexlor& form, int index) {
  const EngineConfigEntry& entry = form.engineEntries[std::size_t(index)];
  GameScripts scripts{entry.path,
                      EngineSearchFolders(entry, EngineFolderOrder(form.EngineFoldersOf(entry.game)))};
  scripts.multiplayerArchives = EngineGameOf(entry.game)->multiplayerArchives;
  return scripts;
}

// After the entries of `game`, from `first` on, the entry that saves one
// name to each of their files at once, when two or more have one.
void AddAllOfGame(TFormVexlor& form, const EngineGame& game, std::size_t first, QStringList& items,
                  QStringList& states) {
  const std::optional<EngineConfigEntry> all =
      AllOfGameEntry(std::span<const EngineConfigEntry>(form.engineEntries).subspan(first));
  if (!all) return;
  form.engineEntries.push_back(*all);
  const std::size_t files = MembersOfAll(form.engineEntries, form.engineEntries.size() - 1).written.size();
  items << QStringLiteral("All of %1 (%2 files)").arg(QString::fromLatin1(game.name)).arg(files);
  states << QStringLiteral("1");
}

// A save from the "All of <game>" entry `index`: one question lists every
// file written, their backups, and the entries left out; No writes nothing.
void AskForAllOfGame(TFormVexlor& form, SaveQuestions& questions, int index) {
  std::vector<std::string> notYet;
  for (const std::size_t i : MembersOfAll(form.engineEntries, std::size_t(index)).notYet)
    notYet.push_back(form.engineEntries[i].path);
  questions.confirmFiles = [&form, notYet,
                            backups = questions.makeBackups](const std::vector<std::string>& paths) {
    return Dialogs::AskYesNo(&form, MessageToQString(SaveToFilesQuestion(paths, backups, notYet)));
  };
}

// Selecting an "All of <game>" entry: each of its files read into a kept
// state of its own; the box shows the first one's name (the base game's).
void ReadAllOfGame(TFormVexlor& form, int index) {
  const AllOfGame members = MembersOfAll(form.engineEntries, std::size_t(index));
  std::vector<GameScripts> starts;
  for (const std::size_t i : members.written) starts.push_back(EngineScripts(form, int(i)));
  form.engineTargets.Read(starts);
  const std::string name = form.engineTargets.Count() > 0 ? form.engineTargets.NameRead(0) : std::string();
  form.nameRead = name;
  form.SetEditNameBytes(name);
  form.nameModified = false;
  form.UpdateTalkGroup();
  form.LabelQ3NameSource->SetCaption(
      QStringLiteral(
          "Save writes the name to the %1 files of %2 listed above, each where the game takes it from.")
          .arg(form.engineTargets.Count())
          .arg(QString::fromLatin1(EngineGameOf(form.engineEntries[std::size_t(index)].game)->name)),
      QString());
}

// The name an entry's game uses, for the list; false when a file or an
// archive of its start cannot be read (selecting the entry says why).
bool ReadEntryName(TFormVexlor& form, int index, std::string& name) {
  try {
    return form.files.ReadGameConfig(EngineScripts(form, index), name);
  } catch (const IoError&) {
    return false;
  }
}

// Where the name the game uses comes from, and where Save writes it.
QString NameSourceCaption(const UnitFiles& files, const GameScripts& scripts) {
  const QString source = PathToQString(Quoted(files.linesSource.path));
  if (!files.ConfigNameSet)
    return QStringLiteral("No file sets the name: the game uses its default. Save adds the name to ") +
           source + QStringLiteral(".");
  if (!files.ConfigNameEntry.empty())
    return QStringLiteral("The name comes from ") + AnsiToQString(Quoted(files.ConfigNameEntry)) +
           QStringLiteral(" in ") + source + QStringLiteral(", an archive Save cannot change.");
  if (files.linesSource.path == scripts.configPath)
    return QStringLiteral("The name comes from ") + source + QStringLiteral(".");
  return QStringLiteral("The name comes from ") + source +
         QStringLiteral(", which the game runs after its configuration file; Save writes it there.");
}

// ComboTalkAction from the TalkList: entry i is talk action i. No selection.
void RefillTalkActions(TFormVexlor& form) {
  form.ComboTalkAction->clear();
  const TalkList& talks = form.keys.Talks();
  for (std::size_t i = 0; i < talks.Count(); ++i)
    form.ComboTalkAction->addItem(AnsiToQString(talks.Name(std::ptrdiff_t(i))));
  form.ComboTalkAction->setCurrentIndex(-1);
}

// Both talk-action lists from the model: the actions and the free keys.
void RefillTalkLists(TFormVexlor& form) {
  RefillTalkActions(form);
  form.ComboTalkKeys->clear();
  for (const std::string& key : form.keys.Keys()) form.ComboTalkKeys->addItem(AnsiToQString(key));
  form.ComboTalkKeys->setCurrentIndex(-1);
}

// The selected talk action's index, or -1 when none (or one the list lost).
int SelectedTalk(const TFormVexlor& form) {
  const int index = form.ComboTalkAction->currentIndex();
  if (index < 0 || std::size_t(index) >= form.keys.Talks().Count()) return -1;
  return index;
}

// Reads a controls file. When the read fails, the reader has already emptied
// the talk actions: the lists are refilled from the emptied model and the
// talk controls disabled before the error goes on, so no list entry names an
// action that is gone.
bool ReadControlsGuarded(TFormVexlor& form, const std::string& path) {
  try {
    const bool read = form.files.ReadControlsFile(path);
    form.talksRead = TalkBlocksOf(form.keys);
    return read;
  } catch (...) {
    form.talkAvailable = false;
    form.UpdateTalkGroup();
    RefillTalkLists(form);
    throw;
  }
}

// The file selected in the browser, or empty.
std::string BrowserPath(const TFormVexlor& form) { return QStringToPath(form.ComboFiles->FileName()); }

}  // namespace

// ---------------------------------------------------------------------------
// Choosing what is edited

void TFormVexlor::PageMenuChange() {
  switch (PageMenu->ActivePageIndex()) {
    case 0: {
      SourceKind = TSourceKind::SamPlayer;
      q3Mode = false;
      int wanted = ComboSamGame->currentIndex();
      if (ComboSamGameTag != 0) {
        wanted = ComboSamGameTag;
        ComboSamGameTag = 0;
      }
      ComboSamGame->clear();
      if (!EditConfigPathSSTFE->text().isEmpty()) ComboSamGame->addItem(QString::fromLatin1(kFirstEncounter));
      if (!EditConfigPathSSTSE->text().isEmpty())
        ComboSamGame->addItem(QString::fromLatin1(kSecondEncounter));
      if (ComboSamGame->count() > 0) ComboSamGame->setCurrentIndex(0);
      if (wanted >= 0 && wanted < ComboSamGame->count()) ComboSamGame->setCurrentIndex(wanted);
      ComboSamGameSelect();
      ShowEditPage();
      UpdateTalkGroup();
      break;
    }
    case 1:
      SourceKind = TSourceKind::Q3Game;
      q3Mode = true;
      talkAvailable = false;  // talk actions belong to a Serious Sam source
      FillEngineList();
      ShowEditPage();
      UpdateTalkGroup();
      break;
    default: break;
  }
}

void TFormVexlor::ComboSamGamePicked() {
  const int picked = ComboSamGame->currentIndex();
  if (HasUnsavedEdit()) {
    // Asked while the game whose players are listed is still shown.
    ComboSamGame->setCurrentIndex(samGameShown_);
    if (!SaveOrDiscardEdits()) return;
    ComboSamGame->setCurrentIndex(picked);
  }
  ComboSamGameSelect();
}

void TFormVexlor::ComboSamGameSelect() {
  samGameShown_ = ComboSamGame->currentIndex();
  samGamePath.clear();
  const QString game = ComboSamGame->currentIndex() >= 0 ? ComboSamGame->currentText() : QString();
  if (game == QLatin1String(kFirstEncounter))
    samGamePath = GameFolderOf(EditConfigPathSSTFE);
  else if (game == QLatin1String(kSecondEncounter))
    samGamePath = GameFolderOf(EditConfigPathSSTSE);
  FillPlayerList();
  RadioSamPlayerClick();
}

void TFormVexlor::FillPlayerList() {
  const int remembered = RadioSamPlayer->ItemIndex();
  RadioSamPlayer->SetItemsAndStates({}, {});
  QStringList items;
  QStringList states;
  for (int n = 0; n < 8; ++n) {
    const QString number = QStringLiteral("&%1").arg(n + 1);
    const std::string path = ProfilePath(samGamePath, n);
    std::string name;
    if (!FileExists(path)) {
      items << number + QStringLiteral(" not found");
      states << QStringLiteral("0");
    } else if (!files.ReadPlayerFile(path, name)) {
      items << number + QStringLiteral(" not found!");
      states << QStringLiteral("0");
    } else {
      items << number + QStringLiteral(" : ") + AnsiToQString(StripTags(name));
      states << QStringLiteral("1");
    }
  }
  RadioSamPlayer->SetItemsAndStates(items, states);
  RadioSamPlayer->SetItemIndex(remembered);
  ShowSamFolderHint();
}

void TFormVexlor::RadioSamPlayerClick() {
  talkEditing = false;
  talkModified = false;
  LoadPlayerControls();
  const int player = RadioSamPlayer->ItemIndex();
  if (player < 0) return;
  // No existence test: a missing profile of a selected player is an error.
  files.ReadPlayerFile(ProfilePath(samGamePath, player), playerName);
  nameRead = playerName;
  SetEditNameBytes(playerName);
}

void TFormVexlor::RadioSamPlayerEnter() {
  talkEditing = false;
  SetEditNameBytes(playerName);
}

void TFormVexlor::LoadPlayerControls() {
  talkAvailable = false;
  const int player = RadioSamPlayer->ItemIndex();
  if (player >= 0) {
    const std::string path = ControlsPath(samGamePath, player);
    if (FileExists(path)) talkAvailable = ReadControlsGuarded(*this, path);
  }
  UpdateTalkGroup();
  RefillTalkLists(*this);
}

void TFormVexlor::FillEngineList() {
  const int remembered = RadioQ3Engine->ItemIndex();
  RadioQ3Engine->SetItemsAndStates({}, {});
  QStringList items;
  QStringList states;
  engineEntries.clear();
  for (const EngineGame& game : EngineGames()) {
    const std::size_t index = static_cast<std::size_t>(game.folder);
    const EngineFolders folders = EngineFoldersOf(game.folder);
    // The folder a greyed entry names: the home folder when there is one.
    const std::string folder = folders.home.empty() ? folders.install : folders.home;
    // The games added to the first three are listed once they have a folder.
    if (index >= kFirstAddedGame && folder.empty()) continue;
    std::vector<EngineConfigEntry> entries = EngineConfigEntries(game.folder, folders);
    // An empty folder looks in the current folder.
    if (entries.empty())
      entries.push_back(
          {game.baseFolder, {}, BuiltPath(folder, game.baseFolder, game.configFiles[0]), false, game.folder});
    const QString title = QString::fromLatin1(game.name);
    const std::size_t first = engineEntries.size();
    for (EngineConfigEntry& entry : entries) {
      QString item = title;
      if (&entry != &entries.front() || !entry.profile.empty()) {
        if (!EqualIgnoringCase(entry.mod, game.baseFolder)) item += " / " + AnsiToQString(entry.mod);
        if (!entry.profile.empty()) item += " / " + AnsiToQString(entry.profile);
      }
      // A game of two configuration files names the second one.
      const std::string_view second = game.configFiles[1] ? game.configFiles[1] : "";
      if (!second.empty() && entry.path.size() > second.size() &&
          EqualIgnoringCase(std::string_view(entry.path).substr(entry.path.size() - second.size()), second))
        item += QStringLiteral(" (") + QString::fromLatin1(second.data()) + QStringLiteral(")");
      if (entry.exists || FileExists(entry.path)) {
        entry.exists = true;
        std::string name;
        engineEntries.push_back(entry);
        const bool read = ReadEntryName(*this, int(engineEntries.size()) - 1, name);
        engineEntries.pop_back();
        items << item + (read ? QStringLiteral(" - ") + ListedEngineName(name, game)
                              : QStringLiteral(" - its name cannot be read"));
        states << QStringLiteral("1");
      } else {
        // A greyed entry says why: its folder does not exist, or holds no
        // configuration file where the game keeps it. An empty folder looks
        // in the current folder.
        if (folder.empty())
          items << item;
        else if (!FolderExists(folder))
          items << item + QStringLiteral(" - its folder does not exist");
        else
          items << item + QStringLiteral(" - no %1 in %2")
                              .arg(QLatin1String(game.configFiles[0]), AnsiToQString(entry.mod));
        states << QStringLiteral("0");
      }
      engineEntries.push_back(std::move(entry));
    }
    AddAllOfGame(*this, game, first, items, states);
  }
  RadioQ3Engine->SetItemsAndStates(items, states);
  // Reselecting runs RadioQ3EngineClick, which reads the selected entry's file last.
  RadioQ3Engine->SetItemIndex(remembered < int(engineEntries.size()) ? remembered : -1);
}

void TFormVexlor::RadioQ3EngineClick() {
  talkAvailable = false;
  const int game = RadioQ3Engine->ItemIndex();
  ShowEngineRules();
  LabelQ3NameSource->SetCaption(QString(), QString());
  engineTargets.Clear();
  if (game < 0) return;
  if (engineEntries[std::size_t(game)].all) return ReadAllOfGame(*this, game);
  // No existence test: a missing file of a selected game is an error.
  std::string name;
  const GameScripts scripts = EngineScripts(*this, game);
  SetEditNameBytes(name);  // no other game's name stays when the read fails
  files.ReadGameConfig(scripts, name);
  nameRead = name;
  SetEditNameBytes(name);
  nameModified = false;
  UpdateTalkGroup();
  LabelQ3NameSource->SetCaption(NameSourceCaption(files, scripts),
                                PathToQString(Quoted(files.linesSource.path)));
}

void TFormVexlor::RadioQ3EngineEnter() {
  // The focus coming into the list reads the selected game again; a name
  // typed and not saved yet stays.
  if (HasUnsavedEdit()) return;
  RadioQ3EngineClick();
}

void TFormVexlor::ComboFilesClick() {
  SetEditNameText(QString());
  // Why a profile was refused: said in the error box once the window shows
  // the (empty) source, so the player never takes it for an empty name.
  std::string refusal;
  const std::string path = BrowserPath(*this);
  browserClicked_ = path;
  const std::string extension = ExtensionOf(path);
  if (extension == ".plr") {
    SourceKind = TSourceKind::PlayerFile;
    talkAvailable = false;
    talkEditing = false;
    q3Mode = false;
    std::string name;
    if (!files.ReadPlayerFile(path, name)) refusal = files.profileRefusal;
    nameRead = name;
    SetEditNameBytes(name);
  } else if (extension == ".ctl") {
    SourceKind = TSourceKind::ControlsFile;
    talkAvailable = true;
    talkEditing = true;
    q3Mode = false;
    ReadControlsGuarded(*this, path);
    RefillTalkLists(*this);
    if (ComboTalkAction->count() > 0) ComboTalkAction->setCurrentIndex(0);
    ComboTalkActionChange();
  } else if (extension == ".cfg") {
    SourceKind = TSourceKind::ConfigFile;
    talkAvailable = false;
    talkEditing = false;
    q3Mode = true;
    std::string name;
    files.ReadConfigFile(path, name);
    nameRead = name;
    SetEditNameBytes(name);
  }
  UpdateTalkGroup();
  ShowEditPage();
  if (!refusal.empty()) ThrowIoError("Cannot load " + Quoted(path) + " as a player profile", refusal);
}

void TFormVexlor::ShowEditPage() {
  PageEdit->setCurrentWidget(q3Mode ? PageEditQ3 : PageEditSam);
  ShowEngineRules();  // the limit and the colours go with the kind of text edited
}

void TFormVexlor::UpdateTalkGroup() {
  // Only a Serious Sam player or controls file can save talk actions.
  const bool enabled =
      talkAvailable && (SourceKind == TSourceKind::SamPlayer || SourceKind == TSourceKind::ControlsFile);
  for (QWidget* control :
       std::initializer_list<QWidget*>{GroupTalk, ButtonTalkAdd, ButtonTalkDelete, LabelTalkAction,
                                       LabelTalkKey, ComboTalkAction, ComboTalkKeys})
    control->setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Talk actions and the edit box

void TFormVexlor::ComboTalkActionChange() {
  talkEditing = true;
  const int index = SelectedTalk(*this);
  if (index < 0) return;
  const QELTTalk& talk = keys.Talks().Talk(index);
  SetEditNameBytes(talk.Text);
  int keyIndex = -1;
  for (int i = 0; i < ComboTalkKeys->count() && keyIndex < 0; ++i)
    if (EqualIgnoringCase(QStringToAnsi(ComboTalkKeys->itemText(i)), talk.Key)) keyIndex = i;
  ComboTalkKeys->setCurrentIndex(keyIndex);
}

void TFormVexlor::ComboTalkKeysChange() {
  const int index = SelectedTalk(*this);
  if (index < 0) return;
  keys.UpdateTalk(index, NotChangeMarker, QStringToAnsi(ComboTalkKeys->currentText()), NotChangeMarker);
  talkEditing = true;
  talkModified = true;
}

void TFormVexlor::ButtonTalkAddClick() {
  talkEditing = true;
  talkModified = true;
  const int index = keys.AddTalk(kNewTalkName, kNoKey, "");
  RefillTalkActions(*this);
  ComboTalkAction->setCurrentIndex(index);
  ComboTalkActionChange();
}

void TFormVexlor::ButtonTalkDeleteClick() {
  talkEditing = true;
  talkModified = true;
  const int index = SelectedTalk(*this);
  if (index < 0) return;
  keys.DeleteTalk(index);
  RefillTalkActions(*this);
  if (ComboTalkAction->count() > 0) ComboTalkAction->setCurrentIndex(index > 0 ? index - 1 : 0);
  ComboTalkActionChange();
}

void TFormVexlor::EditNameChange() {
  if (!EditName->isModified()) return;
  // A typed talk text renames its action after the text without tags.
  auto editTalkText = [this](int index) {
    const std::string text = EditNameBytes();
    talkModified = true;
    keys.UpdateTalk(index, TalkActionName(StripTags(text)), NotChangeMarker, text);
    RefillTalkActions(*this);
    ComboTalkAction->setCurrentIndex(index);
  };
  switch (SourceKind) {
    case TSourceKind::None: break;
    case TSourceKind::SamPlayer:
      if (!talkEditing) {
        if (RadioSamPlayer->ItemIndex() >= 0) {
          nameModified = true;
          playerName = EditNameBytes();
        }
      } else if (const int index = SelectedTalk(*this); index >= 0) {
        editTalkText(index);
      }
      break;
    case TSourceKind::Q3Game:
      if (RadioQ3Engine->ItemIndex() >= 0) nameModified = true;
      break;
    case TSourceKind::PlayerFile:
    case TSourceKind::ConfigFile: nameModified = true; break;
    case TSourceKind::ControlsFile:
      if (const int index = SelectedTalk(*this); index >= 0) editTalkText(index);
      break;
  }
}

void TFormVexlor::UpdateNameLength() {
  const std::string text = EditNameBytes();
  std::size_t length = text.size();
  std::size_t limit = EditedEngineNameLimit();
  const char* unit = "bytes";
  if (talkEditing && !q3Mode) {
    limit = SamChatLimit;
  } else if (!q3Mode) {
    length = SamBoxLength(text);
    limit = SamNameLimit;
    unit = "characters";
  }
  const bool over = length > limit;
  LabelNameLength->setText(QStringLiteral("%1/%2 %3").arg(length).arg(limit).arg(QLatin1String(unit)));
  LabelNameLength->setAccessibleDescription(over ? LabelNameTooLong->text() : QString());
  LabelNameTooLong->setVisible(over);
}

// ---------------------------------------------------------------------------
// Saving

void TFormVexlor::ButtonSaveClick() {
  SaveRequest request;
  request.source = SourceKind;
  request.nameModified = nameModified;
  request.talkModified = talkModified;
  request.nameTyped = EditName->isModified();
  request.browserClicked = browserClicked_;
  request.name = EditNameBytes();
  if (SourceKind == TSourceKind::SamPlayer) {
    request.chosen = RadioSamPlayer->ItemIndex();
    request.name = playerName;  // the box may be showing a talk text
    if (request.chosen >= 0) {
      request.profilePath = ProfilePath(samGamePath, request.chosen);
      request.controlsPath = ControlsPath(samGamePath, request.chosen);
    }
  } else if (SourceKind == TSourceKind::Q3Game) {
    request.chosen = RadioQ3Engine->ItemIndex();
    // The name goes into the file the game takes it from, as read last.
    if (request.chosen >= 0 && engineEntries[std::size_t(request.chosen)].all) {
      request.targets = &engineTargets;
    } else if (request.chosen >= 0) {
      const std::string config = engineEntries[std::size_t(request.chosen)].path;
      request.configPath = files.configScripts.configPath == config ? files.linesSource.path : config;
    }
  }
  request.nameRead = nameRead;
  request.talksRead = talksRead;
  const SavePlan plan = SavePlan::For(request, files);
  // A file that changed since it was read (the game or another copy of the
  // program wrote it) is overwritten only when the player says so; No ends
  // the save, keeping the files and the edits.
  SaveQuestions questions;
  questions.makeBackups = CheckConfigBackup->isChecked();
  questions.changedFile = [this](const std::string& path) {
    return Dialogs::AskChanged(this, PathToQString(Quoted(path)) + QString::fromLatin1(kChangedQuestion));
  };
  questions.keepMineInConflict = [this](const std::string& path) {
    return Dialogs::AskYesNo(this, PathToQString(Quoted(path)) + QString::fromLatin1(kConflictQuestion));
  };
  if (request.targets) AskForAllOfGame(*this, questions, request.chosen);
  if (!plan.Run(files, questions)) return;
  // What the files hold now is what the next save merges into.
  if (plan.WritesName()) nameRead = request.name;
  if (plan.WritesTalk()) {
    talksRead = TalkBlocksOf(keys);
    // The actions merged into a changed file are the ones listed now.
    const int selected = ComboTalkAction->currentIndex();
    RefillTalkActions(*this);
    if (selected < ComboTalkAction->count()) ComboTalkAction->setCurrentIndex(selected);
  }
  if (plan.WritesName()) nameModified = false;
  if (plan.WritesTalk()) talkModified = false;
  EditName->setModified(false);
  PageMenuChange();
}

bool TFormVexlor::HasUnsavedEdit() const { return nameModified || talkModified || EditName->isModified(); }

bool TFormVexlor::SaveOrDiscardEdits(bool quitting) {
  if (!HasUnsavedEdit()) return true;
  switch (
      Dialogs::AskUnsaved(this, QString::fromLatin1(quitting ? kUnsavedExitQuestion : kUnsavedQuestion))) {
    case Dialogs::Unsaved::Save: ButtonSaveClick(); return !HasUnsavedEdit();
    case Dialogs::Unsaved::Discard:
      nameModified = false;
      talkModified = false;
      EditName->setModified(false);
      return true;
    case Dialogs::Unsaved::Cancel: break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Tag commands

void TFormVexlor::InsertTagAtCursor(const std::string& tag) {
  const QString inserted = AnsiToQString(tag);
  const QString text = EditName->text();
  // The selection the box shows, even where Qt dropped it behind its back.
  const TNameEdit::Selection shown = static_cast<const TNameEdit*>(EditName)->ShownSelection();
  const int start = shown.start;
  const int length = shown.length;
  SetEditNameText(text.left(start) + inserted + text.mid(start + length));
  EditName->setFocus();
  EditName->setCursorPosition(start + int(inserted.size()));
  EditName->setModified(true);
  EditNameChange();
}

void TFormVexlor::ButtonAddFunctionClick() {
  std::string tag;
  switch (GroupFunction->ItemIndex()) {
    case 0: tag = "^c" + PadZeros(QStringToAnsi(EditAddColor->text()), 6); break;
    case 1: tag = "^b"; break;
    case 2: tag = "^i"; break;
    case 3: tag = "^f" + QStringToAnsi(EditAddFlash->text()); break;
    case 4: tag = "^a" + PadZeros(QStringToAnsi(EditAddTrans->text()), 2); break;
    case 5: tag = "^r"; break;
    case 6: tag = "^C"; break;
    case 7: tag = "^B"; break;
    case 8: tag = "^I"; break;
    case 9: tag = "^F"; break;
    case 10: tag = "^A"; break;
    default: return;
  }
  InsertTagAtCursor(tag);
}

void TFormVexlor::GroupFunctionDblClick() {
  if (CheckConfigDblClickAdd->isChecked()) ButtonAddFunctionClick();
}

void TFormVexlor::ButtonColorClick() {
  const std::int32_t start = ParseHexColor(PadZeros(QStringToAnsi(EditAddColor->text()), 6), 1);
  Color color = start < 0 ? 0 : Color(start);
  if (!Dialogs::ChooseColor(this, color)) return;
  EditAddColor->setText(QString::fromLatin1(HexDigits(color).c_str()));
}

void TFormVexlor::ButtonKillTagsClick() {
  if (!Dialogs::AskYesNo(this, QString::fromLatin1(kKillTagsQuestion))) return;
  const std::string text = EditNameBytes();
  SetEditNameBytes(q3Mode ? StripColourCodes(text, EditedEngineColours()) : StripTags(text));
  EditName->setModified(true);
  EditNameChange();
}

void TFormVexlor::Q3SwatchClick(TPanel* Sender) {
  if (!Sender) return;
  std::string tag = "^";
  tag += std::to_string(Sender->Tag());
  InsertTagAtCursor(tag);
}

}  // namespace vexlor
