/*
 * Provides the frame shared by imports from another platform, and the file-row reading those
 * imports rely on. RunOtherPlatformImport extracts the chosen transfer file, checks its table and
 * columns, then runs the mode's check and write callbacks. It rolls back on DataError and reports
 * the count written. FinishCheck closes the check's log and, when duplicates were found, asks
 * whether they may be replaced. FileRow finds columns through a small open-addressing table filled
 * on first use. It parses amounts into ten-thousandths and caches dates read from text. StoredDay
 * and StoredMoment write fixed-width date text.
 */
#include "imports/otherplatform/otherplatformframe.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedfolder.h"
#include "core/otherfiles/otherdatafile.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/values/datereading.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/window/exchangejobwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vx::otherplatform {

QString NoPatientText(const QString& card) {
    return QStringLiteral("ไม่พบผู้ประกันตน รหัส '") + card + QStringLiteral("' ในฐานข้อมูลผู้ประกันตน");
}

QString NoHospitalText(const QString& code) {
    return QStringLiteral("ไม่พบโรงพยาบาล รหัส '") + code + QStringLiteral("' ในฐานข้อมูลโรงพยาบาล");
}

// With orOutDate the message covers both dates; without it, only AdmitDate. A non-empty
// transaction number is appended to the message.
QString NoAdmitDateText(const QString& transaction, bool orOutDate) {
    QString text = orOutDate ? QStringLiteral("ไม่มีวันที่เข้าหรือวันที่ออกจากโรงพยาบาล (AdmitDate, OutDate)")
                             : QStringLiteral("ไม่มีวันที่เข้ารับการรักษา (AdmitDate)");
    if (!transaction.isEmpty()) text += QStringLiteral(" ของ Transaction เลขที่ ") + transaction;
    return text;
}

namespace {

const QString kCritical = QStringLiteral("critical");
const QString kFileConnection = QStringLiteral("OtherPlatformFile");

void showCritical(const QString& text) {
    PlatformMessageBox(text, QString(), kCritical);
}

QString logInMessage() {
    return QDir::toNativeSeparators(TransferLog::defaultPath());
}

// The extraction's own Temp folder; the window removes it with the file when it
// closes or extracts again.
std::optional<ExtractedTransfer> extract(ExchangeJobWindow& window, const OtherPlatformMode& mode,
                                         const QString& zip) {
    // A missing or unreadable zip is reported with the mode's extraction message before any folder
    // is made.
    const QFileInfo info(zip);
    if (!info.isFile() || !info.isReadable()) {
        showCritical(mode.extractionMessage);
        return std::nullopt;
    }
    const QString temp = state().AppFolder + QStringLiteral("/Temp");
    MakeSharedFolder(temp);
    const std::optional<ExtractedTransfer> extracted = ExtractTransferFile(zip, temp);
    if (!extracted) {
        showCritical(mode.missingFileMessage);
        return std::nullopt;
    }
    // The files of the previous extraction are removed only after the new one has succeeded. The
    // window then tracks the new path.
    if (!window.transferDatabasePath().isEmpty())
        RemoveTransferFiles(window.transferDatabasePath());
    window.setTransferDatabasePath(extracted->databasePath);
    return extracted;
}

void reportCount(const OtherPlatformMode& mode, int count) {
    // Only language flag 1 gets the Thai text with the count. Any other flag gets a fixed English
    // line, with an icon only when the mode asks for one.
    if (state().LanguageFlag == 1)
        PlatformMessageBox(mode.completionThai + QString::number(count) + QStringLiteral(" รายการ"),
                           QString(), QStringLiteral("information"));
    else
        PlatformMessageBox(QStringLiteral("Import data completed ...."), QString(),
                           mode.englishCompletionIcon ? QStringLiteral("information") : QString());
}

void showFailure(const OtherPlatformMode& mode, const DataError& error) {
    showCritical(mode.failureWithDescription
                     ? kCannotImport + QLatin1Char('\n') + error.description()
                     : kCannotImport);
}

}  // namespace

// Drops the last four characters, such as ".zip". A name shorter than four characters gives an
// empty string.
QString OtherPlatformBaseName(const QString& zipPath) {
    const QString name = QFileInfo(zipPath).fileName();
    return name.left(qMax<qsizetype>(0, name.size() - 4));
}

