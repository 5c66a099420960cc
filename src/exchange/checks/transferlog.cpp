#include "exchange/checks/transferlog.h"

#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "core/values/datereading.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace vx {

namespace {

// Windows-874 of a text of ASCII and Thai letters and marks only, which the code
// page holds in the same order as Unicode; nullopt for any other character.
std::optional<QByteArray> plainThaiBytes(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            *out++ = char(u);
        else if ((u >= 0x0E01 && u <= 0x0E3A) || (u >= 0x0E3F && u <= 0x0E5B))
            *out++ = char(u - 0x0E00 + 0xA0);
        else
            return std::nullopt;
    }
    return bytes;
}

int digits(const QChar* text, int count) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The time of day after a date's text, unless midnight.
QString withTime(QString text, const QTime& time) {
    if (!time.isValid() || time == QTime(0, 0)) return text;
    const int parts[] = {time.hour(), time.minute(), time.second()};
    for (int i = 0; i < 3; ++i) {
        text += i == 0 ? QLatin1Char(' ') : QLatin1Char(':');
        text += QLatin1Char(char('0' + parts[i] / 10));
        text += QLatin1Char(char('0' + parts[i] % 10));
    }
    return text;
}

// The stored form "yyyy-MM-dd HH:mm:ss" read without the general reader, which
// costs more than the check of a whole visit; false for any other text, and
// for an impossible date or time, which the general reader refuses alike.
bool readStoredMoment(const QVariant& value, QDate* date, QTime* time) {
    if (value.typeId() != QMetaType::QString) return false;
    const QString text = value.toString();
    if (text.size() != 19) return false;
    const QChar* c = text.constData();
    if (c[4] != u'-' || c[7] != u'-' || (c[10] != u' ' && c[10] != u'T') || c[13] != u':' ||
        c[16] != u':')
        return false;
    *date = QDate(digits(c, 4), digits(c + 5, 2), digits(c + 8, 2));
    const int hour = digits(c + 11, 2);
    const int minute = digits(c + 14, 2);
    const int second = digits(c + 17, 2);
    if (hour < 0 || minute < 0 || second < 0 || !date->isValid()) return false;
    *time = QTime(hour, minute, second);
    return time->isValid();
}

// The login name of the user running the program.
QString userName() {
    for (const char* variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) return name;
    }
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}

// A name as a part of a file name: letters, digits, '.', '_' and '-' stay,
// anything else becomes '_'.
QString fileNamePart(const QString& name) {
    QString part = name.left(64);
    for (QChar& c : part)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'_' && c != u'-') c = u'_';
    return part.isEmpty() ? QStringLiteral("_") : part;
}

}  // namespace

TransferLog::TransferLog(const QString& path) : file_(path.isEmpty() ? defaultPath() : path) {
    // Written aside and renamed whole into place on close, never in place.
    if (!file_.open()) return;
    if (path.isEmpty()) {
        folderCopy_ = std::make_unique<SharedFileWriter>(folderLogPath());
        if (!folderCopy_->open()) folderCopy_.reset();
    }
}

TransferLog::~TransferLog() {
    close();
}

void TransferLog::line(const QString& text) {
    lineOf(text);
}

void TransferLog::endLine() {
    pending_ += QStringLiteral("\r\n");
    // A check may find every record of a month: encoding line by line costs
    // more than the check itself.
    if (pending_.size() >= 64 * 1024) writePending();
}

bool TransferLog::writePending() {
    std::optional<QByteArray> bytes = plainThaiBytes(pending_);
    if (!bytes) bytes = EncodeWindows874(pending_);
    pending_.resize(0);  // keeps its room for the next block
    if (folderCopy_) folderCopy_->write(*bytes);
    return file_.write(*bytes) == bytes->size();
}

void TransferLog::complete() {
    line(kLogComplete);
}

bool TransferLog::close() {
    if (!file_.isOpen()) return false;
    const bool written = writePending();
    if (!written) file_.cancelWriting();
    const bool placed = file_.commit();
    if (!placed) QFile::remove(file_.fileName());
    if (folderCopy_) {
        if (!placed) folderCopy_->cancelWriting();
        folderCopy_->commit();
        folderCopy_.reset();
    }
    return placed;
}

QString TransferLog::defaultPath() {
    return state().AppFolder + QStringLiteral("/TransferLog-") + fileNamePart(userName()) +
           QLatin1Char('@') + fileNamePart(QSysInfo::machineHostName()) + QStringLiteral(".txt");
}

QString TransferLog::folderLogPath() {
    return state().AppFolder + QStringLiteral("/TransferLog.txt");
}

QString TransferLog::namedInMessage() {
    return QDir::toNativeSeparators(defaultPath()) + QStringLiteral("' ");
}

QString GeneralDates::text(const QVariant& value) {
    QDate date;
    QTime time;
    if (!readStoredMoment(value, &date, &time)) {
        const std::optional<QDateTime> moment = ReadDate(value);
        if (!moment) return QString();
        date = moment->date();
        time = moment->time();
    }
    if (date != day_ || dayText_.isNull()) {
        day_ = date;
        dayText_ = ShortDateText(date);
    }
    return withTime(dayText_, time);
}

QString GeneralDateText(const QVariant& value) {
    return GeneralDates().text(value);
}

}  // namespace vx
