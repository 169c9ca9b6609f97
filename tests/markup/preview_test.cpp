#include "markup/preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexlor {
namespace {

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kGreenBack = MakeColor(0, 80, 0);

// One character drawn by a pass, with the font it was drawn in.
struct Glyph {
  int x;
  int y;
  std::string text;
  Color color;
  Color brush;
  FontStyle style;
  int size;
};

// Records what a pass does. Widths depend on the face so that the tests see
// which font each character was measured in: 6 plain, 8 bold.
class RecordingSurface : public PreviewSurface {
 public:
  struct Fill {
    Color color;
    int left, top, right, bottom;
  };

  void SetBrushColor(Color color) override { brush = color; }
  void FillRect(int left, int top, int right, int bottom) override {
    fills.push_back({brush, left, top, right, bottom});
    if (onFill) onFill();
  }
  void SetFontColor(Color color) override {
    fontColor = color;
    ++colorChanges;
  }
  void SetFontSize(int points) override { size = points; }
  void SetFontStyle(FontStyle value) override { style = value; }
  FontStyle GetFontStyle() const override { return style; }
  void DrawText(int x, int y, std::string_view text) override {
    glyphs.push_back({x, y, std::string(text), fontColor, brush, style, size});
  }
  int TextWidth(std::string_view text) override {
    ++measures;
    return static_cast<int>(text.size()) * (style.bold ? 8 : 6);
  }

  std::string DrawnText() const {
    std::string all;
    for (const Glyph& g : glyphs) all += g.text;
    return all;
  }

