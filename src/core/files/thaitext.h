#pragma once

#include <QByteArray>
#include <QString>

namespace vx {

// Text files from other systems come as UTF-8 (with or without its byte-order
// mark) or as Thai Windows-874. Bytes that are valid UTF-8 are read as UTF-8,
// anything else as Windows-874; a byte that code page does not define becomes
// U+FFFD.
QString DecodeThaiText(const QByteArray& bytes);

// Windows-874 text as UTF-16; undefined bytes become U+FFFD.
QString DecodeWindows874(const QByteArray& bytes);

// Text as Thai Windows-874 bytes; a character the code page lacks becomes '?'.
QByteArray EncodeWindows874(const QString& text);

}  // namespace vx
