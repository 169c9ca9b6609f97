#include "markup/preview.h"

namespace vexlor {

namespace {

// One channel of the mix, rounded to nearest with an exact half going to the
// even neighbour, whatever the floating-point rounding mode is.
unsigned BlendChannel(unsigned a, unsigned b, double t) {
  const double mixed = (1 - t) * a + t * b;
  if (!(mixed > 0)) return 0;  // also NaN
  if (mixed >= 255) return 255;
  const unsigned down = static_cast<unsigned>(mixed);  // truncation is the floor here
  const double fraction = mixed - down;
  return fraction > 0.5 || (fraction == 0.5 && (down & 1) != 0) ? down + 1 : down;
}

// Holds the busy flag on for the length of a pass, also when a surface call throws.
class BusyGuard {
 public:
  explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyGuard() { flag_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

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

void PreviewState::AdvancePhases() {
  for (int speed = 0; speed < kFlashSpeeds; ++speed) {
    int& phase = FlashPhase[static_cast<std::size_t>(speed)];
    phase += 5 * (speed + 1);
    if (phase >= kFlashPhaseEnd) phase = 0;
  }
}

void PreviewState::RenderPreview(PreviewSurface& surface, const PreviewInput& input) {
  if (renderBusy) return;
  BusyGuard busy(renderBusy);

  const int backFlash = input.backFlashIndex;
  if (backFlash >= 1 && backFlash <= kFlashSpeeds) {
    const double factor = FlashFactor(FlashPhase[static_cast<std::size_t>(backFlash - 1)]);
    backgroundColor = BlendColor(input.fade1, input.fade2, factor);
  }

  surface.SetBrushColor(backgroundColor);
  surface.FillRect(1, 1, input.width - 1, input.height - 1);
  surface.SetFontColor(0);
  surface.SetFontSize(kPreviewFontSize);
  surface.SetFontStyle(FontStyle{});

  const Dialect dialect = input.q3Mode ? Dialect::Q3 : Dialect::Sam;
  const std::string_view text = input.text;
  TagState state;
  int x = kPreviewTextLeft;
  for (std::size_t p = 0; p < text.size();) {
    if (text[p] == '^') {
      const bool bold = state.bold;
      const bool italic = state.italic;
      p += DecodeTag(text, p, dialect, state);
      if (state.bold != bold || state.italic != italic) {
        FontStyle style = surface.GetFontStyle();
        style.bold = state.bold;
        style.italic = state.italic;
        surface.SetFontStyle(style);
      }
      continue;
    }
    double factor = 1;
    if (state.flashSpeed >= 0 && state.flashSpeed < kFlashSpeeds)
      factor = FlashFactor(FlashPhase[static_cast<std::size_t>(state.flashSpeed)]);
    surface.SetFontColor(BlendColor(backgroundColor, state.color, factor * state.opacity / 255));
    const std::string_view character = text.substr(p, 1);
    surface.DrawText(x, kPreviewTextTop, character);
    x += surface.TextWidth(character);
    ++p;
  }
}

void PreviewState::TimerTimer(PreviewSurface& surface, const PreviewInput& input) {
  AdvancePhases();
  RenderPreview(surface, input);
}

}  // namespace vexlor