void RunOtherPlatformImport(ExchangeJobWindow& window, const OtherPlatformMode& mode) {
    // OK stays locked while the import runs; a stop gives it back.
    window.setOkEnabled(false);
    bool completed = false;
    // The guard also runs on the early returns and inside the catch. Because of this, OK comes
    // back after every failure, and after a write of zero rows, since completed is set only after
    // a count is reported.
    const auto release = qScopeGuard([&] {
        if (!completed) window.setOkEnabled(true);
    });
    const QString zip = window.fileText();
    const std::optional<ExtractedTransfer> extracted = extract(window, mode, zip);
    if (!extracted) return;
    if (mode.notice)
        PlatformMessageBox(QStringLiteral("คลิ๊ก 'OK' เพื่อยืนยันการนำเข้าไฟล์"), QString(), QString());
    std::optional<WriteResult> written;
    try {
        OtherDataFile file(extracted->databasePath, zip);
        file.requireTables({{mode.table, mode.columns}});
        const QSqlDatabase connection = file.openConnection(kFileConnection);
        // A failed check has already written its log, so the message only points to it.
        if (!mode.check(connection, window)) {
            showCritical(QStringLiteral("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '") + logInMessage() +
                         QLatin1Char('\''));
            return;
        }
        written = mode.write(connection, window);
    } catch (const DataError& error) {
        // Nothing of a failed import stays written.
        if (InWriteTransaction(DataConnection())) RollbackWriteTransaction(DataConnection());
        showFailure(mode, error);
        return;
    }
    // Covers a failed write (no value) and a write of zero rows.
    if (!written || !*written) return;
    reportCount(mode, **written);
    completed = true;
}

bool AskReplacement() {
    const QString text = QStringLiteral("ข้อมูลซ้ำกรุณาตรวจสอบที่  '") + logInMessage() +
                         QStringLiteral("' \r\n") +
                         QStringLiteral("ต้องการนำข้อมูลทั้งหมดเข้าโดยข้อมูลที่ซ้ำจะแทนที่ข้อมูลเดิมหรือไม่");
    return PlatformMessageBox(text, QStringLiteral("Import"), QStringLiteral("question"),
                              {QStringLiteral("Ok"), QStringLiteral("Cancel")}) ==
           QStringLiteral("Ok");
}

// A fault adds the closing line to the log only when closeOnFault is set. A clean check completes
// the log and returns true. A duplicate returns the user's answer.
bool FinishCheck(TransferLog& log, bool fault, bool duplicate, bool closeOnFault) {
    if (fault) {
        if (closeOnFault) log.line(kLogCheckData);
        log.close();
        return false;
    }
    if (!duplicate) {
        log.complete();
        log.close();
        return true;
    }
    // The question sends the user to the log: it is whole on disk first.
    log.close();
    return AskReplacement();
}

namespace {

// Xors each UTF-16 unit into the hash, then multiplies. Only the low bits are used, through the
// table's mask.
size_t lightHash(QStringView name) {
    size_t h = 2166136261u;
    for (const QChar c : name) h = (h ^ c.unicode()) * 16777619u;
    return h;
}

}  // namespace

void FileRow::Places::fill(const FileRows& rows) {
    slots_.clear();
    const int count = rows.columnCount();
    if (count == 0) return;
    // The size is a power of two, so masking replaces the modulo. At eight slots per column, two
    // names per column fill at most a quarter of the table. Some slot is always empty, which ends
    // every probe in find. For example, 5 columns need at least 40 slots, so the size goes 16, 32,
    // 64.
    size_t size = 16;
    while (size < size_t(count) * 8) size *= 2;
    slots_.assign(size, Slot());
    for (int i = 0; i < count; ++i) {
        const QString name = rows.columnName(i);
        insert(name, i);
        // The lowercased copy lets indexOf match a column whatever its case. A name that is
        // already lowercase just overwrites its own slot with the same index.
        insert(name.toLower(), i);
    }
}

void FileRow::Places::insert(const QString& name, int index) {
    const size_t mask = slots_.size() - 1;
    for (size_t at = lightHash(name) & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        // Of two columns of one name, the later one is found.
        if (slot.index < 0 || slot.name == name) {
            slot = {name, index};
            return;
        }
    }
}

