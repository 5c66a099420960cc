/*
 * Reads dates and times out of variants and user texts. ReadDate dispatches on the variant's type.
 * Texts go through readDateText, which tries "d/m/yyyy" day first, then "m/yyyy", then the stored
 * ISO form, and builds each through combine, so a bad day or an impossible time gives none.
 * ShownYear adds kBuddhistEraShift when state().BuddhistEra is set, and yearFromShown removes it
 * exactly. GregorianYear instead guesses the era from the distance to ReferenceToday.
 * ReadShortDate and ReadTime reuse the same patterns with stricter or looser rules.
 */
#include "core/values/datereading.h"

#include "core/state/sharedstate.h"

#include <QRegularExpression>

#include <cstdlib>

namespace vx {

namespace {

// A year further than this from today is not of the era it is read in.
constexpr int kPlausibleSpan = 400;

// Hours and minutes take one or two digits and seconds are optional. A fraction after the seconds
// is matched but not captured, so the three groups are hour, minute and second.
const QString kTimePattern = QStringLiteral(R"((\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d+)?)?)");

// The time captured from `first` on: a null time when the text has none, none when
// the text has an impossible one.
std::optional<QTime> timeFromMatch(const QRegularExpressionMatch& match, int first) {
    // An uncaptured hour means the text had no time at all. A missing seconds group is empty text,
    // which toInt reads as 0. An hour such as 25 makes QTime invalid and gives none.
    if (!match.hasCaptured(first)) return QTime();
    const QTime time(match.captured(first).toInt(), match.captured(first + 1).toInt(),
                     match.captured(first + 2).toInt());
    if (!time.isValid()) return std::nullopt;
    return time;
}

std::optional<QDateTime> combine(const QDate& date, const std::optional<QTime>& time) {
    if (!date.isValid() || !time) return std::nullopt;
    // A date without a time stands at midnight.
    return QDateTime(date, time->isNull() ? QTime(0, 0) : *time);
}

// The stored form "yyyy-MM-dd", optionally with a time captured from group 4 on.
QRegularExpressionMatch matchIsoDate(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ])") +
                                        kTimePattern + QStringLiteral(")?$"));
    return iso.match(text);
}

QDate isoDate(const QRegularExpressionMatch& match) {
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

int yearFromShown(int shownYear) {
    return shownYear - (state().BuddhistEra ? kBuddhistEraShift : 0);
}

std::optional<QDateTime> readDateText(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (const std::optional<DateTextParts> parts = SplitDateText(text))
        return combine(QDate(GregorianYear(parts->year), parts->second, parts->first), parts->time);
    static const QRegularExpression monthYear(QStringLiteral(R"(^(\d{1,2})/(\d{4})$)"));
    // Month and four-digit year only; the day is fixed to 1.
    if (const QRegularExpressionMatch m = monthYear.match(text); m.hasMatch())
        return combine(QDate(GregorianYear(m.captured(2).toInt()), m.captured(1).toInt(), 1),
                       QTime());
    if (const QRegularExpressionMatch m = matchIsoDate(text); m.hasMatch())
        return combine(isoDate(m), timeFromMatch(m, 4));
    return std::nullopt;
}

}  // namespace

QDate ReferenceToday() {
    const QDate today = state().Today;
    // An invalid shared date falls back to the system clock.
    return today.isValid() ? today : QDate::currentDate();
}

int ShownYear(const QDate& date) {
    return date.year() + (state().BuddhistEra ? kBuddhistEraShift : 0);
}

// With the Gregorian era shown, a typed 2548 is more than kPlausibleSpan years from today, while
// 2548 minus kBuddhistEraShift is near. That other reading wins. A year that is already Gregorian,
// such as 2005, is near today as typed and is kept, so converting twice never moves it again.
int GregorianYear(int typedYear) {
    const int today = ReferenceToday().year();
    const int asShown = yearFromShown(typedYear);
    const int asOther = typedYear - (state().BuddhistEra ? 0 : kBuddhistEraShift);
    // The other reading is taken only when the shown one is implausible and the other is strictly
    // closer to today.
    if (std::abs(asShown - today) > kPlausibleSpan &&
        std::abs(asOther - today) < std::abs(asShown - today))
        return asOther;
    return asShown;
}

// Blanks are allowed around the text and between date and time. Only the time is range-checked
// here, so "99/99/2548" still splits.
std::optional<DateTextParts> SplitDateText(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+)") + kTimePattern +
        QStringLiteral(R"()?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    DateTextParts parts;
    parts.first = m.captured(1).toInt();
    parts.second = m.captured(2).toInt();
    parts.year = m.captured(3).toInt();
    const std::optional<QTime> time = timeFromMatch(m, 4);
    if (!time) return std::nullopt;
    parts.time = *time;
    return parts;
}

std::optional<QDateTime> ReadDate(const QVariant& value) {
    // A null variant gives none even when its type is a date or a text.
    if (value.isNull()) return std::nullopt;
    switch (value.typeId()) {
        case QMetaType::QDate:
            // A QDate becomes midnight; an invalid one gives none through combine.
            return combine(value.toDate(), QTime());
        case QMetaType::QDateTime: {
            const QDateTime moment = value.toDateTime();
            if (!moment.isValid()) return std::nullopt;
            return moment;
        }
        case QMetaType::QString:
        case QMetaType::QByteArray:
            // Byte arrays are read as text in the same way as strings.
            return readDateText(value.toString());
        default:
            return std::nullopt;
    }
}

QDate ReadShortDate(const QString& text) {
    const QString trimmed = text.trimmed();
    if (const std::optional<DateTextParts> parts = SplitDateText(trimmed)) {
        if (!parts->time.isNull()) return QDate();
        // The year is read strictly in the shown era through yearFromShown, with no guess at the
        // other era, and the first number is the day.
        return QDate(yearFromShown(parts->year), parts->second, parts->first);
    }
    const QRegularExpressionMatch m = matchIsoDate(trimmed);
    // A captured group 4 means the ISO text carried a time, which this reader rejects.
    if (!m.hasMatch() || m.hasCaptured(4)) return QDate();
    return isoDate(m);
}

std::optional<QTime> ReadTime(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    if (value.typeId() == QMetaType::QTime) {
        const QTime time = value.toTime();
        return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
    }
    // Anything ReadDate accepts yields its time, midnight when it had none. Only QString values
    // that are not dates fall through to a bare time.
    if (const std::optional<QDateTime> moment = ReadDate(value)) return moment->time();
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    static const QRegularExpression timeOnly(QStringLiteral("^") + kTimePattern +
                                             QStringLiteral("$"));
    const QRegularExpressionMatch m = timeOnly.match(value.toString().trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return timeFromMatch(m, 1);
}

}  // namespace vx
