#pragma once

// Program folders of the hospitals a month travels between, each with its
// service year 2567 (2024) copied from the built template, and the rows the
// exchange tests write into a year directly.

#include "chronic/register/registrationrecord.h"
#include "chronic/services/servicerecord.h"
#include "core/data/connections.h"
#include "core/data/recordlocks.h"
#include "core/dispatch/windowhost.h"
#include "core/files/filewait.h"
#include "core/state/sharedstate.h"
#include "exchange/export/monthlyexport.h"
#include "outpatient/visits/visitrecord.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace exchangetest {

inline const QString kYear = QStringLiteral("2567");

inline void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    QVERIFY2(q.prepare(sql), qPrintable(sql + q.lastError().text()));
    for (const QVariant& v : values) q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(sql + q.lastError().text()));
}

// One column of the first row; "<none>" without a row, "<null>" for Null.
inline QString value(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec() || !q.next()) return QStringLiteral("<none>");
    return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
}

inline int count(const QSqlDatabase& db, const QString& table, const QString& where = "1=1") {
    return value(db, "SELECT COUNT(*) FROM " + table + " WHERE " + where).toInt();
}

// Every row of the tables as "table: column|column...", sorted within each
// table (Null as "-"): what an operation that must change nothing compares.
inline QStringList everyRow(const QSqlDatabase& db, const QStringList& tables) {
    QStringList out;
    for (const QString& table : tables) {
        QSqlQuery q(db);
        if (!q.exec("SELECT * FROM " + table)) return {"<error> " + q.lastError().text()};
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
            rows << table + ": " + row.join('|');
        }
        rows.sort();
        out << rows;
    }
    return out;
}

// A database file opened on a connection of its own for the length of a scope.
class FileDb {
public:
    explicit FileDb(const QString& path) : name_("FileDb" + QString::number(++serial())) {
        auto db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path);
        db.open();
    }
    ~FileDb() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    int count(const QString& table, const QString& where = "1=1") const {
        return exchangetest::count(db(), table, where);
    }
    QString value(const QString& sql) const { return exchangetest::value(db(), sql); }

private:
    static int& serial() {
        static int n = 0;
        return n;
    }
    QString name_;
};

// Info-ZIP's own test of a zip: true when `unzip -t` finds it whole.
inline bool infoZipAccepts(const QString& zip) {
    QProcess unzip;
    unzip.start("unzip", {"-t", zip});
    return unzip.waitForFinished(vxtest::kHangMs) && unzip.exitStatus() == QProcess::NormalExit &&
           unzip.exitCode() == 0;
}

// Makes the installation in folder, with its year open, the running program of
// this process, as a clerk of hospital ownCode leaves it once logged in.
inline void activateInstallation(const QString& edition, const QString& folder,
                                 const QString& ownCode) {
    vx::InitMessages();
    vx::InitGlobals(edition, folder);
    vx::schema::InstallSchemaColumnFacts();
    vx::OpenSqliteConnection(vx::kSystemConnection, folder + "/ZRN_System.MDB");
    vx::OpenSqliteConnection(vx::kDataConnection, folder + "/" + kYear + "/ZRN_Data.mdb");
    vx::state().YearDbName = kYear;
    vx::state().ServiceYearNumber = kYear.toInt() - vx::kBuddhistEraShift;
    vx::state().CurrentUser = "SUPERVISOR";
    vx::state().LanguageFlag = 1;
    vx::state().ThisMainHospitalCode = "M1";
    vx::state().ThisSubHospitalCode = ownCode;
}

