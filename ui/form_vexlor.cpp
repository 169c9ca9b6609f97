#include "ui/form_vexlor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <limits>

#include "discovery/engine_games.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/adv_radio_group.h"
#include "ui/dialogs.h"
#include "ui/file_browser.h"
#include "ui/fonts.h"
#include "ui/group_box_style.h"
#include "ui/name_edit.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/path_caption.h"
#include "ui/pictures.h"
#include "ui/preview_panel.h"
#include "ui/qt_text.h"
#include "ui/run_event.h"
#include "ui/spin_edit.h"
#include "ui/url_label.h"
#include "ui/validator_edit.h"

#ifndef VEXLOR_AUTHOR_MAIL
#define VEXLOR_AUTHOR_MAIL "vexlor-author@example.invalid"
#endif

namespace vexlor {

namespace {

constexpr int kDesignWidth = 559;
constexpr int kDesignHeight = 570;
constexpr int kOuterWidth = 567;
constexpr int kOuterHeight = 597;
constexpr int kComboItemHeight = 13;
// The menu pages' height at the design size, and the least the menu keeps of
// its height in a window lower than the design (the pages scroll then): the
// window is never lower than the design by more than the difference.
constexpr int kMenuHeight = 217;
constexpr int kPageHeight = 184;
constexpr int kLeastMenuHeight = 100;
constexpr int kLeastHeight = kDesignHeight - (kMenuHeight - kLeastMenuHeight);
constexpr const char* kHexKeys = "0123456789abcdefABCDEF";
constexpr const char* kFileFilter =
    "All game files|*.plr;*.ctl;*.cfg|Sam Player files (*.plr)|*.plr|Sam Control files (*.ctl)|*.ctl|"
    "Q3 Config files (*.cfg)|*.cfg|All files (*.*)|*.*";
constexpr const char* kExitQuestion = "Do you really want to quit?";
constexpr const char* kFilePathHint = "Type or paste a folder, or a file's path, then press Enter";

// "MS Sans Serif" at 8 points, and the information text's comic face.
QFont WindowFont() { return FontOf(WindowFontFamilies(), 8); }
QFont InfoFont() { return FontOf(InfoFontFamilies(), 8); }

// Names a control for findChild and for assistive tools (a caption's "&",
// which marks its mnemonic, is not said).
template <class W>
W* Named(W* widget, const char* name, const QString& accessible = {}) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setAccessibleName(accessible.isEmpty() ? QString::fromLatin1(name)
                                                 : QString(accessible).remove(QLatin1Char('&')));
  return widget;
}

// Runs `hook` whenever `watched` changes its size.
class ResizeHook : public QObject {
 public:
  ResizeHook(QWidget* watched, std::function<void()> hook) : QObject(watched), hook_(std::move(hook)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Resize) hook_();
    return QObject::eventFilter(object, event);
  }

 private:
  std::function<void()> hook_;
};

// Keeps `child` filling its parent.
void FillParent(QWidget* child) {
  QWidget* parent = child->parentWidget();
  new ResizeHook(parent, [child, parent] { child->setGeometry(parent->rect()); });
  child->setGeometry(parent->rect());
}

// A drop-down list that only offers its items, with 13-pixel items. The
// list that drops down (a view with a style sheet, slow to make) is made
// when it first drops down, not while the window starts.
class DropDownListBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  void showPopup() override {
    if (!itemView_) {
      itemView_ = new QListView(this);
      itemView_->setUniformItemSizes(true);
      itemView_->setStyleSheet(QStringLiteral("QListView::item { height: %1px; }").arg(kComboItemHeight));
      setView(itemView_);
    }
    QComboBox::showPopup();
  }

 private:
  QListView* itemView_ = nullptr;
};

QComboBox* DropDownList(QWidget* parent) {
  auto* combo = new DropDownListBox(parent);
  combo->setEditable(false);
  return combo;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption, int left, int top, int width = -1,
              int height = 13) {
  auto* label = Named(new QLabel(caption, parent), name, caption);
  // Labels size themselves to their caption; the width given is the least.
  label->setGeometry(left, top, std::max(width, label->sizeHint().width()), std::max(height, 13));
  return label;
}