  Color brush = 0x123456;
  Color fontColor = 0x654321;
  FontStyle style{true, true};
  int size = 0;
  int colorChanges = 0;
  int measures = 0;
  std::vector<Fill> fills;
  std::vector<Glyph> glyphs;
  std::function<void()> onFill;
};

PreviewInput Input(std::string_view text, bool q3 = false) {
  PreviewInput input;
  input.text = text;
  input.q3Mode = q3;
  input.width = 545;
  input.height = 25;
  return input;
}

TEST(FlashFactorTest, IsATriangleOverTheTenPhases) {
  const struct {
    int phase;
    double factor;
  } cases[] = {{0, 0.0},           {1, 1 / 256.0}, {128, 0.5},       {256, 1.0},
               {257, 255 / 256.0}, {384, 0.5},     {510, 2 / 256.0}, {511, 1 / 256.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(FlashFactor(c.phase), c.factor) << "phase " << c.phase;
}

TEST(FlashPhaseTest, EverySpeedWrapsToZeroWithoutCarry) {
  const struct {
    int ticks;
    int lastPhase;
  } expected[kFlashSpeeds] = {{103, 510}, {52, 510}, {35, 510}, {26, 500}, {21, 500},
                              {18, 510},  {15, 490}, {13, 480}, {12, 495}, {11, 500}};
  PreviewState state;
  std::array<int, kFlashSpeeds> ticks{};
  std::array<int, kFlashSpeeds> last{};
  for (int tick = 1; tick <= 103; ++tick) {
    const auto before = state.FlashPhase;
    state.AdvancePhases();
    for (std::size_t s = 0; s < kFlashSpeeds; ++s) {
      ASSERT_GE(state.FlashPhase[s], 0);
      ASSERT_LT(state.FlashPhase[s], kFlashPhaseEnd);
      if (state.FlashPhase[s] == 0 && ticks[s] == 0) {
        ticks[s] = tick;
        last[s] = before[s];
      }
    }
  }
  for (std::size_t s = 0; s < kFlashSpeeds; ++s) {
    EXPECT_EQ(ticks[s], expected[s].ticks) << "speed " << s;
    EXPECT_EQ(last[s], expected[s].lastPhase) << "speed " << s;
  }
}

TEST(BlendColorTest, RoundsHalvesToEvenPerChannel) {
  EXPECT_EQ(BlendColor(MakeColor(10, 11, 0), MakeColor(11, 12, 0), 0.5), MakeColor(10, 12, 0));
  EXPECT_EQ(BlendColor(MakeColor(0, 0, 1), MakeColor(0, 0, 2), 0.5), MakeColor(0, 0, 2));
  EXPECT_EQ(BlendColor(MakeColor(0, 0, 255), MakeColor(255, 0, 0), 0.25), MakeColor(64, 0, 191));
  // The ends are exact, and the high byte always comes from the second colour.
  EXPECT_EQ(BlendColor(0x01ABCDEF, 0x00123456, 0.0), 0x00ABCDEFu);
  EXPECT_EQ(BlendColor(0x00ABCDEF, 0x02123456, 1.0), 0x02123456u);

  // The floating-point rounding mode of the moment does not matter.
  const int mode = std::fegetround();
  std::fesetround(FE_UPWARD);
  const Color upward = BlendColor(MakeColor(10, 11, 0), MakeColor(11, 12, 0), 0.5);
  std::fesetround(mode);
  EXPECT_EQ(upward, MakeColor(10, 12, 0));
}

TEST(RenderPreviewTest, EmptyTextOnlyFillsTheBackgroundInsideTheFrame) {
  PreviewState state;
  state.backgroundColor = kGreenBack;
  RecordingSurface surface;
  state.RenderPreview(surface, Input(""));
  ASSERT_EQ(surface.fills.size(), 1u);
  EXPECT_EQ(surface.fills[0].color, kGreenBack);
  EXPECT_EQ(surface.fills[0].left, 1);
  EXPECT_EQ(surface.fills[0].top, 1);
  EXPECT_EQ(surface.fills[0].right, 544);
  EXPECT_EQ(surface.fills[0].bottom, 24);
  EXPECT_TRUE(surface.glyphs.empty());
  // The font is set up for the text all the same: black, 10 points, plain.
  EXPECT_EQ(surface.fontColor, 0u);
  EXPECT_EQ(surface.size, 10);
  EXPECT_EQ(surface.style, FontStyle{});
  EXPECT_FALSE(state.renderBusy);
}

TEST(RenderPreviewTest, DrawsOnlyTheVisibleCharactersOfEachDialect) {
  const struct {
    const char* text;
    bool q3;
    const char* drawn;
  } cases[] = {
      {"^cff0000Red^CBlue", false, "RedBlue"},
      {"^cxyz123Text", false, "Text"},
      {"^fHello", false, "ello"},
      {"^^x", false, "x"},
      {"a^", false, "a"},
      {"^c12", false, ""},
      {"^a", false, ""},
      {"^zA^r^R", false, "A"},
      {"\xE9\xFF\x01", false, "\xE9\xFF\x01"},
      {"^cool guy", true, "ool guy"},
      {"^1Red^7White^", true, "RedWhite"},
      {"^bB^x", true, "B"},
  };
  for (const auto& c : cases) {
    PreviewState state;
    RecordingSurface surface;
    state.RenderPreview(surface, Input(c.text, c.q3));
    EXPECT_EQ(surface.DrawnText(), c.drawn) << c.text;
    // Per visible character: one colour change, one draw, one measure.
    EXPECT_EQ(surface.colorChanges, 1 + static_cast<int>(surface.glyphs.size())) << c.text;
    EXPECT_EQ(surface.measures, static_cast<int>(surface.glyphs.size())) << c.text;
  }
}

TEST(RenderPreviewTest, CharactersFollowEachOtherByTheirMeasuredWidths) {
  PreviewState state;
  RecordingSurface surface;
  state.RenderPreview(surface, Input("ab^bcd^Be"));
  ASSERT_EQ(surface.DrawnText(), "abcde");
  const int xs[] = {3, 9, 15, 23, 31};  // 6 plain, 8 bold
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(surface.glyphs[i].x, xs[i]) << i;
    EXPECT_EQ(surface.glyphs[i].y, 3) << i;
  }
}

TEST(RenderPreviewTest, ZeroOpacityDrawsInTheBackgroundAndStillAdvances) {
  PreviewState state;
  state.backgroundColor = kGreenBack;
  RecordingSurface surface;
  state.RenderPreview(surface, Input("^a00Ghost^AX"));
  ASSERT_EQ(surface.DrawnText(), "GhostX");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(surface.glyphs[i].color, kGreenBack) << i;
    EXPECT_EQ(surface.glyphs[i].x, 3 + 6 * i) << i;
  }
  EXPECT_EQ(surface.glyphs[5].color, 0u);
  EXPECT_EQ(surface.glyphs[5].x, 33);
}

TEST(RenderPreviewTest, FullOpacityWithoutFlashGivesExactlyTheTagColour) {
  const Color backgrounds[] = {0, kGreenBack, MakeColor(255, 255, 255), MakeColor(1, 2, 3)};
  for (Color background : backgrounds) {
    PreviewState state;
    state.backgroundColor = background;
    RecordingSurface surface;
    state.RenderPreview(surface, Input("^1Red", true));
    ASSERT_EQ(surface.DrawnText(), "Red");
    for (const Glyph& g : surface.glyphs) EXPECT_EQ(g.color, kRed) << background;

    RecordingSurface sam;
    state.RenderPreview(sam, Input("^c0080ffX"));
    ASSERT_EQ(sam.glyphs.size(), 1u);
    EXPECT_EQ(sam.glyphs[0].color, MakeColor(0, 128, 255)) << background;
  }
}

TEST(RenderPreviewTest, FlashingTextFollowsItsSpeedsPhase) {
  const struct {
    int phase;
    const char* text;
    Color color;
  } cases[] = {
      {0, "^f3^cff0000X", kGreenBack},
      {256, "^f3^cff0000X", kRed},
      {128, "^f3^cff0000X", MakeColor(128, 40, 0)},
      {384, "^f3^cff0000X", MakeColor(128, 40, 0)},
      // At full phase the opacity still scales: t = 128 / 255.
      {256, "^f3^a80^cff0000X", BlendColor(kGreenBack, kRed, 128 / 255.0)},
      {0, "^f3^F^cff0000X", kRed},  // flashing switched off again
      {0, "^f3^r^cff0000X", kRed},  // and by the reset of everything
      {0, "^fx^cff0000X", kRed},    // not a digit: no flashing
  };
  for (const auto& c : cases) {
    PreviewState state;
    state.backgroundColor = kGreenBack;
    state.FlashPhase[3] = c.phase;
    RecordingSurface surface;
    state.RenderPreview(surface, Input(c.text));
    ASSERT_EQ(surface.glyphs.size(), 1u) << c.text;
    EXPECT_EQ(surface.glyphs[0].color, c.color) << c.text << " at phase " << c.phase;
  }
}

TEST(RenderPreviewTest, BoldAndItalicApplyTogetherUntilReset) {
  PreviewState state;
  RecordingSurface surface;
  state.RenderPreview(surface, Input("^b^iA^BB^bC^rD^I^iE^IF"));
  ASSERT_EQ(surface.DrawnText(), "ABCDEF");
  const FontStyle expected[] = {{true, true},   {false, true}, {true, true},
                                {false, false}, {false, true}, {false, false}};
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(surface.glyphs[i].style, expected[i]) << surface.glyphs[i].text;

  // The Q3 dialect has no faces.
  RecordingSurface q3;
  state.RenderPreview(q3, Input("^b^iA", true));
  ASSERT_EQ(q3.DrawnText(), "A");
  EXPECT_EQ(q3.glyphs[0].style, FontStyle{});
}

TEST(RenderPreviewTest, BackgroundFadesBetweenTheTwoPanelColours) {
  const Color fade1 = MakeColor(0, 80, 0);
  const Color fade2 = MakeColor(200, 0, 100);
  const struct {
    int phase;
    Color background;
  } cases[] = {
      {0, fade1}, {256, fade2}, {128, MakeColor(100, 40, 50)}, {511, BlendColor(fade1, fade2, 1 / 256.0)}};
  for (const auto& c : cases) {
    PreviewState state;
    state.FlashPhase[6] = c.phase;  // item 7 is speed 6
    PreviewInput input = Input("x");
    input.backFlashIndex = 7;
    input.fade1 = fade1;
    input.fade2 = fade2;
    RecordingSurface surface;
    state.RenderPreview(surface, input);
    EXPECT_EQ(state.backgroundColor, c.background) << c.phase;
    ASSERT_EQ(surface.fills.size(), 1u);
    EXPECT_EQ(surface.fills[0].color, c.background) << c.phase;
    EXPECT_EQ(surface.glyphs[0].brush, c.background) << "character cells use the same brush";
  }
}

TEST(RenderPreviewTest, BackgroundFreezesWhenTheFlashIsSwitchedOff) {
  PreviewState state;
  state.backgroundColor = kGreenBack;
  PreviewInput input = Input("");
  input.fade1 = 0;
  input.fade2 = MakeColor(255, 255, 255);
  input.backFlashIndex = 10;  // speed 9
  RecordingSurface surface;
  state.TimerTimer(surface, input);
  const Color faded = state.backgroundColor;
  EXPECT_EQ(faded, MakeColor(50, 50, 50));  // phase 50 of 256

  for (int off : {0, -1, 11}) {  // "no flash", nothing selected, no such item
    input.backFlashIndex = off;
    for (int tick = 0; tick < 5; ++tick) state.TimerTimer(surface, input);
    EXPECT_EQ(state.backgroundColor, faded) << off;
    EXPECT_EQ(surface.fills.back().color, faded) << off;
  }
}

TEST(RenderPreviewTest, BackgroundAndTextOfTheSameSpeedPulseInStep) {
  // The background fades from black to blue, the text from the background to
  // white: in step, the text's red always equals the background's blue.
  PreviewState state;
  PreviewInput input = Input("^f4^cffffffX");
  input.backFlashIndex = 5;  // speed 4
  input.fade1 = MakeColor(0, 0, 0);
  input.fade2 = MakeColor(0, 0, 255);
  unsigned lowest = 255;
  unsigned highest = 0;
  for (int tick = 0; tick < 21; ++tick) {  // one whole cycle of speed 4
    RecordingSurface surface;
    state.TimerTimer(surface, input);
    ASSERT_EQ(surface.glyphs.size(), 1u);
    const unsigned level = BlueOf(state.backgroundColor);
    EXPECT_EQ(RedOf(surface.glyphs[0].color), level) << "tick " << tick;
    lowest = std::min(lowest, level);
    highest = std::max(highest, level);
  }
  EXPECT_EQ(lowest, 0u);
  EXPECT_EQ(highest, 249u);  // phase 250 is the nearest speed 4 comes to 256
}

TEST(RenderPreviewTest, APassInsideAPassDrawsNothingButPhasesAdvance) {
  PreviewState state;
  RecordingSurface surface;
  int nestedFills = -1;
  bool entered = false;
  surface.onFill = [&] {
    if (entered) return;
    entered = true;
    EXPECT_TRUE(state.renderBusy);
    const std::size_t before = surface.fills.size();
    const auto phases = state.FlashPhase;
    state.TimerTimer(surface, Input("nested"));
    nestedFills = static_cast<int>(surface.fills.size() - before);
    EXPECT_EQ(state.FlashPhase[0], phases[0] + 5);
    EXPECT_EQ(state.FlashPhase[9], phases[9] + 50);
  };
  state.TimerTimer(surface, Input("ab"));
  EXPECT_EQ(nestedFills, 0);
  EXPECT_EQ(surface.DrawnText(), "ab");
  EXPECT_EQ(state.FlashPhase[0], 10);
  EXPECT_FALSE(state.renderBusy);
}

TEST(RenderPreviewTest, AFailingSurfaceDoesNotLeaveThePreviewBusy) {
  PreviewState state;
  RecordingSurface surface;
  surface.onFill = [] { throw std::runtime_error("device lost"); };
  EXPECT_THROW(state.RenderPreview(surface, Input("x")), std::runtime_error);
  EXPECT_FALSE(state.renderBusy);
  surface.onFill = nullptr;
  state.RenderPreview(surface, Input("x"));
  EXPECT_EQ(surface.DrawnText(), "x");
}

// Twenty ticks of one unchanged input: a picture that cannot change is drawn
// once, a moving one at every tick.
TEST(RenderPreviewTest, TicksDrawOnlyWhenThePictureChanges) {
  const struct {
    const char* text;
    int backFlash;
    Color fade2;
    int draws;
    bool animates;
  } cases[] = {
      {"", 0, kRed, 1, false},
      {"^cff0000^bRed^r ^a80half ^iitalic", 0, kRed, 1, false},
      {"Name^f3", 0, kRed, 1, false},      // a flash tag with nothing after it
      {"^f9^a00Ghost", 0, kRed, 1, true},  // flashing, but invisible
      {"plain", 1, kGreenBack, 1, true},   // a background fading between equal colours
      {"^f9Flash", 0, kRed, 20, true},     // speed 9 never shows one colour twice running
      {"", 10, kRed, 20, true},            // a fading background
      {"^f0Slow", 0, kRed, 20, true},
  };
  for (const auto& c : cases) {
    PreviewState state;
    state.backgroundColor = kGreenBack;
    PreviewInput input = Input(c.text);
    input.backFlashIndex = c.backFlash;
    input.fade1 = kGreenBack;
    input.fade2 = c.fade2;
    RecordingSurface surface;
    int drawn = 0;
    for (int tick = 0; tick < 20; ++tick) drawn += state.TimerTimer(surface, input) ? 1 : 0;
    EXPECT_EQ(drawn, c.draws) << c.text << " / " << c.backFlash;
    EXPECT_EQ(static_cast<int>(surface.fills.size()), c.draws) << c.text;
    EXPECT_EQ(state.Animates(), c.animates) << c.text;
    EXPECT_EQ(state.FlashPhase[9], 20 * 50 % 550) << "the phases advance on every tick";
  }
}

TEST(RenderPreviewTest, EveryChangeOfThePictureDrawsItAgain) {
  PreviewState state;
  state.backgroundColor = kGreenBack;
  RecordingSurface surface;
  PreviewInput input = Input("^bab");
  ASSERT_TRUE(state.RenderPreview(surface, input));
  const std::function<void()> changes[] = {
      [&] { input.text = "^bac"; },               // a character
      [&] { input.text = "^cff0000^bac"; },       // a colour
      [&] { input.text = "^cff0000^iac"; },       // a face
      [&] { input.q3Mode = true; },               // the dialect
      [&] { input.width = 300; },                 // the panel's size
      [&] { input.height = 30; },                 //
      [&] { state.backgroundColor = kRed; },      // the background
      [&] { input.backFlashIndex = 1; },          // the background flash
      [&] { input.fade1 = MakeColor(1, 2, 3); },  // its colours
      [&] { state.ForgetDrawnFrame(); },          // a surface that lost the picture
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    const std::size_t fills = surface.fills.size();
    EXPECT_TRUE(state.RenderPreview(surface, input)) << "change " << i;
    EXPECT_EQ(surface.fills.size(), fills + 1) << "change " << i;
    EXPECT_FALSE(state.RenderPreview(surface, input)) << "change " << i << " again";
    EXPECT_EQ(surface.fills.size(), fills + 1) << "change " << i;
  }
  // What the last pass drew is the whole picture, not only what changed.
  EXPECT_EQ(surface.fills.back().right, 299);
  EXPECT_EQ(surface.DrawnText().substr(surface.DrawnText().size() - 2), "ac");
}

TEST(FlashPhaseTest, SkippedTicksLeaveThePhasesWhereTheTicksWould) {
  for (const int start : {0, 7, 33}) {  // also from phases off the beat of their speed
    for (const long long ticks : {0LL, 1LL, 10LL, 102LL, 103LL, 104LL, 1000LL, 1000003LL}) {
      PreviewState stepped;
      PreviewState skipped;
      for (int tick = 0; tick < start; ++tick) stepped.AdvancePhases();
      stepped.FlashPhase[2] += 1;
      skipped.FlashPhase = stepped.FlashPhase;
      for (long long tick = 0; tick < ticks; ++tick) stepped.AdvancePhases();
      skipped.SkipTicks(ticks);
      EXPECT_EQ(skipped.FlashPhase, stepped.FlashPhase) << start << " + " << ticks;
    }
  }
}

// ---------------------------------------------------------------------------
// The name as the game draws it

namespace engine {

constexpr Color kChat = MakeColor(0x64, 0xB4, 0xFF);  // Serious Sam's chat text
constexpr Color kWhite = MakeColor(255, 255, 255);
constexpr Color kGreen = MakeColor(0, 255, 0);

// The colour a character of colour `color` and alpha `alpha` shows on the
// test background.
Color Shown(Color color, int alpha = 255) { return BlendColor(kGreenBack, color, alpha / 255.0); }

struct Case {
  std::string_view text;
  bool q3;
  std::string_view drawn;
  std::vector<Color> colors;  // per drawn character; one colour stands for all
  std::vector<FontStyle> styles = {};
};

void ExpectDrawn(const Case& c, const PreviewState& state, const RecordingSurface& surface) {
  const std::string name = testing::PrintToString(std::string(c.text));
  ASSERT_EQ(surface.DrawnText(), c.drawn) << name;
  for (std::size_t i = 0; i < surface.glyphs.size(); ++i) {
    const Color color = c.colors.size() == 1 ? c.colors[0] : c.colors.at(i);
    EXPECT_EQ(surface.glyphs[i].color, color) << name << " character " << i;
    if (!c.styles.empty()) {
      EXPECT_EQ(surface.glyphs[i].style, c.styles.at(i)) << name << " character " << i;
    }
  }
  EXPECT_EQ(surface.measures, static_cast<int>(surface.glyphs.size())) << name;
  EXPECT_EQ(state.backgroundColor, kGreenBack);
}

void RenderEngineCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    PreviewState state;
    state.backgroundColor = kGreenBack;
    RecordingSurface surface;
    PreviewInput input = Input(c.text, c.q3);
    input.engineExact = true;
    state.RenderPreview(surface, input);
    ExpectDrawn(c, state, surface);
  }
}

