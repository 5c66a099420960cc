/*
 * Checks a visit before it is saved, reading the screen's texts and the stored OutpatientHdr2
 * headers. ValidateVisit runs its rules in a fixed order and returns at the first header problem.
 * It calls HasVisitWithin30Minutes only once the date and time are known to read. Every query is
 * built the same way: each helper appends a condition text and pushes its bound values onto one
 * shared list, so the values must follow the placeholders' order in the finished text. A key
 * number of 0 marks a visit never saved, and then no row is excluded.
 */
#include "outpatient/visits/visitchecks.h"

#include "core/data/sqlexec.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace vx::visits {

namespace {

// The visit being edited, excluded by its whole key (the card is compared anyway).
QString notEditing(const VisitKey& editing, QVariantList& values) {
    // A never-saved visit has nothing to exclude, so no condition and no values are added. Callers
    // append this part last, because its three values must come after every value bound earlier in
    // the text.
    if (editing.number == 0) return {};
    values << editing.number << editing.mainHospitalCode << editing.subHospitalCode;
    return QStringLiteral(
        " AND NOT (Hdr.TransactionNumber = ? AND Hdr.MainHospitalCode = ? "
        "AND Hdr.SubHospitalCode = ?)");
}

// The person's visits are found by card and time; the hospital only narrows them.
// Written so, the hospital's own index (the list's order) is never chosen instead.
const QString kSameHospital = QStringLiteral(" AND Hdr.SubHospitalCode || '' = ?");

QString visitModeCondition(VisitMode mode) {
    // A visit without a status counts as a visit.
    return mode == VisitMode::Sterilize
               ? QStringLiteral(" AND Hdr.Status = '2'")
               : QStringLiteral(" AND (Hdr.Status IS NULL OR Hdr.Status <> '2')");
}

// The one message shared by every refusal for an unfilled field, read from the shared state on
// each call.
BilingualText incomplete() {
    return state().MsgIncompleteField;
}

}  // namespace

