/*
 * Converts values between what windows hold and what a column stores, according to the column's
 * class, and checks text against column sizes. StoreColumnValue is the way in: Null, invalid
 * values and empty text become Null, and anything else is read as a date, a Boolean, text or a
 * number. ReadColumnValue is the way out: Null becomes empty text or 0, and a stored date becomes
 * a date. Text lengths count a surrogate pair as one character, which is how the limits and the
 * cut message values are measured. TableTextFit keeps each column's facts and the table's key once
 * found, so fitting many values to one table looks them up only once.
 */
#include "core/data/fieldconvert.h"

#include "core/data/dataerror.h"

#include "core/state/sharedstate.h"
#include "core/values/datereading.h"

#include <QRegularExpression>

#include <cmath>

namespace vx {

namespace {

// A value longer than this many characters is cut to it in messages, with "..." added.
constexpr qsizetype kShownCharacters = 60;
// The engine's "field too small for the data": the save paths show its
// description, which names the value and the column, in either language.
constexpr qint32 kFieldTooSmall = 3163;

bool longerThan(const QString& text, int limit) {
    // A limit of 0 or less means no limit. The UTF-16 length is tested first because the character
    // count never exceeds it. For example, five surrogate pairs have size 10 but count 5
    // characters, so against a limit of 5 they are not longer.
    return limit > 0 && text.size() > limit && TextCharacters(text) > limit;
}

// Bool is left out on purpose: callers handle it first, as -1 or 0.
bool isNumericType(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

// The shape is the system's short date form; the year is read as every window
// reads it, so a field stores the date its box showed.
std::optional<QDateTime> readShortDate(const QString& text) {
    const std::optional<DateTextParts> parts = SplitDateText(text);
    if (!parts) return std::nullopt;
    const int year = GregorianYear(parts->year);
    // The fields go in as QDate(year, second, first), so first is the day and second the month. An
    // impossible day, such as the 31st of a 30-day month, fails isValid and reads as no date. With
    // no time the value is midnight.
    const QDate date(year, parts->second, parts->first);
    if (!date.isValid()) return std::nullopt;
    return QDateTime(date, parts->time.isNull() ? QTime(0, 0) : parts->time);
}

std::optional<QDateTime> readIsoDate(const QString& text) {
    // The pattern accepts a date with four-digit year, two-digit month and day, and an optional
    // time after "T" or a space, with optional seconds. Fractions of a second are matched but
    // dropped.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})(?:[T "
                       "](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // An hour of 25 or a minute of 61 makes the value no date; it is not carried over into the
        // next unit.
        if (!time.isValid()) return std::nullopt;
    }
    return QDateTime(date, time);
}

QString valueAsText(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::QDate:
            return ShortDateText(value.toDate());
        case QMetaType::QDateTime: {
            const QDateTime moment = value.toDateTime();
            // A moment at midnight shows as a date alone, the way a date box shows it.
            if (moment.time() == QTime(0, 0)) return ShortDateText(moment.date());
            return ShortDateText(moment.date()) + QLatin1Char(' ') +
                   moment.time().toString(QStringLiteral("HH:mm:ss"));
        }
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            // Fifteen significant digits make 0.1 show as "0.1", not as its long binary expansion.
            return QString::number(value.toDouble(), 'g', 15);
        default:
            return value.toString();
    }
}

QVariant storeDate(ColumnClass kind, const QVariant& value) {
    const std::optional<QDateTime> moment = ReadDateValue(value);
    if (!moment) return QVariant();
    // A Date column drops the time part, while a DateTime column keeps it.
    if (kind == ColumnClass::Date) return moment->date();
    return *moment;
}

QVariant storeBoolean(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool) return value.toBool();
    const std::optional<double> number = ReadNumberValue(value);
    // Only -1 counts as true. So 1 is false, the text "-1" is true, and the text "True" is false,
    // because it does not read as a number.
    return number && *number == -1.0;
}

