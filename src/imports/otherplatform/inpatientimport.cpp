/*
 * Imports the hospital stays of another platform's Inpatient table into the open year.
 * ImportInpatientStays counts the rows, then makes two passes over the file inside one write
 * transaction. The first pass marks recorded stays that match a file row as deleted. The second
 * pass has StayWriter insert one header for each row, plus its diagnosis, surgery and charge
 * detail rows, all keyed by one new transaction number. InpatientMode puts this writer and
 * CheckImportInpatient into the mode that the shared import frame runs.
 */
#include "imports/otherplatform/inpatientimport.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/fieldconvert.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/forms/recordsave.h"
#include "core/state/sharedstate.h"
#include "core/values/datereading.h"
#include "exchange/window/exchangejobwindow.h"
#include "imports/otherplatform/codelookups.h"
#include "imports/otherplatform/inpatientcheck.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QSqlQuery>

namespace vx::otherplatform {

namespace {

// A missing moment becomes a null value, so the column is stored empty; a present one keeps only
// its calendar date.
QVariant dateOrNull(const std::optional<QDateTime>& moment) {
    return moment ? QVariant(moment->date()) : QVariant();
}

// Reads the column as ten-thousandths, with 0 for empty, and converts it to a double for the
// insert.
QVariant amount(const FileRow& row, const QString& column) {
    return AmountValue(row.amountOr0(column));
}

// Holds one prepared statement per SQL text, plus the text fitters and year lookups, so the same
// objects are reused for every row of the file.
class StayWriter {
public:
    explicit StayWriter(const QSqlDatabase& db) : db_(db), year_(db) {}

    // Marks as the check finds duplicates: calendar dates, and the numbers.
    void markReplaced(const FileRow& row) {
        // Both deletion rules are run for each row. A row without both dates is still matched by
        // its hospital, card, HN and AN.
        const QString card = row.text(QStringLiteral("IDCardNumber"));
        const auto admit = row.moment(QStringLiteral("AdmitDate"));
        const auto out = row.moment(QStringLiteral("OutDate"));
        if (admit && out)
            byDates_.run(
                db_,
                QStringLiteral("UPDATE InpatientHdr SET Deleted = 1 WHERE IDCardNumber = ? "
                               "AND AdmitDate = ? AND OutDate = ?"),
                {card, admit->date(), out->date()});
        byNumbers_.run(
            db_,
            QStringLiteral("UPDATE InpatientHdr SET Deleted = 1 WHERE SubHospitalCode = ? "
                           "AND IDCardNumber = ? AND HN = ? AND AN = ?"),
            {row.text(QStringLiteral("ServiceHospitalCode")), card, row.text(QStringLiteral("HN")),
             row.text(QStringLiteral("AN"))});
    }

