#include "ui/preview_panel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "ui/preview_surface.h"

namespace vexlor {

namespace {

// A painter cannot work on an empty image: a collapsed panel keeps one pixel.
QSize LogicalSize(QSize panel) { return panel.expandedTo(QSize(1, 1)); }

}  // namespace

PreviewPanel::PreviewPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  // The buffer covers the whole panel: nothing needs to be drawn below it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  buffer_ = QImage(LogicalSize(size()), QImage::Format_RGB32);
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
  const QSize logical = LogicalSize(size());
  input.width = logical.width();
  input.height = logical.height();
  if (!state.TimerTimer(*surface_, input)) return false;
  // The pass never draws on the frame. Painted at once: waiting for the
  // next round of the event loop would only add one.
  repaint(contentsRect());
  return true;
}

void PreviewPanel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The buffer holds the screen's pixels: one for each pixel painted.
  const QRect area = event->rect();
  const qreal ratio = buffer_.devicePixelRatio();
  painter.drawImage(QRectF(area), buffer_,
                    QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
  if (!contentsRect().contains(area)) drawFrame(&painter);
}

void PreviewPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  FitBuffer();
  if (OnResize) OnResize();
}

bool PreviewPanel::FitBuffer() {
  // A hidden panel gets its resize event only when shown: follow size().
  // The buffer has the screen's pixels, so the preview is as sharp as the
  // text around it on a high-density screen.
  const qreal ratio = devicePixelRatioF();
  const QSize wanted = LogicalSize(size()) * ratio;
  if (buffer_.size() == wanted && buffer_.devicePixelRatio() == ratio) return false;
  // The painter must let go of the old buffer before it is replaced.
  const bool bound = surface_ != nullptr;
  surface_.reset();
  QImage resized(wanted, QImage::Format_RGB32);
  resized.setDevicePixelRatio(ratio);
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