QVariant storeNumber(ColumnClass kind, const QVariant& value) {
    const std::optional<double> number = ReadNumberValue(value);
    if (!number) return 0;
    switch (kind) {
        case ColumnClass::Byte:
        case ColumnClass::SmallInt:
        case ColumnClass::Integer:
            // nearbyint uses the current rounding mode. In the default mode, halves go to the even
            // neighbour: 2.5 becomes 2 and 3.5 becomes 4.
            return static_cast<qlonglong>(std::nearbyint(*number));
        case ColumnClass::Amount:
            return RoundToSatang(*number);
        default:
            // Other kinds keep a value that is already a number with its own type, and text that
            // reads as a number becomes a double.
            return isNumericType(value) ? value : QVariant(*number);
    }
}

}  // namespace

double RoundToSatang(double value) {
    const double scaled = value * 100.0;
    // A tiny nudge outward keeps 1.005 (stored as 1.00499...) rounding up, as it is written.
    return std::round(scaled + std::copysign(1e-7, scaled)) / 100.0;
}

std::optional<QDateTime> ReadDateValue(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::QDate:
            if (!value.toDate().isValid()) return std::nullopt;
            return QDateTime(value.toDate(), QTime(0, 0));
        case QMetaType::QDateTime:
            if (!value.toDateTime().isValid()) return std::nullopt;
            return value.toDateTime();
        case QMetaType::QString:
            // The short form is tried first, so text that could be read either way takes the
            // clerk's short-form meaning.
            if (auto shortForm = readShortDate(value.toString())) return shortForm;
            return readIsoDate(value.toString());
        default:
            return std::nullopt;
    }
}

std::optional<double> ReadNumberValue(const QVariant& value) {
    // true reads as -1, which agrees with storeBoolean, where only -1 is true.
    if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? -1.0 : 0.0;
    if (isNumericType(value)) return value.toDouble();
    if (value.metaType().id() != QMetaType::QString) return std::nullopt;
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    QString text = value.toString().trimmed();
    // Commas are removed only when every group after the first has three digits. "1,234.5" reads
    // 1234.5, but "12,34" keeps its comma and is then no number.
    if (text.contains(QLatin1Char(',')) && grouped.match(text).hasMatch())
        text.remove(QLatin1Char(','));
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

QVariant ReadColumnValue(ColumnClass kind, const QVariant& stored) {
    const bool textual =
        kind == ColumnClass::Text || kind == ColumnClass::Date || kind == ColumnClass::DateTime;
    if (stored.isNull()) return textual ? QVariant(QString()) : QVariant(0);
    switch (kind) {
        case ColumnClass::Date:
        case ColumnClass::DateTime: {
            // Text that the engine hands back is read only in ISO form, the form dates are stored
            // in. Text that does not read as a date is returned as stored.
            const std::optional<QDateTime> moment = stored.metaType().id() == QMetaType::QString
                                                        ? readIsoDate(stored.toString())
                                                        : ReadDateValue(stored);
            if (!moment) return stored;
            if (kind == ColumnClass::Date) return moment->date();
            return *moment;
        }
        case ColumnClass::Boolean:
            return stored.toBool();
        default:
            return stored;
    }
}

QVariant StoreColumnValue(ColumnClass kind, const QVariant& value) {
    // Null, invalid and empty text all become Null before the column's class is looked at, so an
    // empty box stores Null in any column.
    if (value.isNull() || !value.isValid()) return QVariant();
    if (value.metaType().id() == QMetaType::QString && value.toString().isEmpty())
        return QVariant();
    switch (kind) {
        case ColumnClass::Date:
        case ColumnClass::DateTime:
            return storeDate(kind, value);
        case ColumnClass::Boolean:
            return storeBoolean(value);
        case ColumnClass::Text:
            return valueAsText(value);
        default:
            return storeNumber(kind, value);
    }
}

qsizetype TextCharacters(QStringView text) {
    qsizetype characters = text.size();
    // Each low surrogate right after a high surrogate takes one from the UTF-16 length, so a pair
    // counts once.
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()) --characters;
    return characters;
}

