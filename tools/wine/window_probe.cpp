// Looks at a program's top-level windows from inside Windows (or Wine), the
// way a player's desktop sees them: by caption, with their client areas in
// screen pixels. The Windows window check drives the program with it.
//
//   window_probe find CAPTION SECONDS   waits until exactly one visible window
//                                       has the caption; prints
//                                       "client W H at X Y" (screen pixels)
//   window_probe count CAPTION          prints how many visible windows have it
//   window_probe keys CAPTION KEY...    brings the window to the front and
//                                       types one chord: "ctrl", "shift",
//                                       "alt", "tab", "enter", "escape" or a
//                                       letter (all held, then let go)
//   window_probe close CAPTION          asks the window to close (WM_CLOSE)
//   window_probe dpi                    prints the desktop's pixels per inch
//
// Exit status 0 when done, 1 when the window is not there, 2 on misuse.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  return out;
}

struct Search {
  std::wstring caption;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  if (search->caption == text) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> Windows(const std::wstring& caption) {
  Search search{caption, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND One(const std::wstring& caption) {
  const auto found = Windows(caption);
  return found.size() == 1 ? found.front() : nullptr;
}

WORD KeyOf(const std::string& name) {
  if (name == "ctrl") return VK_CONTROL;
  if (name == "shift") return VK_SHIFT;
  if (name == "alt") return VK_MENU;
  if (name == "tab") return VK_TAB;
  if (name == "enter") return VK_RETURN;
  if (name == "escape") return VK_ESCAPE;
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return WORD(name[0] - 'a' + 'A');
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return WORD(name[0]);
  return 0;
}

int Usage() {
  std::fputs(
      "usage: window_probe find CAPTION SECONDS | count CAPTION | keys CAPTION KEY... | close CAPTION | "
      "dpi\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "dpi") {
    HDC screen = GetDC(nullptr);
    std::printf("%d\n", GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    return 0;
  }
  if (argc < 3) return Usage();
  const std::wstring caption = Wide(argv[2]);

  if (command == "count") {
    std::printf("%u\n", unsigned(Windows(caption).size()));
    return 0;
  }
  if (command == "find") {
    if (argc != 4) return Usage();
    const DWORD limit = DWORD(std::atof(argv[3]) * 1000);
    const DWORD start = GetTickCount();
    for (;;) {
      if (HWND window = One(caption)) {
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        std::printf("client %ld %ld at %ld %ld\n", client.right - client.left, client.bottom - client.top,
                    origin.x, origin.y);
        return 0;
      }
      if (GetTickCount() - start > limit) return 1;
      Sleep(100);
    }
  }
  HWND window = One(caption);
  if (!window) {
    std::fprintf(stderr, "window_probe: no single visible window \"%s\"\n", argv[2]);
    return 1;
  }
  if (command == "close") {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (command == "keys") {
    std::vector<WORD> keys;
    for (int i = 3; i < argc; ++i) {
      const WORD key = KeyOf(argv[i]);
      if (!key) return Usage();
      keys.push_back(key);
    }
    SetForegroundWindow(window);
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
      INPUT down{};
      down.type = INPUT_KEYBOARD;
      down.ki.wVk = key;
      inputs.push_back(down);
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      INPUT up{};
      up.type = INPUT_KEYBOARD;
      up.ki.wVk = *it;
      up.ki.dwFlags = KEYEVENTF_KEYUP;
      inputs.push_back(up);
    }
    return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size() ? 0 : 1;
  }
  return Usage();
}
