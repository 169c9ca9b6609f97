// The preview's drawing surface on a QImage back buffer: QPainter for the
// drawing, the font's own metrics for the widths.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <unordered_map>

#include "markup/preview.h"

namespace vexlor {

class QtPreviewSurface final : public PreviewSurface {
 public:
  // Paints on `target` from construction to destruction; the image must
  // outlive the surface and must not be resized or detached while bound.
  explicit QtPreviewSurface(QImage& target);
  ~QtPreviewSurface() override;
  QtPreviewSurface(const QtPreviewSurface&) = delete;
  QtPreviewSurface& operator=(const QtPreviewSurface&) = delete;

  void SetBrushColor(Color color) override;
  void FillRect(int left, int top, int right, int bottom) override;
  void SetFontColor(Color color) override;
  void SetFontSize(int points) override;
  void SetFontStyle(FontStyle style) override;
  FontStyle GetFontStyle() const override;
  void DrawText(int x, int y, std::string_view text) override;
  int TextWidth(std::string_view text) override;

  const QFont& Font() const { return font_; }

  // 8-bit Windows-1252 text as a QString.
  static QString ToQString(std::string_view text);

 private:
  void FontChanged();
  int Advance(const QString& text) const;
  // The shaped glyphs of one character in the current font, laid out with
  // its baseline at 0: shaped once per character, face and size, as a name
  // is drawn one character at a time twenty times a second.
  const QList<QGlyphRun>& ShapedCharacter(QChar character);

  QImage& target_;
  QPainter painter_;
  QColor brush_;
  QFont font_;
  QFontMetrics metrics_;
  QHash<quint64, QList<QGlyphRun>> shaped_;
  // The metrics of each face and size used so far: names switch faces often.
  std::unordered_map<int, QFontMetrics> metricsByFont_;
};

}  // namespace vexlor
