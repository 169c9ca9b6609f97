// Starts a program on the X display and reports when its window shows:
//
//   vexlor_window_watch PROGRAM [ARGUMENTS...]
//
// prints "PID WINDOW MAP_MS FRAME_MS" and exits, leaving the program
// running: its process id, its window's id, and the milliseconds from the
// start to the map of the program's first
// top-level window (found by its _NET_WM_PID), and to the first frame drawn
// in it (the pixel inside its bottom-left corner no longer shows the black
// root window: start the X server with -br). Used by bench/window_bench.sh.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long WindowPid(Display* display, Window window) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

// A failed request (a window gone or partly off the screen) is no reason to
// stop watching.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

bool Painted(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  // Inside the bottom-left corner, or the screen's bottom row if that is lower.
  const int bottom = std::min(attributes.height, HeightOfScreen(attributes.screen) - attributes.y) - 3;
  XImage* image = XGetImage(display, window, 2, std::max(bottom, 0), 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return (pixel & 0xFFFFFF) != 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreError);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = NowMs();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    // The program's output must not hold the caller's pipe open.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  const double deadline = start + 30000;
  Window shown = None;
  double mapped = 0;
  while (shown == None) {
    if (NowMs() > deadline || waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "no window from %s\n", argv[1]);
      kill(pid, SIGTERM);
      return 1;
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect) continue;
      if (WindowPid(display, event.xmap.window) != pid) continue;
      shown = event.xmap.window;
      mapped = NowMs();
      break;
    }
    if (shown == None) usleep(200);
  }
  double frame = mapped;
  while (!Painted(display, shown)) {
    if (NowMs() > deadline) break;
    usleep(200);
  }
  frame = NowMs();
  std::printf("%d %lu %.1f %.1f\n", static_cast<int>(pid), static_cast<unsigned long>(shown), mapped - start,
              frame - start);
  XCloseDisplay(display);
  return 0;
}