QString LeftCharacters(const QString& text, qsizetype characters) {
    qsizetype end = 0;
    // The loop never splits a surrogate pair: a pair advances by two, and a lone surrogate
    // advances by one.
    for (qsizetype taken = 0; end < text.size() && taken < characters; ++taken)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() &&
                       text.at(end + 1).isLowSurrogate()
                   ? 2
                   : 1;
    return text.left(end);
}

QString ShownValue(const QString& value) {
    QString shown = longerThan(value, kShownCharacters)
                        ? LeftCharacters(value, kShownCharacters) + QStringLiteral("...")
                        : value;
    // Control characters become "?" so that a message keeps its own line breaks. The cut happens
    // first, so "..." is never changed.
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
    return shown;
}

QString FitTextToColumn(const QString& column, const ColumnFacts& facts, bool code,
                        const QString& text) {
    // Only a Text column has a limit. Any other class gets 0, which longerThan takes as no limit.
    const int limit = facts.kind == ColumnClass::Text ? facts.textLength : 0;
    if (code) {
        for (const QChar c : text)
            if (c.category() == QChar::Other_Control)
                RaiseDataError(
                    DataErrorNumber::ProviderFailed,
                    QStringLiteral("The code for %1 holds a control character.").arg(column));
        if (longerThan(text, limit))
            RaiseDataError(DataErrorNumber::ProviderFailed,
                           QStringLiteral("The code for %1 is longer than its %2 characters.")
                               .arg(column)
                               .arg(limit));
        // A code that passes is returned as it is, because changing a key's text would break the
        // link to the rows that use it.
        return text;
    }
    QString fitted = text;
    // NUL characters are removed before the length is measured, so they never count against the
    // limit.
    fitted.remove(QChar(0));
    // A cut would store another value than the one given, and no one would know.
    if (longerThan(fitted, limit))
        RaiseDataError(
            kFieldTooSmall,
            BilingualText{QStringLiteral("The text '%1' is longer than the %2 characters that "
                                         "the column %3 holds.")
                              .arg(ShownValue(fitted), QString::number(limit), column),
                          QStringLiteral("ข้อความ '%1' ยาวเกิน %2 ตัวอักษร ซึ่งเป็นความยาวที่ช่อง %3 เก็บได้")
                              .arg(ShownValue(fitted), QString::number(limit), column)}
                .pick());
    return fitted;
}

bool IsCodeColumn(const QString& column, const QStringList& keyColumns) {
    // The name test ignores case, so a column ending in "CODE" or "code" is a code too, as is any
    // key column under any case.
    return column.endsWith(QLatin1String("Code"), Qt::CaseInsensitive) ||
           keyColumns.contains(column, Qt::CaseInsensitive);
}

const TableTextFit::Column& TableTextFit::column(const QString& name) {
    const auto known = columns_.constFind(name);
    if (known != columns_.constEnd()) return *known;
    // The key is loaded the first time a column not yet known is asked for, and then kept for
    // every later column.
    if (!key_) key_ = PrimaryKeyColumns(db_, table_);
    return *columns_.insert(
        name, Column{LookupColumnFacts(db_, table_, name), IsCodeColumn(name, *key_)});
}

QVariant TableTextFit::operator()(const QString& name, const QString& text) {
    // A typed null QString binds as a text Null, never as an untyped one. Text that fitting
    // empties, such as text of only NULs, gives the same result.
    if (text.isEmpty()) return QVariant(QMetaType::fromType<QString>());
    const Column& c = column(name);
    const QString fitted = FitTextToColumn(name, c.facts, c.code, text);
    if (fitted.isEmpty()) return QVariant(QMetaType::fromType<QString>());
    return fitted;
}

QString TableTextFit::refusal(const QString& name, const QString& text) {
    const Column& c = column(name);
    try {
        FitTextToColumn(name, c.facts, c.code, text);
    } catch (const DataError& error) {
        // Empty text means the text fits. Otherwise the refusal is returned, with the description
        // preferred over the message text.
        return error.description().isEmpty() ? error.messageText() : error.description();
    }
    return QString();
}

}  // namespace vx
