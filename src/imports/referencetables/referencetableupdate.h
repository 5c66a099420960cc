#pragma once

#include "imports/importjobs/importjobframe.h"
#include "imports/referencetables/persistedrecordset.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace vx {

// One reference table that a persisted recordset file replaces whole.
struct ReferenceTableMember {
    QString formKey;
    QString table;
    QString keyField;    // the file's first field must carry exactly this name
    QStringList byName;  // fields copied by name; empty: copied by position
    int byPosition = 0;  // the first this many fields, into the table's first columns
    QString filter;      // "description|pattern|description|pattern"
    QString title;       // of the success message
};

// ChronicDisease, ICD10, ICD9CM and HospitalCodeTrans.
const QList<ReferenceTableMember>& ReferenceTableMembers();

// How a replacement went.
struct ReferenceUpdateOutcome {
    enum class Result { Done, WrongFile, Failed };
    Result result = Result::Done;
    int rows = 0;
    qint32 errorNumber = 0;
    QString description;
};

// Replaces every row of the member's table with the rows of the file at path
// in one write transaction on db; on any failure the table keeps its former
// rows. progress hears after each row how many bytes of the file's size are
// read.
ReferenceUpdateOutcome ReplaceReferenceTable(
    const QSqlDatabase& db, const ReferenceTableMember& member, const QString& path,
    const std::function<void(qint64, qint64)>& progress = {});

// The job of the member's key: asks for its file, replaces the table from it
// and reports.
void UpdateReferenceTable(const ReferenceTableMember& member, ImportProgress& progress);

}  // namespace vx
