// The one place where the window's events run.
//
// Every event that comes from the toolkit (a click, a key, a timer tick) runs
// its handler through RunEvent. Only the outermost RunEvent catches: an error
// raised anywhere inside the handler, or inside any handler it called, stops
// them all and is shown in the error box; then the program goes on. Handlers
// call each other directly, so nested calls let the error pass to their
// caller. Where Qt runs events inside a handler's call into Qt (a modal
// dialog's own event loop, a close event sent at once by close()), those
// events count as outermost again (OutermostEventScope), so no error ever
// unwinds through Qt.
#pragma once

#include <exception>
#include <string>
#include <utility>

class QWidget;

namespace vexlor {

// Shows the error box for an error message (the full-stop rule applied).
void ShowErrorMessage(QWidget* parent, const std::string& message);

namespace detail {
int& EventDepth();
}

// Runs `handler` as an event. Returns normally even when the handler failed
// and this is the outermost event; nested calls pass errors on.
template <class Handler>
void RunEvent(QWidget* owner, Handler&& handler) {
  int& depth = detail::EventDepth();
  const bool outermost = depth == 0;
  std::string error;
  {
    ++depth;
    struct Leave {
      int& d;
      ~Leave() { --d; }
    } leave{depth};
    if (!outermost) {
      std::forward<Handler>(handler)();
      return;
    }
    try {
      std::forward<Handler>(handler)();
      return;
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "Unexpected error";
    }
  }
  // Shown once the event has ended: the error box's own events are outermost.
  ShowErrorMessage(owner, error);
}

// While one exists, events count as outermost again: a modal dialog's loop,
// or an event that Qt delivers inside the running handler's call into Qt.
class OutermostEventScope {
 public:
  OutermostEventScope() : saved_(detail::EventDepth()) { detail::EventDepth() = 0; }
  ~OutermostEventScope() { detail::EventDepth() = saved_; }
  OutermostEventScope(const OutermostEventScope&) = delete;
  OutermostEventScope& operator=(const OutermostEventScope&) = delete;

 private:
  int saved_;
};

}  // namespace vexlor
