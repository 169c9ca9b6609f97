// The game folders: where each came from (the settings file, the registry,
// or game discovery), the "Find games" button, the typed folders with "~"
// and variables, the hint on the "Serious Sam" page when a game's folder
// cannot be listed, and the folder box of the "Files" page.
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include "platform/io.h"
#include "platform/paths.h"
#include "ui/dialogs.h"
#include "ui/file_browser.h"
#include "ui/form_vexlor.h"
#include "ui/qt_text.h"

namespace vexlor {
namespace {

constexpr const char* kFromSettings = "From the settings file";
constexpr const char* kFromRegistry = "From the game's installer entry in the registry";
constexpr const char* kNotFound = "Not found: type the game's folder here, or click \"Find games\"";
constexpr const char* kTyped = "Typed in this box";

QString FoundHint(const FoundFolder& found) { return "Found in " + PathToQString(found.origin); }

// The games as the Config page names them.
constexpr std::array<const char*, kGameFolderCount> kGameNames = {
    "Serious Sam TFE", "Serious Sam TSE", "Quake III", "Quake III TA", "Return to Castle Wolfenstein"};

}  // namespace

std::array<QLineEdit*, kGameFolderCount> TFormVexlor::GameFolderBoxes() const {
  return {EditConfigPathSSTFE, EditConfigPathSSTSE, EditConfigQ3APath, EditConfigQ3TAPath,
          EditConfigRtCWPath};
}

std::string TFormVexlor::GameFolderOf(const QLineEdit* box) const {
  std::string folder =
      ExpandFolderText(QStringToPath(box->text()), home_, environment_.environment, kWindowsFolderForm);
  if (!folder.empty() && folder.back() != kPathSeparator && folder.back() != '/') folder += kPathSeparator;
  return folder;
}

void TFormVexlor::SetFolderHint(QLineEdit* box, const QString& hint) { box->setToolTip(hint); }

void TFormVexlor::GameFolderBoxEdited(QLineEdit* box) {
  SetFolderHint(box, QString::fromLatin1(box->text().isEmpty() ? kNotFound : kTyped));
}

DiscoveryInput TFormVexlor::DiscoveryFor(std::vector<std::unique_ptr<RegistryView>>& registries) const {
  registries = OpenRegistryViews(home_, environment_.environment("WINEPREFIX"));
  DiscoveryInput input;
  input.home = home_;
  input.environment = environment_.environment;
  for (const auto& registry : registries) input.registries.push_back(registry.get());
  return input;
}

void TFormVexlor::FindEmptyGameFolders(SettingsValues& v,
                                       const std::array<bool, kGameFolderCount>& fromRegistry) {
  const std::array<std::string*, kGameFolderCount> folders = {&v.firstEncounterPath, &v.secondEncounterPath,
                                                              &v.q3aPath, &v.q3taPath, &v.rtcwPath};
  GameSet wanted{};
  bool any = false;
  for (std::size_t i = 0; i < kGameFolderCount; ++i) any |= wanted[i] = folders[i]->empty();
  FoundGames found;
  if (any) {
    std::vector<std::unique_ptr<RegistryView>> registries;
    found = FindGames(DiscoveryFor(registries), wanted);
  }
  const bool firstWasEmpty = v.firstEncounterPath.empty();
  const auto boxes = GameFolderBoxes();
  for (std::size_t i = 0; i < kGameFolderCount; ++i) {
    if (!folders[i]->empty()) {
      SetFolderHint(boxes[i], QString::fromLatin1(fromRegistry[i] ? kFromRegistry : kFromSettings));
    } else if (found[i]) {
      *folders[i] = found[i]->folder;
      SetFolderHint(boxes[i], FoundHint(*found[i]));
    } else {
      SetFolderHint(boxes[i], QString::fromLatin1(kNotFound));
    }
  }
  // The file browser starts in the profiles of a First Encounter found now.
  const std::string players = std::string("Players") + kPathSeparator;
  if (firstWasEmpty && !v.firstEncounterPath.empty() && v.lastOpenPath == players)
    v.lastOpenPath = ResolveBuiltPath(v.firstEncounterPath + "Players") + kPathSeparator;
}

void TFormVexlor::ButtonConfigFindGamesClick() {
  std::vector<std::unique_ptr<RegistryView>> registries;
  const FoundGames found = FindGames(DiscoveryFor(registries));
  const auto boxes = GameFolderBoxes();
  bool filled = false;
  std::vector<std::size_t> others;
  QStringList otherLines;
  for (std::size_t i = 0; i < kGameFolderCount; ++i) {
    if (!found[i]) continue;
    if (boxes[i]->text().isEmpty()) {
      boxes[i]->setText(PathToQString(found[i]->folder));
      SetFolderHint(boxes[i], FoundHint(*found[i]));
      filled = true;
    } else if (GameFolderOf(boxes[i]) != found[i]->folder) {
      others.push_back(i);
      otherLines << QString::fromLatin1(kGameNames[i]) + ": " + PathToQString(found[i]->folder);
    }
  }
  if (!others.empty()) {
    const QString question = "Games were also found in other folders than the ones set:\n\n" +
                             otherLines.join(QLatin1Char('\n')) + "\n\nUse these folders instead?";
    if (Dialogs::AskYesNo(this, question)) {
      for (const std::size_t i : others) {
        boxes[i]->setText(PathToQString(found[i]->folder));
        SetFolderHint(boxes[i], FoundHint(*found[i]));
      }
    }
    return;
  }
  if (!filled) {
    bool any = false;
    for (const auto& f : found) any |= f.has_value();
    Dialogs::ShowInfo(this, any ? QStringLiteral("The games found are in the folders already set.")
                                : QStringLiteral("No games were found. Type their folders into the boxes."));
  }
}

void TFormVexlor::ShowSamFolderHint() {
  QString hint;
  if (ComboSamGame->count() == 0) {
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
  LabelFilePathHint->setText(typed.isEmpty() ? QStringLiteral("Type a folder to go to.")
                                             : QStringLiteral("No such folder."));
}

}  // namespace vexlor
