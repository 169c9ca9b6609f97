#include "ui/path_caption.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>

namespace vexlor {

TPathCaption::TPathCaption(QWidget* parent) : QLabel(parent) {
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextFormat(Qt::PlainText);
}

void TPathCaption::SetCaption(const QString& text, const QString& path) {
  caption_ = text;
  path_ = text.contains(path) ? path : QString();
  setToolTip(caption_);
  setAccessibleDescription(caption_);
  Fit();
}

void TPathCaption::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void TPathCaption::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Fit();
}

// The text as the label draws it (word-wrapped in its contents) lies inside
// the contents.
bool TPathCaption::Fits(const QString& text) const {
  const QRect room = contentsRect();
  const QRect drawn = fontMetrics().boundingRect(room, int(alignment()) | Qt::TextWordWrap, text);
  return room.contains(drawn);
}

void TPathCaption::Fit() {
  if (path_.isEmpty() || Fits(caption_)) {
    setText(caption_);
    return;
  }
  // The most letters of the path that fit, half from its start, the rest
  // from its end (so the file name stays when any of the path can).
  const qsizetype at = caption_.indexOf(path_);
  auto shortened = [&](qsizetype kept) {
    const qsizetype head = kept / 2;
    QString shown = caption_;
    return shown.replace(at, path_.size(), path_.left(head) + QChar(0x2026) + path_.right(kept - head));
  };
  qsizetype low = 0, high = path_.size() - 1;
  while (low < high) {
    const qsizetype middle = (low + high + 1) / 2;
    if (Fits(shortened(middle)))
      low = middle;
    else
      high = middle - 1;
  }
  setText(shortened(low));
}

}  // namespace vexlor