TEST(EngineExactPreviewTest, SeriousSamReadsArgumentsAsTheEngineDoes) {
  using namespace std::string_view_literals;
  RenderEngineCases({
      {"Sam", false, "Sam", {Shown(kChat)}},  // untagged text: the chat's colour
      {"^cff0000X", false, "X", {Shown(MakeColor(255, 0, 0))}},
      {"^cff00zzX", false, "X", {Shown(kGreen)}},  // hex digits up to the first other character
      {"^c  ff00X", false, "X", {Shown(kGreen)}},  // leading blanks skipped
      {"^c0xff00X", false, "X", {Shown(kGreen)}},  // "0x" allowed
      {"^c-00001X", false, "X", {Shown(kWhite)}},  // a sign, negating modulo 2^32
      {"^c+0000fX", false, "X", {Shown(MakeColor(0, 0, 15))}},
      {"^cxyz123X", false, "X", {Shown(0)}},  // no digit: 0, black
      {"^c12", false, "", {}},                // short: hides the rest
      {"^cff0000R^CX^rY", false, "RXY", {Shown(MakeColor(255, 0, 0)), Shown(kChat), Shown(kChat)}},
      {"^azzX^AY", false, "XY", {Shown(kChat, 0), Shown(kChat)}},  // invisible, and back
      {"^a80X", false, "X", {Shown(kChat, 128)}},
      {"^a fX", false, "X", {Shown(kChat, 15)}},
      {"^a-1X", false, "X", {Shown(kChat, 255)}},
      // Flashing at t = 0: sin 0 = 0, so half the opacity, cut to a byte.
      {"^f3X", false, "X", {Shown(kChat, 127)}},
      {"^fzX^FY", false, "XY", {Shown(kChat, 127), Shown(kChat)}},  // 'z' - '0' clamped to 9
      {"^a80^f!X", false, "X", {Shown(kChat, 64)}},                 // '!' - '0' clamped to 0
      {"a^^b", false, "a^b", {Shown(kChat)}},
      {"a^zb", false, "a", {Shown(kChat)}},  // no known code: nothing more is drawn
      {"a^1b", false, "a", {Shown(kChat)}},
      {"a\tb", false, "ab", {Shown(kChat)}},   // a tab is not drawn
      {"a\0b"sv, false, "a", {Shown(kChat)}},  // the name ends at a 0 byte
      {"^oX", false, "X", {Shown(kChat)}},
      // The engine prints "^r" after every name: a tag left open at the end
      // takes its characters.
      {"a^", false, "a^r", {Shown(kChat)}},
      {"Sam^f", false, "Samr", {Shown(kChat), Shown(kChat), Shown(kChat), Shown(kChat, 127)}},
      {"^bB^iI^BN^rR",
       false,
       "BINR",
       {Shown(kChat)},
       {{true, false}, {true, true}, {false, true}, {false, false}}},
  });
}

