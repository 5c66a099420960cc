/*
 * Imports an outpatient visit file into the year's OutpatientHdr2 table and its diagnosis, surgery
 * and charges detail tables. ImportOutpatientVisits counts the file's rows and opens one write
 * transaction. Inside it, the import first marks deleted the recorded visits that the file's rows
 * replace, then reads the file in rowid-ordered batches of kBatchVisits, then commits. Each batch
 * hands its rows to one VisitWriter, which keeps the statements, a patient cache, the column
 * places found on the first row and the transaction-number series. Every write inserts a header
 * and then its detail rows under one shared four-column key. OutpatientMode joins this import with
 * its check into the mode the exchange window runs.
 */
#include "imports/otherplatform/outpatientimport.h"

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
#include "imports/otherplatform/outpatientcheck.h"
#include "outpatient/visits/visitrecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProgressBar>
#include <QSqlQuery>

#include <limits>

namespace vx::otherplatform {

namespace {

// Dates go to the year as the data layer would bind them, written directly.
QVariant dateOrNull(const std::optional<QDateTime>& moment) {
    // Only the day is kept and the time of day is dropped; an absent moment binds as SQL NULL.
    return moment ? QVariant(StoredDay(moment->date())) : QVariant();
}

QString momentText(const QDateTime& moment) {
    // Admit moments keep both date and time, so markReplaced matches and the header insert stores
    // the same text form.
    return StoredMoment(moment.date(), moment.time());
}

// The name and sex as they are copied from Patient into each visit's header.
struct PatientFacts {
    QString name;
    QString sex;
};

// Visits are written in batches of this many, each batch one step of the
// import's transaction.
constexpr int kBatchVisits = 500;
// The shortest time between two repaints of the progress bar; the last batch repaints whatever the
// time.
constexpr int kProgressEveryMs = 100;

// Turns one file row into a header row plus its detail rows. It must run inside the import's write
// transaction, and its statements are members so that they are reused from row to row.
class VisitWriter {
public:
    // Transaction numbers are drawn from the visits numbering table for this workstation's
    // sub-hospital code in shared state.
    explicit VisitWriter(const QSqlDatabase& db)
        : db_(db), year_(db), numbers_(visits::kNumberingTable, state().ThisSubHospitalCode) {}

    // A row with no AdmitDate is skipped here, and write() rejects it later. Only visits whose
    // status is null, empty or kVisitStatus are marked, so the same person's visits at that exact
    // moment with any other status stay live.
    void markReplaced(const FileRow& row) {
        const auto admit = row.moment(QStringLiteral("AdmitDate"));
        if (!admit) return;
        mark_.run(
            db_,
            QStringLiteral("UPDATE OutpatientHdr2 SET Deleted = 1 WHERE IDCardNumber = ? AND "
                           "AdmitDate = ? AND (Status IS NULL OR Status = '' OR Status = ?)"),
            {row.text(QStringLiteral("IDCardNumber")), momentText(*admit), visits::kVisitStatus});
    }

    // A step that is run again draws its numbers again.
    void restartNumbering() { numbers_.restart(); }

