/*
 * YearLookups answers the checks' questions about the open year's database: whether hospitals,
 * persons, doctors and codes exist, whether ICD codes are locked, and which recorded visits lie
 * near a moment. Each answer is read once per key and kept in a hash, misses included, so later
 * rows of the same file ask nothing of the database. The queries run through LookupStatement
 * members, or through ExecuteSql when the table is the caller's. refusedCode and overlongText turn
 * column facts into the log lines a check adds. visitsNear reads a window of stored moments and
 * sorts them into exact and nearby.
 */
#include "imports/otherplatform/codelookups.h"

#include "core/values/datereading.h"
#include "imports/importjobs/valuefaults.h"
#include "imports/otherplatform/otherplatformframe.h"

#include <QSqlQuery>

namespace vx::otherplatform {

namespace {

// Formats only the date and the wall-clock time, so the window bounds and each recorded visit are
// written the same way as the text they are compared with.
QString stored(const QDateTime& moment) {
    return StoredMoment(moment.date(), moment.time());
}

}  // namespace

// A code the table lacks is cached as nullopt, so each unknown hospital is queried once. Its type
// is taken from the first row found.
bool YearLookups::hospitalExists(const QString& code) {
    if (!hospitals_.contains(code)) {
        const QList<QVariantList>& rows = hospital_.run(
            db_, QStringLiteral("SELECT HospitalType FROM SubHospital WHERE SubHospitalCode = ?"),
            {code});
        hospitals_.insert(
            code, rows.isEmpty() ? std::nullopt : std::optional<QString>(rows[0][0].toString()));
    }
    // After the insert above the entry is always present; has_value separates a found hospital
    // from a cached miss.
    return hospitals_.value(code).has_value();
}

QString YearLookups::hospitalType(const QString& code) {
    // Empty for an unknown hospital. Dereferencing is done only after hospitalExists has filled
    // and confirmed the entry.
    return hospitalExists(code) ? *hospitals_.value(code) : QString();
}

bool YearLookups::patientExists(const QString& card) {
    auto found = patients_.constFind(card);
    if (found != patients_.constEnd()) return *found;
    // A person comes back visit after visit; the bound keeps a huge file flat.
    if (patients_.size() >= kPatientsKept) patients_.clear();
    const bool exists =
        !patient_.run(db_, QStringLiteral("SELECT 1 FROM Patient WHERE IDCardNumber = ?"), {card})
             .isEmpty();
    patients_.insert(card, exists);
    return exists;
}

bool YearLookups::doctorExists(const QString& code) {
    auto found = doctors_.constFind(code);
    if (found != doctors_.constEnd()) return *found;
    const bool exists =
        !doctor_.run(db_, QStringLiteral("SELECT 1 FROM Doctor WHERE DoctorCode = ?"), {code})
             .isEmpty();
    doctors_.insert(code, exists);
    return exists;
}

// Shared by both ICD lookups. A missing code is cached as nullopt. IsLocked equal to 1 means
// locked, and any other value means not locked: a row with 0 gives false, and no row gives
// nullopt.
std::optional<bool> YearLookups::lockedIn(QHash<QString, std::optional<bool>>& cache,
                                          LookupStatement& statement, const QString& sql,
                                          const QString& code) {
    auto found = cache.constFind(code);
    if (found != cache.constEnd()) return *found;
    const QList<QVariantList>& rows = statement.run(db_, sql, {code});
    const std::optional<bool> locked =
        rows.isEmpty() ? std::nullopt : std::optional<bool>(rows[0][0].toInt() == 1);
    cache.insert(code, locked);
    return locked;
}

std::optional<bool> YearLookups::icd10Locked(const QString& code) {
    return lockedIn(icd10_, icd10Query_,
                    QStringLiteral("SELECT IsLocked FROM ICD10 WHERE ICD10Code = ?"), code);
}

std::optional<bool> YearLookups::icd9Locked(const QString& code) {
    return lockedIn(icd9_, icd9Query_,
                    QStringLiteral("SELECT IsLocked FROM ICD9CM WHERE ICD9Code = ?"), code);
}

bool YearLookups::codeExists(const QString& table, const QString& column, const QString& code) {
    // The newline separates the table from the code in the key, so equal codes of different tables
    // keep their own answers.
    const QString key = table + QLatin1Char('\n') + code;
    auto found = codes_.constFind(key);
    if (found != codes_.constEnd()) return *found;
    // The table and column vary per call, so a fresh query runs here rather than one kept
    // statement. next() is true when at least one row matches.
    QSqlQuery q = ExecuteSql(db_,
                             QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ") +
                                 column + QStringLiteral(" = ?"),
                             {code});
    const bool exists = q.next();
    codes_.insert(key, exists);
    return exists;
}

QString YearLookups::refusedCode(const QString& table, const QString& column,
                                 const QString& fileColumn, const QString& code) {
    // An empty code yields no line.
    if (code.isEmpty()) return QString();
    auto fit = fits_.find(table);
    // One TableTextFit is built per table on first use and kept for the object's life.
    if (fit == fits_.end()) fit = fits_.emplace(table, TableTextFit(db_, table)).first;
    // Only whether a refusal exists is used; the reason shown comes from CodeTextFault on the
    // column's facts.
    if (fit->second.refusal(column, code).isEmpty()) return QString();
    return QStringLiteral("    - รหัส '") + ShownValue(code) + QStringLiteral("' ใน Field '") +
           fileColumn + QStringLiteral("' ใช้ไม่ได้ : ") +
           CodeTextFault(LookupColumnFacts(db_, table, column), code);
}

QString YearLookups::overlongText(const QString& table, const QString& column,
                                  const QString& fileColumn, const QString& text) {
    const QString key = table + QLatin1Char('.') + column;
    auto facts = columns_.constFind(key);
    // Column facts are read once per table and column pair, keyed as "table.column".
    if (facts == columns_.constEnd())
        facts = columns_.insert(key, LookupColumnFacts(db_, table, column));
    const QString fault = TextLengthFault(*facts, text);
    if (fault.isEmpty()) return QString();
    return QStringLiteral("- ค่า '") + ShownValue(text) + QStringLiteral("' ใน Field '") +
           fileColumn + QStringLiteral("' ") + fault;
}

VisitsNear YearLookups::visitsNear(const QString& card, const QDateTime& moment) {
    // Minute boundaries: everything from 30 minutes before the moment's minute
    // to the last second of the minute 30 minutes after it.
    // Counted on the wall clock the times are stored in (no time zone applies).
    const QDateTime minute(moment.date(), QTime(moment.time().hour(), moment.time().minute()),
                           Qt::UTC);
    const QList<QVariantList>& rows =
        near_.run(db_,
                  QStringLiteral("SELECT AdmitDate FROM OutpatientHdr2 WHERE IDCardNumber = ? AND "
                                 "AdmitDate >= ? AND AdmitDate <= ? AND Deleted = 0"),
                  {card, stored(minute.addSecs(-30 * 60)), stored(minute.addSecs(30 * 60 + 59))});
    VisitsNear near;
    const QString exact = stored(moment);
    for (const QVariantList& row : rows) {
        // A value ReadDate cannot read is compared as raw text, so it counts as within30 unless
        // that text equals the exact moment.
        const auto read = ReadDate(row[0]);
        const QString recorded = read ? stored(*read) : row[0].toString();
        // Each row sets one flag; one call can set both when there are several visits.
        if (recorded == exact)
            near.same = true;
        else
            near.within30 = true;
    }
    return near;
}

}  // namespace vx::otherplatform
