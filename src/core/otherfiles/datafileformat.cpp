/*
 * Identifies a data file from its leading bytes alone. SQLite files are matched by their header
 * text, and Jet files by their signature plus an engine byte. It also gives the Jet page size for
 * each format.
 */
#include "core/otherfiles/datafileformat.h"

#include <QFile>

namespace vx {

namespace {

constexpr qint64 kJetEngineByte = 0x14;

}  // namespace

std::optional<OtherFileFormat> RecognizeDataFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray head = file.read(kJetEngineByte + 1);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return OtherFileFormat::Sqlite;
    // A SQLite match can come from a shorter read, but a Jet file must reach the engine byte, so a
    // head that stops before it is refused before at() is called.
    if (head.size() <= kJetEngineByte) return std::nullopt;
    if (!head.startsWith(QByteArrayLiteral("\x00\x01\x00\x00Standard Jet DB\x00")))
        return std::nullopt;
    switch (head.at(kJetEngineByte)) {
        case 0:
            return OtherFileFormat::Jet3;
        case 1:
            return OtherFileFormat::Jet4;
        default:
            return std::nullopt;
    }
}

qint64 JetPageSize(OtherFileFormat format) {
    return format == OtherFileFormat::Jet3 ? 2048 : 4096;
}

}  // namespace vx
