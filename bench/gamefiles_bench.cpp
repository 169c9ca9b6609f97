// Read plus write of a controls file and of a configuration file at several
// sizes, beside a plain copy of the same bytes through the same file layer
// (read whole, write through the temporary-file replace) as the reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "gamefiles/unit_files.h"
#include "platform/io.h"

namespace {

// A folder for the benchmark files, in memory where possible so that the
// figures show the program's work rather than the disk's.
std::filesystem::path BenchFolder() {
  static const std::filesystem::path folder = [] {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    auto path = base / ("vexlor-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// A controls file of about `size` bytes, already in the writer's layout so a
// read and a write leave it as it was: binding blocks, talk actions, then the
// axis and global lines.
std::string ControlsText(std::size_t size) {
  std::string text;
  const std::string talk =
      "Button\n Name: QELT Talk Good game everyone\n Key1: None\n Key2: None\r\n"
      " Pressed:  say(\"^cff0000Good game ^r everyone\");\r\n Released: ;\r\n";
  const std::string block =
      "Button\n Name: TTRS Move Forward\n Key1: W\n Key2: Arrow Up\r\n"
      " Pressed:  ctl_bMoveForward = 1;\r\n Released: ctl_bMoveForward = 0;\r\n";
  const std::string lines =
      "Axis \"look u/d\" \"mouse Y\" 50 0 NotInverted Relative NotSmooth\r\n"
      "GlobalSensitivity 50\r\n";
  const std::size_t quarter = size / 4;
  while (text.size() < quarter) text += talk;
  while (text.size() < 3 * quarter) text += block;
  while (text.size() < size) text += lines;
  return text;
}

// A configuration file of about `size` bytes with its name line in the middle.
std::string ConfigText(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text += "seta cg_setting" + std::to_string(i) + " \"" + std::to_string(i * 7) + "\"\r\n";
    if (text.size() >= size / 2 && text.size() < size / 2 + 40) text += "seta name \"^1Bob\"\r\n";
  }
  return text;
}

std::string PutBenchFile(const std::string& name, const std::string& content) {
  const std::string path = (BenchFolder() / name).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  return path;
}

void Finish(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_PlainCopy(benchmark::State& state) {
  const std::string content = ControlsText(static_cast<std::size_t>(state.range(0)));
  const std::string path = PutBenchFile("copy.ctl", content);
  for (auto _ : state) {
    const std::string bytes = vexlor::ReadWholeFile(path);
    vexlor::WriteFileAtomically(path, bytes);
  }
  Finish(state, content.size());
}

// Reads and writes back, in each iteration, a file that the round trip
// leaves as it was.
template <typename ReadWrite>
void RunReadWrite(benchmark::State& state, const std::string& name, const std::string& content,
                  ReadWrite readWrite) {
  const std::string path = PutBenchFile(name, content);
  vexlor::UnitKeys keys;
  vexlor::UnitFiles files(keys);
  for (auto _ : state) readWrite(files, path);
  if (vexlor::ReadWholeFile(path) != content) state.SkipWithError("the file changed");
  Finish(state, content.size());
}

void BM_ControlsReadWrite(benchmark::State& state) {
  RunReadWrite(state, "Controls0.ctl", ControlsText(static_cast<std::size_t>(state.range(0))),
               [](vexlor::UnitFiles& files, const std::string& path) {
                 files.ReadControlsFile(path);
                 files.WriteControlsFile(path);
               });
}

void BM_ConfigReadWrite(benchmark::State& state) {
  RunReadWrite(state, "q3config.cfg", ConfigText(static_cast<std::size_t>(state.range(0))),
               [](vexlor::UnitFiles& files, const std::string& path) {
                 std::string name;
                 files.ReadConfigFile(path, name);
                 files.WriteConfigFile(path, name);
               });
}

#define VEXLOR_SIZES ->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PlainCopy) VEXLOR_SIZES;
BENCHMARK(BM_ControlsReadWrite) VEXLOR_SIZES;
BENCHMARK(BM_ConfigReadWrite) VEXLOR_SIZES;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(BenchFolder(), ignored);
  return 0;
}
