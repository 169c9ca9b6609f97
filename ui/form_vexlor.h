// The program's one window (unit UnitVexlor).
//
// Controls are public members named as the window's design names them; each
// control's Qt object name is the same name, so tests and automation find it
// with findChild. Places are logical pixels for a client area of 559 x 570.
//
// Event handlers are ordinary member functions. Events coming from Qt reach
// them through RunEvent (ui/run_event.h), which shows an error in the error
// box; handlers call each other directly and let errors pass.
//
// FormCreate, FormClose, LoadSettings, SaveSettings, TimerTimer, the fade
// panel handlers and ButtonExitClick live in form_vexlor.cpp; the handlers of
// choosing, editing and saving live in form_vexlor_handlers.cpp; finding the
// games' folders and going to a typed folder live in form_vexlor_folders.cpp;
// each engine game's own name rules in form_vexlor_engine_names.cpp.
#pragma once

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QRect>
#include <QShowEvent>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/engine_games.h"
#include "discovery/game_search.h"
#include "gamefiles/save_plan.h"
#include "gamefiles/unit_files.h"
#include "gamefiles/unit_keys.h"
#include "markup/engine_colours.h"
#include "markup/preview.h"
#include "markup/tags.h"
#include "settings/settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace vexlor {

class PreviewPanel;
class TAdvRadioGroup;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TFilterComboBox;
class TPageControl;
class TPathCaption;
class TPanel;
class TSpinEdit;
class TValidatorEdit;
class tURLLabel;

inline constexpr const char* kProgramTitle = "Quillfex v1.4";
inline constexpr const char* kInitialCaption = "Quillfex";

// Where the window finds its surroundings. Empty members mean the real ones;
// tests point them at temporary folders and fake registries.
struct TFormVexlorEnvironment {
  std::string appDir;        // the program's folder, ending with the separator
  std::string settingsPath;  // the settings file; default SettingsFilePath(appDir)
  MachineStringReader readRegistry;
  WindowsPathMapper mapPath;
  EnvironmentReader environment;  // for the home folder, typed folders and game discovery
  // Looks for the wanted games, asking `stop` before each step; runs on a
  // thread of its own. Null: the real search (RealGameSearch).
  std::function<GameSearchResult(const GameSet& wanted, const std::function<bool()>& stop)> findGames;
};

class TFormVexlor : public QWidget {
  Q_OBJECT

 public:
  explicit TFormVexlor(TFormVexlorEnvironment environment = {}, QWidget* parent = nullptr);
  ~TFormVexlor() override;

  // ---- Controls directly on the window, in tab order ----
  TPageControl* PageMenu = nullptr;
  QWidget* PageMenuSam = nullptr;
  QWidget* PageMenuQ3 = nullptr;
  QWidget* PageMenuFiles = nullptr;
  QWidget* PageMenuConfig = nullptr;
  QWidget* PageMenuInfo = nullptr;
  QGroupBox* GroupTalk = nullptr;
  QStackedWidget* PageEdit = nullptr;  // tabs hidden
  QWidget* PageEditSam = nullptr;
  QWidget* PageEditQ3 = nullptr;
  QLineEdit* EditName = nullptr;
  QComboBox* ComboBackFlash = nullptr;
  PreviewPanel* PanelView = nullptr;
  QPushButton* ButtonKillTags = nullptr;
  QPushButton* ButtonSave = nullptr;
  QPushButton* ButtonExit = nullptr;
  QLabel* LabelBackFlash = nullptr;
  QLabel* LabelNameLength = nullptr;   // the edited text's length against the game's limit
  QLabel* LabelNameTooLong = nullptr;  // shown below it while that length is over the limit
  QTimer* Timer = nullptr;

  // ---- Page "Serious Sam" ----
  TAdvRadioGroup* RadioSamPlayer = nullptr;
  QComboBox* ComboSamGame = nullptr;
  // The Tag of ComboSamGame: the pending game index from the settings.
  int ComboSamGameTag = 0;
  // Why the chosen game's players cannot be listed; empty when they can.
  QLabel* LabelSamHint = nullptr;
  TPathCaption* LabelQ3NameSource = nullptr;  // which file gives the name the selected game uses

