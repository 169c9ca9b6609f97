// The animated preview of a tagged name: the flash phases, the fading
// background and the drawing pass that shows a text as the game draws it.
//
// The pass draws through PreviewSurface, so it runs on the window's back
// buffer as well as on a recording surface in the tests. The window owns one
// PreviewState and calls TimerTimer from its 50 ms timer.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "markup/tags.h"

namespace vexlor {

// The bold and italic faces of the preview font.
struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool operator==(const FontStyle&) const = default;
};

// What the preview draws on. Coordinates are pixels of the preview panel's
// client area, (0, 0) at its top-left corner.
class PreviewSurface {
 public:
  virtual ~PreviewSurface() = default;

  virtual void SetBrushColor(Color color) = 0;
  // Fills the rectangle from (left, top) to (right, bottom), right and bottom
  // edges excluded, with the brush colour.
  virtual void FillRect(int left, int top, int right, int bottom) = 0;

  virtual void SetFontColor(Color color) = 0;
  virtual void SetFontSize(int points) = 0;
  virtual void SetFontStyle(FontStyle style) = 0;
  virtual FontStyle GetFontStyle() const = 0;

  // Draws 8-bit text (Windows-1252) with its top-left corner at (x, y), its
  // character cells filled with the brush colour.
  virtual void DrawText(int x, int y, std::string_view text) = 0;
  // The width of the text in the current font, in pixels.
  virtual int TextWidth(std::string_view text) = 0;
};

// Everything a pass reads from the window's controls.
struct PreviewInput {
  std::string_view text;  // the edit box's text as 8-bit bytes
  bool q3Mode = false;    // Q3 colour codes instead of the Sam tags
  // Draw the name as the game draws it for the other players (EngineRules)
  // instead of by the program's own tag rules.
  bool engineExact = false;
  // The text is a talk action's, which the game prints as a chat message
  // (EngineTalkRules), not a player's name.
  bool talkText = false;
  // Q3: the colour codes of the game the name is for; null: Quake III's
  // (the program's own digits, or Quake III 1.32's as the game draws).
  const EngineColours* q3Colours = nullptr;
  // Selected item of the background flash list: 0 "no flash" (or -1, none
  // selected) keeps the background; k in 1..10 fades it with speed k - 1.
  int backFlashIndex = 0;
  Color fade1 = 0;  // the two ends of the background fade
  Color fade2 = 0;
  int width = 0;  // client size of the preview panel
  int height = 0;
};

constexpr int kFlashSpeeds = 10;
constexpr int kFlashPhaseEnd = 512;  // phases run 0..511
constexpr int kPreviewFontSize = 10;
constexpr int kPreviewTextLeft = 3;
constexpr int kPreviewTextTop = 3;
constexpr int kTickMs = 50;  // the preview timer's interval
constexpr double kTickSeconds = kTickMs / 1000.0;

// Triangle wave over a phase 0..511: rises from 0 at phase 0 to 1 at 256 and
// falls back towards 0.
double FlashFactor(int phase);

// The mix of two colours, t from 0 (all c1) to 1 (all c2); each channel is
// rounded to the nearest integer, an exact half to the even one. The high
// byte comes from c2.
Color BlendColor(Color c1, Color c2, double t);

// One visible character of a pass, as it is drawn.
struct PreviewGlyph {
  char character = 0;
  FontStyle style;
  Color color = 0;
  bool operator==(const PreviewGlyph&) const = default;
};

// The picture a pass draws: the background over the panel's client area and
// the visible characters from left to right. Two equal frames draw the same
// pixels, since a character's place follows from the widths of the
// characters and faces before it.
struct PreviewFrame {
  int width = 0;
  int height = 0;
  Color background = 0;
  std::vector<PreviewGlyph> glyphs;
  // Some character or the background follows a flash phase, so the next
  // tick may draw another picture.
  bool animates = false;

  bool SamePicture(const PreviewFrame& other) const {
    return width == other.width && height == other.height && background == other.background &&
           glyphs == other.glyphs;
  }
};

// The preview's state between passes; the window owns one.
class PreviewState {
 public:
  std::array<int, kFlashSpeeds> FlashPhase{};
  Color backgroundColor = 0;
  bool renderBusy = false;

  // Ticks since the window opened: the clock of the games' own flashing.
  long long ticks = 0;

  // Steps every phase by 5 x (speed + 1), wrapping to 0 at 512, and counts
  // the tick.
  void AdvancePhases();
  // The same as `ticks` calls of AdvancePhases, for ticks the window's timer
  // slept through while nothing animated.
  void SkipTicks(long long ticks);

  // One drawing pass: works out the picture for the current phases (fading
  // the background under a background flash) and draws it unless it is the
  // picture the last pass drew. Returns whether it drew. Does nothing while a
  // pass runs.
  bool RenderPreview(PreviewSurface& surface, const PreviewInput& input);
  // The 50 ms tick: advances the phases, then runs a pass.
  bool TimerTimer(PreviewSurface& surface, const PreviewInput& input);

  // Whether the picture of the last pass can change at the next tick
  // without any change to the input.
  bool Animates() const { return drawn_.animates; }
  // The next pass draws even an unchanged picture: its surface lost what
  // the last pass drew (a new or resized buffer).
  void ForgetDrawnFrame() { drawnValid_ = false; }

 private:
  void ComposeFrame(const PreviewInput& input, PreviewFrame& frame);
  // The rules a pass draws by; a game's own are made in `gameRules`.
  static const TagRules& RulesOf(const PreviewInput& input, TagRules& gameRules);
  // How much of its colour a character shows, 0 to 1, by its opacity and
  // flashing under `rules`.
  double Visibility(const TagState& state, const TagRules& rules) const;

  // The picture last drawn, and the one being worked out (kept to reuse
  // their memory from pass to pass).
  PreviewFrame drawn_;
  PreviewFrame next_;
  bool drawnValid_ = false;
  std::string drawnName_;
  TagRules gameRules_;  // the name as the game draws it, kept between passes
};

// Draws a frame: the background fill inside the panel's one-pixel frame,
// then each character with its top-left corner on the text line, each
// advancing the pen by its own measured width.
void DrawFrame(PreviewSurface& surface, const PreviewFrame& frame);

}  // namespace vexlor
