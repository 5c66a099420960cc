/*
 * Sets up the agency's side of a receipt test: CentralYear creates a fresh year schema on the test
 * server, points the shared data connection at it, and fills in the shared state. CentralFile
 * makes a file from the transfer template, opens it on a SQLite connection named after its base
 * name, and writes the description row. The test then adds rows and zips the file for a receipt to
 * read. Because zip() closes the file's connection, every row must be written before zipping.
 * central() and centralCount read the data connection, so they need a live CentralYear.
 */
#pragma once

// The agency's central year on the PostgreSQL test server (a schema of the
// test's own), and central files made from the built transfer template: rows
// written into a copy of it, its description row written as the exchange
// writes it.

#include "core/data/connections.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "exchange/transfer/transferfile.h"
#include "support/pgyear.h"
#include "support/testenv.h"
#include "yeardata/schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QWidget>

#include <memory>

namespace receipttest {

// The wait of a test for something on this machine (a window shown, pages laid
// out): long enough never to end a wait a slow machine needs, short enough that
// the check's own doubling stays within an int.
inline constexpr int kNoTimeLimitMs = 24 * 60 * 60 * 1000;

// Reports failure as a warning plus a false result instead of failing the test, so callers such as
// dropKeys can chain steps with &&. A failed prepare shows up as a failed exec.
inline bool run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (q.exec()) return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// The rows of a query, each row's columns joined by "|" (Null as "-").
inline QStringList rows(const QSqlDatabase& db, const QString& sql) {
    // A failed query yields the single entry "<error> ..." rather than an empty list, so a
    // comparison against expected rows fails visibly.
    QSqlQuery q(db);
    QStringList out;
    if (!q.exec(sql)) return {"<error> " + q.lastError().text()};
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        out << row.join('|');
    }
    return out;
}

// This is the shared data connection, which CentralYear opens on its own schema, so it is only
// meaningful while a CentralYear exists.
inline QSqlDatabase central() {
    return vx::DataConnection();
}

// COUNT(*) always returns one row, so value(0) holds it, for example "3" giving 3. An "<error>
// ..." entry converts to 0.
inline int centralCount(const QString& table, const QString& where = "1=1") {
    return rows(central(), "SELECT COUNT(*) FROM " + table + " WHERE " + where).value(0).toInt();
}

// Every table a receipt may write, emptied between tests.
inline const QStringList kCentralTables = {"SubHospital",           "Doctor",
                                           "ChronicPatient",        "ChronicPayment",
                                           "ChronicDetail",         "ChronicDiagnosis",
                                           "InpatientHdr",          "InpatientDiagnosisDtl",
                                           "InpatientSurgeryDtl",   "InpatientChargesDtl",
                                           "OutpatientHdr",         "OutpatientLabDtl",
                                           "OutpatientServicesDtl", "GenerateTransaction",
                                           "OutpatientHdr2"};