  // ---- Page "Q3 Engine" ----
  TAdvRadioGroup* RadioQ3Engine = nullptr;
  // The configuration file of each entry of RadioQ3Engine: a game's base
  // folder, a mod or a profile; or, after a game's entries, every file of
  // that game at once (EngineConfigEntry::all).
  std::vector<EngineConfigEntry> engineEntries;

  // ---- Page "Files" ----
  QGroupBox* GroupFile = nullptr;
  TDirectoryListBox* ComboDirectory = nullptr;
  TDriveComboBox* ComboDrive = nullptr;
  TFilterComboBox* ComboFilter = nullptr;
  TFileListBox* ComboFiles = nullptr;
  QLabel* LabelFilePath = nullptr;
  QLineEdit* EditFilePath = nullptr;  // the folder shown, or one typed to go to
  QPushButton* ButtonFilePathGo = nullptr;
  QLabel* LabelFilePathHint = nullptr;

  // ---- Page "Config" ----
  QGroupBox* GroupConfig = nullptr;
  QLineEdit* EditConfigPathSSTFE = nullptr;
  QLineEdit* EditConfigPathSSTSE = nullptr;
  QLineEdit* EditConfigQ3APath = nullptr;
  QLineEdit* EditConfigQ3TAPath = nullptr;
  QLineEdit* EditConfigRtCWPath = nullptr;
  // The folder boxes of the engine games after the first three, in the place
  // of the RtCW box; the combo box above it picks which one is shown.
  std::array<QLineEdit*, kGameFolderCount - kFirstAddedGame> EditConfigAddedPaths{};
  // The home folder boxes of the engine games, in the same place, after them
  // in the combo box.
  std::array<QLineEdit*, kGameFolderCount - kFirstEngineGame> EditConfigHomePaths{};
  QComboBox* ComboConfigEngineGame = nullptr;
  QLabel* LabelConfigPathSSTFE = nullptr;
  QLabel* LabelConfigPathSSTSE = nullptr;
  QLabel* LabelConfigQ3APath = nullptr;
  QLabel* LabelConfigQ3TAPath = nullptr;
  QLabel* LabelConfigRtCWPath = nullptr;
  QCheckBox* CheckConfigDblClickAdd = nullptr;
  QCheckBox* CheckConfigBackup = nullptr;
  QCheckBox* CheckConfigEnginePreview = nullptr;
  TPanel* PanelConfigFade1 = nullptr;
  TPanel* PanelConfigFade2 = nullptr;
  QLabel* LabelConfigFade1 = nullptr;
  QLabel* LabelConfigFade2 = nullptr;
  QPushButton* ButtonConfigFindGames = nullptr;

  // ---- Page "Info" ----
  QGroupBox* GroupInfo = nullptr;
  QPlainTextEdit* MemoInfo = nullptr;
  tURLLabel* EmailInfo = nullptr;

  // ---- Page PageEditSam of PageEdit ----
  TAdvRadioGroup* GroupFunction = nullptr;
  TValidatorEdit* EditAddColor = nullptr;
  QPushButton* ButtonColor = nullptr;
  TSpinEdit* EditAddFlash = nullptr;
  TValidatorEdit* EditAddTrans = nullptr;
  QPushButton* ButtonAddFunction = nullptr;

  // ---- Page PageEditQ3 of PageEdit ----
  QGroupBox* GroupQ3Color = nullptr;
  std::array<TPanel*, 10> PanelQ3Color{};  // made by FormCreate, freed by FormClose

  // ---- Group GroupTalk ----
  QToolButton* ButtonTalkAdd = nullptr;
  QToolButton* ButtonTalkDelete = nullptr;
  QLabel* LabelTalkAction = nullptr;
  QComboBox* ComboTalkAction = nullptr;
  QLabel* LabelTalkKey = nullptr;
  QComboBox* ComboTalkKeys = nullptr;

  // ---- Editor state (all zero, false or empty before FormCreate) ----
  TSourceKind SourceKind = TSourceKind::None;
  bool nameModified = false;
  bool talkModified = false;
  bool talkEditing = false;
  bool q3Mode = false;
  bool talkAvailable = false;
  std::string appDir;       // ends with the separator
  std::string samGamePath;  // ends with the separator
  std::string playerName;   // bytes
  // The edited parts as the source's files were read (or saved): Save merges
  // an edit into a file that another program changed since.
  std::string nameRead;
  std::vector<TalkBlock> talksRead;
  // FlashPhase, backgroundColor and renderBusy of the preview.
  PreviewState preview;

