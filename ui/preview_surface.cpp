#include "ui/preview_surface.h"

#include <QPointF>
#include <QRect>
#include <QTextLayout>
#include <QTextLine>

#include "ui/fonts.h"
#include "ui/panel.h"
#include "ui/qt_text.h"

namespace vexlor {

QtPreviewSurface::QtPreviewSurface(QImage& target)
    : target_(target),
      painter_(&target),
      brush_(Qt::white),
      font_(FontOf(WindowFontFamilies(), kPreviewFontSize)),
      metrics_(font_, &target) {
  // The window's face, never changed. Whole pixels only, as the classic
  // bitmap face draws: every glyph pixel shows exactly the colour the tags
  // give it.
  font_.setStyleStrategy(QFont::NoAntialias);
  FontChanged();
}

QtPreviewSurface::~QtPreviewSurface() = default;

QString QtPreviewSurface::ToQString(std::string_view text) { return AnsiToQString(text); }

void QtPreviewSurface::SetBrushColor(Color color) { brush_ = ToQColor(color); }

void QtPreviewSurface::FillRect(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  painter_.fillRect(QRect(left, top, right - left, bottom - top), brush_);
}

void QtPreviewSurface::SetFontColor(Color color) { painter_.setPen(ToQColor(color)); }

void QtPreviewSurface::SetFontSize(int points) {
  if (points <= 0 || font_.pointSize() == points) return;
  font_.setPointSize(points);
  FontChanged();
}

void QtPreviewSurface::SetFontStyle(FontStyle style) {
  if (GetFontStyle() == style) return;
  font_.setBold(style.bold);
  font_.setItalic(style.italic);
  FontChanged();
}

FontStyle QtPreviewSurface::GetFontStyle() const { return FontStyle{font_.bold(), font_.italic()}; }

void QtPreviewSurface::DrawText(int x, int y, std::string_view text) {
  if (text.empty()) return;
  const QString string = ToQString(text);
  painter_.fillRect(QRect(x, y, Advance(string), metrics_.height()), brush_);
  const int baseline = y + metrics_.ascent();
  // A soft hyphen ends the one-character line of a layout, where it shows;
  // drawn as text it does not.
  if (string.size() != 1 || string[0] == QChar(0x00AD)) {
    painter_.drawText(QPoint(x, baseline), string);
    return;
  }
  for (const QGlyphRun& run : ShapedCharacter(string[0])) painter_.drawGlyphRun(QPointF(x, baseline), run);
}

const QList<QGlyphRun>& QtPreviewSurface::ShapedCharacter(QChar character) {
  const quint64 key = quint64(character.unicode()) | quint64(font_.bold()) << 16 |
                      quint64(font_.italic()) << 17 | quint64(font_.pointSize()) << 18;
  auto found = shaped_.find(key);
  if (found != shaped_.end()) return *found;
  QTextLayout layout(QString(character), font_, &target_);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  QList<QGlyphRun> runs = layout.glyphRuns();
  // Positions come with the baseline at the line's ascent: move it to 0.
  for (QGlyphRun& run : runs) {
    QList<QPointF> positions = run.positions();
    for (QPointF& position : positions) position.ry() -= line.ascent();
    run.setPositions(positions);
  }
  return *shaped_.insert(key, std::move(runs));
}

int QtPreviewSurface::TextWidth(std::string_view text) {
  if (text.empty()) return 0;
  return Advance(ToQString(text));
}

int QtPreviewSurface::Advance(const QString& text) const {
  // A single character has a quick path that skips the text layout.
  if (text.size() == 1) return metrics_.horizontalAdvance(text[0]);
  return metrics_.horizontalAdvance(text);
}

void QtPreviewSurface::FontChanged() {
  painter_.setFont(font_);
  const int key = font_.pointSize() << 2 | int(font_.bold()) << 1 | int(font_.italic());
  auto found = metricsByFont_.find(key);
  if (found == metricsByFont_.end()) found = metricsByFont_.emplace(key, QFontMetrics(font_, &target_)).first;
  metrics_ = found->second;
}

}  // namespace vexlor
