#pragma once

#include <QString>

namespace vx {

inline const QString kStartPackageZip = QStringLiteral("ZRN_Data.zip");

// Fills databasePath, a fresh copy of the year template, as the start package
// of the network hospital networkCode from the year file yearFile: its own
// SubHospital row and the 'MAIN' rows (copied by position, all marked as own),
// and every row of MainHospital, Doctor, ChronicPatient (soft-deleted rows and
// other hospitals' rows included) and ChronicDiagnosis, in one transaction.
// Throws DataError, also when networkCode names no network hospital of the
// year; nothing is committed then.
void FillNetworkStartDatabase(const QString& databasePath, const QString& yearFile,
                              const QString& networkCode);

// Empty when the database at path is fit to start a network installation:
// every table and saved query of a year database, and exactly one SubHospital
// row that is not 'MAIN', marked as own.
QString StartDatabaseProblem(const QString& path);

// The main hospital's build of the start package of networkCode from the open
// year into folder, with its questions and messages; true when the package
// stands whole in folder.
bool CreateNetworkStartPackage(const QString& folder, const QString& networkCode);

}  // namespace vx