// The one-hospital installation of an edition with its open year.
class Site {
public:
    Site(const QString& edition, const QString& ownCode, const QString& ownType)
        : edition_(edition), ownCode_(ownCode), ownType_(ownType) {
        vxtest::copyBuiltProgramFiles(dir_.path());
        QDir(dir_.path()).mkpath(kYear);
        QDir(dir_.path()).mkpath("Temp");
        QDir(dir_.path()).mkpath("SentData");
        QFile::copy(dir_.filePath("ZRN_Data.MDB"), yearFile());
        vx::SetFileWaitPauses(std::chrono::milliseconds(1));
        activate();
        exec(vx::DataConnection(),
             "INSERT INTO MainHospital (MainHospitalCode, HospitalType, FullName) VALUES "
             "('M1', 'MAIN', 'รพ.แม่ข่าย')");
        addHospital(ownCode, ownType, "รพ." + ownCode, true);
    }
    ~Site() { deactivate(); }
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    // Makes this installation the running program.
    void activate() { activateInstallation(edition_, dir_.path(), ownCode_); }
    void deactivate() {
        for (QWidget* w : vx::WindowHost::loadedWindows()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        vx::CloseConnection(vx::kDataConnection);
        vx::CloseConnection(vx::kSystemConnection);
    }

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString yearFile() const { return dir_.filePath(kYear + "/ZRN_Data.mdb"); }
    QSqlDatabase db() const { return vx::DataConnection(); }

    void addHospital(const QString& code, const QString& type, const QString& name,
                     bool own = false) {
        exec(db(),
             "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
             "ThisHospital) VALUES (?, 'M1', ?, ?, ?)",
             {code, type, name, own ? 1 : 0});
    }

    // A visit with one diagnosis, one surgery and two charge rows (the second
    // without any amount).
    void visit(int number, const QString& hospital, const QString& card, const QString& moment,
               const QVariant& status = "0", int deleted = 0, double total = 100,
               const QString& type = "SUB", int exported = 0) {
        const QVariantList key = {number, "M1", hospital, card};
        exec(db(),
             "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
             "IDCardNumber, HN, HospitalType, Status, AdmitDate, TotalSocialPaid, GrandTotal, "
             "Deleted, Exported) VALUES (?, ?, ?, ?, 'HN1', ?, ?, ?, ?, ?, ?, ?)",
             key + QVariantList{type, status, moment, total, total, deleted, exported});
        exec(
            db(),
            "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
            "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (?, ?, ?, ?, 0, "
            "'J00')",
            key);
        exec(db(),
             "INSERT INTO OutpatientSurgeryDtl2 (TransactionNumber, MainHospitalCode, "
             "SubHospitalCode, IDCardNumber, SurgeryNumber, ICD9Code) VALUES (?, ?, ?, ?, 1, "
             "'8901')",
             key);
        exec(db(),
             "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
             "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, "
             "OthersPaid) VALUES (?, ?, ?, ?, '01', ?, 0, 0)",
             key + QVariantList{total});
        exec(db(),
             "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
             "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, "
             "OthersPaid) VALUES (?, ?, ?, ?, '02', 0, 0, 0)",
             key);
    }

    // A stay with a diagnosis row.
    void stay(int number, const QString& hospital, const QString& card, const QString& admit,
              const QString& out, int deleted = 0, double total = 1000, const QString& type = "SUB",
              const QString& an = "AN1") {
        const QVariantList key = {number, "M1", hospital, card};
        exec(db(),
             "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
             "IDCardNumber, HospitalType, HN, AN, AdmitDate, OutDate, GrandTotal, Deleted) VALUES "
             "(?, ?, ?, ?, ?, 'HN1', ?, ?, ?, ?, ?)",
             key + QVariantList{type, an, admit, out, total, deleted});
        exec(db(),
             "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
             "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (?, ?, ?, ?, "
             "0, 'A09')",
             key);
    }

    void chronicService(int number, const QString& hospital, const QString& card,
                        const QString& date, double fee = 50, int deleted = 0,
                        const QString& type = "SUB") {
        exec(db(),
             "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
             "HospitalType, IDCardNumber, ServiceDate, TotalFee, Deleted) VALUES (?, 'M1', ?, ?, "
             "?, ?, ?, ?)",
             {number, hospital, type, card, date, fee, deleted});
        exec(db(),
             "INSERT INTO ChronicDetail (TransactionNumber, MainHospitalCode, SubHospitalCode, "
             "IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (?, 'M1', ?, ?, 1, 'E11')",
             {number, hospital, card});
    }

    void doctor(const QString& code, const QString& name) {
        exec(db(), "INSERT OR REPLACE INTO Doctor (DoctorCode, DoctorName) VALUES (?, ?)",
             {code, name});
    }

    // The hospital's numbering of table brought to next, drawn as every save
    // draws a number (the hospital's code as both of the row's codes).
    void numbering(const QString& table, const QString& hospital, int next) {
        while (vx::NextTransactionNumber(table, hospital) < next) {
        }
    }

    int count(const QString& table, const QString& where = "1=1") const {
        return exchangetest::count(db(), table, where);
    }
    QString value(const QString& sql, const QVariantList& values = {}) const {
        return exchangetest::value(db(), sql, values);
    }

    // A visit of this hospital saved as the visit window saves it, numbered by
    // the hospital's own numbering: one diagnosis and one charge of satang paid
    // by social security. Its number.
    int saveVisit(const QString& card, const QDateTime& at, qint64 satang = 10000) {
        vx::visits::VisitRecord r;
        r.key = {0, "M1", ownCode_, card};
        r.numOfService = 1;
        r.hn = "HN" + card.right(4);
        r.hospitalType = ownType_;
        r.sex = "1";
        r.name = "นาย ทดสอบ";
        r.birthDate = QDate(1980, 5, 1);
        r.admitDate = at;
        r.diagnoses = {{"J00", "", "", "", ""}};
        r.charges = QList<vx::visits::VisitCharge>(vx::visits::kFeeRows);
        r.charges[0] = {satang, 0, 0};
        r.totalSocial = satang;
        r.grandTotal = satang;
        [&] { QCOMPARE(vx::visits::SaveVisit(r), vx::visits::SaveOutcome::Saved); }();
        return r.key.number;
    }

    // A chronic patient of this hospital (or of the network hospital given, of
    // the type given) registered and a service of his on that date saved, each
    // through its own save; the service's number.
    int saveChronicService(const QString& card, const QDate& served, qint64 satang = 45000,
                           const QString& hospital = QString(), const QString& type = QString()) {
        vx::ChronicRegistration patient;
        patient.mainHospitalCode = "M1";
        patient.subHospitalCode = hospital.isEmpty() ? ownCode_ : hospital;
        patient.hospitalType = type.isEmpty() ? ownType_ : type;
        patient.idCardNumber = card;
        patient.hn = "HN" + card.right(4);
        patient.birthDate = QDate(1960, 1, 1);
        patient.sex = "2";
        patient.diseases = {{"1", "", true, "D1", "", QDate(2020, 1, 2)}};
        [&] { QVERIFY(vx::SaveChronicRegistration(patient)); }();
        vx::ChronicService service;
        service.mainHospitalCode = "M1";
        service.subHospitalCode = patient.subHospitalCode;
        service.hospitalType = patient.hospitalType;
        service.idCardNumber = card;
        service.hn = patient.hn;
        service.serviceDate = served;
        service.medicalFeeSatang = satang;
        service.diagnosisCodes = {"E11"};
        [&] { QVERIFY(vx::SaveChronicService(service)); }();
        return service.transactionNumber;
    }

    // Sends the month of the open year as the exchange window does; the zip
    // delivered into folder, empty when nothing was sent.
    QString sendMonth(const QDate& month, const QString& folder,
                      vx::TransferScope scope = vx::TransferScope::Network,
                      const QString& hospitalCode = QString()) {
        vxtest::PromptScript script;
        script.box();
        if (scope != vx::TransferScope::Network) script.box();
        vx::ExportRequest r;
        r.scope = scope;
        r.month = month;
        r.outputFolder = folder;
        r.hospitalCode = hospitalCode;
        const vx::ExportOutcome outcome = vx::RunMonthlyExport(r);
        if (!outcome.databasePath.isEmpty()) vx::RemoveTransferFiles(outcome.databasePath);
        if (!outcome.sent || !script.finished()) {
            qWarning("%s", qPrintable(script.report() + " " + script.texts().join(" | ")));
            return QString();
        }
        if (scope == vx::TransferScope::Network)
            return QDir(folder).filePath(vx::NetworkBaseName(ownCode_, month) + ".zip");
        QString code7 = value(
            "SELECT HospitalCode7Digit FROM HospitalCodeTrans WHERE HospitalCode9Digit = 'M1'");
        if (code7 == "<none>") code7 = "ProgrammerErr";
        return QDir(folder).filePath(vx::CentralBaseName(code7, "M1", month, scope, hospitalCode) +
                                     ".zip");
    }

private:
    QTemporaryDir dir_;
    QString edition_;
    QString ownCode_;
    QString ownType_;
};

}  // namespace exchangetest
