// The window's handlers for choosing what is edited, editing talk actions,
// saving and the tag commands.
//
// Already done in form_vexlor.cpp (do not define them here): FormCreate,
// FormClose, LoadSettings, SaveSettings, TimerTimer, PanelConfigFade1Click,
// PanelConfigFade2Click, ButtonExitClick (asks through Dialogs, closes on
// Yes), SetEditNameText / SetEditNameBytes / EditNameBytes.
//
// Every handler below is already wired to its event in form_vexlor.cpp
// (through RunEvent); handlers call each other directly and let errors pass.
// Questions and the colour dialog go through Dialogs (ui/dialogs.h); text
// crosses to the core through ui/qt_text.h.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>

#include "ui/adv_radio_group.h"
#include "ui/dialogs.h"
#include "ui/file_browser.h"
#include "ui/form_vexlor.h"
#include "ui/panel.h"
#include "ui/qt_text.h"

namespace vexlor {

void TFormVexlor::PageMenuChange() {}
void TFormVexlor::ComboSamGameSelect() {}
void TFormVexlor::FillPlayerList() {}
void TFormVexlor::RadioSamPlayerClick() {}
void TFormVexlor::RadioSamPlayerEnter() {}
void TFormVexlor::LoadPlayerControls() {}
void TFormVexlor::FillEngineList() {}
void TFormVexlor::RadioQ3EngineClick() {}
void TFormVexlor::RadioQ3EngineEnter() {}
void TFormVexlor::ComboFilesClick() {}
void TFormVexlor::ShowEditPage() {}
void TFormVexlor::UpdateTalkGroup() {}

void TFormVexlor::ComboTalkActionChange() {}
void TFormVexlor::ComboTalkKeysChange() {}
void TFormVexlor::ButtonTalkAddClick() {}
void TFormVexlor::ButtonTalkDeleteClick() {}
void TFormVexlor::EditNameChange() {}

void TFormVexlor::ButtonSaveClick() {}
void TFormVexlor::BackupIfEnabled(const std::string& path) { (void)path; }

void TFormVexlor::InsertTagAtCursor(const std::string& tag) { (void)tag; }
void TFormVexlor::ButtonAddFunctionClick() {}
void TFormVexlor::GroupFunctionDblClick() {}
void TFormVexlor::ButtonColorClick() {}
void TFormVexlor::ButtonKillTagsClick() {}
void TFormVexlor::Q3SwatchClick(TPanel* Sender) { (void)Sender; }

}  // namespace vexlor
