/*
 * Copies reference rows from another data file into the open year, or passes the file to the
 * outpatient carry-over, depending on the import window's key. CopyReferenceRows first refuses a
 * source from a newer layout. It takes each table's columns from the open year, checks that the
 * source has those tables with the same columns in the same order, and reads every source row.
 * Only after that does it open one write transaction, in which appendMissing adds the rows whose
 * key the open year lacks. PickOldDataFile is the entry point from the job window and shows any
 * DataError as a failure message.
 */
#include "imports/carryover/referencecopy.h"

#include "imports/carryover/oldvisitimport.h"
#include "imports/carryover/sourcerows.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"

#include <QFileInfo>

namespace vx {

namespace {

// The window key that selects the reference copy; any other key runs the outpatient carry-over.
const QString kCopyKey = QStringLiteral("FormImportOtherLastYear");

// One table copied whole: the rows of the source the open year lacks by key.
struct CopiedTable {
    QString table;
    QString key;
    QString sourceFilter;
    SourceRows rows;
    QStringList columns;
};

// Rows are inserted by column position, so copy.columns must match the source's order, which
// RequireSameColumns has already checked. A row whose key the open year already has is skipped,
// and the lookup runs on the same connection inside the transaction. An overlong text throws
// before its insert, and the caller then rolls back every table.
void appendMissing(const CopiedTable& copy) {
    const int keyIndex = ColumnIndex(copy.columns, copy.key);
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(copy.table, ColumnList(copy.columns),
                 QStringList(copy.columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    PreparedStatement insert;
    for (const QVariantList& row : copy.rows) {
        if (OpenYearHasRow(copy.table, {copy.key}, {row.at(keyIndex)})) continue;
        RequireWholeTexts(copy.table, copy.columns, row);
        insert.run(DataConnection(), sql, row);
    }
}

}  // namespace

void CopyReferenceRows(const QString& sourcePath) {
    QList<CopiedTable> copies{
        {QStringLiteral("Doctor"), QStringLiteral("DoctorCode"), QString(), {}, {}},
        {QStringLiteral("SubHospital"),
         QStringLiteral("SubHospitalCode"),
         QStringLiteral(" WHERE ThisHospital = 0"),
         {},
         {}}};
    // Insured persons are copied only when the open service year is 2557, keyed by ID card number.
    if (state().CurrentServiceYear == QStringLiteral("2557"))
        copies.append(
            {QStringLiteral("Patient"), QStringLiteral("IDCardNumber"), QString(), {}, {}});

    RefuseNewerSource(sourcePath);
    OtherDataFile file(sourcePath);
    QList<TableRequest> requests;
    for (CopiedTable& copy : copies) {
        copy.columns = OpenYearColumns(copy.table);
        requests.append({copy.table, copy.columns});
    }
    file.requireTables(requests);
    for (CopiedTable& copy : copies) {
        RequireSameColumns(file, copy.table);
        copy.rows =
            ReadSourceRows(file, QStringLiteral("SELECT %1 FROM %2%3")
                                     .arg(ColumnList(copy.columns), copy.table, copy.sourceFilter));
    }
    try {
        BeginWriteTransaction(DataConnection());
        for (const CopiedTable& copy : copies) appendMissing(copy);
        CommitWriteTransaction(DataConnection());
    } catch (...) {
        RollbackWriteTransaction(DataConnection());
        throw;
    }
    PlatformMessageBox(QStringLiteral("นำเข้าข้อมูลอื่นๆ เสร็จเรียบร้อยแล้ว"), QStringLiteral("ZRN"),
                       QStringLiteral("information"));
}

void ImportOtherData(const QString& key, const QString& sourcePath) {
    if (key == kCopyKey)
        CopyReferenceRows(sourcePath);
    else
        ImportOldOutpatientData(sourcePath);
}

void PickOldDataFile(ImportProgress& progress) {
    // The window stands, bar hidden, before the file dialog.
    progress.hideBar();
    progress.showWindow();
    const QString path =
        progress.chooseFile(QStringLiteral("Select Source File"), QStringLiteral("*.mdb|*.mdb"));
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    try {
        ImportOtherData(progress.formKey(), path);
    } catch (const DataError& error) {
        ShowImportFailure(QStringLiteral("ไม่สามารถนำเข้าข้อมูลได้ \r\n") + error.description());
    }
}

}  // namespace vx