QString InfoText() {
  const QString mail = QString::fromUtf8(VEXLOR_AUTHOR_MAIL);
  QStringList lines;
  lines
      << QString::fromLatin1(kProgramTitle)
      << "Edits the player names and talk actions of Serious Sam and the player names of the Quake III "
         "engine games, with their formatting tags and colour codes."
      << ""
      << "The menu:"
      << "Serious Sam - choose an Encounter and all eight players are listed with their names. Select a "
         "player and edit the name with the editing functions below. Talk actions: \"Add new Action\" adds "
         "one, \"Remove Action\" removes the chosen one; pick an action in the \"Talk Action\" list, type "
         "what "
         "it says in the editing box and give it a key in the \"Talk Key\" list. Only keys that no other "
         "game "
         "function uses can be chosen."
      << "Q3 Engine - select a game and edit its player name. A greyed game says why it cannot be "
         "chosen, for example that its folder holds no configuration file."
      << "Files - open any player profile (.plr), controls file (.ctl) or configuration file (.cfg) "
         "directly. "
         "Type or paste a folder into \"Go to folder\" and press Enter to go there; a file's path opens "
         "its folder and the file."
      << "Config - the game folders. Empty folders are looked up at start in the registry and where the "
         "games "
         "keep their files (the Linux ports' folders, Steam libraries, Wine prefixes); \"Find games\" looks "
         "again. Hold the mouse over a folder to see all of it and where it came from; a folder may start "
         "with ~ "
         "and name "
         "variables such as $HOME. Clear a folder to have it looked up again at the next start. The flashing "
         "preview background fades between two "
         "colours (click a colour to change it) at the speed chosen under \"Flashing background\". "
         "\"Double-click on function adds function\" lets a double click on a function insert it. \"Make "
         "backup\" keeps a copy of each file (its name followed by _Backup) before it is overwritten. "
         "\"Preview as the game draws it\" shows a name in the preview exactly as the other players see it: "
         "as the Serious Engine draws it in the chat, or as a Quake III engine server passes it on."
      << ""
      << "The editor:"
      << "Editing box - the name, or the text of a talk action, with its tags."
      << "Preview box - shows the name as the game draws it, flashing included."
      << "Length - beside the preview, the name's length against what the game keeps of it (letters for a "
         "Serious Sam name, bytes for a Quake III engine name or a talk text); \"Too long!\" when it is over."
      << "Function selector (Serious Sam only) - choose a function, set its colour, speed or opacity and "
         "click \"Add Function at Cursor\"."
      << "Colour selector (Quake III engine games only) - click a colour to insert its code at the cursor."
      << "Flashing background - lets the preview background flash at the chosen speed."
      << "Kill all tags - removes every tag from the editing box."
      << "Save - writes the changes to the game's files. Before another player, game or file is chosen, a "
         "page that loads one is shown, or the program is left, changes not saved yet are asked about: Save "
         "them, Discard them or Cancel the choice. A file that another program changed since it was loaded "
         "is asked about: your change is applied to it as it is now, keeping the other change, unless you "
         "choose to overwrite it."
      << "Keys - Alt with the underlined letter of a button or page uses it; Tab reaches every control, "
         "the colours included, and Space or Enter chooses a colour."
      << ""
      << "Example: the talk action \"TextYouTipped\" on the key x becomes this block in the controls file:"
      << "Button"
      << " Name: QELT Talk TextYouTipped"
      << " Key1: x"
      << " Key2: None"
      << " Pressed:  say(\"TextYouTipped\");"
      << " Released: ;"
      << "The key can be changed inside the game afterwards."
      << ""
      << "Please report problems by mail to " + mail + "."
      << "----------------------------------------"
      << "Version history"
      << "1.4 - Return to Castle Wolfenstein; backups before saving; files opened directly from the Files "
         "page."
      << "1.3 - Quake III Arena and Team Arena names with the colour selector."
      << "1.2 - Talk actions: add, remove, retext and rebind them."
      << "1.1 - Flashing preview background; double click on a function adds it."
      << "1.0 - First version: Serious Sam player names with the animated preview.";
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TFormVexlor::TFormVexlor(TFormVexlorEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
  setObjectName(QStringLiteral("FormVexlor"));
  setWindowTitle(QString::fromLatin1(kInitialCaption));
  setFont(WindowFont());
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);
  setWindowIcon(ProgramIcon());
  // Smaller, the controls would overlap: they keep their design places.
  setMinimumSize(kDesignWidth, kLeastHeight);
  resize(kDesignWidth, kDesignHeight);

  {
    // A line edit lays its text out once in the application's font while it
    // is made, before it takes the window's font. With the window's font as
    // the application's meanwhile, the desktop's font (which no control of
    // the window shows) is not loaded at start; dialogs keep the desktop's.
    const QFont desktopFont = QApplication::font();
    QApplication::setFont(font());
    BuildControls();
    QApplication::setFont(desktopFont);
  }
  for (QGroupBox* group : findChildren<QGroupBox*>()) group->setStyle(TGroupBoxStyle::Instance());
  WireEvents();
  Timer->start();
  RunEvent(this, [this] { FormCreate(); });
  OrderTabStops();
}

void TFormVexlor::OrderTabStops() {
  auto chain = [](std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
      if (!widget) continue;
      if (previous) QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  };
  // The window: the pages, the talk actions, the name box, the editing
  // functions below it, then the column at the right.
  chain({ComboTalkKeys, EditName});
  chain({ButtonAddFunction, PanelQ3Color[0], PanelQ3Color[1], PanelQ3Color[2], PanelQ3Color[3],
         PanelQ3Color[4], PanelQ3Color[5], PanelQ3Color[6], PanelQ3Color[7], PanelQ3Color[8], PanelQ3Color[9],
         ComboBackFlash, ButtonKillTags, ButtonSave, ButtonExit});
  // "Files": the drives above the folders, then the file types, the files
  // and the folder box.
  chain({ComboDrive, ComboDirectory, ComboFilter, ComboFiles, EditFilePath, ButtonFilePathGo});
  // "Config": the left column from the top, then the right one.
  chain({EditConfigPathSSTFE, EditConfigPathSSTSE, CheckConfigEnginePreview, PanelConfigFade1,
         PanelConfigFade2, CheckConfigDblClickAdd, EditConfigQ3APath, EditConfigQ3TAPath,
         ComboConfigEngineGame, EditConfigRtCWPath});
  QWidget* afterBoxes = EditConfigRtCWPath;
  for (const FolderBox& folder : AllFolderBoxes()) {
    // The boxes in the place of the RtCW box, in the order of the combo box.
    if (!folder.home && static_cast<std::size_t>(folder.game) < kFirstAddedGame) continue;
    chain({afterBoxes, folder.box});
    afterBoxes = folder.box;
  }
  chain({afterBoxes, CheckConfigBackup, ButtonConfigFindGames});
}

TFormVexlor::~TFormVexlor() {
  search_.reset();
  Timer->stop();
  if (surfaceBound_) PanelView->ReleaseSurface();
}

