#pragma once

#include "imports/otherplatform/otherplatformframe.h"

namespace vx::otherplatform {

inline const QString kChronicPatientTable = QStringLiteral("ChronicPatient");
inline const QString kChronicPaymentTable = QStringLiteral("ChronicPayment");
inline constexpr int kChronicDiseases = 26;
inline constexpr int kChronicServiceCodes = 4;

QStringList ChronicPatientColumns();
QStringList ChronicPaymentColumns();

// Chronic registrations: every row is checked and logged; registrations of the
// main hospital already live in the year are duplicates, asked about. Throws
// DataError on a diagnosis date that is no date.
bool CheckImportChronicPatient(const QSqlDatabase& file);
// Replaces each card's registrations and diagnoses (of every hospital) by the
// file's row, in one transaction. Throws DataError (the frame rolls back).
int ImportChronicPatients(const QSqlDatabase& file);

// Chronic services: a service already recorded that day is an error; no
// question, and no closing line when an error was found.
bool CheckImportChronicPayment(const QSqlDatabase& file);
// Adds the services with numbers of the "ChronicPayment" series, in one
// transaction. Throws DataError (the frame rolls back).
int ImportChronicServices(const QSqlDatabase& file);

OtherPlatformMode ChronicPatientMode();
OtherPlatformMode ChronicPaymentMode();

}  // namespace vx::otherplatform
