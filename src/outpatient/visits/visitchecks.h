#pragma once

#include "core/state/sharedstate.h"
#include "outpatient/visits/visitrecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::visits {

// The fields of the visit screen, numbered as their field ids.
enum VisitField : int {
    FieldMainHospital = 0,
    FieldNetworkHospital,
    FieldCard,
    FieldHn,
    FieldBirthDate,
    FieldAdmitDate,
    FieldHour,
    FieldMinute,
    FieldTransfer,
    FieldDiagnosisCode,
    FieldCauseCode,
    FieldDoctorCode,
    FieldSurgeryCode,
    FieldSurgeryDate,
    FieldPhysicianCode,
    FieldSocialPaid,
    FieldPatientPaid,
    FieldOtherPaid,
    FieldSocialTotal,  // no control: the fee page
};

// The checks read the database (DataConnection) and throw DataError.

// True when the person has another visit not deleted (any status, any hospital)
// whose time lies within 30 minutes of at, both ends included. The visit being
// edited (a number other than 0) is not counted.
bool HasVisitWithin30Minutes(const QString& idCardNumber, const QDateTime& at,
                             const VisitKey& editing);

// The visit's number among the person's visits that day at that hospital, or
// among all the person's sterilizations of the year; the visit being edited is
// not counted.
int ComputeNumOfService(VisitMode mode, const QString& idCardNumber, const QString& subHospitalCode,
                        const QDate& day, const VisitKey& editing);

// A stored visit of the mode, not deleted, with the same card, hospital and time;
// the visit being edited (by its whole key) is none.
std::optional<VisitKey> FindDuplicate(VisitMode mode, const QString& idCardNumber,
                                      const QString& subHospitalCode, const QDateTime& at,
                                      const VisitKey& editing);

// What the save check reads of the screen: texts as they stand after their
// leave formats.
struct VisitScreen {
    VisitMode mode = VisitMode::Visit;
    QString sterilizeCode;
    VisitKey key;  // number 0 for a visit never saved
    QString hn;
    QString birthDate;
    bool sexChosen = false;
    QString admitDate;
    QString hour;
    QString minute;
    QString socialTotal;
    QStringList diagnosisCodes;
    QStringList causeCodes;
    QStringList doctorCodes;
    QStringList surgeryCodes;
    QStringList physicianCodes;
};

// Why the save was refused: the message, the field to focus, the page to show
// (-1: the field's own), and for a grid row its grid (0 diagnoses, 1
// procedures) and row.
struct VisitRefusal {
    int field = FieldMainHospital;
    BilingualText message;
    int page = -1;
    int grid = -1;
    int row = -1;
};

// The save check, rule by rule in order; nothing when the visit may be saved.
std::optional<VisitRefusal> ValidateVisit(const VisitScreen& screen);

// The visit's time from the screen's texts; invalid when the date is no date
// or the hour or minute is empty or out of range.
QDateTime VisitTime(const QString& admitDate, const QString& hour, const QString& minute);

// The leading number of a text, 0 when it has none.
int LeadingNumber(const QString& text);

}  // namespace vx::visits