void TFormVexlor::BuildControls() {
  // Directly on the window, in tab order.
  PageMenu = Named(new TPageControl(this), "PageMenu", "Menu");
  BuildMenuPages();
  GroupTalk = Named(new QGroupBox(QStringLiteral(" Talk actions "), this), "GroupTalk", "Talk actions");
  GroupTalk->setGeometry(8, 216, 545, 105);
  BuildTalkGroup();
  PageEdit = Named(new QStackedWidget(this), "PageEdit", "Editing functions");
  PageEdit->setGeometry(4, 383, 445, 185);
  BuildEditPages();
  EditName = Named(new TNameEdit(this), "EditName", "Name");  // keeps its selection without the focus
  EditName->setGeometry(8, 327, 545, 21);
  EditName->setMaxLength(std::numeric_limits<int>::max());
  ComboBackFlash = Named(DropDownList(this), "ComboBackFlash", "Flashing background");
  ComboBackFlash->setGeometry(456, 439, 97, 21);
  ComboBackFlash->addItems({"no flash", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  PanelView = Named(new PreviewPanel(this), "PanelView", "Preview");
  PanelView->setGeometry(8, 351, 545, 25);
  ButtonKillTags =
      Named(new QPushButton(QStringLiteral("&Kill all tags"), this), "ButtonKillTags", "Kill all tags");
  ButtonKillTags->setGeometry(456, 471, 99, 25);
  ButtonSave = Named(new QPushButton(QStringLiteral("&Save"), this), "ButtonSave", "Save");
  ButtonSave->setGeometry(456, 503, 99, 25);
  ButtonExit = Named(new QPushButton(QStringLiteral("E&xit"), this), "ButtonExit", "Exit");
  ButtonExit->setGeometry(456, 535, 99, 25);
  LabelBackFlash = Label(this, "LabelBackFlash", QStringLiteral("Flas&hing background"), 456, 423, 99);
  // In the free place right of the editing functions, below the preview.
  LabelNameLength = Label(this, "LabelNameLength", QString(), 456, 383, 99);
  LabelNameLength->setAccessibleName(QStringLiteral("Name length"));
  LabelNameTooLong = Label(this, "LabelNameTooLong", QStringLiteral("Too long!"), 456, 399, 99);
  {
    QPalette p = LabelNameTooLong->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    LabelNameTooLong->setPalette(p);
    LabelNameTooLong->hide();
  }
  LabelBackFlash->setBuddy(ComboBackFlash);
  for (QPushButton* button : {ButtonKillTags, ButtonSave, ButtonExit}) button->setAutoDefault(false);
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(kTickMs);

  // Anchors of the controls directly on the window.
  // GroupTalk keeps its place at the top left.
  auto anchor = [this](QWidget* w, bool bottom, bool stretch) {
    anchors_.push_back({w, w->geometry(), bottom, stretch});
  };
  PageMenu->setGeometry(0, 0, kDesignWidth, kMenuHeight);
  anchor(PageMenu, false, true);
  anchor(GroupTalk, false, false);
  anchor(PageEdit, true, false);
  anchor(EditName, true, true);
  anchor(ComboBackFlash, true, false);
  anchor(PanelView, true, true);
  anchor(ButtonKillTags, true, false);
  anchor(ButtonSave, true, false);
  anchor(ButtonExit, true, false);
  anchor(LabelBackFlash, true, false);
  anchor(LabelNameLength, true, false);
  anchor(LabelNameTooLong, true, false);
}

void TFormVexlor::BuildMenuPages() {
  // Each page scrolls inside its tab: in a window lower than its design
  // (larger than the screen allows) every control of the page stays within
  // reach of the mouse and the keys.
  auto page = [this](const char* name, const QString& caption) {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("%1Scroll").arg(QLatin1String(name)));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the window keeps its width
    area->setFocusPolicy(Qt::NoFocus);                           // Tab goes to the page's controls
    area->viewport()->setAutoFillBackground(false);              // the window's face, as the page without it
    auto* w = Named(new QWidget, name, caption);
    w->setMinimumSize(kDesignWidth, kPageHeight);
    area->setWidget(w);
    PageMenu->addTab(area, caption);
    return w;
  };
  PageMenuSam = page("PageMenuSam", QStringLiteral("S&erious Sam"));
  PageMenuQ3 = page("PageMenuQ3", QStringLiteral("&Q3 Engine"));
  PageMenuFiles = page("PageMenuFiles", QStringLiteral("F&iles"));
  PageMenuConfig = page("PageMenuConfig", QStringLiteral("&Config"));
  PageMenuInfo = page("PageMenuInfo", QStringLiteral("I&nfo"));

  // "Serious Sam"
  // The game list, on the group's top edge, comes before the players in the
  // tab order.
  ComboSamGame = Named(DropDownList(PageMenuSam), "ComboSamGame", "Serious Sam game");
  RadioSamPlayer = Named(new TAdvRadioGroup(PageMenuSam), "RadioSamPlayer", "Choose player to manipulate");
  RadioSamPlayer->setTitle(QStringLiteral(" Choose player to manipulate "));
  RadioSamPlayer->SetItemFont(WindowFont());
  FillParent(RadioSamPlayer);
  ComboSamGame->setGeometry(192, 8, 145, 21);
  ComboSamGame->raise();
  LabelSamHint = Named(new QLabel(PageMenuSam), "LabelSamHint", "Serious Sam folder hint");
  LabelSamHint->setGeometry(344, 8, 201, 72);
  LabelSamHint->setWordWrap(true);
  LabelSamHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelSamHint->raise();

  // "Q3 Engine"
  RadioQ3Engine = Named(new TAdvRadioGroup(PageMenuQ3), "RadioQ3Engine", "Select game");
  RadioQ3Engine->setTitle(QStringLiteral("Select game"));
  RadioQ3Engine->SetItemFont(WindowFont());
  RadioQ3Engine->SetScrolls();  // a game with many mods and profiles lists them all
  RadioQ3Engine->SetItems({"Quake III Arena", "Quake III Team Arena", "Return to Castle Wolfenstein (Demo)"});
  // Below the games: which file gives the name the selected game uses.
  LabelQ3NameSource = Named(new TPathCaption(PageMenuQ3), "LabelQ3NameSource", "Name source");
  {
    constexpr int kSourceHeight = 44;
    auto place = [this] {
      const QRect page = PageMenuQ3->rect();
      RadioQ3Engine->setGeometry(page.adjusted(0, 0, 0, -kSourceHeight));
      LabelQ3NameSource->setGeometry(8, page.height() - kSourceHeight + 4, page.width() - 16,
                                     kSourceHeight - 6);
    };
    new ResizeHook(PageMenuQ3, place);
    place();
  }

  // "Files"
  GroupFile = Named(new QGroupBox(QStringLiteral(" Choose file to manipulate "), PageMenuFiles), "GroupFile",
                    "Choose file to manipulate");
  FillParent(GroupFile);
  ComboDirectory = Named(new TDirectoryListBox(GroupFile), "ComboDirectory", "Folders");
  ComboDirectory->setGeometry(8, 40, 193, 137);
  ComboDrive = Named(new TDriveComboBox(GroupFile), "ComboDrive", "Drives");
  ComboDrive->setGeometry(8, 16, 193, 19);
  ComboFilter = Named(new TFilterComboBox(GroupFile), "ComboFilter", "File types");
  ComboFilter->setGeometry(208, 16, 177, 21);
  ComboFiles = Named(new TFileListBox(GroupFile), "ComboFiles", "Files");
  ComboFiles->setGeometry(208, 40, 177, 137);
  ComboFiles->SetMask(QStringLiteral("*.plr;*.ctl;*.cfg"));
  ComboDrive->SetDirList(ComboDirectory);
  ComboDirectory->SetDriveCombo(ComboDrive);
  ComboDirectory->SetFileList(ComboFiles);
  ComboFilter->SetFileList(ComboFiles);
  ComboFilter->SetFilter(QString::fromLatin1(kFileFilter));
  LabelFilePath = Label(GroupFile, "LabelFilePath", QStringLiteral("Go to folder:"), 392, 16);
  EditFilePath = Named(new QLineEdit(GroupFile), "EditFilePath", "Go to folder");
  EditFilePath->setGeometry(392, 32, 153, 21);
  EditFilePath->setMaxLength(std::numeric_limits<int>::max());
  EditFilePath->setToolTip(QString::fromLatin1(kFilePathHint));
  EditFilePath->setText(ComboDirectory->Directory());
  LabelFilePath->setBuddy(EditFilePath);
  ButtonFilePathGo = Named(new QPushButton(QStringLiteral("&Go"), GroupFile), "ButtonFilePathGo", "Go");
  ButtonFilePathGo->setGeometry(392, 58, 57, 25);
  ButtonFilePathGo->setAutoDefault(false);
  LabelFilePathHint = Named(new QLabel(GroupFile), "LabelFilePathHint", "Go to folder hint");
  LabelFilePathHint->setGeometry(392, 88, 153, 40);
  LabelFilePathHint->setWordWrap(true);
  LabelFilePathHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // "Config"
  GroupConfig =
      Named(new QGroupBox(QStringLiteral(" Configuration "), PageMenuConfig), "GroupConfig", "Configuration");
  FillParent(GroupConfig);
  auto pathBox = [this](const char* name, const QString& label, QRect place) {
    auto* edit = Named(new QLineEdit(GroupConfig), name, label);
    edit->setGeometry(place);
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
  };
  EditConfigPathSSTFE = pathBox("EditConfigPathSSTFE", "Serious Sam TFE path", {16, 32, 249, 21});
  EditConfigPathSSTSE = pathBox("EditConfigPathSSTSE", "Serious Sam TSE path", {16, 80, 249, 21});
  EditConfigQ3APath = pathBox("EditConfigQ3APath", "Quake III path", {286, 32, 251, 21});
  EditConfigQ3TAPath = pathBox("EditConfigQ3TAPath", "Quake III TA path", {286, 80, 251, 21});
  EditConfigRtCWPath =
      pathBox("EditConfigRtCWPath", "Return to Castle Wolfenstein path", {286, 128, 251, 21});
  ComboConfigEngineGame = Named(new QComboBox(GroupConfig), "ComboConfigEngineGame", "Folder of the game");
  ComboConfigEngineGame->setGeometry(280, 104, 257, 22);
  ComboConfigEngineGame->setFont(WindowFont());
  ComboConfigEngineGame->addItem(QStringLiteral("Return to Castle Wolfenstein path"));
  for (std::size_t i = 0; i < EditConfigAddedPaths.size(); ++i) {
    const EngineGame& game = *EngineGameOf(static_cast<GameFolder>(kFirstAddedGame + i));
    const QString label = QString::fromLatin1(game.shortName) + QStringLiteral(" path");
    const std::string name = std::string("EditConfig") + game.settingsKey;
    EditConfigAddedPaths[i] = pathBox(name.c_str(), label, {286, 128, 251, 21});
    EditConfigAddedPaths[i]->hide();
    ComboConfigEngineGame->addItem(label);
  }
  for (std::size_t i = 0; i < EditConfigHomePaths.size(); ++i) {
    const EngineGame& game = EngineGames()[i];
    const QString label = QString::fromLatin1(game.shortName) + QStringLiteral(" home folder");
    const std::string name = std::string("EditConfig") + game.homeSettingsKey;
    EditConfigHomePaths[i] = pathBox(name.c_str(), label, {286, 128, 251, 21});
    EditConfigHomePaths[i]->hide();
    ComboConfigEngineGame->addItem(label);
  }
  CheckConfigDblClickAdd =
      Named(new QCheckBox(QStringLiteral("Double-click on function adds function"), GroupConfig),
            "CheckConfigDblClickAdd", "Double-click on function adds function");
  CheckConfigDblClickAdd->setGeometry(8, 160, 209, 17);
  CheckConfigBackup =
      Named(new QCheckBox(QStringLiteral("Make backup"), GroupConfig), "CheckConfigBackup", "Make backup");
  CheckConfigBackup->setGeometry(280, 160, 97, 17);
  CheckConfigEnginePreview = Named(new QCheckBox(QStringLiteral("Preview as the game draws it"), GroupConfig),
                                   "CheckConfigEnginePreview", "Preview as the game draws it");
  CheckConfigEnginePreview->setGeometry(8, 108, 257, 17);
  CheckConfigEnginePreview->setToolTip(QStringLiteral(
      "Shows the name as the other players see it: as the Serious Engine draws it in the chat, "
      "or as a Quake III 1.32 or Return to Castle Wolfenstein 1.41 server passes it on"));
  ButtonConfigFindGames = Named(new QPushButton(QStringLiteral("Fin&d games"), GroupConfig),
                                "ButtonConfigFindGames", "Find games");
  ButtonConfigFindGames->setGeometry(384, 156, 153, 25);
  ButtonConfigFindGames->setAutoDefault(false);
  ButtonConfigFindGames->setToolTip(
      QStringLiteral("Looks for the games where they are installed and fills the empty folders"));
  PanelConfigFade1 = Named(new TPanel(GroupConfig), "PanelConfigFade1", "Fade background between");
  PanelConfigFade1->setGeometry(144, 131, 25, 25);
  PanelConfigFade2 = Named(new TPanel(GroupConfig), "PanelConfigFade2", "and");
  PanelConfigFade2->setGeometry(200, 131, 25, 25);
  for (TPanel* panel : {PanelConfigFade1, PanelConfigFade2}) {
    panel->setCursor(Qt::PointingHandCursor);
    panel->setFocusPolicy(Qt::StrongFocus);  // Space or Enter opens the colour dialog
  }
  LabelConfigPathSSTFE =
      Label(GroupConfig, "LabelConfigPathSSTFE", QStringLiteral("Serious Sam TFE path"), 8, 16);
  LabelConfigPathSSTSE =
      Label(GroupConfig, "LabelConfigPathSSTSE", QStringLiteral("Serious Sam TSE path"), 8, 64);
  LabelConfigQ3APath = Label(GroupConfig, "LabelConfigQ3APath", QStringLiteral("Quake III path"), 280, 16);
  LabelConfigQ3TAPath =
      Label(GroupConfig, "LabelConfigQ3TAPath", QStringLiteral("Quake III TA path"), 280, 64);
  LabelConfigRtCWPath = Label(GroupConfig, "LabelConfigRtCWPath",
                              QStringLiteral("Return to Castle Wolfenstein path"), 280, 112);
  LabelConfigFade1 =
      Label(GroupConfig, "LabelConfigFade1", QStringLiteral("Fade background between"), 8, 136);
  LabelConfigFade2 = Label(GroupConfig, "LabelConfigFade2", QStringLiteral("and"), 176, 136);
  LabelConfigPathSSTFE->setBuddy(EditConfigPathSSTFE);
  LabelConfigPathSSTSE->setBuddy(EditConfigPathSSTSE);
  LabelConfigQ3APath->setBuddy(EditConfigQ3APath);
  LabelConfigQ3TAPath->setBuddy(EditConfigQ3TAPath);
  LabelConfigRtCWPath->setBuddy(EditConfigRtCWPath);
  LabelConfigRtCWPath->hide();  // the combo box above the box names its game

  // "Info"
  GroupInfo = Named(new QGroupBox(QStringLiteral(" Information "), PageMenuInfo), "GroupInfo", "Information");
  FillParent(GroupInfo);
  MemoInfo = Named(new QPlainTextEdit(GroupInfo), "MemoInfo", "Information");
  MemoInfo->setReadOnly(true);
  // Reached with Tab, it shows a caret and scrolls with the keys.
  MemoInfo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  MemoInfo->setFrameShape(QFrame::NoFrame);
  MemoInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoInfo->setFont(InfoFont());
  {
    QPalette p = MemoInfo->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    MemoInfo->setPalette(p);
  }
  MemoInfo->setPlainText(InfoText());
  new ResizeHook(GroupInfo, [this] { MemoInfo->setGeometry(2, 15, GroupInfo->width() - 4, 154); });
  MemoInfo->setGeometry(2, 15, 547, 154);
  EmailInfo = Named(new tURLLabel(GroupInfo), "EmailInfo", "send eMail");
  EmailInfo->setText(QStringLiteral("send eMail"));
  EmailInfo->SetLinkType(tLinkType::tEMAIL);
  const QString mail = QString::fromUtf8(VEXLOR_AUTHOR_MAIL);
  EmailInfo->setToolTip(mail);
  EmailInfo->SetURL(mail);
  EmailInfo->setGeometry(8, 168, std::max(51, EmailInfo->sizeHint().width()),
                         std::max(13, EmailInfo->sizeHint().height()));
}

void TFormVexlor::BuildTalkGroup() {
  auto speedButton = [this](const char* name, const QString& caption, const QPixmap& picture, int left) {
    auto* button = Named(new QToolButton(GroupTalk), name, caption);
    button->setText(caption);
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(25, 18));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);  // speed buttons take no focus
    button->setGeometry(left, 16, 89, 41);
    return button;
  };
  ButtonTalkAdd = speedButton("ButtonTalkAdd", QStringLiteral("&Add new Action"), TalkAddPicture(), 16);
  ButtonTalkDelete =
      speedButton("ButtonTalkDelete", QStringLiteral("Remo&ve Action"), TalkDeletePicture(), 112);
  LabelTalkAction = Label(GroupTalk, "LabelTalkAction", QStringLiteral("Talk Ac&tion:"), 8, 60, 57);
  ComboTalkAction = Named(DropDownList(GroupTalk), "ComboTalkAction", "Talk Action");
  ComboTalkAction->setGeometry(16, 76, 193, 21);
  LabelTalkKey = Label(GroupTalk, "LabelTalkKey", QStringLiteral("Talk Ke&y:"), 264, 60, 45);
  ComboTalkKeys = Named(DropDownList(GroupTalk), "ComboTalkKeys", "Talk Key");
  ComboTalkKeys->setGeometry(272, 76, 105, 21);
  LabelTalkAction->setBuddy(ComboTalkAction);
  LabelTalkKey->setBuddy(ComboTalkKeys);
  UpdateTalkGroup();  // no controls file is loaded yet
}

