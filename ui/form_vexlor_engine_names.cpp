// Each Quake III engine game draws and keeps a name by its own rules: the
// colour codes its engine reads and the bytes its game module keeps. The
// facts are the games' table (discovery/engine_games.cpp) and the colour
// rows (markup/engine_colours.cpp); the window only looks up the row of the
// entry edited.
#include "discovery/engine_games.h"
#include "gamefiles/engine_rules.h"
#include "markup/engine_colours.h"
#include "ui/adv_radio_group.h"
#include "ui/form_vexlor.h"
#include "ui/panel.h"
#include "ui/qt_text.h"

namespace vexlor {

const EngineGame* TFormVexlor::EditedEngineGame() const {
  if (SourceKind != TSourceKind::Q3Game) return nullptr;
  const int index = RadioQ3Engine->ItemIndex();
  if (index < 0 || std::size_t(index) >= engineEntries.size()) return nullptr;
  return EngineGameOf(engineEntries[std::size_t(index)].game);
}

const EngineColours& TFormVexlor::EditedEngineColours() const {
  const EngineGame* game = EditedEngineGame();
  return ColoursOf(game ? game->colours : ColourRule::AnyCharacter);
}

std::size_t TFormVexlor::EditedEngineNameLimit() const {
  const EngineGame* game = EditedEngineGame();
  return game ? game->nameLimit : Q3NameLimit;
}

void TFormVexlor::ShowEngineRules() {
  UpdateNameLength();
  const EngineGame* game = EditedEngineGame();
  for (std::size_t digit = 0; digit < PanelQ3Color.size(); ++digit) {
    if (!PanelQ3Color[digit]) continue;  // before the window has made them
    const char code = char('0' + digit);
    const bool isCode = !game || IsColourCode(ColoursOf(game->colours), code);
    PanelQ3Color[digit]->SetPanelColor(game && isCode ? CodeColour(ColoursOf(game->colours), code)
                                                      : Q3Palette[digit]);
    PanelQ3Color[digit]->setVisible(isCode);
  }
}

QString TFormVexlor::ListedEngineName(const std::string& name, const EngineGame& game) {
  return AnsiToQString(StripColourCodes(name, ColoursOf(game.colours)));
}

}  // namespace vexlor
