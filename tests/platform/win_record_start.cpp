// A small Windows program for the program-start tests: it writes its own
// file name, its argument count, its first argument and its command line to
// the file named by VEXLOR_RECORD_OUT, one per line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("VEXLOR_RECORD_OUT");
  if (!out) return 2;
  char module[MAX_PATH * 4] = {};
  ::GetModuleFileNameA(nullptr, module, sizeof module);
  const std::string text = std::string(module) + "\n" + std::to_string(argc - 1) + "\n" +
                           (argc > 1 ? argv[1] : "") + "\n" + ::GetCommandLineA() + "\n";
  const std::string temp = std::string(out) + ".part";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) return 3;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  // Appears whole or not at all.
  return ::MoveFileExA(temp.c_str(), out, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