void TFormVexlor::BuildEditPages() {
  PageEditSam = Named(new QWidget, "PageEditSam", "Functions");
  PageEditQ3 = Named(new QWidget, "PageEditQ3", "Colours");
  PageEdit->addWidget(PageEditSam);
  PageEdit->addWidget(PageEditQ3);
  PageEdit->setCurrentWidget(PageEditSam);

  GroupFunction = Named(new TAdvRadioGroup(PageEditSam), "GroupFunction", "Select Function");
  GroupFunction->setTitle(QStringLiteral(" Select Function "));
  GroupFunction->setGeometry(0, -2, 425, 177);
  GroupFunction->SetItemFont(WindowFont());
  GroupFunction->SetColumns(2);
  GroupFunction->SetItems({"Color", "Bold", "Italic", "Flash", "Transparent", "Reset All", "Reset Color",
                           "Reset Bold", "Reset Italic", "Reset Flash", "Reset Transparent"});
  GroupFunction->SetItemIndex(0);

  auto hexBox = [this](const char* name, const QString& label, const QString& hint, int maxLength,
                       QRect place) {
    auto* edit = Named(new TValidatorEdit(PageEditSam), name, label);
    edit->setGeometry(place);
    edit->setToolTip(hint);
    edit->SetLowerCase(true);
    edit->setMaxLength(maxLength);
    edit->SetKeys(QString::fromLatin1(kHexKeys));
    return edit;
  };
  EditAddColor = hexBox("EditAddColor", "Color", "Color of Text, format is rrggbb", 6, {96, 16, 49, 21});
  ButtonColor = Named(new QPushButton(QStringLiteral("C&olor"), PageEditSam), "ButtonColor", "Choose color");
  ButtonColor->setGeometry(152, 14, 57, 25);
  ButtonColor->setAutoDefault(false);
  EditAddFlash = Named(new TSpinEdit(PageEditSam), "EditAddFlash", "Flash");
  EditAddFlash->setGeometry(96, 94, 57, 22);
  EditAddFlash->setToolTip(QStringLiteral("Flashing speed, 0-9, 0 = slow, 9 = fast"));
  EditAddFlash->setMaxLength(1);
  EditAddFlash->SetRange(0, 9);
  EditAddFlash->setText(QStringLiteral("0"));
  EditAddTrans =
      hexBox("EditAddTrans", "Transparent", "Text opacity, 00-ff, ff = full draw", 2, {96, 120, 57, 21});
  ButtonAddFunction = Named(new QPushButton(QStringLiteral("Add &Function at Cursor"), PageEditSam),
                            "ButtonAddFunction", "Add Function at Cursor");
  ButtonAddFunction->setGeometry(216, 142, 121, 25);
  ButtonAddFunction->setAutoDefault(false);

  GroupQ3Color =
      Named(new QGroupBox(QStringLiteral("Select Color"), PageEditQ3), "GroupQ3Color", "Select Color");
  FillParent(GroupQ3Color);
}