// The agency's program folder with the open year schemaName on the server.
class CentralYear {
public:
    // The schema is dropped before it is created, so a schema left over from an earlier run under
    // the same name does not carry rows into this one.
    explicit CentralYear(const QString& schemaName) : schema_(schemaName) {
        folder_ = std::make_unique<vxtest::TestProgramFolder>(vx::kEditionAgency);
        QDir(folder_->path()).mkpath("Temp");
        vx::PgTarget target = vxtest::pgYearTarget(QString());
        {
            // The setup handle lives only inside this block, so it is released before the
            // connection is closed by name.
            QSqlDatabase setup = vx::OpenPgConnection("receiptSetup", target);
            // This keeps the server's notices about objects removed by DROP ... CASCADE out of the
            // test output.
            QSqlQuery(setup).exec("SET client_min_messages TO WARNING");
            QSqlQuery(setup).exec(QString("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(schema_));
            QString error;
            // A failed creation is only logged. The connections below are still opened, and tests
            // check ready().
            ready_ = vx::schema::createYearSchemaPg(setup, schema_, &error);
            if (!ready_) qWarning("%s", qPrintable(error));
        }
        vx::CloseConnection("receiptSetup");
        // The schema is set only now, so the data connection resolves table names in the new
        // schema rather than in the setup's default.
        target.schema = schema_;
        vx::OpenPgConnection(vx::kDataConnection, target);
        vx::OpenSqliteConnection(vx::kSystemConnection, folder_->file("ZRN_System.MDB"));
        // Buddhist year 2548 is 2005 in the Common Era (2548 - 543). Today, 20 May 2005, falls in
        // month 05/2548, which is CentralFile's default month.
        vx::state().BuddhistEra = true;
        vx::state().YearDbName = schema_;
        vx::state().CurrentServiceYear = "2548";
        vx::state().ServiceYearNumber = 2005;
        vx::state().Today = QDate(2005, 5, 20);
        vx::state().CurrentUser = "CLERK";
        vx::state().LanguageFlag = 1;
    }
    // Windows are deleted and deferred deletions flushed first, so no window still uses the
    // connections. The schema is dropped over the data connection before that connection is
    // closed.
    ~CentralYear() {
        for (QWidget* w : vx::WindowHost::loadedWindows()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSqlQuery(central()).exec("SET client_min_messages TO WARNING");
        QSqlQuery(central()).exec(QString("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(schema_));
        vx::CloseConnection(vx::kDataConnection);
        vx::CloseConnection(vx::kSystemConnection);
    }
    // Copying is disabled because a copy's destructor would drop the same schema and close the
    // shared connections a second time.
    CentralYear(const CentralYear&) = delete;
    CentralYear& operator=(const CentralYear&) = delete;

    bool ready() const { return ready_; }
    QString folder() const { return folder_->path(); }
    QString file(const QString& name) const { return folder_->file(name); }
    // Each table is emptied through run, which warns on failure. ChronicPaymentReceipts is deleted
    // with a bare query, so its absence raises no warning.
    void empty() const {
        for (const QString& table : kCentralTables) run(central(), "DELETE FROM " + table);
        // The rows every receipt carried, once one made their table.
        QSqlQuery(central()).exec("DELETE FROM ChronicPaymentReceipts");
    }

private:
    QString schema_;
    bool ready_ = false;
    // Members are destroyed after the destructor body, so the folder is removed only after both
    // connections are closed.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

// A main hospital's central file: a copy of the transfer template with its
// description row ("ALL" of main hospital M1, month 05/2548 unless told).
class CentralFile {
public:
    // The connection name comes from baseName, so files with different base names can be open side
    // by side.
    CentralFile(const QString& folder, const QString& baseName, const QString& month = "01/05/2548",
                const QString& hospitalType = "MAIN", const QString& description = "ALL")
        : path_(folder + "/" + baseName + ".mdb"), name_("CentralFile" + baseName) {
        // QFile::copy does not overwrite, so any earlier file at the path is removed first.
        QFile::remove(path_);
        QFile::copy(vxtest::builtTemplate(QStringLiteral("ZRN_Transfer.mdb")), path_);
        // The copy keeps the template's permissions. Owner write is added so rows can be written
        // into it.
        QFile(path_).setPermissions(QFile(path_).permissions() | QFileDevice::WriteOwner);
        auto db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path_);
        db.open();
        // Both codes are M1 because the file is the main hospital's own. The month is given as
        // day/month/Buddhist year.
        vx::TransferDescription d;
        d.month = month;
        d.mainHospitalCode = "M1";
        d.mainHospitalName = "รพ.หลัก";
        d.subHospitalCode = "M1";
        d.subHospitalName = "รพ.หลัก";
        d.hospitalType = hospitalType;
        d.description = description;
        vx::WriteTransferDescription(db, d);
    }
    ~CentralFile() { close(); }
    CentralFile(const CentralFile&) = delete;
    CentralFile& operator=(const CentralFile&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    QString path() const { return path_; }
    // The contains check makes close() harmless to repeat, as happens when zip() closes and the
    // destructor closes again.
    void close() {
        if (!QSqlDatabase::contains(name_)) return;
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool exec(const QString& sql, const QVariantList& values = {}) const {
        return run(db(), sql, values);
    }
    // Zips the file as the export does; the zip's path.
    QString zip(const QString& zipPath) {
        close();
        QString error;
        // The path is returned even on failure, so the test sees the problem when the zip is
        // missing or rejected.
        if (!vx::ZipTransferDatabase(path_, zipPath, &error)) qWarning("%s", qPrintable(error));
        return zipPath;
    }

    // The table as a file made without the template's keys holds it: its rows
    // may then repeat a key.
    bool dropKeys(const QString& table) const {
        // CREATE TABLE ... AS copies columns and rows but no primary key or indexes. With
        // legacy_alter_table on, SQLite renames the table without rewriting references to it in
        // triggers and views. The chain stops at the first failing step and returns false.
        return exec("PRAGMA legacy_alter_table = ON") &&
               exec(QString("CREATE TABLE k AS SELECT * FROM %1").arg(table)) &&
               exec(QString("DROP TABLE %1").arg(table)) &&
               exec(QString("ALTER TABLE k RENAME TO %1").arg(table));
    }

    // ThisHospital is 0, so a row written here is never the file's own hospital.
    void hospital(const QString& code, const QString& type, const QString& name = "รพ.") const {
        exec(
            "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
            "ThisHospital) VALUES (?, 'M1', ?, ?, 0)",
            {code, type, name});
    }
    // A stay with its diagnosis and `charges` charge rows.
    void stay(int number, const QString& hospital, const QString& card, const QString& out,
              const QString& type = "SUB", int charges = 2, int deleted = 0,
              double total = 1000) const {
        // Admit and out dates are both set to out, making a one-day stay.
        const QVariantList key = {number, "M1", hospital, card};
        exec(
            "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
            "IDCardNumber, HospitalType, HN, AdmitDate, OutDate, GrandTotal, Deleted) VALUES "
            "(?, ?, ?, ?, ?, 'HN1', ?, ?, ?, ?)",
            key + QVariantList{type, out, out, total, deleted});
        exec(
            "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
            "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES "
            "(?, ?, ?, ?, 0, 'A09')",
            key);
        // The fee codes run "1" to charges, each row paying 10.25. The default of 2 gives 20.50,
        // independent of GrandTotal. A value of zero or less writes no charge rows.
        for (int fee = 1; fee <= charges; ++fee)
            exec(
                "INSERT INTO InpatientChargesDtl (TransactionNumber, MainHospitalCode, "
                "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid) VALUES "
                "(?, ?, ?, ?, ?, 10.25)",
                key + QVariantList{QString::number(fee)});
    }
    void chronicService(int number, const QString& hospital, const QString& date,
                        const QString& type = "SUB") const {
        // The card number is fixed, so services of one hospital are told apart only by number.
        exec(
            "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
            "HospitalType, IDCardNumber, ServiceDate, TotalFee, Deleted) VALUES "
            "(?, 'M1', ?, ?, '3100100123456', ?, 50, 0)",
            {number, hospital, type, date});
        exec(
            "INSERT INTO ChronicDetail (TransactionNumber, MainHospitalCode, SubHospitalCode, "
            "IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (?, 'M1', ?, "
            "'3100100123456', 1, 'E11')",
            {number, hospital});
    }
    void monthly(const QString& months, const QString& hospital,
                 const QString& type = "SUB") const {
        // This writes one monthly summary of 7 visitors and 700 net for the months value as given.
        exec(
            "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode, HospitalType, "
            "NumberOfVisitor, NetAmount) VALUES (?, 'M1', ?, ?, 7, 700)",
            {months, hospital, type});
        // This writes the month's single lab row, L1 with 3 patients.
        exec(
            "INSERT INTO OutpatientLabDtl (Months, MainHospitalCode, SubHospitalCode, LabCode, "
            "NumberOfPatients) VALUES (?, 'M1', ?, 'L1', 3)",
            {months, hospital});
    }

private:
    QString path_;
    // This is the connection name under which db() and close() find this file's connection.
    QString name_;
};

}  // namespace receipttest