  // The module state of the game-file units.
  UnitKeys keys;
  UnitFiles files{keys};
  // The files of the "All of <game>" entry selected on the "Q3 Engine" page,
  // each as read when it was selected; empty while another entry is.
  ConfigTargets engineTargets;

  // ---- Start and close (form_vexlor.cpp) ----
  void FormCreate();
  void FormClose();
  void LoadSettings();
  void SaveSettings();
  const std::string& SettingsPath() const { return settingsPath_; }

  // ---- Preview (form_vexlor.cpp) ----
  void TimerTimer();
  // Restarts the preview timer when it sleeps (it stops while the preview
  // shows a picture that nothing moves); call it after anything that can
  // change what the preview draws. Events from Qt do so after every handler.
  void WakePreview();
  void PanelConfigFade1Click();
  void PanelConfigFade2Click();

  // ---- Choosing what is edited (form_vexlor_handlers.cpp) ----
  void PageMenuChange();
  void ComboSamGameSelect();
  // The player picked a game in ComboSamGame (asks first about an edit not
  // saved yet).
  void ComboSamGamePicked();
  void FillPlayerList();
  void RadioSamPlayerClick();
  void RadioSamPlayerEnter();
  void LoadPlayerControls();
  void FillEngineList();
  void RadioQ3EngineClick();
  void RadioQ3EngineEnter();
  void ComboFilesClick();
  void ShowEditPage();
  void UpdateTalkGroup();

  // ---- Talk actions and the edit box (form_vexlor_handlers.cpp) ----
  void ComboTalkActionChange();
  void ComboTalkKeysChange();
  void ButtonTalkAddClick();
  void ButtonTalkDeleteClick();
  void EditNameChange();
  // Shows the edit box's length against what the game keeps of it: a Quake
  // III engine name's bytes, a Serious Sam name's visible characters, a talk
  // text's bytes against the chat limit.
  void UpdateNameLength();

  // ---- Each engine game's own name rules (form_vexlor_engine_names.cpp) ----
  // The engine game whose entry of the Q3 Engine page is being edited; null
  // when the name edited is no engine game's entry (a file of the browser,
  // Serious Sam).
  const EngineGame* EditedEngineGame() const;
  // The colour codes of the Quake III engine name edited: its game's, else
  // Quake III's.
  const EngineColours& EditedEngineColours() const;
  // Bytes of the name edited that its game keeps.
  std::size_t EditedEngineNameLimit() const;
  // Shows the name length against the limit of the name edited, and the
  // colour swatches in its game's colours: a digit that makes no colour
  // code in that game has none.
  void ShowEngineRules();
  // An entry's name as the page lists it: as its game draws it, without
  // its colour codes.
  static QString ListedEngineName(const std::string& name, const EngineGame& game);

  // ---- Game folders and typed folders (form_vexlor_folders.cpp) ----
  // The folder boxes in the order of GameFolder.
  std::array<QLineEdit*, kGameFolderCount> GameFolderBoxes() const;
  // A folder box of the Config page: a game's folder, or an engine game's
  // home folder.
  struct FolderBox {
    QLineEdit* box;
    GameFolder game;
    bool home;
  };
  // Every folder box: the game folders in the order of GameFolder, then the
  // home folders.
  std::vector<FolderBox> AllFolderBoxes() const;
  // An engine game's folders as its boxes name them.
  EngineFolders EngineFoldersOf(GameFolder game) const;
  // The folder a folder box names: "~" and variables expanded, ending with
  // the separator; empty for an empty box.
  std::string GameFolderOf(const QLineEdit* box) const;
  // Notes in each folder box's hint that its folder came from the settings
  // file; returns the games whose folders are empty.
  GameSet NoteGameFolderOrigins(const SettingsValues& values);
  // Starts looking for the games on a thread of its own (a running search
  // is cancelled); `asked` when the player clicked "Find games". The
  // start's search takes a folder from the game's installer entry in the
  // registry first, as the settings do, and looks for the others. The empty
  // boxes say that the search runs until GameSearchFinished.
  void StartGameSearch(const GameSet& wanted, bool asked);
  // True while a search for the games runs or its result waits to be taken.
  bool GameSearchRunning() const { return search_ != nullptr; }
  // Takes the result of the search: fills the boxes still empty that the
  // player did not touch meanwhile, and for "Find games" asks about the
  // others. Runs on the window's thread when the search has ended.
  void GameSearchFinished();
  void ButtonConfigFindGamesClick();
  // The player changed a folder box: its hint says so.
  void GameFolderBoxEdited(QLineEdit* box);
  void ButtonFilePathGoClick();
  void ShowSamFolderHint();

