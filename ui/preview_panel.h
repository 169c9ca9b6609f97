// The preview strip (PanelView): a panel with a lowered one-pixel bevel that
// owns the preview's back buffer. The preview is drawn into the buffer only
// from the window's 50 ms timer; painting just copies the buffer to the
// screen.
#pragma once

#include <QFrame>
#include <QImage>
#include <functional>
#include <memory>

#include "markup/preview.h"

namespace vexlor {

class QtPreviewSurface;

class PreviewPanel : public QFrame {
  Q_OBJECT

 public:
  explicit PreviewPanel(QWidget* parent = nullptr);
  ~PreviewPanel() override;

  // Binds a drawing surface to the back buffer (when the window is created)
  // and releases it (when the window closes). Surface() is null while none
  // is bound.
  QtPreviewSurface& BindSurface();
  void ReleaseSurface();
  QtPreviewSurface* Surface() const { return surface_.get(); }

  // The timer tick: advances the flash phases and, while a surface is bound,
  // runs the drawing pass over the panel's client area; when the pass drew,
  // schedules the copy of the inside of the bevel to the screen and returns
  // true. `input`'s size is taken from the panel.
  bool TimerTick(PreviewState& state, PreviewInput input);

  // Called when the panel's size changes: the next pass must draw anew.
  std::function<void()> OnResize;

  // A copy of the back buffer as the last pass left it: the panel's size in
  // the screen's pixels, at the screen's device pixel ratio.
  QImage Snapshot() const { return buffer_.copy(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Follows the panel's size; true when the buffer was replaced.
  bool FitBuffer();

  QImage buffer_;
  std::unique_ptr<QtPreviewSurface> surface_;
};

}  // namespace vexlor