    // The steps run in this order: key, service number, hospital check, patient, header, details.
    // It throws DataError 94 for a missing admit date and 3021 for an unknown service hospital or
    // patient; the transaction number has already been drawn when the later throws happen.
    void write(const FileRow& row) {
        const QString card = row.text(QStringLiteral("IDCardNumber"));
        const auto admit = row.moment(QStringLiteral("AdmitDate"));
        if (!admit) throw DataError(94, NoAdmitDateText(QString()));
        const QString service = row.text(QStringLiteral("ServiceHospitalCode"));
        // The transaction number, main hospital, service hospital and card, with texts fitted to
        // OutpatientHdr2. The same four values lead every detail row, which ties the details to
        // this header.
        const QVariantList key = {
            numbers_.next(),
            hdr_(QStringLiteral("MainHospitalCode"), row.text(QStringLiteral("MainHospitalCode"))),
            hdr_(QStringLiteral("SubHospitalCode"), service),
            hdr_(QStringLiteral("IDCardNumber"), card)};
        const QDate day = admit->date();
        // Counts only live visits on the admit's calendar day, over the half-open range [day, next
        // day). markReplaced ran earlier in the same transaction, so replaced visits are excluded
        // and visits written earlier in this import count. Example: live visits numbered 1 and 2
        // that day give 3.
        const QList<QVariantList>& highest = numOfService_.run(
            db_,
            QStringLiteral("SELECT MAX(NumOfService) FROM OutpatientHdr2 WHERE Deleted = 0 AND "
                           "IDCardNumber = ? AND AdmitDate >= ? AND AdmitDate < ?"),
            {card, StoredDay(day), StoredDay(day.addDays(1))});
        // With no matching visit, MAX returns NULL, which reads as 0, so the first visit of a day
        // gets 1.
        const int numOfService = (highest.isEmpty() ? 0 : highest[0][0].toInt()) + 1;
        if (!year_.hospitalExists(service)) throw DataError(3021, NoHospitalText(service));
        // The patient must exist in Patient, or the write throws before any insert.
        const PatientFacts patient = patientOf(card);
        // A non-empty transfer code sets ISTRANSF to 1 and is stored in TRANSF_NO; an empty one
        // gives 0.
        const QString transfer = row.text(QStringLiteral("TransferToHospitalCode"));
        header_.run(
            db_,
            QStringLiteral(
                "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
                "IDCardNumber, NumOfService, HN, HospitalType, Name, Sex, Status, BirthDate, "
                "AdmitDate, ISTRANSF, TRANSF_NO, TotalSocialPaid, TotalPatientPaid, "
                "TotalOthersPaid, GrandTotal, UserRecord, TimeRecord, NewDate) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            key + QVariantList{
                      numOfService, hdr_(QStringLiteral("HN"), row.text(QStringLiteral("HN"))),
                      hdr_(QStringLiteral("HospitalType"), year_.hospitalType(service)),
                      hdr_(QStringLiteral("Name"), patient.name),
                      hdr_(QStringLiteral("Sex"), patient.sex), visits::kVisitStatus,
                      dateOrNull(row.moment(QStringLiteral("BirthDate"))), momentText(*admit),
                      transfer.isEmpty() ? 0 : 1, hdr_(QStringLiteral("TRANSF_NO"), transfer),
                      AmountValue(row.amountOr0(QStringLiteral("TotalSocialPaid"))),
                      AmountValue(row.amountOr0(QStringLiteral("TotalPatientPaid"))),
                      AmountValue(row.amountOr0(QStringLiteral("TotalOthersPaid"))),
                      AmountValue(row.amountOr0(QStringLiteral("GrandTotal"))),
                      hdr_(QStringLiteral("UserRecord"), state().CurrentUser), todayText_,
                      todayText_});
        // The details are written only after the header insert has run.
        writeDetails(row, key);
    }

private:
    // Looks the card up in the cache first and queries Patient only on a miss.
    PatientFacts patientOf(const QString& card) {
        const auto known = patients_.constFind(card);
        if (known != patients_.constEnd()) return *known;
        const QList<QVariantList>& rows = patient_.run(
            db_,
            QStringLiteral(
                "SELECT PrefixName, Name, LastName, Sex FROM Patient WHERE IDCardNumber = ?"),
            {card});
        if (rows.isEmpty()) throw DataError(3021, NoPatientText(card));
        const QVariantList& q = rows[0];
        // The parts are joined by single spaces and then trimmed, so an empty prefix leaves no
        // leading space. For example, "", "A" and "B" give " A B", which becomes "A B".
        const QString name = q[0].toString() + QLatin1Char(' ') + q[1].toString() +
                             QLatin1Char(' ') + q[2].toString();
        const PatientFacts facts{name.trimmed(), q[3].toString()};
        // Persons come back visit after visit; the bound keeps a huge file flat.
        if (patients_.size() >= kPatientsKept) patients_.clear();
        patients_.insert(card, facts);
        return facts;
    }

    // The places of the numbered columns, found once: a visit reads over a
    // hundred of them, most of them empty.
    struct DetailPlaces {
        std::vector<int> diagnosis, cause, doctor, icd9, surgeon, social, patient, others;
    };