void TFormVexlor::WireEvents() {
  // Every event from Qt runs its handler through RunEvent. Any handler may
  // change what the preview shows, so a sleeping preview timer wakes after it.
  auto event = [this](void (TFormVexlor::*handler)()) {
    return [this, handler] {
      RunEvent(this, [this, handler] { (this->*handler)(); });
      WakePreview();
    };
  };
  connect(Timer, &QTimer::timeout, this, [this] { RunEvent(this, [this] { TimerTimer(); }); });
  connect(ComboBackFlash, &QComboBox::currentIndexChanged, this, [this] { WakePreview(); });
  connect(CheckConfigEnginePreview, &QCheckBox::toggled, this, [this] { WakePreview(); });
  PanelView->OnResize = [this] { WakePreview(); };
  // A choice that loads another source asks first about an edit not saved
  // yet, while the source edited is still shown; Cancel keeps both.
  auto mayReplaceSource = [this] {
    bool goOn = false;
    RunEvent(this, [this, &goOn] { goOn = SaveOrDiscardEdits(); });
    WakePreview();
    return goOn;
  };
  PageMenu->OnChanging = [mayReplaceSource](int page) { return page > 1 || mayReplaceSource(); };
  RadioSamPlayer->OnChanging = [mayReplaceSource](int) { return mayReplaceSource(); };
  RadioQ3Engine->OnChanging = [mayReplaceSource](int) { return mayReplaceSource(); };
  ComboFiles->OnChanging = mayReplaceSource;
  PageMenu->OnChange = event(&TFormVexlor::PageMenuChange);
  connect(ComboSamGame, &QComboBox::activated, this, event(&TFormVexlor::ComboSamGamePicked));
  RadioSamPlayer->OnClick = event(&TFormVexlor::RadioSamPlayerClick);
  RadioSamPlayer->OnEnter = event(&TFormVexlor::RadioSamPlayerEnter);
  RadioQ3Engine->OnClick = event(&TFormVexlor::RadioQ3EngineClick);
  RadioQ3Engine->OnEnter = event(&TFormVexlor::RadioQ3EngineEnter);
  ComboFiles->OnClick = event(&TFormVexlor::ComboFilesClick);
  PanelConfigFade1->OnClick = [this](TPanel*) {
    RunEvent(this, [this] { PanelConfigFade1Click(); });
    WakePreview();
  };
  PanelConfigFade2->OnClick = [this](TPanel*) {
    RunEvent(this, [this] { PanelConfigFade2Click(); });
    WakePreview();
  };
  connect(ComboTalkAction, &QComboBox::activated, this, event(&TFormVexlor::ComboTalkActionChange));
  connect(ComboTalkKeys, &QComboBox::activated, this, event(&TFormVexlor::ComboTalkKeysChange));
  connect(ButtonTalkAdd, &QToolButton::clicked, this, event(&TFormVexlor::ButtonTalkAddClick));
  connect(ButtonTalkDelete, &QToolButton::clicked, this, event(&TFormVexlor::ButtonTalkDeleteClick));
  connect(EditName, &QLineEdit::textChanged, this, event(&TFormVexlor::EditNameChange));
  connect(EditName, &QLineEdit::textChanged, this, event(&TFormVexlor::UpdateNameLength));
  GroupFunction->OnDblClick = event(&TFormVexlor::GroupFunctionDblClick);
  connect(ButtonAddFunction, &QPushButton::clicked, this, event(&TFormVexlor::ButtonAddFunctionClick));
  connect(ButtonColor, &QPushButton::clicked, this, event(&TFormVexlor::ButtonColorClick));
  connect(ButtonKillTags, &QPushButton::clicked, this, event(&TFormVexlor::ButtonKillTagsClick));
  connect(ButtonSave, &QPushButton::clicked, this, event(&TFormVexlor::ButtonSaveClick));
  connect(ButtonExit, &QPushButton::clicked, this, event(&TFormVexlor::ButtonExitClick));
  connect(ComboConfigEngineGame, &QComboBox::currentIndexChanged, this, [this](int index) {
    EditConfigRtCWPath->setVisible(index <= 0);
    for (std::size_t i = 0; i < EditConfigAddedPaths.size(); ++i)
      EditConfigAddedPaths[i]->setVisible(index == int(i) + 1);
    for (std::size_t i = 0; i < EditConfigHomePaths.size(); ++i)
      EditConfigHomePaths[i]->setVisible(index == int(i + EditConfigAddedPaths.size()) + 1);
  });
  connect(ButtonConfigFindGames, &QPushButton::clicked, this,
          event(&TFormVexlor::ButtonConfigFindGamesClick));
  connect(ButtonFilePathGo, &QPushButton::clicked, this, event(&TFormVexlor::ButtonFilePathGoClick));
  connect(EditFilePath, &QLineEdit::returnPressed, this, event(&TFormVexlor::ButtonFilePathGoClick));
  ComboDirectory->OnChange = [this] {
    // The folder's end shows in the box; the hint holds all of it.
    EditFilePath->setText(ComboDirectory->Directory());
    EditFilePath->setToolTip(ComboDirectory->Directory() + QLatin1Char('\n') +
                             QString::fromLatin1(kFilePathHint));
    if (!EditFilePath->hasFocus()) EditFilePath->end(false);
    LabelFilePathHint->clear();
  };
  for (const FolderBox& folder : AllFolderBoxes()) {
    QLineEdit* box = folder.box;
    connect(box, &QLineEdit::textEdited, this, [this, box] { GameFolderBoxEdited(box); });
    connect(box, &QLineEdit::textChanged, this, [this, box] { ShowFolderHint(box); });
  }
}