// The carets the name box counts as characters, drawn as the game draws
// the name: "^^" one "^", a "^" before anything else ends the drawing, and
// the game's own "^r" after the name meets a "^" at its end.
TEST(EngineExactPreviewTest, SeriousSamCaretsAsTheEngineDrawsThem) {
  RenderEngineCases({
      {"^^Hat", false, "^Hat", {Shown(kChat)}},
      {"^xHat", false, "", {}},
      {"Hat^", false, "Hat^r", {Shown(kChat)}},
  });
}

// A talk text is a chat message, printed after "^o^cFFFFFF": white until a
// tag changes it, and a reset goes back to the console's light blue.
TEST(EngineExactPreviewTest, SeriousSamDrawsATalkTextAsAChatMessage) {
  const struct {
    std::string_view text;
    bool talk;
    std::string_view drawn;
    std::vector<Color> colors;
  } cases[] = {
      {"Hi", true, "Hi", {Shown(kWhite)}},
      {"Hi", false, "Hi", {Shown(kChat)}},  // a name
      {"^cff0000R^CW^rB", true, "RWB", {Shown(MakeColor(255, 0, 0)), Shown(kChat), Shown(kChat)}},
      {"^a80H", true, "H", {Shown(kWhite, 128)}},
  };
  for (const auto& c : cases) {
    PreviewState state;
    state.backgroundColor = kGreenBack;
    RecordingSurface surface;
    PreviewInput input = Input(c.text, false);
    input.engineExact = true;
    input.talkText = c.talk;
    state.RenderPreview(surface, input);
    ExpectDrawn({c.text, false, c.drawn, c.colors}, state, surface);
  }
  // The program's own preview draws both alike.
  PreviewState state;
  RecordingSurface surface;
  PreviewInput input = Input("Hi", false);
  input.talkText = true;
  state.RenderPreview(surface, input);
  EXPECT_EQ(surface.glyphs.at(0).color, 0u);
}

