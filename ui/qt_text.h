// Text at the boundary between the window (QString) and the core (8-bit
// bytes in the games' code page, Windows-1252): every byte 0..255 survives.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vexlor {

QString AnsiToQString(std::string_view bytes);
std::string QStringToAnsi(const QString& text);

// Messages of the program's errors are UTF-8 (file names, system texts);
// bytes that are not UTF-8 are read as Windows-1252.
QString MessageToQString(std::string_view message);

// File names: the system's encoding (UTF-8 on Linux, the ANSI code page on
// Windows).
QString PathToQString(const std::string& path);
std::string QStringToPath(const QString& path);

}  // namespace vexlor
