#include "imports/otherplatform/outpatientimport.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/forms/recordsave.h"
#include "core/state/sharedstate.h"
#include "core/values/datereading.h"
#include "exchange/window/frmimportexport.h"
#include "imports/otherplatform/codelookups.h"
#include "imports/otherplatform/outpatientcheck.h"
#include "outpatient/visits/visitrecord.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QSqlQuery>

namespace vx::otherplatform {

namespace {

QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant dateOrNull(const std::optional<QDateTime>& moment) {
    return moment ? QVariant(moment->date()) : QVariant();
}

struct PatientFacts {
    QString name;
    QString sex;
};

class VisitWriter {
public:
    explicit VisitWriter(const QSqlDatabase& db) : db_(db), year_(db) {}

    void markReplaced(const FileRow& row) {
        const auto admit = row.moment(QStringLiteral("AdmitDate"));
        if (!admit) return;
        mark_.run(db_,
                  QStringLiteral("UPDATE OutpatientHdr2 SET Deleted = 1 WHERE IDCardNumber = ? AND "
                                 "AdmitDate = ? AND (Status IS NULL OR Status = '' OR Status = ?)"),
                  {row.text(QStringLiteral("IDCardNumber")), *admit, visits::kVisitStatus});
    }

    void write(const FileRow& row) {
        const QString card = row.text(QStringLiteral("IDCardNumber"));
        const auto admit = row.moment(QStringLiteral("AdmitDate"));
        if (!admit) throw DataError(94, QStringLiteral("Invalid use of Null: AdmitDate"));
        const QVariantList key = {
            NextTransactionNumber(visits::kNumberingTable, state().ThisSubHospitalCode),
            row.text(QStringLiteral("MainHospitalCode")),
            row.text(QStringLiteral("ServiceHospitalCode")), card};
        const QDate day = admit->date();
        QSqlQuery& highest = numOfService_.run(
            db_,
            QStringLiteral("SELECT MAX(NumOfService) FROM OutpatientHdr2 WHERE Deleted = 0 AND "
                           "IDCardNumber = ? AND AdmitDate >= ? AND AdmitDate < ?"),
            {card, day.toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate)});
        const int numOfService = (highest.next() ? highest.value(0).toInt() : 0) + 1;
        const QString service = row.text(QStringLiteral("ServiceHospitalCode"));
        if (!year_.hospitalExists(service))
            throw DataError(3021, QStringLiteral("No current record: SubHospital ") + service);
        const PatientFacts patient = patientOf(card);
        const QString transfer = row.text(QStringLiteral("TransferToHospitalCode"));
        const QDate today = ReferenceToday();
        header_.run(
            db_,
            QStringLiteral(
                "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
                "IDCardNumber, NumOfService, HN, HospitalType, Name, Sex, Status, BirthDate, "
                "AdmitDate, ISTRANSF, TRANSF_NO, TotalSocialPaid, TotalPatientPaid, "
                "TotalOthersPaid, GrandTotal, UserRecord, TimeRecord, NewDate) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            key + QVariantList{numOfService, textOrNull(row.text(QStringLiteral("HN"))),
                               textOrNull(year_.hospitalType(service)), textOrNull(patient.name),
                               textOrNull(patient.sex), visits::kVisitStatus,
                               dateOrNull(row.moment(QStringLiteral("BirthDate"))), *admit,
                               transfer.isEmpty() ? 0 : 1, textOrNull(transfer),
                               AmountValue(row.amountOr0(QStringLiteral("TotalSocialPaid"))),
                               AmountValue(row.amountOr0(QStringLiteral("TotalPatientPaid"))),
                               AmountValue(row.amountOr0(QStringLiteral("TotalOthersPaid"))),
                               AmountValue(row.amountOr0(QStringLiteral("GrandTotal"))),
                               state().CurrentUser, today, today});
        writeDetails(row, key);
    }

private:
    PatientFacts patientOf(const QString& card) {
        QSqlQuery& q = patient_.run(
            db_,
            QStringLiteral(
                "SELECT PrefixName, Name, LastName, Sex FROM Patient WHERE IDCardNumber = ?"),
            {card});
        if (!q.next()) throw DataError(3021, QStringLiteral("No current record: Patient ") + card);
        const QString name = q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() +
                             QLatin1Char(' ') + q.value(2).toString();
        return {name.trimmed(), q.value(3).toString()};
    }