TEST(EngineExactPreviewTest, QuakeThreeShowsTheNameTheServerPassesOn) {
  const Color red = MakeColor(255, 0, 0);
  RenderEngineCases({
      {"Bob", true, "Bob", {kWhite}},  // untagged text: white
      {"^1Red^7W", true, "RedW", {red, red, red, kWhite}},
      {"^aA^bB^iI", true, "ABI", {red, kGreen, red}},         // letters colour: (c - '0') & 7
      {"^9N^%P", true, "NP", {red, MakeColor(255, 0, 255)}},  // "%" arrives as ".", entry 6
      {"^0Black^8B^pP", true, "BlackBP", {kWhite}},           // codes for black removed
      {"^^1X", true, "^X", {kWhite, red}},                    // "^^" is no code: "^" drawn, "^1" colours
      {"Bob^", true, "Bob", {kWhite}},                        // a lone "^" at the end removed
      {"  Bob", true, "Bob", {kWhite}},
      {"a     b", true, "a   b", {kWhite}},  // at most three blanks in a row
      {"50%\xE9", true, "50..", {kWhite}},
      {"a;b", true, "UnnamedPlayer", {kWhite}},
      {"^1", true, "UnnamedPlayer", {kWhite}},
      {"^b^iA", true, "A", {red}},
      {"0123456789012345678901234567890123456789", true, "01234567890123456789012345678901234", {kWhite}},
      {"0123456789012345678901234567890123^1X", true, "0123456789012345678901234567890123", {kWhite}},
  });
}

TEST(EngineExactPreviewTest, SeriousSamFlashesWithTheSineOfTime) {
  for (const long long ticks : {0LL, 7LL, 10LL, 31LL}) {
    PreviewState state;
    state.backgroundColor = kGreenBack;
    state.ticks = ticks;
    RecordingSurface surface;
    PreviewInput input = Input("^a80^f3X");
    input.engineExact = true;
    state.RenderPreview(surface, input);
    const double wave = 0.5 + 0.5 * std::sin(7 * 0.05 * static_cast<double>(ticks));
    ASSERT_EQ(surface.glyphs.size(), 1u);
    EXPECT_EQ(surface.glyphs[0].color, Shown(kChat, static_cast<int>(128 * wave))) << "tick " << ticks;
  }
  // The timer's tick is the clock.
  PreviewState state;
  RecordingSurface surface;
  state.TimerTimer(surface, Input(""));
  state.TimerTimer(surface, Input(""));
  EXPECT_EQ(state.ticks, 2);
  state.SkipTicks(5);  // ticks the window slept through count too
  EXPECT_EQ(state.ticks, 7);
}

}  // namespace engine

}  // namespace
}  // namespace vexlor