// ---------------------------------------------------------------------------
// Start and close

void TFormVexlor::FormCreate() {
  nameModified = false;
  talkModified = false;
  talkEditing = false;
  SourceKind = TSourceKind::None;
  keys.CreateKeyList();
  keys.CreateTalkList();
  PanelView->BindSurface();
  surfaceBound_ = true;
  if (!environment_.environment) environment_.environment = ProcessEnvironment();
  home_ = HomeFolder(environment_.environment);
  // Settings that cannot be read are reported once the window is whole.
  std::exception_ptr settingsError;
  try {
    appDir = environment_.appDir.empty() ? AppDir() : environment_.appDir;
    settingsPath_ = environment_.settingsPath.empty() ? SettingsFilePath(appDir) : environment_.settingsPath;
  } catch (const IoError&) {
    settingsError = std::current_exception();
    settingsKept_ = true;
  }
  try {
    LoadSettings();
  } catch (const IoError&) {
    settingsError = std::current_exception();
  }
  Dialogs::SetApplicationTitle(QString::fromLatin1(kProgramTitle));
  setWindowTitle(QString::fromLatin1(kProgramTitle));
  EmailInfo->SetSubject(QString::fromLatin1(kProgramTitle));
  for (int i = 0; i < 10; ++i) {
    auto* swatch = new TPanel(GroupQ3Color);
    swatch->setObjectName(QStringLiteral("PanelQ3Color%1").arg(i));
    swatch->setAccessibleName(QStringLiteral("Color %1").arg(i));
    swatch->SetPanelColor(Q3Palette[std::size_t(i)]);
    swatch->setGeometry(16 + 32 * i, 19, 25, 25);
    swatch->SetTag(i);
    swatch->setCursor(Qt::PointingHandCursor);
    swatch->setFocusPolicy(Qt::StrongFocus);  // Space or Enter inserts its colour code
    swatch->OnClick = [this](TPanel* sender) { RunEvent(this, [this, sender] { Q3SwatchClick(sender); }); };
    swatch->show();
    PanelQ3Color[std::size_t(i)] = swatch;
  }
  if (settingsError) std::rethrow_exception(settingsError);
}