    void writeDetails(const FileRow& row, const QVariantList& key) {
        int place = 0;
        for (int i = 1; i <= kOutpatientSlots; ++i) {
            const QString code = row.text(QStringLiteral("DiagnosisCode%1").arg(i));
            if (code.isEmpty()) continue;
            diagnosis_.run(
                db_,
                QStringLiteral("INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, "
                               "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                               "DiagnosisNumber, DiagnosisCode, CauseCode, DoctorCode) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                key + QVariantList{place++, code,
                                   textOrNull(row.text(QStringLiteral("CauseCode%1").arg(i))),
                                   textOrNull(row.text(QStringLiteral("DoctorCode%1").arg(i)))});
        }
        place = 0;
        for (int i = 1; i <= kOutpatientSlots; ++i) {
            const QString code = row.text(QStringLiteral("ICD9Code%1").arg(i));
            if (code.isEmpty()) continue;
            surgery_.run(
                db_,
                QStringLiteral("INSERT INTO OutpatientSurgeryDtl2 (TransactionNumber, "
                               "MainHospitalCode, SubHospitalCode, IDCardNumber, SurgeryNumber, "
                               "ICD9Code, OperatingDate, OperatingDoctorCode) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                key + QVariantList{
                          place++, code,
                          dateOrNull(row.moment(QStringLiteral("OperatingDate%1").arg(i))),
                          textOrNull(row.text(QStringLiteral("OperatingDoctorCode%1").arg(i)))});
        }
        for (int m = 1; m <= kOutpatientFeeRows; ++m) {
            const qint64 social = row.amountOr0(QStringLiteral("SocialPaid%1").arg(m));
            const qint64 patient = row.amountOr0(QStringLiteral("PatientPaid%1").arg(m));
            const qint64 others = row.amountOr0(QStringLiteral("OthersPaid%1").arg(m));
            if (social == 0 && patient == 0 && others == 0) continue;
            charge_.run(
                db_,
                QStringLiteral("INSERT INTO OutpatientChargesDtl2 (TransactionNumber, "
                               "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                               "MedicalServiceFeeCode, SocialPaid, PatientPaid, OthersPaid) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                key + QVariantList{QString::number(m), AmountValue(social), AmountValue(patient),
                                   AmountValue(others)});
        }
    }

    QSqlDatabase db_;
    YearLookups year_;
    PreparedStatement mark_, numOfService_, header_, patient_, diagnosis_, surgery_, charge_;
};

}  // namespace

int NextNumOfService(const QSqlDatabase& db, const QString& card, const QDateTime& admit) {
    const QDate day = admit.date();
    QSqlQuery q = ExecuteSql(
        db,
        QStringLiteral("SELECT MAX(NumOfService) FROM OutpatientHdr2 WHERE Deleted = 0 AND "
                       "IDCardNumber = ? AND AdmitDate >= ? AND AdmitDate < ?"),
        {card, day.toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate)});
    return (q.next() ? q.value(0).toInt() : 0) + 1;
}

WriteResult ImportOutpatientVisits(const QSqlDatabase& file, QProgressBar* progress) {
    QSqlQuery counted = ExecuteSql(
        file, QStringLiteral("SELECT COUNT(*) FROM \"") + kOutpatientTable + QLatin1Char('"'));
    const int total = counted.next() ? counted.value(0).toInt() : 0;
    if (total == 0) return 0;

    const QSqlDatabase db = DataConnection();
    VisitWriter writer(db);
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return std::nullopt;
    const bool marked = RunWriteStep([&] {
        RunAsOneStep(db, [&] {
            QSqlQuery rows = ExecuteSql(file, FileRowsSql(kOutpatientTable));
            FileRow row(rows);
            while (rows.next()) writer.markReplaced(row);
        });
    });
    if (!marked) return std::nullopt;
    if (progress) {
        progress->setMaximum(total);
        progress->setValue(0);
        progress->show();
    }
    QSqlQuery rows = ExecuteSql(file, FileRowsSql(kOutpatientTable));
    FileRow row(rows);
    int written = 0;
    while (rows.next()) {
        if (!RunWriteStep([&] { RunAsOneStep(db, [&] { writer.write(row); }); }))
            return std::nullopt;
        ++written;
        if (progress) {
            progress->setValue(written);
            // Repaints only: a click meanwhile could start a second import or
            // close the window under the file being read.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (!RunWriteStep([&] { CommitWriteTransaction(db); })) return std::nullopt;
    return written;
}

OtherPlatformMode OutpatientMode() {
    OtherPlatformMode mode;
    mode.formKey = QStringLiteral("FormImportOutpatient2");
    mode.table = kOutpatientTable;
    mode.columns = OutpatientColumns();
    mode.notice = true;
    mode.extractionMessage = kCannotImport + QStringLiteral("\nเนื่องจากไฟล์ข้อมูล");
    mode.missingFileMessage = QStringLiteral("ไม่สามารถนำเข้า ข้อมูลได้");
    mode.completionThai = QStringLiteral("รับข้อมูลการรักษาผู้ป่วยนอกเข้า ");
    mode.englishCompletionIcon = false;
    mode.check = [](const QSqlDatabase& file, FrmImportExport& window) {
        return CheckImportOutpatient2(file, [&window] { return window.showRepeatLog(); });
    };
    mode.write = [](const QSqlDatabase& file, FrmImportExport& window) {
        return ImportOutpatientVisits(file, window.progressBar());
    };
    return mode;
}

}  // namespace vx::otherplatform