    // A row without an admission or discharge date, a hospital the year lacks, or a card with no
    // patient throws DataError. The caller catches that, and the whole transaction is rolled back.
    void write(const FileRow& row) {
        const QString card = row.text(QStringLiteral("IDCardNumber"));
        const QString service = row.text(QStringLiteral("ServiceHospitalCode"));
        const auto admit = row.moment(QStringLiteral("AdmitDate"));
        const auto out = row.moment(QStringLiteral("OutDate"));
        if (!admit || !out) throw DataError(94, NoAdmitDateText(QString()));
        // These four values lead every header and detail insert, which ties the detail rows to
        // their header. The next number of the "Inpatient" series is taken before the hospital and
        // patient checks run.
        const QVariantList key = {
            NextTransactionNumber(QStringLiteral("Inpatient"), state().ThisSubHospitalCode),
            hdr_(QStringLiteral("MainHospitalCode"), row.text(QStringLiteral("MainHospitalCode"))),
            hdr_(QStringLiteral("SubHospitalCode"), service),
            hdr_(QStringLiteral("IDCardNumber"), card)};
        if (!year_.hospitalExists(service)) throw DataError(3021, NoHospitalText(service));
        QSqlQuery& patient = patient_.run(
            db_,
            QStringLiteral(
                "SELECT PrefixName, Name, LastName, Sex FROM Patient WHERE IDCardNumber = ?"),
            {card});
        if (!patient.next()) throw DataError(3021, NoPatientText(card));
        // Prefix, name and last name are joined with single spaces, then trimmed. When the prefix
        // is empty, this drops the leading space.
        const QString name =
            (patient.value(0).toString() + QLatin1Char(' ') + patient.value(1).toString() +
             QLatin1Char(' ') + patient.value(2).toString())
                .trimmed();
        const QString sex = patient.value(3).toString();
        // Releases the patient query so the same prepared statement can be run again for the next
        // row.
        patient.finish();
        // Counts both end days. For example, admission on the 1st and discharge on the 3rd gives 2
        // + 1 = 3 days, and a same-day stay gives 1.
        const int days = int(admit->date().daysTo(out->date())) + 1;
        const auto fromFile = [&](const QString& column) { return hdr_(column, row.text(column)); };
        const QDate today = ReferenceToday();
        header_.run(
            db_,
            QStringLiteral(
                "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
                "IDCardNumber, AN, HN, HospitalType, Name, Sex, BirthDate, AdmitDate, OutDate, "
                "NumberOfDays, WardCode, DoctorPatientCode, DistributionStatusCode, "
                "DistributionTypeCode, TRANSF_NO, TotalSocialPaid, TotalPatientPaid, "
                "TotalInsurancePaid, TotalOthersPaid, GrandTotal, UserRecord, TimeRecord, NewDate, "
                "Status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, '0')"),
            key + QVariantList{fromFile(QStringLiteral("AN")),
                               fromFile(QStringLiteral("HN")),
                               hdr_(QStringLiteral("HospitalType"), year_.hospitalType(service)),
                               hdr_(QStringLiteral("Name"), name),
                               hdr_(QStringLiteral("Sex"), sex),
                               dateOrNull(row.moment(QStringLiteral("BirthDate"))),
                               admit->date(),
                               out->date(),
                               days,
                               fromFile(QStringLiteral("WardCode")),
                               fromFile(QStringLiteral("DoctorPatientCode")),
                               fromFile(QStringLiteral("DistributionStatusCode")),
                               fromFile(QStringLiteral("DistributionTypeCode")),
                               hdr_(QStringLiteral("TRANSF_NO"),
                                    row.text(QStringLiteral("TransferToHospitalCode"))),
                               amount(row, QStringLiteral("TotalSocialPaid")),
                               amount(row, QStringLiteral("TotalPatientPaid")),
                               amount(row, QStringLiteral("TotalInsurancePaid")),
                               amount(row, QStringLiteral("TotalOthersPaid")),
                               amount(row, QStringLiteral("GrandTotal")),
                               hdr_(QStringLiteral("UserRecord"), state().CurrentUser),
                               today,
                               today});
        writeDiagnoses(row, key);
        writeOperations(row, key);
        writeCharges(row, key, days);
    }

private:
    // Place 0 is always the main diagnosis, with its cause code and no type. Extra diagnoses take
    // places 1, 2 and so on in order, skipping empty codes. For example, if DiagnosisCode2 is
    // empty and DiagnosisCode3 is filled, the third code gets place 1.
    void writeDiagnoses(const FileRow& row, const QVariantList& key) {
        const QString sql = QStringLiteral(
            "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
            "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode, CauseCode, "
            "DiagnosisTypeCode) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // The main diagnosis always has its row, even without a code.
        diagnosis_.run(db_, sql,
                       key + QVariantList{0,
                                          diagnoses_(QStringLiteral("DiagnosisCode"),
                                                     row.text(QStringLiteral("DiagnosisCode1"))),
                                          diagnoses_(QStringLiteral("CauseCode"),
                                                     row.text(QStringLiteral("CauseCode1"))),
                                          QVariant()});
        int place = 1;
        for (int i = 2; i <= kInpatientDiagnoses; ++i) {
            const QString code = row.text(QStringLiteral("DiagnosisCode%1").arg(i));
            if (code.isEmpty()) continue;
            diagnosis_.run(
                db_, sql,
                key + QVariantList{
                          place++, diagnoses_(QStringLiteral("DiagnosisCode"), code), QVariant(),
                          diagnoses_(QStringLiteral("DiagnosisTypeCode"),
                                     row.text(QStringLiteral("DiagnosisTypeCode%1").arg(i)))});
        }
    }

    // Numbering starts at 0 and only non-empty ICD9 codes use a number. With codes only in slots 2
    // and 4, those rows get SurgeryNumber 0 and 1.
    void writeOperations(const FileRow& row, const QVariantList& key) {
        int place = 0;
        for (int i = 1; i <= kInpatientOperations; ++i) {
            const QString code = row.text(QStringLiteral("ICD9Code%1").arg(i));
            if (code.isEmpty()) continue;
            surgery_.run(
                db_,
                QStringLiteral("INSERT INTO InpatientSurgeryDtl (TransactionNumber, "
                               "MainHospitalCode, SubHospitalCode, IDCardNumber, SurgeryNumber, "
                               "ICD9Code, OperatingDate, OperatingDoctorCode) VALUES "
                               "(?, ?, ?, ?, ?, ?, ?, ?)"),
                key + QVariantList{
                          place++, operations_(QStringLiteral("ICD9Code"), code),
                          dateOrNull(row.moment(QStringLiteral("OperatingDate%1").arg(i))),
                          operations_(QStringLiteral("OperatingDoctorCode"),
                                      row.text(QStringLiteral("OperatingDoctorCode%1").arg(i)))});
        }
    }

    // Writes exactly kInpatientFeeRows rows, one per fee code "1" to "17", even when every amount
    // is 0.
    void writeCharges(const FileRow& row, const QVariantList& key, int stayDays) {
        // Read as the check read them.
        const double days14 = AmountValue(row.amountOr0(QStringLiteral("NumberOfDays14")));
        const double days15 = AmountValue(row.amountOr0(QStringLiteral("NumberOfDays15")));
        for (int m = 1; m <= kInpatientFeeRows; ++m) {
            QVariant days, rate;
            // Only fee codes 14 and 15 carry days and a daily rate; the other codes store both as
            // null.
            if (m == 14 || m == 15) {
                // Code 15 falls back to the stay's day count only when both day columns are 0. For
                // example, a 3-day stay with no day columns gives code 14 0 days and code 15 3
                // days.
                days = m == 14 ? days14 : (days14 == 0 && days15 == 0 ? double(stayDays) : days15);
                rate = amount(row, QStringLiteral("BahtPerDay%1").arg(m));
            }
            charge_.run(
                db_,
                QStringLiteral("INSERT INTO InpatientChargesDtl (TransactionNumber, "
                               "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                               "MedicalServiceFeeCode, SocialPaid, PatientPaid, "
                               "InsurancePaid, OthersPaid, NumberOfDays, BahtPerDay) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                key + QVariantList{
                          QString::number(m), amount(row, QStringLiteral("SocialPaid%1").arg(m)),
                          amount(row, QStringLiteral("PatientPaid%1").arg(m)),
                          amount(row, QStringLiteral("InsurancePaid%1").arg(m)),
                          amount(row, QStringLiteral("OthersPaid%1").arg(m)),
                          days.isNull() ? QVariant() : QVariant(qRound(days.toDouble())), rate});
        }
    }

    QSqlDatabase db_;
    YearLookups year_;
    // Texts as the year's columns hold them.
    TableTextFit hdr_{db_, QStringLiteral("InpatientHdr")};
    TableTextFit diagnoses_{db_, QStringLiteral("InpatientDiagnosisDtl")};
    TableTextFit operations_{db_, QStringLiteral("InpatientSurgeryDtl")};
    // One statement per SQL text. markReplaced runs its two updates and write runs its inserts
    // through these, so each text is prepared once for the whole import.
    PreparedStatement byDates_, byNumbers_, header_, patient_, diagnosis_, surgery_, charge_;
};

}  // namespace

WriteResult ImportInpatientStays(const QSqlDatabase& file, QProgressBar* progress) {
    FileRows counted(
        file, QStringLiteral("SELECT COUNT(*) FROM \"") + kInpatientTable + QLatin1Char('"'));
    // An empty table returns 0 before any transaction starts. The frame then reports nothing.
    const int total = counted.next() ? counted.value(0).toInt() : 0;
    if (total == 0) return 0;
    if (progress) {
        progress->setMaximum(total);
        progress->setValue(0);
        progress->show();
    }
    const QSqlDatabase db = DataConnection();
    StayWriter writer(db);
    // Every step below returns nothing as soon as RunWriteStep reports a failure, so no partial
    // count is ever returned.
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return std::nullopt;
    // All deletions are done before any insert. Because of this order, a file row that matches a
    // recorded stay does not mark the stay written for an earlier file row.
    const bool marked = RunWriteStep([&] {
        RunAsOneStep(db, [&] {
            FileRows rows(file, FileRowsSql(kInpatientTable));
            FileRow row(rows);
            while (rows.next()) writer.markReplaced(row);
        });
    });
    if (!marked) return std::nullopt;
    // A second query is needed because the marking pass has already consumed the first one. Both
    // use FileRowsSql's rowid order.
    FileRows rows(file, FileRowsSql(kInpatientTable));
    // The row reads whatever record the rows query is on, so it is built once and follows each
    // next().
    FileRow row(rows);
    int written = 0;
    while (rows.next()) {
        // Each stay is one step. A DataError from write ends the import here.
        if (!RunWriteStep([&] { RunAsOneStep(db, [&] { writer.write(row); }); }))
            return std::nullopt;
        ++written;
        if (progress) {
            progress->setValue(written);
            // Repaints only: see the outpatient import.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // Committing only after the last row keeps the deletions and every insert together.
    if (!RunWriteStep([&] { CommitWriteTransaction(db); })) return std::nullopt;
    return written;
}

// The check ignores the window. The write reports progress on the window's bar.
OtherPlatformMode InpatientMode() {
    OtherPlatformMode mode;
    mode.formKey = QStringLiteral("FormImportInpatient");
    mode.table = kInpatientTable;
    mode.columns = InpatientColumns();
    mode.extractionMessage = QStringLiteral("ไม่สามารถ นำเข้าข้อมูลได้\nเนื่องจากไฟล์ข้อมูล");
    mode.missingFileMessage = QStringLiteral("ไม่สามารถนำเข้า ข้อมูลได้");
    mode.completionThai = QStringLiteral("รับข้อมูลการรักษาผู้ป่วยในเข้า ");
    mode.check = [](const QSqlDatabase& file, ExchangeJobWindow&) {
        return CheckImportInpatient(file);
    };
    mode.write = [](const QSqlDatabase& file, ExchangeJobWindow& window) {
        return ImportInpatientStays(file, window.progressBar());
    };
    return mode;
}

}  // namespace vx::otherplatform
