#include "ui/preview_panel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "ui/preview_surface.h"

namespace vexlor {

namespace {

// A painter cannot work on an empty image: a collapsed panel keeps one pixel.
QSize BufferSize(QSize panel) { return panel.expandedTo(QSize(1, 1)); }

}  // namespace

PreviewPanel::PreviewPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  // The buffer covers the whole panel: nothing needs to be drawn below it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  buffer_ = QImage(BufferSize(size()), QImage::Format_RGB32);
  buffer_.fill(palette().window().color());
}

PreviewPanel::~PreviewPanel() = default;

QtPreviewSurface& PreviewPanel::BindSurface() {
  if (!surface_) surface_ = std::make_unique<QtPreviewSurface>(buffer_);
  return *surface_;
}

void PreviewPanel::ReleaseSurface() { surface_.reset(); }

bool PreviewPanel::TimerTick(PreviewState& state, PreviewInput input) {
  if (FitBuffer()) state.ForgetDrawnFrame();
  if (!surface_) {
    state.AdvancePhases();
    return false;
  }
  input.width = buffer_.width();
  input.height = buffer_.height();
  if (!state.TimerTimer(*surface_, input)) return false;
  // The pass never draws on the frame.
  update(contentsRect());
  return true;
}

void PreviewPanel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), buffer_, event->rect());
  drawFrame(&painter);
}

void PreviewPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  FitBuffer();
  if (OnResize) OnResize();
}

bool PreviewPanel::FitBuffer() {
  // A hidden panel gets its resize event only when shown: follow size().
  const QSize wanted = BufferSize(size());
  if (buffer_.size() == wanted) return false;
  // The painter must let go of the old buffer before it is replaced.
  const bool bound = surface_ != nullptr;
  surface_.reset();
  QImage resized(wanted, QImage::Format_RGB32);
  resized.fill(palette().window().color());
  {
    QPainter copier(&resized);
    copier.drawImage(0, 0, buffer_);
  }
  buffer_ = std::move(resized);
  if (bound) BindSurface();
  return true;
}

}  // namespace vexlor