int FileRow::Places::find(QStringView name) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    const size_t bytes = size_t(name.size()) * sizeof(QChar);
    for (size_t at = lightHash(name) & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        // An empty slot ends the probe chain, so the name is absent.
        if (slot.index < 0) return -1;
        // Compares the length, then the raw UTF-16 units. Case is handled by the second lookup in
        // indexOf, not here.
        if (slot.name.size() == name.size() &&
            std::memcmp(slot.name.constData(), name.data(), bytes) == 0)
            return slot.index;
    }
}

int FileRow::indexOf(const QString& column) const {
    // The table is filled on the first lookup. From then on every lookup on this row reuses it.
    if (places_.isEmpty()) places_.fill(rows_);
    const int index = places_.find(column);
    // An exact match is tried first, then the lowercased name. For example, "AdmitDate" finds a
    // column stored as "ADMITDATE" through its lowercase copy "admitdate".
    return index >= 0 ? index : places_.find(column.toLower());
}

int FileRow::placeOf(const QString& column) const {
    const int index = indexOf(column);
    // A column missing from the file becomes DataError 3265, which names the field.
    if (index < 0) throw DataError(3265, QStringLiteral("ไฟล์ไม่มี Field ") + column);
    return index;
}

QVariant FileRow::raw(const QString& column) const {
    return rows_.value(placeOf(column));
}

QString FileRow::text(const QString& column) const {
    return textAt(placeOf(column));
}

QString FileRow::textAt(int place) const {
    // A null field reads as an empty string, so callers test isEmpty for both null and blank.
    return rows_.isNull(place) ? QString() : rows_.value(place).toString();
}

QString FileRow::code(const QString& column) const {
    return text(column).toUpper();
}

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The whole part of a plain decimal: digits, with commas only between groups
// of three. Nothing when it is none, or beyond the currency's range.
std::optional<qint64> wholeUnits(QStringView whole) {
    const qsizetype firstComma = whole.indexOf(QLatin1Char(','));
    // A first comma at 0 or after the fourth character cannot start a valid group. An empty whole
    // part yields 0, as in ".5".
    if (firstComma == 0 || firstComma > 3) return std::nullopt;
    qint64 units = 0;
    int digits = 0;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QChar c = whole.at(i);
        if (c == QLatin1Char(',')) {
            // Every comma must leave a multiple of four characters from itself to the end. For
            // example, in "1,234" the comma at 1 leaves 4. In "12,34" the comma at 2 leaves 3, so
            // it is rejected.
            if (firstComma < 0 || (whole.size() - i) % 4 != 0) return std::nullopt;
            continue;
        }
        // With commas present, a digit where a comma belongs is rejected, as in "1234,567".
        if (!isAsciiDigit(c) || (firstComma >= 0 && (whole.size() - i) % 4 == 0))
            return std::nullopt;
        if (++digits > 15) return std::nullopt;
        units = units * 10 + (c.unicode() - u'0');
    }
    if (units >= qint64(kLargestAmount)) return std::nullopt;
    return units;
}

// A number the driver wrote in exponent form, rounded to the unit.
std::optional<qint64> exponentUnits(const QString& text) {
    static const QRegularExpression exponent(
        QStringLiteral("^[+-]?[0-9]+(\\.[0-9]*)?[eE][+-]?[0-9]+$"));
    if (!exponent.match(text).hasMatch()) return std::nullopt;
    const double d = text.toDouble();
    // Rejects infinities, NaN and magnitudes at or above the currency limit before scaling. For
    // example, "1.5E+2" gives 150 and 1500000 ten-thousandths.
    if (!std::isfinite(d) || std::fabs(d) >= kLargestAmount) return std::nullopt;
    return qRound64(d * 10000.0);
}

}  // namespace

