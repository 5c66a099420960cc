/*
 * Implements the chronic register's data operations on DataConnection with bound values.
 * CheckRegistration reports the first gap that keeps a registration from being saved, while the
 * year rules compare dates with the open service year taken from the shared state. Loading reads
 * the best ChronicPatient row of a card and then the whole ChronicDisease list, left-joined to
 * that registration's diagnoses so that a joined row marks a ticked disease. Saving goes through
 * RecordSave, writing the patient row and then replacing all its diagnosis rows; withdrawal only
 * sets Deleted on patient and, optionally, payment rows in one step. The remaining functions look
 * up Patient, Doctor and hospital rows.
 */
#include "chronic/register/registrationrecord.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordset.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/forms/recordsave.h"
#include "core/state/sharedstate.h"
#include "core/values/dateconversions.h"
#include "core/values/datereading.h"

#include <QSqlQuery>

namespace vx {

namespace {

// Used as birth year + 15 <= service year; with service year 2024 a birth in 2009 is accepted
// (2024) and one in 2010 refused (2025).
constexpr int kAdultAge = 15;
constexpr int kFirstDiagnosisYear = 2001;

// Turns a column value into a QDate through ToDateOrEmpty, so the date fields of the structures
// are read the same way.
QDate dateOf(const QVariant& value) {
    return ToDateOrEmpty(value);
}

// A NULL column becomes a null QString, so absent codes and names compare as empty.
QString textOf(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// The dialect's numeric expression of the code column, so that ORDER BY sorts the codes by number;
// each query then adds the code itself as a tie-breaker.
QString diseaseOrder(const QString& column) {
    return SqlDialect(DataConnection()).numericValue(column);
}

// Each part is trimmed and blank parts are dropped before joining with one space, e.g. (" Mr", "",
// "Smith ") gives "Mr Smith" without a double space.
QString personName(const QString& prefix, const QString& name, const QString& lastName) {
    QStringList parts;
    for (const QString& part : {prefix, name, lastName})
        if (!part.trimmed().isEmpty()) parts << part.trimmed();
    return parts.join(QLatin1Char(' '));
}

}  // namespace

// A positive ServiceYearNumber is used as it is; otherwise 1 January of CurrentServiceYear is
// parsed with the "D" format and its year taken.
int ServiceYearGregorian() {
    if (state().ServiceYearNumber > 0) return state().ServiceYearNumber;
    return ParseDateText(QStringLiteral("01/01/") + state().CurrentServiceYear, QStringLiteral("D"))
        .year();
}

bool BirthDateAccepted(const QDate& birthDate) {
    // An invalid (empty) birth date is not refused here; CheckRegistration reports it as the
    // BirthDate gap instead.
    if (!birthDate.isValid()) return true;
    return birthDate.year() + kAdultAge <= ServiceYearGregorian();
}

bool DiagnosisDateAccepted(const QDate& diagnosisDate) {
    // The diagnosis year must lie in 2001 up to the service year: with 2024, 2000 and 2025 are
    // refused, 2001 and 2024 accepted. An empty date is always refused.
    if (!diagnosisDate.isValid()) return false;
    return diagnosisDate.year() >= kFirstDiagnosisYear &&
           diagnosisDate.year() <= ServiceYearGregorian();
}

RegistrationCheck CheckRegistration(const ChronicRegistration& r) {
    // The key values are checked in this order and the first empty one is reported, with gapRow -1
    // because no disease row is involved.
    const std::pair<const QString*, RegistrationGap> required[] = {
        {&r.mainHospitalCode, RegistrationGap::MainHospitalCode},
        {&r.subHospitalCode, RegistrationGap::SubHospitalCode},
        {&r.idCardNumber, RegistrationGap::IdCardNumber},
        {&r.hn, RegistrationGap::HN},
    };
    for (const auto& [value, gap] : required)
        if (value->isEmpty()) return {gap, -1};
    if (!r.birthDate.isValid()) return {RegistrationGap::BirthDate, -1};
    // Only the exact texts "1" and "2" pass; loading trims the stored sex so padded values still
    // match.
    if (r.sex != QLatin1String("1") && r.sex != QLatin1String("2"))
        return {RegistrationGap::Sex, -1};
    bool anyTicked = false;
    // Unticked rows are skipped entirely. In a ticked row the physician is checked before the
    // date, and gapRow is the row's index in diseases, e.g. a second row ticked without a
    // physician gives {DoctorCode, 1}.
    for (int i = 0; i < r.diseases.size(); ++i) {
        const DiseaseRow& row = r.diseases.at(i);
        if (!row.ticked) continue;
        anyTicked = true;
        if (row.doctorCode.isEmpty()) return {RegistrationGap::DoctorCode, i};
        if (!row.diagnosisDate.isValid()) return {RegistrationGap::DiagnosisDate, i};
    }
    // Reached only when every row is unticked, which includes an empty disease list.
    if (!anyTicked) return {RegistrationGap::NoDisease, -1};
    // A default RegistrationCheck means no gap, with gapRow -1.
    return {};
}

QList<DiseaseRow> LoadDiseaseList() {
    QList<DiseaseRow> rows;
    QSqlQuery q =
        ExecuteSql(DataConnection(), QStringLiteral("SELECT ChronicDiseaseCode, Description FROM "
                                                    "ChronicDisease ORDER BY ") +
                                         diseaseOrder(QStringLiteral("ChronicDiseaseCode")) +
                                         QStringLiteral(", ChronicDiseaseCode"));
    while (q.next()) {
        DiseaseRow row;
        row.diseaseCode = textOf(q.value(0));
        row.description = textOf(q.value(1));
        rows << row;
    }
    return rows;
}

std::optional<ChronicRegistration> LoadChronicRegistration(const QString& idCardNumber,
                                                           const QString& preferredMainHospital) {
    // An empty card returns nothing without touching the database.
    if (idCardNumber.isEmpty()) return std::nullopt;
    const QSqlDatabase db = DataConnection();
    // Several rows can match one card; the ORDER BY puts live rows (Deleted NULL or 0) first, then
    // rows of the preferred main hospital, then code order, and only the first row is read. A card
    // live at A and B with B preferred gives B's row.
    QSqlQuery q = ExecuteSql(
        db,
        QStringLiteral("SELECT MainHospitalCode, SubHospitalCode, HospitalType, HN, Name, "
                       "BirthDate, CardStartDate, CardExpiryDate, Sex, Deleted "
                       "FROM ChronicPatient WHERE IDCardNumber = ? "
                       "ORDER BY CASE WHEN COALESCE(Deleted, 0) = 0 THEN 0 ELSE 1 END, "
                       "CASE WHEN MainHospitalCode = ? THEN 0 ELSE 1 END, "
                       "MainHospitalCode, SubHospitalCode"),
        {idCardNumber, preferredMainHospital});
    if (!q.next()) return std::nullopt;
    ChronicRegistration r;
    r.mainHospitalCode = textOf(q.value(0));
    r.subHospitalCode = textOf(q.value(1));
    r.hospitalType = textOf(q.value(2));
    r.idCardNumber = idCardNumber;
    r.hn = textOf(q.value(3));
    r.name = textOf(q.value(4));
    r.birthDate = dateOf(q.value(5));
    r.cardStartDate = dateOf(q.value(6));
    r.cardExpiryDate = dateOf(q.value(7));
    r.sex = textOf(q.value(8)).trimmed();
    // A NULL Deleted reads as 0, so it loads as live, the same way the ORDER BY treats it.
    r.deleted = q.value(9).toInt() != 0;

    // Every disease of ChronicDisease comes back once; the diagnosis join is narrowed to this
    // registration's main, network and card, and the Doctor join supplies the name of the stored
    // physician code.
    QSqlQuery d = ExecuteSql(
        db,
        QStringLiteral("SELECT g.ChronicDiseaseCode, c.ChronicDiseaseCode, c.Description, "
                       "o.DoctorCode, o.DoctorName, g.DiagnosisDate "
                       "FROM ChronicDisease c LEFT JOIN ChronicDiagnosis g "
                       "ON g.ChronicDiseaseCode = c.ChronicDiseaseCode AND g.MainHospitalCode = ? "
                       "AND g.SubHospitalCode = ? AND g.IDCardNumber = ? "
                       "LEFT JOIN Doctor o ON o.DoctorCode = g.DoctorCode ORDER BY ") +
            diseaseOrder(QStringLiteral("c.ChronicDiseaseCode")) +
            QStringLiteral(", c.ChronicDiseaseCode"),
        {r.mainHospitalCode, r.subHospitalCode, idCardNumber});
    while (d.next()) {
        DiseaseRow row;
        row.diseaseCode = textOf(d.value(1));
        row.description = textOf(d.value(2));
        // g.ChronicDiseaseCode is NULL exactly when this registration has no diagnosis row for the
        // disease, which is what marks the row unticked.
        row.ticked = !d.value(0).isNull();
        // Unticked rows keep an empty physician and an invalid date, as CheckRegistration and the
        // save expect.
        if (row.ticked) {
            row.doctorCode = textOf(d.value(3));
            row.doctorName = textOf(d.value(4));
            row.diagnosisDate = dateOf(d.value(5));
        }
        r.diseases << row;
    }
    return r;
}

// Any live row counts, whatever its hospital; a card with only deleted rows is not registered.
bool IsRegistered(const QString& idCardNumber) {
    if (idCardNumber.isEmpty()) return false;
    return RecordExists(QStringLiteral("ChronicPatient"), QStringLiteral("IDCardNumber"),
                        idCardNumber, QStringLiteral("COALESCE(Deleted, 0) = 0"));
}

// The ChronicPatient row is found by card, main and network code together, so the same card at
// another hospital is a separate row.
bool SaveChronicRegistration(const ChronicRegistration& r, const QString& privilegeKey) {
    RecordSave save;
    save.privilegeKey = privilegeKey;
    save.keyQuery = QStringLiteral(
        "SELECT * FROM ChronicPatient WHERE IDCardNumber = ? AND MainHospitalCode = ? "
        "AND SubHospitalCode = ?");
    save.keyValues = {r.idCardNumber, r.mainHospitalCode, r.subHospitalCode};
    // Taken once so that EditDate and NewDate of a new row carry the same day.
    const QDate today = ReferenceToday();
    save.writeFields = [&](Recordset& row, bool isNew) {
        const auto set = [&](const char* column, const QVariant& value) {
            SetFieldValue(row, QString::fromLatin1(column), value);
        };
        set("IDCardNumber", r.idCardNumber);
        set("MainHospitalCode", r.mainHospitalCode);
        set("SubHospitalCode", r.subHospitalCode);
        set("HospitalType", r.hospitalType);
        set("HN", r.hn);
        set("Available", QStringLiteral("T"));
        set("Sex", r.sex);
        set("Status", QStringLiteral("S"));
        set("Name", r.name);
        set("CardStartDate", r.cardStartDate);
        set("CardExpiryDate", r.cardExpiryDate);
        set("BirthDate", r.birthDate);
        set("Deleted", 0);
        set("EditBy", state().CurrentUser);
        set("EditDate", today);
        if (isNew) set("NewDate", today);
    };
    // The diagnosis rows are replaced wholesale: all rows of this key are deleted and one row per
    // ticked disease is inserted, so unticking a disease removes its row.
    save.writeDetails = [&](bool) {
        const QSqlDatabase db = DataConnection();
        ExecuteSql(db,
                   QStringLiteral("DELETE FROM ChronicDiagnosis WHERE IDCardNumber = ? AND "
                                  "MainHospitalCode = ? AND SubHospitalCode = ?"),
                   save.keyValues);
        PreparedStatement insert;
        for (const DiseaseRow& disease : r.diseases) {
            if (!disease.ticked) continue;
            insert.run(db,
                       QStringLiteral("INSERT INTO ChronicDiagnosis (IDCardNumber, "
                                      "MainHospitalCode, SubHospitalCode, ChronicDiseaseCode, "
                                      "DoctorCode, DiagnosisDate) VALUES (?, ?, ?, ?, ?, ?)"),
                       {r.idCardNumber, r.mainHospitalCode, r.subHospitalCode, disease.diseaseCode,
                        disease.doctorCode.isEmpty() ? QVariant() : QVariant(disease.doctorCode),
                        DateForSql(disease.diagnosisDate)});
        }
    };
    return RunRecordSave(save);
}

bool HasLiveChronicServices(const QString& idCardNumber, const QString& mainHospitalCode) {
    // Without a main hospital any live payment of the card counts; with one, only payments
    // carrying that main code.
    if (mainHospitalCode.isEmpty())
        return RecordExists(QStringLiteral("ChronicPayment"), QStringLiteral("IDCardNumber"),
                            idCardNumber, QStringLiteral("COALESCE(Deleted, 0) = 0"));
    return RecordExists(
        QStringLiteral("ChronicPayment"), QStringLiteral("IDCardNumber"), idCardNumber,
        QStringLiteral("COALESCE(Deleted, 0) = 0 AND MainHospitalCode = ?"), {mainHospitalCode});
}

bool WithdrawChronicRegistration(const QString& idCardNumber, bool withServices,
                                 const QString& mainHospitalCode, const QString& privilegeKey) {
    if (idCardNumber.isEmpty()) return false;
    // The same WHERE clause and values serve both UPDATEs, so patient and payment rows are
    // narrowed alike; card X with main M gives " WHERE IDCardNumber = ? AND MainHospitalCode = ?"
    // with {X, M}.
    QString scope = QStringLiteral(" WHERE IDCardNumber = ?");
    QVariantList values{idCardNumber};
    if (!mainHospitalCode.isEmpty()) {
        scope += QStringLiteral(" AND MainHospitalCode = ?");
        values << mainHospitalCode;
    }
    RecordDelete deletion;
    deletion.privilegeKey = privilegeKey;
    deletion.remove = [&] {
        const QSqlDatabase db = DataConnection();
        // Both updates run inside RunAsOneStep; rows are only marked Deleted = 1, and no diagnosis
        // or payment detail row is removed.
        RunAsOneStep(db, [&] {
            ExecuteSql(db, QStringLiteral("UPDATE ChronicPatient SET Deleted = 1") + scope, values);
            if (withServices)
                ExecuteSql(db, QStringLiteral("UPDATE ChronicPayment SET Deleted = 1") + scope,
                           values);
        });
    };
    return RunRecordDelete(deletion);
}

std::optional<InsuredPerson> FindInsuredPerson(const QString& idCardNumber) {
    if (idCardNumber.isEmpty()) return std::nullopt;
    QSqlQuery q = ExecuteSql(DataConnection(),
                             QStringLiteral("SELECT PrefixName, Name, LastName, CardStartDate, "
                                            "CardExpiryDate, BirthDate, Sex FROM Patient "
                                            "WHERE IDCardNumber = ?"),
                             {idCardNumber});
    if (!q.next()) return std::nullopt;
    InsuredPerson p;
    // Prefix, first name and last name become one display name through personName.
    p.name = personName(textOf(q.value(0)), textOf(q.value(1)), textOf(q.value(2)));
    p.cardStartDate = dateOf(q.value(3));
    p.cardExpiryDate = dateOf(q.value(4));
    p.birthDate = dateOf(q.value(5));
    // Trimmed so that the sex compares with "1" and "2" as the register's check does.
    p.sex = textOf(q.value(6)).trimmed();
    return p;
}

std::optional<QString> PhysicianName(const QString& doctorCode) {
    if (doctorCode.isEmpty()) return std::nullopt;
    QSqlQuery q = ExecuteSql(DataConnection(),
                             QStringLiteral("SELECT DoctorName FROM Doctor WHERE DoctorCode = ?"),
                             {doctorCode});
    if (!q.next()) return std::nullopt;
    return textOf(q.value(0));
}

std::optional<std::pair<QString, QString>> LoadOwnMainHospital() {
    // The network edition reads its own non-MAIN SubHospital row joined to its main hospital; the
    // main edition reads its own MAIN row, whose SubHospitalCode then serves as the main hospital
    // code.
    const QString sql =
        state().isNetwork()
            ? QStringLiteral(
                  "SELECT m.MainHospitalCode, m.FullName FROM SubHospital s LEFT JOIN "
                  "MainHospital m ON m.MainHospitalCode = s.MainHospitalCode WHERE "
                  "s.ThisHospital = 1 AND s.HospitalType <> 'MAIN'")
            : QStringLiteral(
                  "SELECT SubHospitalCode, FullName FROM SubHospital WHERE "
                  "ThisHospital = 1 AND HospitalType = 'MAIN'");
    QSqlQuery q = ExecuteSql(DataConnection(), sql);
    if (!q.next()) return std::nullopt;
    // Only the first matching row is used. In the network edition a missing MainHospital row still
    // gives a pair, with both texts empty.
    return std::pair{textOf(q.value(0)), textOf(q.value(1))};
}

QString HospitalFullName(const QString& hospitalCode) {
    if (hospitalCode.isEmpty()) return {};
    // SubHospital is tried before MainHospital and the first match wins, so a code present in both
    // tables gives the network hospital's name.
    for (const char* table : {"SubHospital", "MainHospital"}) {
        const QString key = QString::fromLatin1(table) == QLatin1String("SubHospital")
                                ? QStringLiteral("SubHospitalCode")
                                : QStringLiteral("MainHospitalCode");
        QSqlQuery q =
            ExecuteSql(DataConnection(),
                       QStringLiteral("SELECT FullName FROM ") + QString::fromLatin1(table) +
                           QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?"),
                       {hospitalCode});
        if (q.next()) return textOf(q.value(0));
    }
    return {};
}

}  // namespace vx
