// The window's typefaces. The classic Windows faces come first; on other
// systems the faces that the program's package installs stand in for them:
// Liberation Sans (fonts-liberation2) has the widths of the Windows sans
// faces, so every caption fits the place it was designed for, and Comic Neue
// (fonts-comic-neue) takes the information text's comic face. Only faces that
// one of the two systems installs are named: a missing face would leave the
// choice to the system's own substitution, which picks much wider faces.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

namespace vexlor {

inline QStringList WindowFontFamilies() {
  return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
          QStringLiteral("Liberation Sans")};
}

inline QStringList InfoFontFamilies() {
  return {QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")};
}

// The first of `families` that is installed, at `points`; all of them when
// none is, for the system to substitute. A font naming faces that are not
// installed has them looked up through the system's substitution rules each
// time it is matched: at start, that alone took longer than reading the
// settings and building all five pages.
//
// The letters are drawn as Windows draws these faces: fully hinted, each on
// a whole pixel, with no kerning between them. With the system's defaults
// (light hinting, letters placed at fractions of a pixel, kerned) the first
// frame shaped every caption and made a picture of each letter for each
// fraction of a pixel it started at: the information text alone cost more
// than building the window.
inline QFont FontOf(const QStringList& families, int points) {
  QFont font;
  const QStringList installed = QFontDatabase::families();
  const auto found = std::find_if(families.cbegin(), families.cend(), [&installed](const QString& family) {
    return installed.contains(family, Qt::CaseInsensitive);
  });
  if (found != families.cend())
    font.setFamily(*found);
  else
    font.setFamilies(families);
  font.setPointSize(points);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

}  // namespace vexlor
