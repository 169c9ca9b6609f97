// Cost of one preview pass over a 255-character name that uses every tag
// kind, against the floor: the same per-character colour, draw and measure
// calls for the same visible characters, with no tag handling at all.
//
// A pass runs every 50 ms; it should take at most 1 ms and stay within 1.3
// times the floor. The *_PassVsFloor benchmarks time both alternately in the
// same run and report the ratio. The name flashes and so does the
// background, so every tick draws; *_UnchangedPass times a pass that finds
// the picture it drew last and draws nothing. *_EnginePass and
// *_EngineQ3Pass draw a 255-character name as the games draw it (the Serious
// Engine's flashing moves at every tick; the Quake III server's cleaning runs
// on every pass); they too should take at most 1 ms, 2% of the tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "markup/preview.h"

#ifdef QT_GUI_LIB
#include <QGuiApplication>
#include <QImage>

#include "ui/preview_surface.h"
#endif

namespace vexlor {
namespace {

constexpr int kWidth = 545;  // the preview panel's client size
constexpr int kHeight = 25;

// Every Sam tag kind in turn, with a few visible characters after each,
// filled up to 254 characters and ended by a lone "^".
std::string TaggedName() {
  const char* const pieces[] = {"^cff8000", "Sam",      "^b",   "Bold", "^i",   "Both", "^f3", "Flash",
                                "^a80",     "Half",     "^B",   "Ita",  "^I",   "Pl",   "^F",  "St",
                                "^A",       "Op",       "^C",   "Blk",  "^z",   "Odd",  "^r",  "Rst",
                                "^f9",      "^c00ff80", "Fast", "^F",   "^a00", "Gone", "^A",  "^r"};
  std::string name;
  for (std::size_t i = 0;; ++i) {
    const std::string_view piece = pieces[i % std::size(pieces)];
    if (name.size() + piece.size() > 254) break;
    name += piece;
  }
  name.resize(254, '.');
  name += '^';
  return name;
}

// A surface that does as little as a surface can.
class NullSurface final : public PreviewSurface {
 public:
  void SetBrushColor(Color color) override { benchmark::DoNotOptimize(color); }
  void FillRect(int left, int top, int right, int bottom) override {
    benchmark::DoNotOptimize(left + top + right + bottom);
  }
  void SetFontColor(Color color) override { benchmark::DoNotOptimize(color); }
  void SetFontSize(int points) override { benchmark::DoNotOptimize(points); }
  void SetFontStyle(FontStyle style) override { style_ = style; }
  FontStyle GetFontStyle() const override { return style_; }
  void DrawText(int x, int y, std::string_view text) override { benchmark::DoNotOptimize(x + y + text[0]); }
  int TextWidth(std::string_view text) override {
    return static_cast<int>(text.size()) * (style_.bold ? 8 : 7);
  }

 private:
  FontStyle style_;
};

// What a pass draws, noted once so that the floor can make the same calls.
struct Visible {
  std::string characters;
  std::vector<Color> colors;
};

class NoteSurface final : public PreviewSurface {
 public:
  void SetBrushColor(Color) override {}
  void FillRect(int, int, int, int) override {}
  void SetFontColor(Color color) override { color_ = color; }
  void SetFontSize(int) override {}
  void SetFontStyle(FontStyle style) override { style_ = style; }
  FontStyle GetFontStyle() const override { return style_; }
  void DrawText(int, int, std::string_view text) override {
    visible.characters += text;
    visible.colors.push_back(color_);
  }
  int TextWidth(std::string_view) override { return 7; }

  Visible visible;