void TFormVexlor::LoadSettings() {
  // The folders the settings file leaves empty are asked of the registry,
  // and then looked for, by the search that runs while the window shows (a
  // Wine prefix's registry is megabytes): none is read here.
  const MachineStringReader readRegistry = [](const std::string&, const std::string&) {
    return std::string();
  };
  // A settings file that cannot be read stays as it is: the window starts
  // from the values of no file and writes nothing back at close.
  SettingsValues v;
  std::exception_ptr unread;
  try {
    v = ReadSettingsValues(settingsKept_ ? std::string() : settingsPath_, readRegistry, environment_.mapPath,
                           &settingsRead_);
  } catch (const IoError&) {
    unread = std::current_exception();
    settingsKept_ = true;
    v = ReadSettingsValues({}, readRegistry, environment_.mapPath);
  }
  const GameSet empty = NoteGameFolderOrigins(v);
  settingsRead_.values = v;
  EditConfigPathSSTFE->setText(PathToQString(v.firstEncounterPath));
  EditConfigPathSSTSE->setText(PathToQString(v.secondEncounterPath));
  EditConfigQ3APath->setText(PathToQString(v.q3aPath));
  EditConfigQ3TAPath->setText(PathToQString(v.q3taPath));
  EditConfigRtCWPath->setText(PathToQString(v.rtcwPath));
  for (std::size_t i = 0; i < EditConfigAddedPaths.size(); ++i)
    EditConfigAddedPaths[i]->setText(PathToQString(v.addedGameFolders[i]));
  for (std::size_t i = 0; i < EditConfigHomePaths.size(); ++i)
    EditConfigHomePaths[i]->setText(PathToQString(v.homeFolders[i]));
  // A folder that does not exist leaves the folder list where it is, unless
  // it names another existing drive: then the list shows that drive.
  const QString lastOpen = PathToQString(v.lastOpenPath);
  if (!ComboDirectory->SetDirectory(lastOpen)) {
    const QString drive = ComboDrive->DriveOf(lastOpen);
    if (!drive.isEmpty() && drive != ComboDrive->DriveOf(ComboDirectory->Directory()))
      ComboDirectory->SetDirectory(drive);
  }
  ComboSamGameTag = v.samGame;
  // The empty folders are looked for while the window shows: where the
  // games are found is taken when the search ends (GameSearchFinished).
  startFillPending_ = true;
  startBrowserDefault_ =
      v.firstEncounterPath.empty() && v.lastOpenPath == std::string("Players") + kPathSeparator;
  startDirectory_ = ComboDirectory->Directory();
  startSamGame_ = v.samGame;
  StartGameSearch(empty, false);
  ComboBackFlash->setCurrentIndex(v.flashBack >= 0 && v.flashBack < ComboBackFlash->count() ? v.flashBack
                                                                                            : -1);
  preview.backgroundColor = Color(v.colorBack) & 0xFFFFFF;
  EditAddColor->setText(AnsiToQString(v.addColor));
  EditAddFlash->setText(AnsiToQString(v.addFlash));
  EditAddTrans->setText(AnsiToQString(v.addTrans));
  PanelConfigFade1->SetPanelColor(Color(v.fade1));
  PanelConfigFade2->SetPanelColor(Color(v.fade2));
  CheckConfigDblClickAdd->setChecked(v.activeDblClick);
  CheckConfigBackup->setChecked(v.makeBackup);
  CheckConfigEnginePreview->setChecked(v.enginePreview);
  PageMenu->SetActivePageIndex(v.lastPage);
  PageMenuChange();
  if (unread) std::rethrow_exception(unread);
}

void TFormVexlor::SaveSettings() {
  if (settingsKept_) return;
  SettingsValues v;
  v.firstEncounterPath = QStringToPath(EditConfigPathSSTFE->text());
  v.secondEncounterPath = QStringToPath(EditConfigPathSSTSE->text());
  v.q3aPath = QStringToPath(EditConfigQ3APath->text());
  v.q3taPath = QStringToPath(EditConfigQ3TAPath->text());
  v.rtcwPath = QStringToPath(EditConfigRtCWPath->text());
  for (std::size_t i = 0; i < EditConfigAddedPaths.size(); ++i)
    v.addedGameFolders[i] = QStringToPath(EditConfigAddedPaths[i]->text());
  for (std::size_t i = 0; i < EditConfigHomePaths.size(); ++i)
    v.homeFolders[i] = QStringToPath(EditConfigHomePaths[i]->text());
  v.lastOpenPath = QStringToPath(ComboDirectory->Directory());
  v.samGame = ComboSamGame->currentIndex();
  v.flashBack = ComboBackFlash->currentIndex();
  v.colorBack = int(preview.backgroundColor);
  v.addColor = QStringToAnsi(EditAddColor->text());
  v.addFlash = QStringToAnsi(EditAddFlash->text());
  v.addTrans = QStringToAnsi(EditAddTrans->text());
  v.fade1 = int(PanelConfigFade1->PanelColor());
  v.fade2 = int(PanelConfigFade2->PanelColor());
  v.activeDblClick = CheckConfigDblClickAdd->isChecked();
  v.makeBackup = CheckConfigBackup->isChecked();
  v.enginePreview = CheckConfigEnginePreview->isChecked();
  v.lastPage = PageMenu->ActivePageIndex();
  WriteSettingsValues(settingsPath_, v, &settingsRead_);
}

