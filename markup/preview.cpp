/*
 * Turns a tagged name into a list of coloured characters and draws it when the picture differs
 * from the last one. Each timer tick advances the flash phases and the tick count, then
 * RenderPreview has ComposeFrame decode the text into next_, compares that with drawn_, and passes
 * a new picture to DrawFrame. The phases drive the background fade and the flashing by phases,
 * while the tick count drives the sine flashing. Composing never touches the surface, so an
 * unchanged picture costs no drawing.
 */
#include "markup/preview.h"

#include "markup/engine_colours.h"

#include <cmath>
#include <utility>

namespace vexlor {

namespace {

// One channel of the mix, rounded to nearest with an exact half going to the
// even neighbour, whatever the floating-point rounding mode is.
unsigned BlendChannel(unsigned a, unsigned b, double t) {
  const double mixed = (1 - t) * a + t * b;
  // Both limits come before the cast below, since converting a double outside the range of
  // unsigned is undefined.
  if (!(mixed > 0)) return 0;  // also NaN
  if (mixed >= 255) return 255;
  const unsigned down = static_cast<unsigned>(mixed);  // truncation is the floor here
  const double fraction = mixed - down;
  // A mix of 127.5 goes up to 128 because 127 is odd, while 2.5 stays at 2.
  return fraction > 0.5 || (fraction == 0.5 && (down & 1) != 0) ? down + 1 : down;
}

// Holds the busy flag on for the length of a pass, also when a surface call throws.
class BusyGuard {
 public:
  explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyGuard() { flag_ = false; }
  // A copy would clear the flag when it is destroyed, while the pass is still running.
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// Phases outside 0 to 511 are clamped to the nearest end. Phase 384 gives 128 / 256 = 0.5, and 511
// gives 1 / 256, so the wave reaches 0 again only when the phase wraps.
double FlashFactor(int phase) {
  if (phase < 0) phase = 0;
  if (phase >= kFlashPhaseEnd) phase = kFlashPhaseEnd - 1;
  if (phase <= 256) return phase / 256.0;
  return (kFlashPhaseEnd - phase) / 256.0;
}

Color BlendColor(Color c1, Color c2, double t) {
  if (t == 1) return c2;  // the common case of full, steady colour, exactly
  return MakeColor(BlendChannel(RedOf(c1), RedOf(c2), t), BlendChannel(GreenOf(c1), GreenOf(c2), t),
                   BlendChannel(BlueOf(c1), BlueOf(c2), t)) |
         (c2 & 0xFF000000u);
}

namespace {

int Step(int speed) { return 5 * (speed + 1); }

// The wrap goes to exactly 0 and drops what lies past 512: at speed 9 the phase after 500 is 0,
// not 38. SkipTicks depends on each cycle starting at 0.
void AdvancePhase(int& phase, int speed) {
  phase += Step(speed);
  if (phase >= kFlashPhaseEnd) phase = 0;
}

}  // namespace

void PreviewState::AdvancePhases() {
  ++ticks;
  for (int speed = 0; speed < kFlashSpeeds; ++speed) AdvancePhase(FlashPhase[std::size_t(speed)], speed);
}

// Steps each phase until it reaches 0, then drops whole cycles and steps through the remainder, so
// a long sleep costs no more than a few cycles of work.
void PreviewState::SkipTicks(long long skipped) {
  if (skipped <= 0) return;
  ticks += skipped;
  for (int speed = 0; speed < kFlashSpeeds; ++speed) {
    int& phase = FlashPhase[std::size_t(speed)];
    long long left = skipped;
    // Once at 0 a phase repeats its cycle of 0, step, ... for as long as
    // the last step below 512 allows.
    for (; left > 0 && phase != 0; --left) AdvancePhase(phase, speed);
    // Counts the phases of one cycle, 0 included: speed 9 steps by 50 and has 511 / 50 + 1 = 11 of
    // them, from 0 to 500.
    const int cycle = (kFlashPhaseEnd - 1) / Step(speed) + 1;
    for (left %= cycle; left > 0; --left) AdvancePhase(phase, speed);
  }
}

// The result refers either to a shared set of rules or to gameRules, so gameRules must live as
// long as the result is used. The game's colours go into a copy, which leaves the shared rules
// unchanged.
const TagRules& PreviewState::RulesOf(const PreviewInput& input, TagRules& gameRules) {
  const Dialect dialect = input.q3Mode ? Dialect::Q3 : Dialect::Sam;
  const TagRules& rules = !input.engineExact                          ? DocumentRules(dialect)
                          : input.talkText && dialect == Dialect::Sam ? EngineTalkRules()
                                                                      : EngineRules(dialect);
  if (dialect != Dialect::Q3 || !input.q3Colours) return rules;
  gameRules = rules;
  gameRules.q3Colours = input.q3Colours;
  gameRules.serverCleansName = rules.serverCleansName && input.q3Colours->quake3Server;
  return gameRules;
}

void PreviewState::ComposeFrame(const PreviewInput& input, PreviewFrame& frame) {
  const int backFlash = input.backFlashIndex;
  // With 0 or -1 selected backgroundColor is left alone, so the background stays at the colour the
  // last fade reached.
  const bool backgroundFlashes = backFlash >= 1 && backFlash <= kFlashSpeeds;
  if (backgroundFlashes) {
    const double factor = FlashFactor(FlashPhase[static_cast<std::size_t>(backFlash - 1)]);
    backgroundColor = BlendColor(input.fade1, input.fade2, factor);
  }
  frame.width = input.width;
  frame.height = input.height;
  frame.background = backgroundColor;
  frame.glyphs.clear();
  frame.animates = backgroundFlashes;

  const TagRules& rules = RulesOf(input, gameRules_);
  const std::string_view text = NameAsDrawn(input.text, rules, drawnName_);
  TagState state;
  state.color = rules.startColor.value_or(rules.defaultColor);
  for (std::size_t p = 0; p < text.size();) {
    if (text[p] == '^') {
      // After the hidden bytes are skipped, Stop ends the text and Go reads on from the new place.
      // Any other result falls through and draws the character now at p, so p must still lie
      // inside the text then.
      const DecodedTag tag = DecodeTag(text, p, rules, state);
      p += tag.hidden;
      if (tag.after == AfterTag::Stop) break;
      if (tag.after == AfterTag::Go) continue;
    } else if (text[p] == '\t' && rules.tabsHidden) {
      ++p;
      continue;
    }
    if (state.flashSpeed >= 0 && state.flashSpeed < kFlashSpeeds) frame.animates = true;
    // The colour is mixed with the background here, because the surface is given one finished
    // colour per character. A fading background therefore also changes characters that are partly
    // transparent.
    frame.glyphs.push_back({text[p], FontStyle{state.bold, state.italic},
                            BlendColor(backgroundColor, state.color, Visibility(state, rules))});
    ++p;
  }
}

double PreviewState::Visibility(const TagState& state, const TagRules& rules) const {
  // A speed outside 0 to 9 means steady text, shown by its opacity alone.
  if (state.flashSpeed < 0 || state.flashSpeed >= kFlashSpeeds) return state.opacity / 255.0;
  if (rules.flash == FlashCurve::Phases)
    return FlashFactor(FlashPhase[static_cast<std::size_t>(state.flashSpeed)]) * state.opacity / 255;
  // The Serious Engine's flashing: the alpha, a byte, is the opacity times
  // 0.5 + 0.5 sin((1 + 2 speed) t), cut to a whole number.
  const double seconds = static_cast<double>(ticks) * kTickSeconds;
  // At tick 0 the wave is 0.5, so an opacity of 255 gives 127.5, cut to 127, and the result is 127
  // / 255.
  const double wave = 0.5 + 0.5 * std::sin((1 + 2 * state.flashSpeed) * seconds);
  return std::floor(state.opacity * wave) / 255;
}

void DrawFrame(PreviewSurface& surface, const PreviewFrame& frame) {
  surface.SetBrushColor(frame.background);
  surface.FillRect(1, 1, frame.width - 1, frame.height - 1);
  surface.SetFontColor(0);
  surface.SetFontSize(kPreviewFontSize);
  FontStyle style;
  // The surface may still hold the face of an earlier pass, so it is set to match style before the
  // loop, which sets it only on a change.
  surface.SetFontStyle(style);
  int x = kPreviewTextLeft;
  for (const PreviewGlyph& glyph : frame.glyphs) {
    if (glyph.style != style) {
      style = glyph.style;
      surface.SetFontStyle(style);
    }
    surface.SetFontColor(glyph.color);
    const std::string_view character(&glyph.character, 1);
    surface.DrawText(x, kPreviewTextTop, character);
    // Measured after the face is set, as bold or italic can change the width.
    x += surface.TextWidth(character);
  }
}

bool PreviewState::RenderPreview(PreviewSurface& surface, const PreviewInput& input) {
  // Turns away a pass started from within a running one, which would otherwise overwrite next_ and
  // drawn_ while they are in use.
  if (renderBusy) return false;
  BusyGuard busy(renderBusy);
  ComposeFrame(input, next_);
  if (drawnValid_ && next_.SamePicture(drawn_)) {
    // SamePicture leaves animates out of its comparison, so the flag is carried over by hand to
    // keep Animates right for the current input.
    drawn_.animates = next_.animates;
    return false;
  }
  // What the surface shows is unknown until the drawing completes.
  drawnValid_ = false;
  // Swapping gives next_ the old picture's memory to fill in the next pass.
  std::swap(drawn_, next_);
  DrawFrame(surface, drawn_);
  drawnValid_ = true;
  return true;
}

bool PreviewState::TimerTimer(PreviewSurface& surface, const PreviewInput& input) {
  // Runs even when the pass is then refused or draws nothing, so the flashing keeps time with the
  // timer.
  AdvancePhases();
  return RenderPreview(surface, input);
}

}  // namespace vexlor
