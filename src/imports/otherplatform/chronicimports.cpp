/*
 * Checks and imports two tables of another platform's file into the open year: chronic-patient
 * registrations, and chronic payments with their diagnosis codes. Each table has a check function
 * and a write function. The check walks the file's rows against the year's lookups, writes every
 * faulty card with indented reasons to a TransferLog, and hands the outcome to FinishCheck. The
 * write function inserts the rows inside one write transaction and returns how many it took.
 * ChronicPatientMode and ChronicPaymentMode bundle the table name, expected columns, messages and
 * both functions into an OtherPlatformMode.
 */
#include "imports/otherplatform/chronicimports.h"

#include "chronic/services/servicerecord.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/fieldconvert.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/values/datereading.h"
#include "exchange/checks/transferlog.h"
#include "imports/importjobs/valuefaults.h"
#include "imports/otherplatform/codelookups.h"
#include "imports/otherplatform/recordchecks.h"
#include "imports/otherplatform/yearreading.h"

#include <QSqlQuery>

namespace vx::otherplatform {

namespace {

// Log indents: reasons sit eight spaces in, and items under a group heading sit twelve.
const QString kIndent8 = QStringLiteral("        ");
const QString kIndent12 = QStringLiteral("            ");

QString n(int value) {
    return QString::number(value);
}

// Keeps only the date part of a read moment; no moment gives a null value.
QVariant dateOrNull(const std::optional<QDateTime>& moment) {
    return moment ? QVariant(moment->date()) : QVariant();
}

// A flag is set by "true" in any case or by nonzero numeric text: "TRUE", "1" and "-1" are set,
// while "yes", "0", blank and null are not.
bool ticked(const FileRow& row, const QString& column) {
    const QVariant value = row.raw(column);
    if (value.isNull()) return false;
    const QString text = value.toString().trimmed();
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return true;
    bool numeric = false;
    const double number = text.toDouble(&numeric);
    return numeric && number != 0;
}

// A date column that holds something must read as a date; the refusal names
// the record by its card number.
std::optional<QDateTime> dateOrFail(const FileRow& row, const QString& column) {
    const QVariant value = row.raw(column);
    // Null and blank cells mean no date rather than a fault.
    if (value.isNull() || value.toString().trimmed().isEmpty()) return std::nullopt;
    const auto read = ReadDate(value);
    // An unreadable value throws, which ends the whole check or import, not just this row.
    if (!read)
        throw DataError(13, QStringLiteral("ค่า '") + ShownValue(value.toString()) +
                                QStringLiteral("' ใน Field ") + column +
                                QStringLiteral(" ไม่ใช่วันที่ ผู้ประกันตน รหัส '") +
                                row.text(QStringLiteral("IDCardNumber")) + QLatin1Char('\''));
    return read;
}

// Collects the faults of ticked disease i: a missing doctor, a missing date, a doctor unknown to
// the year, or a diagnosis before 2001 (2544 in the Buddhist years the message uses). Nothing is
// added when all pass; otherwise the disease heading goes before its messages.
void diseaseLines(const FileRow& row, int i, YearLookups& year, QStringList& lines) {
    const QString doctor = row.text(QStringLiteral("DoctorCode") + n(i));
    const auto diagnosed = dateOrFail(row, QStringLiteral("DiagnosisDate") + n(i));
    QStringList messages;
    if (doctor.isEmpty()) messages << QStringLiteral("    - ไม่มีรหัสแพทย์ที่ทำการวินิจฉัย");
    if (!diagnosed) messages << QStringLiteral("    - ไม่มีวันที่ทำการวินิจฉัย");
    // The lookup runs only for a non-empty code, so an empty code gives one message, not two.
    if (!doctor.isEmpty() && !year.doctorExists(doctor))
        messages << QStringLiteral("    - รหัสแพทย์ '") + doctor +
                        QStringLiteral("'  ไม่พบในฐานข้อมูลแพทย์");
    if (diagnosed && diagnosed->date().year() < 2001)
        messages << QStringLiteral("    - วันที่ทำการวินิจฉัย เกิดขึ้นก่อนปี 2544");
    if (messages.isEmpty()) return;
    lines << QStringLiteral("- รายการโรคเรื้อรังที่ ") + n(i);
    lines << messages;
}

QString cardHeading(const QString& card) {
    return QStringLiteral("    - ข้อมูลผิดพลาดที่ผู้ประกันตน  รหัส  '") + ShownValue(card) +
           QLatin1Char('\'');
}

}  // namespace

// Expected registration columns: five fixed ones, then Disease, DoctorCode and DiagnosisDate for
// each disease from 1, as in Disease1, DoctorCode1, DiagnosisDate1, Disease2.
QStringList ChronicPatientColumns() {
    QStringList columns = {QStringLiteral("MainHospitalCode"), QStringLiteral("IDCardNumber"),
                           QStringLiteral("HN"), QStringLiteral("Sex"),
                           QStringLiteral("BirthDate")};
    for (int i = 1; i <= kChronicDiseases; ++i)
        columns << QStringLiteral("Disease") + n(i) << QStringLiteral("DoctorCode") + n(i)
                << QStringLiteral("DiagnosisDate") + n(i);
    return columns;
}

// Seven fixed columns, then DiagnosisCode1 up to the number kChronicServiceCodes.
QStringList ChronicPaymentColumns() {
    QStringList columns = {
        QStringLiteral("MainHospitalCode"), QStringLiteral("ServiceHospitalCode"),
        QStringLiteral("IDCardNumber"),     QStringLiteral("ServiceDate"),
        QStringLiteral("MedicalFee"),       QStringLiteral("OthersFee"),
        QStringLiteral("TotalFee")};
    for (int i = 1; i <= kChronicServiceCodes; ++i)
        columns << QStringLiteral("DiagnosisCode") + n(i);
    return columns;
}

bool CheckImportChronicPatient(const QSqlDatabase& file) {
    TransferLog log;
    log.line(QStringLiteral("การนำเข้าทะเบียนผู้ป่วยโรคเรื้อรัง"));
    YearReading reading(DataConnection());
    YearLookups year(DataConnection());
    LookupStatement registered;
    // Errors and disease faults make a row faulty and set fault; duplicates alone set only
    // duplicate. Both flags go to FinishCheck.
    bool fault = false, duplicate = false;
    FileRows query(file, FileRowsSql(kChronicPatientTable));
    FileRow row(query);
    while (query.next()) {
        // reading is renewed at each row before that row's year lookups run.
        reading.renew();
        const QString main = row.text(QStringLiteral("MainHospitalCode"));
        const QString card = row.text(QStringLiteral("IDCardNumber"));
        QStringList errors, diseases, duplicates;
        if (main != state().ThisMainHospitalCode)
            errors << QStringLiteral("- รหัสโรงพยาบาลหลัก '") + ShownValue(main) +
                          QStringLiteral("' ไม่ใช่โรงพยาบาลหลักของท่าน");
        if (!year.patientExists(card))
            errors << QStringLiteral("- รหัสผู้ประกันตน '") + ShownValue(card) +
                          QStringLiteral("' ไม่พบในฐานข้อมูลผู้ประกันตนของท่าน");
        // A duplicate is a non-deleted registration with the same main hospital and card.
        // ImportChronicPatients, by contrast, deletes by card alone.
        if (!registered
                 .run(DataConnection(),
                      QStringLiteral("SELECT 1 FROM ChronicPatient WHERE MainHospitalCode = ? AND "
                                     "IDCardNumber = ? AND Deleted = 0"),
                      {main, card})
                 .isEmpty())
            duplicates << QStringLiteral("- รหัสโรงพยาบาล ") + ShownValue(main) +
                              QStringLiteral(" ผู้ประกันตน '") + card +
                              QStringLiteral("' ซ้ำกับที่มีอยู่ในฐานข้อมูล");
        bool any = false;
        // Only ticked diseases are checked, and a row with none ticked is an error on its own.
        for (int i = 1; i <= kChronicDiseases; ++i) {
            if (!ticked(row, QStringLiteral("Disease") + n(i))) continue;
            any = true;
            diseaseLines(row, i, year, diseases);
        }
        if (!any) errors << QStringLiteral("- จะต้องมีโรคที่วินิจฉัยได้อย่างน้อย 1 โรค");
        // HN and Sex are tested against their ChronicPatient columns; any misfit joins errors.
        CheckTextsFit(row, year, QStringLiteral("ChronicPatient"),
                      {QStringLiteral("HN"), QStringLiteral("Sex")}, errors);
        // A faulty row logs its card heading and its errors. Its disease faults follow under one
        // group heading, and any duplicates under another.
        if (!errors.isEmpty() || !diseases.isEmpty()) {
            fault = true;
            log.line(cardHeading(card));
            for (const QString& line : errors) log.line(kIndent8 + line);
            if (!diseases.isEmpty()) {
                log.line(QStringLiteral("        - ข้อมูลการวินิจฉัยโรคผิดพลาด"));
                for (const QString& line : diseases) log.line(kIndent12 + line);
            }
            if (!duplicates.isEmpty()) {
                log.line(QStringLiteral("        - ข้อมูลซ้ำ"));
                for (const QString& line : duplicates) log.line(kIndent12 + line);
            }
        } else if (!duplicates.isEmpty()) {
            duplicate = true;
            log.line();
            log.line(QStringLiteral("    - ข้อมูลผิดพลาด "));
            log.line(QStringLiteral("        - ข้อมูลซ้ำ"));
            for (const QString& line : duplicates) log.line(kIndent12 + line);
        }
    }
    // The replacement question may wait on the user: no lock of the year meanwhile.
    reading.close();
    return FinishCheck(log, fault, duplicate);
}

// Inside one write transaction, each file row replaces every registration and diagnosis its card
// has, under any main hospital. The replacement is one ChronicPatient row plus one
// ChronicDiagnosis row per ticked disease. A card absent from Patient or an unreadable date throws
// DataError before the commit. The count is of rows, so a card listed twice counts twice and its
// later row stays.
int ImportChronicPatients(const QSqlDatabase& file) {
    const QSqlDatabase db = DataConnection();
    BeginWriteTransaction(db);
    // One statement object per SQL text, run again for each row.
    PreparedStatement removePatient, removeDiagnoses, patient, addPatient, addDiagnosis;
    // Each text value passes through the fit of its own table's column before it is bound:
    // registration for ChronicPatient, diagnosis for ChronicDiagnosis.
    TableTextFit registration(db, QStringLiteral("ChronicPatient"));
    TableTextFit diagnosis(db, QStringLiteral("ChronicDiagnosis"));
    // One date, taken once, stamps NewDate and EditDate of every row.
    const QDate today = ReferenceToday();
    int count = 0;
    FileRows query(file, FileRowsSql(kChronicPatientTable));
    FileRow row(query);
    while (query.next()) {
        const QString main = row.text(QStringLiteral("MainHospitalCode"));
        const QString card = row.text(QStringLiteral("IDCardNumber"));
        removePatient.run(db, QStringLiteral("DELETE FROM ChronicPatient WHERE IDCardNumber = ?"),
                          {card});
        removeDiagnoses.run(
            db, QStringLiteral("DELETE FROM ChronicDiagnosis WHERE IDCardNumber = ?"), {card});
        QSqlQuery& person = patient.run(
            db,
            QStringLiteral("SELECT PrefixName, Name, LastName FROM Patient WHERE IDCardNumber = ?"),
            {card});
        if (!person.next()) throw DataError(3021, NoPatientText(card));
        const QString name = person.value(0).toString().trimmed() + QLatin1Char(' ') +
                             person.value(1).toString().trimmed() + QLatin1Char(' ') +
                             person.value(2).toString().trimmed();
        // finish releases the lookup's result before the inserts run on the same connection.
        person.finish();
        // MainHospitalCode fills both hospital columns and HospitalType is fixed to MAIN.
        // BirthDate comes from the file, not from Patient.
        addPatient.run(
            db,
            QStringLiteral("INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, "
                           "IDCardNumber, HN, Sex, Name, HospitalType, BirthDate, EditBy, NewDate, "
                           "EditDate, Deleted) VALUES (?, ?, ?, ?, ?, ?, 'MAIN', ?, ?, ?, ?, 0)"),
            {registration(QStringLiteral("MainHospitalCode"), main),
             registration(QStringLiteral("SubHospitalCode"), main),
             registration(QStringLiteral("IDCardNumber"), card),
             registration(QStringLiteral("HN"), row.text(QStringLiteral("HN"))),
             registration(QStringLiteral("Sex"), row.text(QStringLiteral("Sex"))),
             registration(QStringLiteral("Name"), name),
             dateOrNull(dateOrFail(row, QStringLiteral("BirthDate"))),
             registration(QStringLiteral("EditBy"), state().CurrentUser), today, today});
        for (int i = 1; i <= kChronicDiseases; ++i) {
            if (!ticked(row, QStringLiteral("Disease") + n(i))) continue;
            // ChronicDiseaseCode is the disease's number as text, for example "3" for Disease3.
            addDiagnosis.run(
                db,
                QStringLiteral("INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, "
                               "IDCardNumber, ChronicDiseaseCode, DoctorCode, DiagnosisDate) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {diagnosis(QStringLiteral("MainHospitalCode"), main),
                 diagnosis(QStringLiteral("SubHospitalCode"), main),
                 diagnosis(QStringLiteral("IDCardNumber"), card), n(i),
                 diagnosis(QStringLiteral("DoctorCode"),
                           row.text(QStringLiteral("DoctorCode") + n(i))),
                 dateOrNull(dateOrFail(row, QStringLiteral("DiagnosisDate") + n(i)))});
        }
        ++count;
    }
    CommitWriteTransaction(db);
    return count;
}

// Rows with neither errors nor code faults are passed over. FinishCheck is only told of faults
// here, never of duplicates.
bool CheckImportChronicPayment(const QSqlDatabase& file) {
    TransferLog log;
    log.line(QStringLiteral("การนำเข้าข้อมูลการรักษาผู้ป่วยโรคเรื้อรัง"));
    YearReading reading(DataConnection());
    YearLookups year(DataConnection());
    LookupStatement registered, recorded;
    bool fault = false;
    FileRows query(file, FileRowsSql(kChronicPaymentTable));
    FileRow row(query);
    while (query.next()) {
        reading.renew();
        const QString main = row.text(QStringLiteral("MainHospitalCode"));
        const QString service = row.text(QStringLiteral("ServiceHospitalCode"));
        const QString card = row.text(QStringLiteral("IDCardNumber"));
        // A ServiceDate holding something unreadable throws here; a blank one is reported below as
        // outside the service year.
        const auto served = dateOrFail(row, QStringLiteral("ServiceDate"));
        QStringList errors, codes;
        if (main != state().ThisMainHospitalCode)
            errors << QStringLiteral("- รหัสโรงพยาบาลหลัก '") + ShownValue(main) +
                          QStringLiteral("' ไม่ใช่โรงพยาบาลหลักของท่าน");
        if (!year.hospitalExists(service))
            errors << QStringLiteral("- รหัสโรงพยาบาลที่ให้บริการ '") + ShownValue(service) +
                          QStringLiteral("' ไม่ใช่โรงพยาบาลในเครือข่ายของท่าน");
        // Any ChronicPatient row with this card counts as registered, whatever its main hospital.
        if (registered
                .run(DataConnection(),
                     QStringLiteral("SELECT 1 FROM ChronicPatient WHERE IDCardNumber = ?"), {card})
                .isEmpty())
            errors << QStringLiteral("- รหัสผู้ประกันตน '") + ShownValue(card) +
                          QStringLiteral("' ไม่พบในทะเบียนผู้ป่วยโรคเรื้อรังของท่าน");
        if (!served || served->date().year() != state().ServiceYearNumber)
            errors << QStringLiteral("- วันที่มารับบริการไม่ใช่ปีการให้บริการที่เปิดอยู่");
        // Only one service per hospital, card and day is allowed: a non-deleted payment on the
        // same date is a fault. Without a date this test is skipped.
        if (served &&
            !recorded
                 .run(DataConnection(),
                      QStringLiteral("SELECT 1 FROM ChronicPayment WHERE SubHospitalCode = ? "
                                     "AND IDCardNumber = ? AND ServiceDate = ? AND "
                                     "Deleted = 0"),
                      {service, card, served->date()})
                 .isEmpty())
            errors << QStringLiteral("- รหัสผู้ประกันตน '") + ShownValue(card) +
                          QStringLiteral(
                              "' อยู่ในฐานข้อมูลแล้ว ไม่สามารถบันทึกข้อมูลได้มากกว่า 1 "
                              "ครั้งต่อวัน");
        // Each amount is checked on its own and adds its faults to errors. The sum test then needs
        // all three: 300 and 50 require a total of 350, and a missing amount also fails it.
        const auto medical = CheckedAmount(row, QStringLiteral("MedicalFee"), errors);
        const auto others = CheckedAmount(row, QStringLiteral("OthersFee"), errors);
        const auto total = CheckedAmount(row, QStringLiteral("TotalFee"), errors);
        if (!medical || !others || !total || *total != *medical + *others)
            errors << QStringLiteral("- ผลรวมค่าใช้จ่ายผิดพลาด");
        for (int i = 1; i <= kChronicServiceCodes; ++i) {
            const QString code = row.code(QStringLiteral("DiagnosisCode") + n(i));
            if (code.isEmpty()) continue;
            QStringList messages;
            // The lookup gives no value for an unknown code and true for an excepted one. A Y or V
            // code is reported on top of either, so one code can carry two messages.
            const std::optional<bool> locked = year.icd10Locked(code);
            if (!locked)
                messages << QStringLiteral("    - ไม่พบรหัส ICD10 '") + code +
                                QStringLiteral("' อยู่ในฐานข้อมูล");
            else if (*locked)
                messages << QStringLiteral("    - รหัส ICD10 '") + code +
                                QStringLiteral("' เป็นรหัสโรคยกเว้น");
            if (code.startsWith(QLatin1Char('Y')) || code.startsWith(QLatin1Char('V')))
                messages << QStringLiteral("    - รหัส ICD10 '") + code +
                                QStringLiteral("' เป็นรหัสของ Cause");
            if (messages.isEmpty()) continue;
            codes << QStringLiteral("- รายการโรคที่ ") + n(i);
            codes << messages;
        }
        if (errors.isEmpty() && codes.isEmpty()) continue;
        fault = true;
        log.line(cardHeading(card));
        for (const QString& line : errors) log.line(kIndent8 + line);
        if (!codes.isEmpty()) {
            log.line(QStringLiteral("        - ข้อมูลการรักษาโรคผิดพลาด"));
            for (const QString& line : codes) log.line(kIndent12 + line);
        }
    }
    reading.close();
    return FinishCheck(log, fault, false, false);
}

// Inside one write transaction, each file row becomes one ChronicPayment header plus one
// ChronicDetail row per non-empty diagnosis code, all sharing one four-part key. An unknown
// service hospital or an unreadable service date throws DataError before the commit.
int ImportChronicServices(const QSqlDatabase& file) {
    const QSqlDatabase db = DataConnection();
    BeginWriteTransaction(db);
    YearLookups year(db);
    PreparedStatement header, detail;
    TableTextFit payment(db, QStringLiteral("ChronicPayment"));
    TableTextFit details(db, QStringLiteral("ChronicDetail"));
    const QDate today = ReferenceToday();
    int count = 0;
    FileRows query(file, FileRowsSql(kChronicPaymentTable));
    FileRow row(query);
    while (query.next()) {
        const QString service = row.text(QStringLiteral("ServiceHospitalCode"));
        // Main and sub codes pass through the payment table's fit before they enter the key, so
        // the header and its details carry the same values.
        const QVariant mainCode = payment(QStringLiteral("MainHospitalCode"),
                                          row.text(QStringLiteral("MainHospitalCode")));
        const QVariant subCode = payment(QStringLiteral("SubHospitalCode"), service);
        // A number the year already holds under these hospitals is passed over,
        // so the import never stops on a key another service took.
        const QVariantList key = {
            NextFreeServiceNumber(state().ThisSubHospitalCode, mainCode.toString(),
                                  subCode.toString()),
            mainCode, subCode,
            payment(QStringLiteral("IDCardNumber"), row.text(QStringLiteral("IDCardNumber")))};
        if (!year.hospitalExists(service)) throw DataError(3021, NoHospitalText(service));
        header.run(
            db,
            QStringLiteral("INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, "
                           "SubHospitalCode, IDCardNumber, HospitalType, ServiceDate, "
                           "MedicalFee, OthersFee, TotalFee, UserRecord, TimeRecord, "
                           "NewDate, Deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            key + QVariantList{payment(QStringLiteral("HospitalType"), year.hospitalType(service)),
                               dateOrNull(dateOrFail(row, QStringLiteral("ServiceDate"))),
                               AmountValue(row.amountOr0(QStringLiteral("MedicalFee"))),
                               AmountValue(row.amountOr0(QStringLiteral("OthersFee"))),
                               AmountValue(row.amountOr0(QStringLiteral("TotalFee"))),
                               payment(QStringLiteral("UserRecord"), state().CurrentUser), today,
                               today});
        // place numbers only the non-empty slots, from 0: codes in slots 1 and 3 get
        // DiagnosisNumber 0 and 1.
        int place = 0;
        for (int i = 1; i <= kChronicServiceCodes; ++i) {
            const QString code = row.text(QStringLiteral("DiagnosisCode") + n(i));
            if (code.isEmpty()) continue;
            detail.run(db,
                       QStringLiteral("INSERT INTO ChronicDetail (TransactionNumber, "
                                      "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                                      "DiagnosisNumber, DiagnosisCode) VALUES (?, ?, ?, ?, ?, ?)"),
                       key + QVariantList{place++, details(QStringLiteral("DiagnosisCode"), code)});
        }
        // Counted once per row, however many details it produced.
        ++count;
    }
    CommitWriteTransaction(db);
    return count;
}

OtherPlatformMode ChronicPatientMode() {
    OtherPlatformMode mode;
    mode.formKey = QStringLiteral("FormImportChronicPatient");
    mode.table = kChronicPatientTable;
    mode.columns = ChronicPatientColumns();
    // notice is set for the registration mode only; both modes use kCannotImport when extraction
    // fails or the file is missing.
    mode.notice = true;
    mode.extractionMessage = kCannotImport;
    mode.missingFileMessage = kCannotImport;
    mode.completionThai = QStringLiteral("รับทะเบียนผู้ป่วยโรคเรื้อรังเข้า ");
    mode.check = [](const QSqlDatabase& file, ExchangeJobWindow&) {
        return CheckImportChronicPatient(file);
    };
    // The write's row count is returned as the WriteResult.
    mode.write = [](const QSqlDatabase& file, ExchangeJobWindow&) -> WriteResult {
        return ImportChronicPatients(file);
    };
    return mode;
}

OtherPlatformMode ChronicPaymentMode() {
    OtherPlatformMode mode;
    mode.formKey = QStringLiteral("FormImportChronicPayment");
    mode.table = kChronicPaymentTable;
    mode.columns = ChronicPaymentColumns();
    mode.extractionMessage = kCannotImport;
    mode.missingFileMessage = kCannotImport;
    mode.completionThai = QStringLiteral("รับข้อมูลการรักษาผู้ป่วยเรื้อรังเข้า ");
    // failureWithDescription is turned off for payments alone.
    mode.failureWithDescription = false;
    mode.check = [](const QSqlDatabase& file, ExchangeJobWindow&) {
        return CheckImportChronicPayment(file);
    };
    mode.write = [](const QSqlDatabase& file, ExchangeJobWindow&) -> WriteResult {
        return ImportChronicServices(file);
    };
    return mode;
}

}  // namespace vx::otherplatform