 private:
  Color color_ = 0;
  FontStyle style_;
};

PreviewInput Input(const std::string& text) {
  PreviewInput input;
  input.text = text;
  input.backFlashIndex = 4;
  input.fade1 = MakeColor(0, 80, 0);
  input.fade2 = MakeColor(40, 40, 120);
  input.width = kWidth;
  input.height = kHeight;
  return input;
}

PreviewState StateMidCycle() {
  PreviewState state;
  for (int tick = 0; tick < 7; ++tick) state.AdvancePhases();
  return state;
}

Visible VisibleOf(const std::string& text) {
  PreviewState state = StateMidCycle();
  NoteSurface note;
  state.RenderPreview(note, Input(text));
  return note.visible;
}

// The floor: one background fill, then per visible character the colour,
// the draw and the measure, exactly as a pass makes them.
void DrawFloor(PreviewSurface& surface, const Visible& visible, Color background) {
  surface.SetBrushColor(background);
  surface.FillRect(1, 1, kWidth - 1, kHeight - 1);
  int x = kPreviewTextLeft;
  const std::string_view characters = visible.characters;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    surface.SetFontColor(visible.colors[i]);
    const std::string_view character = characters.substr(i, 1);
    surface.DrawText(x, kPreviewTextTop, character);
    x += surface.TextWidth(character);
  }
}

// Ticks: every one draws, since the phases move.
void RunPasses(benchmark::State& bench, PreviewSurface& surface) {
  const std::string name = TaggedName();
  PreviewState state = StateMidCycle();
  const PreviewInput input = Input(name);
  for (auto _ : bench) state.TimerTimer(surface, input);
  bench.counters["chars"] = static_cast<double>(name.size());
}

// The tagged name as the games draw it, every character shown: the Serious
// Engine stops at a "^" before no known code, so "^z" becomes its known "^o";
// for the Quake III engines every Sam tag letter is a colour code.
std::string EngineTaggedName() {
  std::string name = TaggedName();
  for (std::size_t p = name.find("^z"); p != std::string::npos; p = name.find("^z", p)) name[p + 1] = 'o';
  return name;
}

// Ticks with the name drawn as the game draws it.
void RunEnginePasses(benchmark::State& bench, PreviewSurface& surface, bool q3) {
  const std::string name = EngineTaggedName();
  PreviewState state = StateMidCycle();
  PreviewInput input = Input(name);
  input.engineExact = true;
  input.q3Mode = q3;
  for (auto _ : bench) state.TimerTimer(surface, input);
  bench.counters["chars"] = static_cast<double>(name.size());
}

// Passes over a picture already drawn: the work of a tick on a still name.
void RunUnchangedPasses(benchmark::State& bench, PreviewSurface& surface) {
  const std::string name = TaggedName();
  PreviewState state = StateMidCycle();
  PreviewInput input = Input(name);
  input.backFlashIndex = 0;
  state.RenderPreview(surface, input);
  for (auto _ : bench) benchmark::DoNotOptimize(state.RenderPreview(surface, input));
}

// The surface as the pass sees it: through its interface, never devirtualised.
PreviewSurface& Opaque(PreviewSurface& surface) {
  PreviewSurface* pointer = &surface;
  benchmark::DoNotOptimize(pointer);
  return *pointer;
}

void RunFloor(benchmark::State& bench, PreviewSurface& known) {
  PreviewSurface& surface = Opaque(known);
  const Visible visible = VisibleOf(TaggedName());
  for (auto _ : bench) DrawFloor(surface, visible, MakeColor(0, 80, 0));
  bench.counters["visible"] = static_cast<double>(visible.characters.size());
}

// Pass and floor alternately, so that both see the same machine load.
void RunPassVsFloor(benchmark::State& bench, PreviewSurface& known) {
  PreviewSurface& surface = Opaque(known);
  using Clock = std::chrono::steady_clock;
  const std::string name = TaggedName();
  const Visible visible = VisibleOf(name);
  PreviewState state = StateMidCycle();
  const PreviewInput input = Input(name);
  Clock::duration passTime{};
  Clock::duration floorTime{};
  for (auto _ : bench) {
    state.AdvancePhases();  // a picture that differs from the last one drawn
    const auto start = Clock::now();
    state.RenderPreview(surface, input);
    const auto middle = Clock::now();
    DrawFloor(surface, visible, state.backgroundColor);
    const auto end = Clock::now();
    passTime += middle - start;
    floorTime += end - middle;
    bench.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  const double passes = static_cast<double>(bench.iterations());
  const double passUs = std::chrono::duration<double, std::micro>(passTime).count() / passes;
  const double floorUs = std::chrono::duration<double, std::micro>(floorTime).count() / passes;
  bench.counters["pass_us"] = passUs;
  bench.counters["floor_us"] = floorUs;
  bench.counters["ratio"] = passUs / floorUs;
  bench.counters["tick_share_pct"] = passUs / 50000.0 * 100.0;
}

void BM_NullSurface_Pass(benchmark::State& bench) {
  NullSurface surface;
  RunPasses(bench, surface);
}
void BM_NullSurface_Floor(benchmark::State& bench) {
  NullSurface surface;
  RunFloor(bench, surface);
}
void BM_NullSurface_PassVsFloor(benchmark::State& bench) {
  NullSurface surface;
  RunPassVsFloor(bench, surface);
}
void BM_NullSurface_UnchangedPass(benchmark::State& bench) {
  NullSurface surface;
  RunUnchangedPasses(bench, surface);
}
void BM_NullSurface_EnginePass(benchmark::State& bench) {
  NullSurface surface;
  RunEnginePasses(bench, surface, false);
}
void BM_NullSurface_EngineQ3Pass(benchmark::State& bench) {
  NullSurface surface;
  RunEnginePasses(bench, surface, true);
}
BENCHMARK(BM_NullSurface_Pass);
BENCHMARK(BM_NullSurface_EnginePass);
BENCHMARK(BM_NullSurface_EngineQ3Pass);
BENCHMARK(BM_NullSurface_Floor);
BENCHMARK(BM_NullSurface_UnchangedPass);
BENCHMARK(BM_NullSurface_PassVsFloor)->UseManualTime();

#ifdef QT_GUI_LIB
QImage PanelBuffer() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::gray);
  return image;
}

// Runs one pass kind on a Qt surface over a fresh panel-sized buffer.
template <typename Runner>
void OnQtSurface(benchmark::State& bench, Runner run) {
  QImage image = PanelBuffer();
  QtPreviewSurface surface(image);
  run(bench, surface);
}

void BM_QtSurface_Pass(benchmark::State& bench) { OnQtSurface(bench, RunPasses); }
void BM_QtSurface_Floor(benchmark::State& bench) { OnQtSurface(bench, RunFloor); }
void BM_QtSurface_PassVsFloor(benchmark::State& bench) { OnQtSurface(bench, RunPassVsFloor); }
void BM_QtSurface_UnchangedPass(benchmark::State& bench) { OnQtSurface(bench, RunUnchangedPasses); }
void BM_QtSurface_EnginePass(benchmark::State& bench) {
  OnQtSurface(bench, [](benchmark::State& b, PreviewSurface& s) { RunEnginePasses(b, s, false); });
}
void BM_QtSurface_EngineQ3Pass(benchmark::State& bench) {
  OnQtSurface(bench, [](benchmark::State& b, PreviewSurface& s) { RunEnginePasses(b, s, true); });
}
BENCHMARK(BM_QtSurface_Pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtSurface_EnginePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtSurface_EngineQ3Pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtSurface_UnchangedPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtSurface_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtSurface_PassVsFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace vexlor

int main(int argc, char** argv) {
#ifdef QT_GUI_LIB
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