    // The places are computed from the first row seen and reused for every later row, since all
    // rows come from queries over the same table's columns.
    const DetailPlaces& placesIn(const FileRow& row) {
        if (places_) return *places_;
        const OutpatientNumberedColumns& columns = OutpatientColumn();
        DetailPlaces p;
        const auto find = [&](const NumberedColumn& column, int count, std::vector<int>& to) {
            // Slot 0 holds -1 so that index i lines up with column[i], whose numbering starts at
            // 1.
            to.push_back(-1);
            for (int i = 1; i <= count; ++i) to.push_back(row.place(column[i]));
        };
        find(columns.diagnosis, kOutpatientSlots, p.diagnosis);
        find(columns.cause, kOutpatientSlots, p.cause);
        find(columns.doctor, kOutpatientSlots, p.doctor);
        find(columns.icd9, kOutpatientSlots, p.icd9);
        find(columns.surgeon, kOutpatientSlots, p.surgeon);
        find(columns.social, kOutpatientFeeRows, p.social);
        find(columns.patient, kOutpatientFeeRows, p.patient);
        find(columns.others, kOutpatientFeeRows, p.others);
        places_ = std::move(p);
        return *places_;
    }

    void writeDetails(const FileRow& row, const QVariantList& key) {
        const OutpatientNumberedColumns& columns = OutpatientColumn();
        const DetailPlaces& at = placesIn(row);
        // DiagnosisNumber counts from 0 over non-empty slots only, so gaps close up: codes in
        // slots 1 and 3 get 0 and 1. Cause and doctor are taken from the same slot as the code.
        int place = 0;
        for (int i = 1; i <= kOutpatientSlots; ++i) {
            const QString code = row.textAt(at.diagnosis[i]);
            if (code.isEmpty()) continue;
            diagnosis_.run(
                db_,
                QStringLiteral("INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, "
                               "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                               "DiagnosisNumber, DiagnosisCode, CauseCode, DoctorCode) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                key + QVariantList{
                          place++, diagnoses_(QStringLiteral("DiagnosisCode"), code),
                          diagnoses_(QStringLiteral("CauseCode"), row.textAt(at.cause[i])),
                          diagnoses_(QStringLiteral("DoctorCode"), row.textAt(at.doctor[i]))});
        }
        // SurgeryNumber restarts at 0, independent of the diagnosis numbering.
        place = 0;
        for (int i = 1; i <= kOutpatientSlots; ++i) {
            const QString code = row.textAt(at.icd9[i]);
            if (code.isEmpty()) continue;
            // The operating date is read by column name rather than by a cached place.
            surgery_.run(
                db_,
                QStringLiteral("INSERT INTO OutpatientSurgeryDtl2 (TransactionNumber, "
                               "MainHospitalCode, SubHospitalCode, IDCardNumber, SurgeryNumber, "
                               "ICD9Code, OperatingDate, OperatingDoctorCode) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                key + QVariantList{place++, operations_(QStringLiteral("ICD9Code"), code),
                                   dateOrNull(row.moment(columns.operated[i])),
                                   operations_(QStringLiteral("OperatingDoctorCode"),
                                               row.textAt(at.surgeon[i]))});
        }
        // Fee row m is stored with its number as MedicalServiceFeeCode text. A missing or
        // non-numeric amount counts as 0, and a row whose three amounts are all 0 is not written.
        for (int m = 1; m <= kOutpatientFeeRows; ++m) {
            const qint64 social = row.amountAt(at.social[m]).value_or(0);
            const qint64 patient = row.amountAt(at.patient[m]).value_or(0);
            const qint64 others = row.amountAt(at.others[m]).value_or(0);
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

    static constexpr int kPatientsKept = 65536;

    // Stays empty until the first write, when placesIn fills it.
    std::optional<DetailPlaces> places_;
    QSqlDatabase db_;
    YearLookups year_;
    TransactionNumberSeries numbers_;
    // Set once at construction, so TimeRecord and NewDate carry the same day for the whole import.
    const QString todayText_ = StoredDay(ReferenceToday());
    QHash<QString, PatientFacts> patients_;
    // Texts as the year's columns hold them.
    TableTextFit hdr_{db_, QStringLiteral("OutpatientHdr2")};
    TableTextFit diagnoses_{db_, QStringLiteral("OutpatientDiagnosisDtl2")};
    TableTextFit operations_{db_, QStringLiteral("OutpatientSurgeryDtl2")};
    // Lookups used by write() for the day's service number and by patientOf for the patient.
    LookupStatement numOfService_, patient_;
    WriteStatement mark_, header_, diagnosis_, surgery_, charge_;
};

// A batch of the file's visits: those after the place bound, in the file's
// order, with their place in the file first.
QString visitsAfterSql() {
    // Paging by rowid lets each batch resume just after the previous batch's last place. The table
    // name is quoted as an identifier.
    return QStringLiteral("SELECT rowid AS vx_place, * FROM \"") + kOutpatientTable +
           QStringLiteral("\" WHERE rowid > ? ORDER BY rowid LIMIT ") +
           QString::number(kBatchVisits);
}

}  // namespace

// Binds the day bounds as ISO date text. A day with no live visit yields NULL, read as 0, so the
// result is 1.
int NextNumOfService(const QSqlDatabase& db, const QString& card, const QDateTime& admit) {
    const QDate day = admit.date();
    QSqlQuery q = ExecuteSql(
        db,
        QStringLiteral("SELECT MAX(NumOfService) FROM OutpatientHdr2 WHERE Deleted = 0 AND "
                       "IDCardNumber = ? AND AdmitDate >= ? AND AdmitDate < ?"),
        {card, day.toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate)});
    return (q.next() ? q.value(0).toInt() : 0) + 1;
}

// An empty file returns 0 before any transaction is opened. Every failed step returns nullopt.
WriteResult ImportOutpatientVisits(const QSqlDatabase& file, QProgressBar* progress) {
    FileRows counted(
        file, QStringLiteral("SELECT COUNT(*) FROM \"") + kOutpatientTable + QLatin1Char('"'));
    const int total = counted.next() ? counted.value(0).toInt() : 0;
    if (total == 0) return 0;

    const QSqlDatabase db = DataConnection();
    VisitWriter writer(db);
    // The transaction starts before the marking, so the marks and all inserts commit or fail
    // together.
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return std::nullopt;
    const bool marked = RunWriteStep([&] {
        RunAsOneStep(db, [&] {
            // The whole file is marked in one step before any insert, so service numbers never
            // count a visit the file replaces.
            FileRows rows(file, QStringLiteral("SELECT IDCardNumber, AdmitDate FROM \"") +
                                    kOutpatientTable + QLatin1Char('"'));
            // The FileRow reads whatever row rows is currently on.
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
    QElapsedTimer sinceShown;
    sinceShown.start();
    const QString batchSql = visitsAfterSql();
    FileRows rows;
    FileRow row(rows);
    // Starting below every rowid makes the first batch begin at the file's first row.
    qint64 last = std::numeric_limits<qint64>::min();
    int written = 0;
    for (;;) {
        int inBatch = 0;
        qint64 batchLast = last;
        // A retried batch (a lock the user waited out) starts again at its first visit.
        const bool stepDone = RunWriteStep([&] {
            RunAsOneStep(db, [&] {
                // The numbering, the count and the bound are reset inside the step, so a retried
                // step restarts from last with fresh numbers.
                writer.restartNumbering();
                inBatch = 0;
                batchLast = last;
                rows.run(file, batchSql, {last});
                while (rows.next()) {
                    writer.write(row);
                    // Column 0 is vx_place, the rowid that bounds the next batch.
                    batchLast = rows.value(0).toLongLong();
                    ++inBatch;
                }
            });
        });
        if (!stepDone) return std::nullopt;
        written += inBatch;
        // last moves forward only after the batch's step has succeeded.
        last = batchLast;
        // A short batch ends the loop. A file whose size is an exact multiple takes one extra,
        // empty batch: 1000 rows run as 500, 500 and then 0.
        const bool done = inBatch < kBatchVisits;
        if (progress && (done || sinceShown.elapsed() >= kProgressEveryMs)) {
            progress->setValue(written);
            // Repaints only: a click meanwhile could start a second import or
            // close the window under the file being read.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceShown.restart();
        }
        if (done) break;
    }
    // Nothing is kept unless this commit succeeds.
    if (!RunWriteStep([&] { CommitWriteTransaction(db); })) return std::nullopt;
    return written;
}

// The window runs check before write. The Thai texts are the messages the mode shows.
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
    mode.check = [](const QSqlDatabase& file, ExchangeJobWindow& window) {
        // The check reports repeats through the window's repeat log.
        return CheckImportOutpatient2(file, [&window] { return window.showRepeatLog(); });
    };
    mode.write = [](const QSqlDatabase& file, ExchangeJobWindow& window) {
        return ImportOutpatientVisits(file, window.progressBar());
    };
    return mode;
}

}  // namespace vx::otherplatform
