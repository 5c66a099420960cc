/*
 * Runs the inpatient save check over a snapshot of the screen's texts and returns the first rule
 * that fails, or nothing. ValidateAdmission tests the header fields in a fixed order, then the day
 * counts and the Social total, and only then hands over to findIncompleteRow for the diagnosis and
 * surgery grids. Day counts and money are both read with AmountSatang, so they are compared as
 * whole satang. StayDays is a separate helper that counts both end days.
 */
#include "inpatient/admissions/admissionchecks.h"

#include "core/values/amounts.h"
#include "core/values/dateconversions.h"

namespace vx::admissions {

namespace {

// True as soon as one payer's text reads as more than zero satang; an empty list gives false.
bool anyAbove0(const QStringList& amounts) {
    return std::any_of(amounts.begin(), amounts.end(),
                       [](const QString& a) { return AmountSatang(a) > 0; });
}

// The first row of each grid with a code but a missing cell; the surgery grid's
// finding wins over the diagnosis grid's.
std::optional<AdmissionRefusal> findIncompleteRow(const AdmissionScreen& s) {
    std::optional<AdmissionRefusal> found;
    // Every grid refusal carries the shared incomplete-field message; only the focused field, grid
    // and row differ.
    const BilingualText incomplete = state().MsgIncompleteField;
    for (int r = 0; r < s.diagnosisCodes.size(); ++r) {
        if (s.diagnosisCodes.at(r).isEmpty()) continue;
        // value(r) gives an empty text when the types list is shorter than the codes list, so such
        // a row counts as incomplete too.
        if (s.diagnosisTypes.value(r).isEmpty()) {
            found = AdmissionRefusal{FieldDiagnosisType, incomplete, 0, r, -1};
            break;
        }
    }
    // This loop runs even after a diagnosis row was found and overwrites found, which is how a
    // surgery finding takes precedence.
    for (int r = 0; r < s.surgeryCodes.size(); ++r) {
        if (s.surgeryCodes.at(r).isEmpty()) continue;
        if (s.surgeryDates.value(r).isEmpty()) {
            found = AdmissionRefusal{FieldSurgeryDate, incomplete, 1, r, -1};
            break;
        }
        if (s.surgeons.value(r).isEmpty()) {
            found = AdmissionRefusal{FieldSurgeon, incomplete, 1, r, -1};
            break;
        }
    }
    return found;
}

}  // namespace

// For example, admitted and out on the same date gives 1; an out date before the admit date gives
// 0 or less.
int StayDays(const QDate& admit, const QDate& out) {
    return static_cast<int>(admit.daysTo(out)) + 1;
}

std::optional<AdmissionRefusal> ValidateAdmission(const AdmissionScreen& s) {
    const BilingualText incomplete = state().MsgIncompleteField;
    // A message with no English text falls back to the incomplete-field message; grid, row and fee
    // row stay -1 for header fields.
    auto refuse = [&](int field, const BilingualText& message = {}) {
        return std::optional<AdmissionRefusal>(
            AdmissionRefusal{field, message.english.isEmpty() ? incomplete : message, -1, -1, -1});
    };
    // The first failing rule wins, so the order of these lines is the order in which the user is
    // sent to fix fields.
    if (s.mainHospitalCode.isEmpty()) return refuse(FieldMainHospital);
    if (s.subHospitalCode.isEmpty()) return refuse(FieldNetworkHospital);
    if (s.idCardNumber.isEmpty()) return refuse(FieldCard);
    if (s.hn.isEmpty()) return refuse(FieldHn);
    if (s.birthDate.isEmpty()) return refuse(FieldBirthDate);
    // A missing sex focuses the card field, with its own message.
    if (!s.sexChosen)
        return refuse(FieldCard, {QStringLiteral("Please specify sex status"),
                                  QStringLiteral("กรุณาระบุเพศของผู้ป่วย")});
    if (s.an.isEmpty()) return refuse(FieldAn);
    if (s.admitDate.isEmpty()) return refuse(FieldAdmitDate);
    // The out date must also parse as a date, not merely be present.
    if (!ParseDateText(s.outDate, QStringLiteral("D")).isValid()) return refuse(FieldOutDate);
    if (s.physicianCode.isEmpty()) return refuse(FieldPhysician);
    if (s.wardCode.isEmpty()) return refuse(FieldWard);
    if (s.statusCode.isEmpty()) return refuse(FieldDistributionStatus);
    if (s.typeCode.isEmpty()) return refuse(FieldDistributionType);
    if (s.transferOpen && s.transferTo.isEmpty()) return refuse(FieldTransfer);
    if (s.mainDiagnosis.isEmpty()) return refuse(FieldMainDiagnosis);
    if (s.causeRequired && s.causeCode.isEmpty()) return refuse(FieldExtCause);
    const qint64 icuDays = AmountSatang(s.icuDays);
    const qint64 roomDays = AmountSatang(s.roomDays);
    if (anyAbove0(s.icuAmounts) && icuDays == 0) return refuse(FieldIcuDays);
    if (anyAbove0(s.roomAmounts) && roomDays == 0) return refuse(FieldRoomDays);
    // Day counts in satang too: 1 day is 100.
    if (roomDays + icuDays < 100) return refuse(FieldRoomDays);
    // For example, room "3" and ICU "0.5" give 300 + 50 = 350 satang; a stay of "3" gives 300, so
    // the save is refused.
    if (roomDays + icuDays > AmountSatang(s.numberOfDays))
        return refuse(FieldRoomDays, {QStringLiteral("The room and intensive-care days are more "
                                                     "than the days of the stay."),
                                      QStringLiteral("จำนวนวันนอนรวม มากกว่าที่ทำการรักษา")});
    // Fee row 0 is the row the screen is sent to for the Social amount.
    if (AmountSatang(s.socialTotal) == 0) {
        AdmissionRefusal r{FieldSocialPaid,
                           {QStringLiteral("Grand Total must be more than zero."),
                            QStringLiteral("ต้องมีค่าใช้จ่ายประกันสังคม")},
                           -1,
                           -1,
                           0};
        return r;
    }
    // Reached only when every header rule passed.
    return findIncompleteRow(s);
}

}  // namespace vx::admissions
