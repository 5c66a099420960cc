#pragma once

#include "imports/importjobs/importjobframe.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace vx {

// How loading the text of an insured-person list went.
struct InsuredPersonOutcome {
    // NoRecords: no line of the file is a record (134 characters).
    enum class Result { Done, NoRecords, Unreadable, Failed };
    Result result = Result::Done;
    int kept = 0;    // records saved, and on a failure the failing one
    int line = 0;    // the line of the failing record (from 1)
    QString reason;  // why it failed
    qint64 linesRead = 0;
    qint64 linesSkipped = 0;  // lines that are no record
};

// Where the load stands: lines read so far of the lines the file size promises.
using InsuredPersonProgress = std::function<void(qint64 linesRead, qint64 expectedLines)>;

// Kept records are written in batches, each one transaction that holds the
// write lock for about kInsuredPersonBatchMs, far below the time other
// workstations wait for it (kLockWaitMs); after each batch the lock stays free
// for kInsuredPersonPauseMs, longer than a waiting workstation's longest pause
// between its tries. Each record is one statement, so a failing record is
// undone alone and every record before it stays saved.
inline constexpr int kInsuredPersonBatchMs = 400;
inline constexpr int kInsuredPersonPauseMs = 100;

// Loads the list text at path into Patient on db: every record insured through
// ownMainCode (after HospitalCode7To9) whose coverage reaches serviceYear (a
// Gregorian year) replaces that person's row. Read line by line.
InsuredPersonOutcome LoadInsuredPersonText(const QSqlDatabase& db, const QString& path,
                                           const QString& ownMainCode, int serviceYear,
                                           const InsuredPersonProgress& progress = {});

// The job of "FormImportPatient": asks for the list's zip, extracts its text
// into a work folder of this job's own under Temp, asks for confirmation,
// loads it and reports; the work folder goes when the job ends.
void ImportInsuredPersons(ImportProgress& progress);

}  // namespace vx