  // ---- Saving and exit ----
  void ButtonSaveClick();  // form_vexlor_handlers.cpp
  void ButtonExitClick();  // form_vexlor.cpp
  // An edit that Save has not written yet: a changed name or talk action,
  // or text typed into the name box.
  bool HasUnsavedEdit() const;  // form_vexlor_handlers.cpp
  // Before a choice replaces the edited source, or the window closes
  // (`quitting`): with an edit not saved yet, asks Save / Discard / Cancel.
  // True when the choice may go on (saved, or discarded: the flags cleared);
  // false for Cancel or a save that stopped.
  bool SaveOrDiscardEdits(bool quitting = false);  // form_vexlor_handlers.cpp

  // ---- Tag commands (form_vexlor_handlers.cpp) ----
  void InsertTagAtCursor(const std::string& tag);
  void ButtonAddFunctionClick();
  void GroupFunctionDblClick();
  void ButtonColorClick();
  void ButtonKillTagsClick();
  void Q3SwatchClick(TPanel* Sender);

  // ---- Helpers ----
  // Sets EditName's text from code: clears the modified state before the
  // change event fires and puts the caret at the start. Setting the text it
  // already holds fires nothing and keeps the caret and the selection.
  void SetEditNameText(const QString& text);
  void SetEditNameBytes(const std::string& bytes);
  std::string EditNameBytes() const;

  // True between FormClose's start and the window's end.
  bool Closing() const { return closed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void BuildTalkGroup();
  void BuildMenuPages();
  void BuildEditPages();
  void WireEvents();
  // The tab order follows the controls' places on the window and each page.
  void OrderTabStops();
  void FreeSwatches();
  void ApplyAnchors();
  // Puts the window inside its screen's free area (when first shown).
  void PlaceOnScreen();

  void SetFolderHint(QLineEdit* box, const QString& hint);
  // Shows on the Config page whether a search runs or stopped early.
  void ShowGameSearchState();
  // GameSearchFinished as an event of its own.
  void TakeGameSearch();
  void ShowFolderHint(QLineEdit* box);
  // True when the player edited the box while the search ran.
  bool Edited(const QLineEdit* box) const;
  // True when the search looks for the box's folder: its game is wanted, and
  // the box is empty and was not edited meanwhile.
  bool SearchFills(const FolderBox& folder) const;

  TFormVexlorEnvironment environment_;
  std::string home_;
  std::string settingsPath_;
  SettingsFileState settingsRead_;  // the settings file as read at start
  bool settingsKept_ = false;       // the settings could not be read: nothing is written back
  bool closed_ = false;
  bool surfaceBound_ = false;
  QElapsedTimer lastTick_;  // since the last tick of the preview timer
  bool placed_ = false;
  std::string browserClicked_;  // the file clicked last in the file browser
  int samGameShown_ = -1;       // the game of ComboSamGame whose players are listed
  // The search for the games and what it is for: the games looked for,
  // whether the player asked for it, and the boxes the player edited while
  // it ran (never filled by it).
  std::unique_ptr<GameSearch> search_;
  GameSet searchWanted_{};
  bool searchAsked_ = false;
  std::vector<const QLineEdit*> editedDuringSearch_;
  bool searchStoppedEarly_ = false;  // the last search ended at its time limit
  // What the start left to the first search's end: the file browser went to
  // the First Encounter's profiles and the settings' Serious Sam game.
  bool startFillPending_ = false;
  bool startBrowserDefault_ = false;  // the settings named no folder for the browser
  QString startDirectory_;            // the browser's folder after the start
  int startSamGame_ = 0;
  // Controls that follow the window's size: their places at the design size,
  // whether they keep their distance to the bottom edge, and whether they
  // stretch to keep their distance to the right edge.
  struct Anchor {
    QWidget* widget;
    QRect place;
    bool bottom, stretchWidth;
  };
  std::vector<Anchor> anchors_;
};

}  // namespace vexlor