void TFormVexlor::FreeSwatches() {
  for (TPanel*& swatch : PanelQ3Color) {
    delete swatch;
    swatch = nullptr;
  }
}

void TFormVexlor::FormClose() {
  if (closed_) return;
  closed_ = true;
  // A search still running ends here: the boxes keep what they hold, and a
  // folder still empty is looked for again at the next start.
  search_.reset();
  FreeSwatches();
  // The close completes even when the settings cannot be written: every
  // resource is released first, then the error reaches the error box.
  std::exception_ptr saveError;
  try {
    SaveSettings();
  } catch (...) {
    saveError = std::current_exception();
  }
  if (keys.HasKeyList()) keys.FreeKeyList();
  if (keys.HasTalkList()) keys.FreeTalkList();
  if (surfaceBound_) {
    PanelView->ReleaseSurface();
    surfaceBound_ = false;
  }
  if (saveError) std::rethrow_exception(saveError);
}

void TFormVexlor::closeEvent(QCloseEvent* event) {
  // Exit closes the window from inside its own handler, and Qt sends the
  // close event at once: the close is an outermost event of its own, so a
  // failed settings write is shown here and the window still closes.
  OutermostEventScope outermost;
  if (!closed_) {
    // Through the frame too, an edit not saved yet is not dropped without a word.
    bool goOn = false;
    RunEvent(this, [this, &goOn] { goOn = SaveOrDiscardEdits(true); });
    if (!goOn) {
      event->ignore();
      return;
    }
  }
  RunEvent(this, [this] { FormClose(); });
  event->accept();
}

void TFormVexlor::ButtonExitClick() {
  // With an edit not saved yet, the question about it is the only one.
  if (HasUnsavedEdit()) {
    if (SaveOrDiscardEdits(true)) close();
    return;
  }
  if (Dialogs::AskYesNo(this, QString::fromLatin1(kExitQuestion))) close();
}

// ---------------------------------------------------------------------------
// Preview

void TFormVexlor::TimerTimer() {
  lastTick_.restart();
  // The first tick after a wake comes on the old beat; then every 50 ms.
  if (Timer->interval() != kTickMs) Timer->start(kTickMs);
  const std::string text = EditNameBytes();
  PreviewInput input;
  input.text = text;
  input.q3Mode = q3Mode;
  input.engineExact = CheckConfigEnginePreview->isChecked();
  input.talkText = talkEditing && !q3Mode;
  if (const EngineGame* game = EditedEngineGame()) input.q3Colours = &ColoursOf(game->colours);
  input.backFlashIndex = ComboBackFlash->currentIndex();
  input.fade1 = PanelConfigFade1->PanelColor();
  input.fade2 = PanelConfigFade2->PanelColor();
  PanelView->TimerTick(preview, input);
  // A picture that nothing moves stays as it is until an input changes:
  // the timer sleeps until then.
  if (PanelView->Surface() && !preview.Animates()) Timer->stop();
}

void TFormVexlor::WakePreview() {
  if (Timer->isActive() || closed_ || !lastTick_.isValid()) return;
  // The ticks slept through advance the phases as they would have, and the
  // next tick keeps to the beat.
  const qint64 elapsed = std::max<qint64>(0, lastTick_.elapsed());
  preview.SkipTicks(elapsed / kTickMs);
  Timer->start(int(kTickMs - elapsed % kTickMs));
}

namespace {
// Opens the colour dialog with the panel's colour; a confirmed choice
// becomes the panel's colour.
void ChoosePanelColor(QWidget* owner, TPanel* panel) {
  Color color = panel->PanelColor();
  if (Dialogs::ChooseColor(owner, color)) panel->SetPanelColor(color);
}
}  // namespace

void TFormVexlor::PanelConfigFade1Click() { ChoosePanelColor(this, PanelConfigFade1); }
void TFormVexlor::PanelConfigFade2Click() { ChoosePanelColor(this, PanelConfigFade2); }

// ---------------------------------------------------------------------------
// Helpers

void TFormVexlor::SetEditNameText(const QString& text) {
  EditName->setModified(false);
  // The text it holds already: nothing changes, the selection stays (but
  // the length's limit may, with the kind of text now edited).
  if (EditName->text() == text) {
    UpdateNameLength();
    return;
  }
  EditName->setText(text);  // resets the modified state before textChanged
  EditName->setModified(false);
  EditName->setCursorPosition(0);
}

void TFormVexlor::SetEditNameBytes(const std::string& bytes) { SetEditNameText(AnsiToQString(bytes)); }

std::string TFormVexlor::EditNameBytes() const { return QStringToAnsi(EditName->text()); }

void TFormVexlor::ApplyAnchors() {
  const int dx = width() - kDesignWidth;
  const int dy = height() - kDesignHeight;
  // Lower than the design: the menu gives up the height (its pages scroll)
  // and the talk actions move up with everything below them.
  const int lift = std::min(0, dy);
  for (const Anchor& a : anchors_) {
    const int top = a.bottom ? a.place.top() + dy : a.place.top() + (a.widget == GroupTalk ? lift : 0);
    const int w = a.stretchWidth ? std::max(0, a.place.width() + dx) : a.place.width();
    const int h = a.widget == PageMenu ? a.place.height() + lift : a.place.height();
    a.widget->setGeometry(a.place.left(), top, w, h);
  }
}

void TFormVexlor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!placed_) {
    placed_ = true;
    PlaceOnScreen();
  }
}

void TFormVexlor::PlaceOnScreen() {
  QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame as the desktop draws it, once the desktop has told its size;
  // until then the classic frame around the design size.
  QSize frame = frameGeometry().size();
  if (frame == size()) frame = size() + QSize(kOuterWidth - kDesignWidth, kOuterHeight - kDesignHeight);
  // Centred where it fits; otherwise from the area's top-left corner, so the
  // title bar and the page tabs stay on the screen.
  auto start = [](int areaStart, int areaLength, int length) {
    return length <= areaLength ? areaStart + (areaLength - length) / 2 : areaStart;
  };
  // Higher than the screen's free area: as low as fits, down to the least
  // height, where the pages scroll.
  if (frame.height() > area.height()) {
    const int height = std::max(kLeastHeight, area.height() - (frame.height() - this->height()));
    frame.rheight() += height - this->height();
    resize(width(), height);
  }
  move(start(area.left(), area.width(), frame.width()), start(area.top(), area.height(), frame.height()));
}

void TFormVexlor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyAnchors();
}

}  // namespace vexlor