int LeadingNumber(const QString& text) {
    // Leading spaces and one sign are allowed, and only the first run of digits counts: "12:30"
    // gives 12, " -5" gives -5 and "ab" gives 0. Digits too many for an int make toInt fail, which
    // also gives 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?\\d+)"));
    const auto match = leading.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QDateTime VisitTime(const QString& admitDate, const QString& hour, const QString& minute) {
    const QDate day = ParseDateText(admitDate, QStringLiteral("D"));
    // An empty hour or minute would read as 0, so emptiness is tested before the numbers are read.
    if (!day.isValid() || hour.trimmed().isEmpty() || minute.trimmed().isEmpty()) return {};
    const int h = LeadingNumber(hour);
    const int m = LeadingNumber(minute);
    // For example, a valid date with hour "7" and minute "05" gives 07:05 that day; hour "24"
    // gives an invalid time.
    if (h < 0 || h > 23 || m < 0 || m > 59) return {};
    return QDateTime(day, QTime(h, m));
}

bool HasVisitWithin30Minutes(const QString& idCardNumber, const QDateTime& at,
                             const VisitKey& editing) {
    if (!at.isValid()) return false;
    // The window reaches 30 minutes each side, so a visit at 10:00 searches from 09:30 to 10:30,
    // and >= with <= keeps both ends. No mode or hospital condition is added.
    QVariantList values{idCardNumber, at.addSecs(-30 * 60), at.addSecs(30 * 60)};
    const QString sql = QStringLiteral(
                            "SELECT 1 FROM OutpatientHdr2 Hdr WHERE Hdr.IDCardNumber = ? "
                            "AND Hdr.AdmitDate >= ? AND Hdr.AdmitDate <= ? AND Hdr.Deleted = 0") +
                        notEditing(editing, values);
    return ExecuteSql(DataConnection(), sql, values).next();
}

int ComputeNumOfService(VisitMode mode, const QString& idCardNumber, const QString& subHospitalCode,
                        const QDate& day, const VisitKey& editing) {
    QVariantList values{idCardNumber};
    QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM OutpatientHdr2 Hdr WHERE Hdr.IDCardNumber = ? AND Hdr.Deleted = 0");
    // Only a visit is limited to the hospital and to the day, which runs from midnight up to, but
    // not including, the next midnight. A sterilization is counted among all of the person's
    // sterilizations, whatever their day or hospital.
    if (mode == VisitMode::Visit) {
        sql += kSameHospital + QStringLiteral(" AND Hdr.AdmitDate >= ? AND Hdr.AdmitDate < ?");
        values << subHospitalCode << QDateTime(day, QTime(0, 0))
               << QDateTime(day.addDays(1), QTime(0, 0));
    }
    sql += visitModeCondition(mode) + notEditing(editing, values);
    QSqlQuery query = ExecuteSql(DataConnection(), sql, values);
    // The other visits' count plus one: with two such visits stored the result is 3, and with none
    // it is 1.
    return (query.next() ? query.value(0).toInt() : 0) + 1;
}

std::optional<VisitKey> FindDuplicate(VisitMode mode, const QString& idCardNumber,
                                      const QString& subHospitalCode, const QDateTime& at,
                                      const VisitKey& editing) {
    if (!at.isValid()) return std::nullopt;
    QVariantList values{idCardNumber, subHospitalCode, at};
    const QString sql =
        QStringLiteral(
            "SELECT Hdr.TransactionNumber, Hdr.MainHospitalCode, Hdr.SubHospitalCode, "
            "Hdr.IDCardNumber FROM OutpatientHdr2 Hdr WHERE Hdr.IDCardNumber = ?") +
        kSameHospital + QStringLiteral(" AND Hdr.AdmitDate = ? AND Hdr.Deleted = 0") +
        visitModeCondition(mode) + notEditing(editing, values);
    QSqlQuery query = ExecuteSql(DataConnection(), sql, values);
    // The stored AdmitDate must equal the time exactly, with no window. The first row returned
    // gives the key, and the card read back completes it.
    if (!query.next()) return std::nullopt;
    return VisitKey{query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                    query.value(3).toString()};
}

std::optional<VisitRefusal> ValidateVisit(const VisitScreen& s) {
    auto refuse = [](int field, const BilingualText& message) {
        return std::optional<VisitRefusal>(VisitRefusal{field, message, -1, -1, -1});
    };
    // Header rules return at once, in screen order, so the earliest unfilled field is the one
    // focused.
    if (s.key.mainHospitalCode.isEmpty()) return refuse(FieldMainHospital, incomplete());
    if (s.key.subHospitalCode.isEmpty()) return refuse(FieldNetworkHospital, incomplete());
    if (s.key.idCardNumber.isEmpty()) return refuse(FieldCard, incomplete());
    if (s.hn.isEmpty()) return refuse(FieldHn, incomplete());
    if (s.birthDate.isEmpty()) return refuse(FieldBirthDate, incomplete());
    if (!s.sexChosen)
        return refuse(FieldCard, {QStringLiteral("Please specify sex status"),
                                  QStringLiteral("กรุณาระบุเพศของผู้ป่วย")});
    if (!ParseDateText(s.admitDate, QStringLiteral("D")).isValid())
        return refuse(FieldAdmitDate, incomplete());
    const int hour = LeadingNumber(s.hour);
    // Emptiness is tested first, because LeadingNumber gives 0 for an empty text and 0 would pass
    // the range test.
    if (s.hour.isEmpty() || hour < 0 || hour > 23) return refuse(FieldHour, incomplete());
    const int minute = LeadingNumber(s.minute);
    if (s.minute.isEmpty() || minute < 0 || minute >= 60) return refuse(FieldMinute, incomplete());
    // By this point the date, hour and minute have all passed, so VisitTime is valid. Passing
    // s.key as the edited visit keeps a saved visit from matching itself.
    if (HasVisitWithin30Minutes(s.key.idCardNumber, VisitTime(s.admitDate, s.hour, s.minute),
                                s.key))
        return refuse(
            FieldAdmitDate,
            {QStringLiteral("Record Dupplicate.Cannot Admit with same ptient in 30 mins."),
             QStringLiteral("ผู้ป่วยคนเดิมไม่สามารถใช้บริการซ้ำได้ภายใน 30 นาที")});
    // The refusal opens page 2, where the fee rows are filled.
    if (AmountSatang(s.socialTotal) == 0) {
        VisitRefusal r{FieldSocialTotal,
                       {QStringLiteral("Grand Total must be more than zero."),
                        QStringLiteral("ต้องมีค่าใช้จ่ายประกันสังคม")},
                       2,
                       -1,
                       -1};
        return r;
    }

    // The grid rows: the last finding of these steps is the one reported.
    std::optional<VisitRefusal> finding;
    const bool sterilize = s.mode == VisitMode::Sterilize;
    // Each grid loop stops at its first bad row. An entry missing from a shorter parallel list
    // reads as empty through value().
    for (int row = 0; row < s.diagnosisCodes.size(); ++row) {
        const QString code = s.diagnosisCodes.at(row);
        if (code.isEmpty()) continue;
        if (sterilize && code != s.sterilizeCode) {
            finding = VisitRefusal{FieldDiagnosisCode,
                                   {QStringLiteral("Diagnosis Code is not correct"),
                                    QStringLiteral("รหัสการรักษาโรคไม่ถูกต้อง")},
                                   0,
                                   0,
                                   row};
            break;
        }
        // A code beginning with S or T needs a cause code on the same row.
        if ((code.startsWith(QLatin1Char('S')) || code.startsWith(QLatin1Char('T'))) &&
            s.causeCodes.value(row).isEmpty()) {
            finding = VisitRefusal{FieldCauseCode, incomplete(), 0, 0, row};
            break;
        }
        if (s.doctorCodes.value(row).isEmpty()) {
            finding = VisitRefusal{FieldDoctorCode, incomplete(), 0, 0, row};
            break;
        }
    }
    for (int row = 0; row < s.surgeryCodes.size(); ++row) {
        if (s.surgeryCodes.at(row).isEmpty()) continue;
        if (s.physicianCodes.value(row).isEmpty()) {
            finding = VisitRefusal{FieldPhysicianCode, incomplete(), 1, 1, row};
            break;
        }
    }
    const bool anyDiagnosis = std::any_of(s.diagnosisCodes.begin(), s.diagnosisCodes.end(),
                                          [](const QString& c) { return !c.isEmpty(); });
    // When no diagnosis is filled at all, the first diagnosis row is focused.
    if (!anyDiagnosis) finding = VisitRefusal{FieldDiagnosisCode, incomplete(), 0, 0, 0};
    // This check and the one above overwrite any row finding. For example, a sterilization whose
    // diagnosis row 1 lacks its doctor and whose first procedure is empty reports procedure row 0.
    if (sterilize && s.surgeryCodes.value(0).isEmpty())
        finding = VisitRefusal{FieldSurgeryCode, incomplete(), 1, 1, 0};
    return finding;
}

}  // namespace vx::visits
