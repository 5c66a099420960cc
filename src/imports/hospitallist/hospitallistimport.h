#pragma once

#include "imports/hospitallist/hospitalcsv.h"
#include "imports/importjobs/importjobframe.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace vx {

// How reading or replacing the national hospital list went. On a failure line
// is the line of the record that failed (1 when the file itself failed), with
// the error's number and description.
struct HospitalListOutcome {
    bool ok = true;
    int line = 0;
    qint32 errorNumber = 0;
    QString description;
    int imported = 0;
};

// Reads a national hospital list file, Windows-874 or UTF-8.
HospitalListOutcome ReadHospitalListFile(const QString& path, QList<HospitalListEntry>& entries);

// Replaces every row of TempImportHospital with entries in one write
// transaction on db; on any failure the table keeps its former rows. progress,
// when given, hears after each row how many of how many are written.
HospitalListOutcome ReplaceHospitalList(const QSqlDatabase& db,
                                        const QList<HospitalListEntry>& entries,
                                        const std::function<void(int, int)>& progress = {});

// The job of the key "FormUpdateMainHospital": asks for a list file, replaces
// the national hospital list from it in the job's window and tells the user how
// it went.
void ImportHospitalList(ImportProgress& progress);

// The message that reports a failed import.
QString HospitalListFailureText(const HospitalListOutcome& outcome);

}  // namespace vx