std::optional<qint64> FileRow::amountOf(const QVariant& value) {
    // Null and blank both count as 0. A lone sign or lone point returns nothing.
    if (value.isNull()) return 0;
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return 0;
    QStringView rest(text);
    const bool negative = rest.startsWith(QLatin1Char('-'));
    if (negative || rest.startsWith(QLatin1Char('+'))) rest = rest.sliced(1);
    const qsizetype point = rest.indexOf(QLatin1Char('.'));
    const QStringView whole = point < 0 ? rest : rest.first(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.sliced(point + 1);
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
    // Text that is not a plain decimal gets one more chance as exponent notation before it is
    // refused.
    if (!std::all_of(fraction.begin(), fraction.end(), isAsciiDigit)) return exponentUnits(text);
    const std::optional<qint64> units = wholeUnits(whole);
    if (!units) return exponentUnits(text);
    // Four decimals, as the currency keeps them; beyond: half away from zero.
    qint64 parts = 0;
    for (int i = 0; i < 4; ++i)
        parts = parts * 10 + (i < fraction.size() ? fraction.at(i).unicode() - u'0' : 0);
    // The sign is applied after rounding, so the magnitude rounds. For example, "-1,234.56785"
    // gives 12345678 + 1, then -12345679. "0.99995" carries up to 10000.
    if (fraction.size() > 4 && fraction.at(4) >= QLatin1Char('5')) ++parts;
    const qint64 total = *units * 10000 + parts;
    return negative ? -total : total;
}

std::optional<qint64> FileRow::amount(const QString& column) const {
    return amountAt(placeOf(column));
}

std::optional<qint64> FileRow::amountAt(int place) const {
    // Most of a file's amounts are empty.
    return rows_.isNull(place) ? 0 : amountOf(rows_.value(place));
}

std::optional<QDateTime> FileRow::moment(const QString& column) const {
    const QVariant value = raw(column);
    if (value.isNull()) return std::nullopt;
    // Non-text values, such as date types, go straight to ReadDate unless their text is blank.
    // Only text values are cached.
    if (value.typeId() != QMetaType::QString) {
        if (value.toString().trimmed().isEmpty()) return std::nullopt;
        return ReadDate(value);
    }
    const QString text = value.toString();
    const auto known = moments_.constFind(text);
    if (known != moments_.constEnd()) return *known;
    // Bounded: a file of distinct moments must not grow it without end.
    if (moments_.size() >= 4096) moments_.clear();
    // Blank text and unreadable text are cached as nothing, so they are not read again.
    const std::optional<QDateTime> read = text.trimmed().isEmpty() ? std::nullopt : ReadDate(value);
    moments_.insert(text, read);
    return read;
}

double FileRow::number(const QString& column) const {
    // Converts through QVariant, which gives 0 for text it cannot read as a number.
    return raw(column).toDouble();
}

NumberedColumn::NumberedColumn(const QString& stem, int count) {
    for (int n = 1; n <= count; ++n) names_ << stem + QString::number(n);
}

namespace {

// Writes exactly width digits right to left, padding with zeros. For example, month 3 at width 2
// becomes "03". Higher digits beyond the width are dropped, so plainYear guards the year.
void putDigits(char16_t*& at, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    at += width;
}

// Limits the fast path to four-digit years, which fit the fixed ten-character layout.
bool plainYear(const QDate& day) {
    return day.isValid() && day.year() >= 1000 && day.year() <= 9999;
}

}  // namespace

QString StoredDay(const QDate& day) {
    // Invalid dates and years outside 1000 to 9999 use Qt's ISO text instead.
    if (!plainYear(day)) return day.toString(Qt::ISODate);
    char16_t text[10];
    char16_t* at = text;
    int year = 0, month = 0, dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);
    putDigits(at, year, 4);
    *at++ = u'-';
    putDigits(at, month, 2);
    *at++ = u'-';
    putDigits(at, dayOfMonth, 2);
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString StoredMoment(const QDate& day, const QTime& time) {
    if (!plainYear(day) || !time.isValid())
        return QDateTime(day, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString text = StoredDay(day);
    // Grows the day text to the 19 characters of the date, a space and the time, then fills them
    // in place after the tenth.
    text.resize(19);
    char16_t* at = reinterpret_cast<char16_t*>(text.data()) + 10;
    *at++ = u' ';
    putDigits(at, time.hour(), 2);
    *at++ = u':';
    putDigits(at, time.minute(), 2);
    *at++ = u':';
    putDigits(at, time.second(), 2);
    return text;
}

double AmountValue(qint64 tenThousandths) {
    // Converts ten-thousandths to units, so 12345 becomes 1.2345.
    return double(tenThousandths) / 10000.0;
}

QString FileRowsSql(const QString& table) {
    // Ordering by rowid keeps the file's row order, so the marking and writing passes read the
    // rows in the same order.
    return QStringLiteral("SELECT * FROM \"") + table + QStringLiteral("\" ORDER BY rowid");
}

}  // namespace vx::otherplatform
