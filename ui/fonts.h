// The window's typefaces. The classic Windows faces come first; on other
// systems the faces that the program's package installs stand in for them:
// Liberation Sans (fonts-liberation2) has the widths of the Windows sans
// faces, so every caption fits the place it was designed for, and Comic Neue
// (fonts-comic-neue) takes the information text's comic face. Only faces that
// one of the two systems installs are named: a missing face would leave the
// choice to the system's own substitution, which picks much wider faces.
#pragma once

#include <QFont>
#include <QStringList>

namespace vexlor {

inline QStringList WindowFontFamilies() {
  return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
          QStringLiteral("Liberation Sans")};
}

inline QStringList InfoFontFamilies() {
  return {QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")};
}

// One of the faces above at `points`.
inline QFont FontOf(const QStringList& families, int points) {
  QFont font;
  font.setFamilies(families);
  font.setPointSize(points);
  return font;
}

}  // namespace vexlor
