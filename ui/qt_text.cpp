/*
 * Converts between QString and bytes in three encodings: the games' code page through the ANSI
 * codec, UTF-8 for messages with that code page as the fallback, and the system's encoding for
 * paths.
 */
#include "ui/qt_text.h"

#include <QStringDecoder>

#include "platform/ansi_codec.h"

namespace vexlor {

QString AnsiToQString(std::string_view bytes) {
  // A single character (the preview draws one at a time) needs no buffer.
  if (bytes.size() == 1) return QString(QChar(AnsiCharToUnicode(static_cast<unsigned char>(bytes[0]))));
  const std::u16string text = AnsiToUnicode(bytes);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string QStringToAnsi(const QString& text) {
  return UnicodeToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

QString MessageToQString(std::string_view message) {
  // Stateless makes a sequence cut off at the end count as an error too, so a lone byte 0xE9 is
  // read again as Windows-1252 and shows as é.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(message.data(), static_cast<qsizetype>(message.size())));
  if (!utf8.hasError()) return text;
  return AnsiToQString(message);
}

QString PathToQString(const std::string& path) {
  return QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
}

std::string QStringToPath(const QString& path) { return path.toLocal8Bit().toStdString(); }

}  // namespace vexlor
