// Each engine game's name as its own engine draws it: the preview and the
// names of the Q3 Engine page's list take the colour codes of the game's row.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "discovery/engine_games.h"
#include "markup/engine_colours.h"
#include "markup/preview.h"

namespace vexlor {
namespace {

constexpr Color kWhite = MakeColor(255, 255, 255);
constexpr Color kRed = MakeColor(255, 0, 0);

// Records the characters a pass draws and their colours.
class Recording : public PreviewSurface {
 public:
  void SetBrushColor(Color) override {}
  void FillRect(int, int, int, int) override {}
  void SetFontColor(Color color) override { colour_ = color; }
  void SetFontSize(int) override {}
  void SetFontStyle(FontStyle) override {}
  FontStyle GetFontStyle() const override { return {}; }
  void DrawText(int, int, std::string_view text) override {
    drawn += text;
    colours.push_back(colour_);
  }
  int TextWidth(std::string_view text) override { return static_cast<int>(text.size()); }

  std::string drawn;
  std::vector<Color> colours;

 private:
  Color colour_ = 0;
};

struct Case {
  GameFolder game;
  std::string_view name;
  std::string_view drawn;      // as the game draws it for the other players
  std::vector<Color> colours;  // per character drawn; one colour stands for all
  std::string_view listed;     // as the page lists it (colour codes taken out)
};

const EngineColours& ColoursOfGame(GameFolder game) { return ColoursOf(EngineGameOf(game)->colours); }

TEST(EngineGameNames, EachGameDrawsAndListsANameByItsOwnColourCodes) {
  const Color etLightOrange = MakeColor(255, 153, 25);
  const Color etMidGrey = MakeColor(127, 127, 127);
  const Color etMidOrange = MakeColor(127, 63, 0);
  const Case cases[] = {
      // Quake III 1.32: "^" and any character but "^", entry (c - '0') & 7;
      // its server takes a lone "^" at the end away.
      {GameFolder::Q3A, "^aAl", "Al", {kRed}, "Al"},
      {GameFolder::Q3A, "^9N", "N", {kRed}, "N"},
      {GameFolder::Q3A, "^^1X", "^X", {kWhite, kRed}, "^X"},
      {GameFolder::Q3A, "Bob^", "Bob", {kWhite}, "Bob^"},
      {GameFolder::RtCW, "^ X", "X", {kWhite}, "X"},  // " " gives black, which the server drops
      // Enemy Territory: any character, ET's 32 colours.
      {GameFolder::EnemyTerritory, "^aAl", "Al", {etLightOrange}, "Al"},
      {GameFolder::EnemyTerritory, "^9N", "N", {etMidGrey}, "N"},
      {GameFolder::EnemyTerritory, "^ X", "X", {etMidOrange}, "X"},
      {GameFolder::EnemyTerritory, "^^1X", "^X", {kWhite, kRed}, "^X"},
      // ET: Legacy: only a visible character or a byte from 0x80 on.
      {GameFolder::EtLegacy, "^ X", "^ X", {kWhite}, "^ X"},
      {GameFolder::EtLegacy, "^OX", "X", {MakeColor(255, 255, 127)}, "X"},
      {GameFolder::EtLegacy, "^:X", "X", {MakeColor(191, 191, 191)}, "X"},
      {GameFolder::EtLegacy, "^\x80X", "X", {etMidOrange}, "X"},
      {GameFolder::EtLegacy, "Bob^", "Bob^", {kWhite}, "Bob^"},
      // OpenArena: the digits 0 to 8, the ninth colour orange.
      {GameFolder::OpenArena, "^8X", "X", {MakeColor(255, 109, 0)}, "X"},
      {GameFolder::OpenArena, "^9X", "^9X", {kWhite}, "^9X"},
      {GameFolder::OpenArena, "^aAl", "^aAl", {kWhite}, "^aAl"},
      {GameFolder::OpenArena, "^^1X", "^X", {kWhite, kRed}, "^X"},
      // Urban Terror: the ten digits, its own last two colours.
      {GameFolder::UrbanTerror, "^8X^9Y", "XY", {MakeColor(224, 79, 33), MakeColor(73, 76, 48)}, "XY"},
      {GameFolder::UrbanTerror, "^aAl", "^aAl", {kWhite}, "^aAl"},
      // OpenJK: the ten digits, orange and grey.
      {GameFolder::JediAcademy, "^8X^9Y", "XY", {MakeColor(255, 127, 0), etMidGrey}, "XY"},
      {GameFolder::JediAcademy, "^aAl^", "^aAl^", {kWhite}, "^aAl^"},
      {GameFolder::JediOutcast, "^^7X", "^X", {kWhite}, "^X"},
  };
  for (const Case& c : cases) {
    const std::string label =
        std::string(EngineGameOf(c.game)->name) + " " + testing::PrintToString(std::string(c.name));
    PreviewState state;
    Recording surface;
    PreviewInput input;
    input.text = c.name;
    input.q3Mode = true;
    input.engineExact = true;
    input.q3Colours = &ColoursOfGame(c.game);
    input.width = 100;
    input.height = 20;
    state.RenderPreview(surface, input);
    EXPECT_EQ(surface.drawn, c.drawn) << label;
    for (std::size_t i = 0; i < surface.colours.size() && surface.drawn == c.drawn; ++i)
      EXPECT_EQ(surface.colours[i], c.colours.size() == 1 ? c.colours[0] : c.colours.at(i))
          << label << " character " << i;
    EXPECT_EQ(StripColourCodes(c.name, ColoursOfGame(c.game)), c.listed) << label;
  }
}

// Every character a row takes for a colour code has an entry in its table.
TEST(EngineGameNames, EveryCodeCharacterHasAColour) {
  for (const EngineGame& game : EngineGames()) {
    const EngineColours& colours = ColoursOf(game.colours);
    EXPECT_EQ(colours.rule, game.colours) << game.name;
    for (int byte = 1; byte < 256; ++byte) {
      const char code = static_cast<char>(byte);
      if (!IsColourCode(colours, code)) continue;
      EXPECT_LT((static_cast<unsigned>(byte) - '0') & colours.indexMask, colours.table.size())
          << game.name << " " << byte;
    }
    EXPECT_FALSE(IsColourCode(colours, '^')) << game.name;
  }
}

}  // namespace
}  // namespace vexlor
