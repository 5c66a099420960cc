#include "core/files/inifile.h"

#include "core/files/sharedpath.h"
#include "core/files/thaitext.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace vx {

namespace {

// The service copies at most its buffer's length less the terminating null.
constexpr qsizetype kMaxValueLength = 2047;

QString withoutEnclosingQuotes(const QString& value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

// The value of key in the first section named section, if the key is there.
std::optional<QString> findValue(const QString& text, const QString& section, const QString& key) {
    bool inFirstMatch = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close < 0) continue;
            if (inFirstMatch) return std::nullopt;
            const QString name = line.mid(1, close - 1).trimmed();
            inFirstMatch = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inFirstMatch) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? line : line.left(equals)).trimmed();
        if (name.compare(key, Qt::CaseInsensitive) != 0) continue;
        return equals < 0 ? QString() : line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

QString trailingBlanksRemoved(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

}  // namespace

QString ReadIniValue(const QString& section, const QString& key, const QString& filePath,
                     const QString& defaultValue) {
    std::optional<QString> value;
    // Only a regular file is read, as a missing one is not: a FIFO put in
    // its place would hold the program for ever.
    QString problem;
    const int fd =
        section.isEmpty() || key.isEmpty() ? -1 : OpenRegularFileToRead(filePath, &problem);
    QFile file;
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        value = findValue(DecodeThaiText(file.readAll()), section, key);
    QString result = value ? withoutEnclosingQuotes(*value) : trailingBlanksRemoved(defaultValue);
    if (result.isEmpty()) return defaultValue;
    return result.left(kMaxValueLength);
}

}  // namespace vx
