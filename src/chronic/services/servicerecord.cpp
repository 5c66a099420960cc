/*
 * Implements the chronic service operations over DataConnection with bound values.
 * CheckChronicService decides whether a service may be saved. SaveChronicService hands RecordSave
 * two callbacks: writeFields writes the ChronicPayment header and draws a new number through
 * NextFreeServiceNumber, and writeDetails rewrites the ChronicDetail rows under that number.
 * LoadChronicService and WithdrawChronicService read back and soft-delete by the same three-part
 * key. The remaining functions are register and ICD10 lookups that the service window uses.
 */
#include "chronic/services/servicerecord.h"

#include "chronic/register/registrationrecord.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/forms/recordsave.h"
#include "core/state/sharedstate.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"
#include "core/values/datereading.h"

#include <QSqlQuery>

namespace vx {

namespace {

// A NULL column reads as an empty string.
QString textOf(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// A row counts as live when Deleted is 0 or NULL; WithdrawChronicService sets it to 1.
const QString kLive = QStringLiteral("COALESCE(Deleted, 0) = 0");

}  // namespace

bool HasServiceOnDay(const QString& idCardNumber, const QDate& serviceDate) {
    // An empty card or an invalid date answers false without querying.
    if (idCardNumber.isEmpty() || !serviceDate.isValid()) return false;
    return RecordExists(QStringLiteral("ChronicPayment"), QStringLiteral("IDCardNumber"),
                        idCardNumber, kLive + QStringLiteral(" AND ServiceDate = ?"),
                        {DateForSql(serviceDate)});
}

// Returns the first gap found, in the enum's order. For example, a service with every code and a
// valid date but a zero total gives ZeroTotal even when it has no diagnosis.
ServiceGap CheckChronicService(const ChronicService& s, bool sameDayAllowed) {
    // Pointers into s let one loop check the four required strings without copying them.
    const std::pair<const QString*, ServiceGap> required[] = {
        {&s.mainHospitalCode, ServiceGap::MainHospitalCode},
        {&s.subHospitalCode, ServiceGap::SubHospitalCode},
        {&s.idCardNumber, ServiceGap::IdCardNumber},
        {&s.hn, ServiceGap::HN},
    };
    for (const auto& [value, gap] : required)
        if (value->isEmpty()) return gap;
    if (!s.serviceDate.isValid()) return ServiceGap::ServiceDate;
    // totalSatang prefers shownTotalSatang, so a stored total of 0 is refused even when the two
    // fees are not zero.
    if (s.totalSatang() == 0) return ServiceGap::ZeroTotal;
    // The database query runs only after every in-memory check has passed.
    if (!sameDayAllowed && HasServiceOnDay(s.idCardNumber, s.serviceDate))
        return ServiceGap::SecondServiceOnDay;
    // One non-empty code is enough: {"", "E11"} passes, while {"", ""} or an empty list gives
    // NoDiagnosis.
    for (const QString& code : s.diagnosisCodes)
        if (!code.isEmpty()) return ServiceGap::None;
    return ServiceGap::NoDiagnosis;
}

qint32 NextFreeServiceNumber(const QString& numberingHospital, const QString& mainHospitalCode,
                             const QString& subHospitalCode, const QStringList& tables) {
    // Builds one "SELECT 1" per table, joined by UNION ALL, so a single query tells whether any
    // table holds the number.
    QStringList held;
    for (const QString& table : tables)
        held << QStringLiteral(
                    "SELECT 1 FROM %1 WHERE TransactionNumber = ? AND "
                    "MainHospitalCode = ? AND SubHospitalCode = ?")
                    .arg(table);
    // LIMIT 1 applies to the whole union, since only existence matters.
    const QString sql = held.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" LIMIT 1");
    TransactionNumberSeries series(QStringLiteral("ChronicPayment"), numberingHospital);
    LookupStatement lookup;
    // Draws numbers until one is held by no table; a held number is still used up in the series.
    for (;;) {
        const qint32 number = series.next();
        QVariantList key;
        // Each table's part has three placeholders, so the key repeats the three values once per
        // table. Two tables take six values: number, main code, sub code, number, main code, sub
        // code.
        for (qsizetype i = 0; i < tables.size(); ++i)
            key << number << mainHospitalCode << subHospitalCode;
        if (lookup.run(DataConnection(), sql, key).isEmpty()) return number;
    }
}

bool SaveChronicService(ChronicService& s, const QString& numberingHospital) {
    // An empty numberingHospital falls back to this site's sub-hospital series.
    const QString numbering =
        numberingHospital.isEmpty() ? state().ThisSubHospitalCode : numberingHospital;
    // number begins as the stored number and is replaced only when the row turns out to be new.
    // writeDetails reads it too, so RecordSave must call writeFields before writeDetails.
    qint32 number = s.transactionNumber;
    const QDate today = ReferenceToday();
    RecordSave save;
    save.keyQuery = QStringLiteral(
        "SELECT * FROM ChronicPayment WHERE TransactionNumber = ? AND MainHospitalCode = ? "
        "AND SubHospitalCode = ?");
    // The key uses the incoming number; 0 matches no row, so the save takes the isNew path.
    save.keyValues = {number, s.mainHospitalCode, s.subHospitalCode};
    save.writeFields = [&](Recordset& row, bool isNew) {
        // The number is drawn inside writeFields, so it is taken within the save's transaction.
        if (isNew) number = NextFreeServiceNumber(numbering, s.mainHospitalCode, s.subHospitalCode);
        const auto set = [&](const char* column, const QVariant& value) {
            SetFieldValue(row, QString::fromLatin1(column), value);
        };
        set("TransactionNumber", number);
        set("MainHospitalCode", s.mainHospitalCode);
        set("SubHospitalCode", s.subHospitalCode);
        set("HospitalType", s.hospitalType);
        set("IDCardNumber", s.idCardNumber);
        set("Available", QStringLiteral("0"));
        set("Status", QStringLiteral("0"));
        set("ServiceDate", s.serviceDate);
        set("MedicalFee", SatangToAmount(s.medicalFeeSatang));
        set("OthersFee", SatangToAmount(s.othersFeeSatang));
        set("TotalFee", SatangToAmount(s.totalSatang()));
        set("Deleted", 0);
        set("UserRecord", state().CurrentUser);
        set("TimeRecord", today);
        // NewDate is written only on insert, while TimeRecord changes on every save.
        if (isNew) set("NewDate", today);
    };
    // Deletes every detail row of the service and then inserts only the non-empty codes, with
    // DiagnosisNumber set to the list position plus 1. {"E11", "", "I10"} stores numbers 1 and 3.
    save.writeDetails = [&](bool) {
        const QSqlDatabase db = DataConnection();
        ExecuteSql(db,
                   QStringLiteral("DELETE FROM ChronicDetail WHERE TransactionNumber = ? AND "
                                  "MainHospitalCode = ? AND SubHospitalCode = ?"),
                   {number, s.mainHospitalCode, s.subHospitalCode});
        PreparedStatement insert;
        for (int p = 0; p < s.diagnosisCodes.size(); ++p) {
            if (s.diagnosisCodes.at(p).isEmpty()) continue;
            insert.run(db,
                       QStringLiteral("INSERT INTO ChronicDetail (TransactionNumber, "
                                      "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                                      "DiagnosisNumber, DiagnosisCode) VALUES (?, ?, ?, ?, ?, ?)"),
                       {number, s.mainHospitalCode, s.subHospitalCode, s.idCardNumber, p + 1,
                        s.diagnosisCodes.at(p)});
        }
    };
    // On failure s keeps its old transactionNumber.
    if (!RunRecordSave(save)) return false;
    s.transactionNumber = number;
    return true;
}

std::optional<ChronicService> LoadChronicService(qint32 transactionNumber,
                                                 const QString& mainHospitalCode,
                                                 const QString& subHospitalCode) {
    const QSqlDatabase db = DataConnection();
    const QVariantList key{transactionNumber, mainHospitalCode, subHospitalCode};
    QSqlQuery q =
        ExecuteSql(db,
                   QStringLiteral("SELECT HospitalType, IDCardNumber, ServiceDate, "
                                  "MedicalFee, OthersFee, TotalFee FROM ChronicPayment WHERE "
                                  "TransactionNumber = ? AND MainHospitalCode = ? AND "
                                  "SubHospitalCode = ?"),
                   key);
    // When there is no header, nullopt is returned before the detail rows are queried.
    if (!q.next()) return std::nullopt;
    ChronicService s;
    s.transactionNumber = transactionNumber;
    s.mainHospitalCode = mainHospitalCode;
    s.subHospitalCode = subHospitalCode;
    // hn stays empty here because it is not stored with the service.
    s.hospitalType = textOf(q.value(0));
    s.idCardNumber = textOf(q.value(1));
    s.serviceDate = ToDateOrEmpty(q.value(2));
    s.medicalFeeSatang = AmountSatang(q.value(3));
    s.othersFeeSatang = AmountSatang(q.value(4));
    // The stored TotalFee becomes the shown total, so a total that differs from the fee sum
    // survives a later re-save.
    s.shownTotalSatang = AmountSatang(q.value(5));
    QSqlQuery d = ExecuteSql(db,
                             QStringLiteral("SELECT DiagnosisCode FROM ChronicDetail WHERE "
                                            "TransactionNumber = ? AND MainHospitalCode = ? AND "
                                            "SubHospitalCode = ? ORDER BY DiagnosisNumber"),
                             key);
    while (d.next()) s.diagnosisCodes << textOf(d.value(0));
    return s;
}

bool WithdrawChronicService(qint32 transactionNumber, const QString& mainHospitalCode,
                            const QString& subHospitalCode, const QString& privilegeKey) {
    RecordDelete deletion;
    deletion.privilegeKey = privilegeKey;
    // Only the header is flagged; RunRecordDelete decides whether remove runs.
    deletion.remove = [&] {
        ExecuteSql(DataConnection(),
                   QStringLiteral("UPDATE ChronicPayment SET Deleted = 1 WHERE TransactionNumber "
                                  "= ? AND MainHospitalCode = ? AND SubHospitalCode = ?"),
                   {transactionNumber, mainHospitalCode, subHospitalCode});
    };
    return RunRecordDelete(deletion);
}

QDate FirstRegistrationDate(const QString& idCardNumber) {
    QSqlQuery q = ExecuteSql(DataConnection(),
                             QStringLiteral("SELECT MIN(DiagnosisDate) FROM ChronicDiagnosis "
                                            "WHERE IDCardNumber = ?"),
                             {idCardNumber});
    // MIN returns one row even when the card has no registrations; its NULL goes to ToDateOrEmpty.
    return q.next() ? ToDateOrEmpty(q.value(0)) : QDate();
}

QString ServiceDateRefusal(const QDate& serviceDate, const QString& idCardNumber) {
    if (!serviceDate.isValid()) return {};
    // A date outside the service year is refused without looking up any registration.
    if (serviceDate.year() != ServiceYearGregorian()) return kServiceDateOutsideYear;
    const QDate first = FirstRegistrationDate(idCardNumber);
    // With no registration, first is invalid and the date is accepted.
    if (first.isValid() && serviceDate < first) return kServiceDateBeforeRegistration;
    return {};
}

std::optional<RegisteredPatient> FindRegisteredPatient(const QString& idCardNumber) {
    // An empty card returns nothing without querying.
    if (idCardNumber.isEmpty()) return std::nullopt;
    QSqlQuery q = ExecuteSql(DataConnection(),
                             QStringLiteral("SELECT Name, HN, Sex, BirthDate, CardStartDate, "
                                            "CardExpiryDate FROM ChronicPatient WHERE "
                                            "IDCardNumber = ? ORDER BY CASE WHEN ") +
                                 kLive +
                                 QStringLiteral(" THEN 0 ELSE 1 END, MainHospitalCode, "
                                                "SubHospitalCode"),
                             {idCardNumber});
    // Only the first row is used: live registrations come first, then the lowest main and sub
    // hospital codes.
    if (!q.next()) return std::nullopt;
    RegisteredPatient p;
    p.name = textOf(q.value(0));
    p.hn = textOf(q.value(1));
    // Sex is trimmed, so a padded column value still compares as a bare code.
    p.sex = textOf(q.value(2)).trimmed();
    p.birthDate = ToDateOrEmpty(q.value(3));
    p.cardStartDate = ToDateOrEmpty(q.value(4));
    p.cardExpiryDate = ToDateOrEmpty(q.value(5));
    return p;
}

QList<QStringList> RegisteredDiseases(const QString& idCardNumber) {
    QList<QStringList> rows;
    // The LEFT JOIN keeps a registered code that has no ChronicDisease row; its description is
    // then empty.
    QSqlQuery q = ExecuteSql(DataConnection(),
                             QStringLiteral("SELECT g.ChronicDiseaseCode, c.Description FROM "
                                            "ChronicDiagnosis g LEFT JOIN ChronicDisease c ON "
                                            "c.ChronicDiseaseCode = g.ChronicDiseaseCode WHERE "
                                            "g.IDCardNumber = ?"),
                             {idCardNumber});
    while (q.next()) rows << QStringList{textOf(q.value(0)), textOf(q.value(1))};
    return rows;
}

std::optional<QString> Icd10Description(const QString& code, bool filtered) {
    if (code.isEmpty()) return std::nullopt;
    QString sql = QStringLiteral("SELECT Description FROM ICD10 WHERE ICD10Code = ?");
    // The filter is a fixed condition of the system that begins with its own "and".
    if (filtered) sql += state().Icd10Filter;
    QSqlQuery q = ExecuteSql(DataConnection(), sql, {code});
    // No matching row gives nullopt, which differs from a found code whose description is empty.
    if (!q.next()) return std::nullopt;
    return textOf(q.value(0));
}

}  // namespace vx
