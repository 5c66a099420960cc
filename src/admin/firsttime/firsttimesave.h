#pragma once

#include <QString>

namespace vx {

// What the first-time choice records: this hospital's national code, in the
// network edition its main hospital's code too, and the short name shown.
struct FirstTimeChoice {
    QString editionCode;
    QString thisHospitalCode;
    QString mainHospitalCode;  // network edition
    QString shortName;         // main edition: the own row's full name
};

enum class FirstTimeSaveResult { Saved, Refused, Failed };

// Writes the year's MainHospital row and its own SubHospital rows from the
// national list in one transaction on DataConnection, after the add privilege
// of "FormTemp". MainHospital is replaced; a SubHospital row that exists
// already is marked as the own row instead of being added again. Refused or
// failed, nothing is written; failure, when given, receives the reason.
FirstTimeSaveResult SaveFirstTimeRows(const FirstTimeChoice& choice, QString* failure = nullptr);

}  // namespace vx
