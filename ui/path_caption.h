// A caption that names a file, such as "The name comes from "C:\...\q3config.cfg".":
// shown word-wrapped in the lines its place holds. Where the whole path does
// not fit (a long Documents or Temp folder), the path loses letters in its
// middle, keeping its start and its file name; the full caption stays the
// tooltip and the accessible description.
#pragma once

#include <QLabel>
#include <QString>

class QEvent;
class QResizeEvent;

namespace vexlor {

class TPathCaption : public QLabel {
 public:
  explicit TPathCaption(QWidget* parent = nullptr);

  // Shows `text`, in which `path` stands once (an empty text clears it).
  void SetCaption(const QString& text, const QString& path);
  // The caption in full, as set.
  const QString& Caption() const { return caption_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Fit();
  bool Fits(const QString& text) const;

  QString caption_, path_;
};

}  // namespace vexlor
