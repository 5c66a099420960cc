/*
 * Reads, checks, saves and soft-deletes one month of outpatient totals, stored as a header row in
 * OutpatientHdr plus lab and service detail rows, all keyed by month, main hospital code and sub
 * hospital code. ReadMonth and ReadMonthDetails load the header and the details separately, and
 * PlaceDetails then fits the stored details onto the window's code rows by matching codes with
 * SameCode. CheckMonth runs the save checks in a fixed order and reports only the first failure.
 * SaveMonth writes the header through RunRecordSave and replaces every detail row, while
 * DeleteMonth only marks the header. Money moves as satang integers and is converted only at the
 * column.
 */
#include "outpatient/monthly/monthlyrecord.h"

#include "core/data/columnfacts.h"
#include "core/data/connections.h"
#include "core/data/dataaccess.h"
#include "core/data/recordset.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/forms/recordsave.h"
#include "core/state/sharedstate.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"
#include "core/values/multifunction.h"

namespace vx::monthly {

namespace {

// The three placeholders bind in the order MonthKey::values gives them (month, main code, sub
// code), so each query that appends this must pass key.values().
const QString kKeyCondition =
    QStringLiteral(" where Months = ? and MainHospitalCode = ? and SubHospitalCode = ?");

// Rows marked neither way count as not deleted.
QString notDeleted(const QString& column) {
    // The result is spliced into SQL text, so column must be a fixed column name, as it is at both
    // callers.
    return SqlDialect(DataConnection()).nullValue(column, QStringLiteral("0")) +
           QStringLiteral(" = 0");
}

// Cuts the caption's last two characters for the messages; a caption shorter than two gives an
// empty name rather than calling chopped with too large a count.
QString withoutLastTwo(const QString& caption) {
    return caption.size() >= 2 ? caption.chopped(2) : QString();
}

// Starts from the shared incomplete-field message in both languages; rowWithoutCode overwrites
// both texts with its own row message.
MonthProblem incomplete(int fieldId) {
    MonthProblem problem;
    problem.english = state().MsgIncompleteField.english;
    problem.thai = state().MsgIncompleteField.thai;
    problem.fieldId = fieldId;
    return problem;
}

// Uses the same text for both languages, marks the problem for the platform box, and keeps the row
// so the window can focus that row's box.
MonthProblem platform(const QString& text, int fieldId, int row) {
    MonthProblem problem;
    problem.box = MonthProblem::Box::Platform;
    problem.english = text;
    problem.thai = text;
    problem.fieldId = fieldId;
    problem.row = row;
    return problem;
}

// The first of rows that has no code, as the problem naming its row (counted
// from 1 in the message); nothing when every row has its code.
template <typename Rows>
std::optional<MonthProblem> rowWithoutCode(const Rows& rows, int fieldId, const QString& english,
                                           const QString& thai) {
    // Only the first row without a code is reported; for example, lab codes "01", "", "03" give
    // row 1, shown as "row 2" in the message.
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!rows[i].code.isEmpty()) continue;
        MonthProblem problem = incomplete(fieldId);
        problem.english = english.arg(i + 1);
        problem.thai = thai.arg(i + 1);
        problem.row = i;
        return problem;
    }
    return std::nullopt;
}

// Lab rows are checked before service rows, so when both tables have gaps only the lab gap is
// reported.
std::optional<MonthProblem> checkRowCodes(const MonthlyRecord& record) {
    if (auto lab = rowWithoutCode(record.labs, FieldLabColumn,
                                  QStringLiteral("Laboratory row %1 has no code in the Laboratory "
                                                 "table. The month cannot be saved."),
                                  QStringLiteral("ห้องตรวจแถวที่ %1 ไม่มีรหัสในตารางห้องตรวจ "
                                                 "ไม่สามารถบันทึกข้อมูลเดือนนี้ได้")))
        return lab;
    return rowWithoutCode(record.services, FieldPatientsColumn,
                          QStringLiteral("Service row %1 has no code in the Services table. "
                                         "The month cannot be saved."),
                          QStringLiteral("บริการแถวที่ %1 ไม่มีรหัสในตารางบริการ "
                                         "ไม่สามารถบันทึกข้อมูลเดือนนี้ได้"));
}

// Table and column go into the SQL text, so they are checked as plain identifiers first; rows are
// sorted by the dialect's numeric form of the code, then by the code text.
QList<CodeRow> readCodeRows(const QString& table, const QString& codeColumn) {
    RequirePlainIdentifier(table);
    RequirePlainIdentifier(codeColumn);
    const QSqlDatabase db = DataConnection();
    Recordset rows;
    OpenRecordset(db, rows,
                  QStringLiteral("select %1, Description from %2 order by %3, %1")
                      .arg(codeColumn, table, SqlDialect(db).numericValue(codeColumn)));
    QList<CodeRow> result;
    for (; !rows.eof(); rows.moveNext())
        result.append({GetFieldValue(rows, 0).toString(), GetFieldValue(rows, 1).toString()});
    return result;
}

// Amounts are held in satang integers everywhere else and become the column's amount only here.
void setAmount(Recordset& row, const QString& column, qint64 satang) {
    SetFieldValue(row, column, SatangToAmount(satang));
}

void writeKey(Recordset& row, const MonthKey& key) {
    SetFieldValue(row, QStringLiteral("Months"), key.month);
    SetFieldValue(row, QStringLiteral("MainHospitalCode"), key.mainHospitalCode);
    SetFieldValue(row, QStringLiteral("SubHospitalCode"), key.subHospitalCode);
}

// Status is always written as "S" and Deleted as 0 on every save, so a header row reused for this
// key is no longer marked deleted; TimeRecord changes on each save, NewDate only when the row is
// new.
void writeHeader(Recordset& row, bool isNew, const MonthlyRecord& record, const QString& user,
                 const QDate& today) {
    writeKey(row, record.key);
    SetFieldValue(row, QStringLiteral("HospitalType"), record.hospitalType);
    SetFieldValue(row, QStringLiteral("Status"), QStringLiteral("S"));
    setAmount(row, QStringLiteral("TotalFee"), record.totalFeeSatang);
    setAmount(row, QStringLiteral("TotalAmount"), record.totalPaidSatang);
    setAmount(row, QStringLiteral("NetAmount"), record.netSatang);
    SetFieldValue(row, QStringLiteral("NumberOfIllness"), record.illness);
    SetFieldValue(row, QStringLiteral("NumberOfAccident"), record.accident);
    SetFieldValue(row, QStringLiteral("NumberOfVisitor"), record.allVisitors);
    SetFieldValue(row, QStringLiteral("NumberOfOthersService"), record.personsServed);
    SetFieldValue(row, QStringLiteral("Minis"), record.minis);
    SetFieldValue(row, QStringLiteral("Region"), record.region);
    SetFieldValue(row, QStringLiteral("Deleted"), 0);
    SetFieldValue(row, QStringLiteral("UserRecord"), user);
    SetFieldValue(row, QStringLiteral("TimeRecord"), today);
    if (isNew) SetFieldValue(row, QStringLiteral("NewDate"), today);
}

// One detail row for each of rows, under the month's key, in one batch.
template <typename Rows, typename Write>
void appendDetails(const QString& table, const MonthKey& key, const Rows& rows, Write write) {
    // "where 1 = 2" opens an empty recordset that still carries the table's columns, used only to
    // add rows; batch mode holds them until updateBatch writes them together.
    Recordset detail;
    OpenRecordset(DataConnection(), detail,
                  QStringLiteral("select * from ") + table + QStringLiteral(" where 1 = 2"));
    detail.setBatchMode(true);
    for (const auto& row : rows) {
        detail.addNew();
        writeKey(detail, key);
        write(detail, row);
        detail.update();
    }
    detail.updateBatch();
}

// Every detail row of the month is replaced, also rows that an earlier
// header left behind, so that the month holds exactly the rows written now.
void replaceDetails(const MonthlyRecord& record) {
    // The deletes must run before the appends; without them a second save of the same month would
    // add a second set of detail rows.
    const QSqlDatabase db = DataConnection();
    const QVariantList key = record.key.values();
    ExecuteSql(db, QStringLiteral("delete from OutpatientLabDtl") + kKeyCondition, key);
    ExecuteSql(db, QStringLiteral("delete from OutpatientServicesDtl") + kKeyCondition, key);

    appendDetails(QStringLiteral("OutpatientLabDtl"), record.key, record.labs,
                  [](Recordset& detail, const LabRow& lab) {
                      SetFieldValue(detail, QStringLiteral("LabCode"), lab.code);
                      SetFieldValue(detail, QStringLiteral("NumberOfPatients"), lab.patients);
                  });
    appendDetails(QStringLiteral("OutpatientServicesDtl"), record.key, record.services,
                  [](Recordset& detail, const ServiceRow& service) {
                      SetFieldValue(detail, QStringLiteral("ServiceCode"), service.code);
                      SetFieldValue(detail, QStringLiteral("NumberOfPatients"), service.patients);
                      setAmount(detail, QStringLiteral("ServiceFee"), service.feeSatang);
                      setAmount(detail, QStringLiteral("AmountPatientPaid"), service.paidSatang);
                  });
}

// Counts are read as numbers and rounded, so a stored 12.0 becomes 12.
qint64 count(const Recordset& row, const char* column) {
    return qRound64(GetFieldValue(row, QString::fromLatin1(column)).toDouble());
}

// Converts the stored amount into satang so that comparisons and sums stay in integers.
qint64 satang(const Recordset& row, const char* column) {
    return AmountSatang(GetFieldValue(row, QString::fromLatin1(column)));
}

QString text(const Recordset& row, const char* column) {
    return GetFieldValue(row, QString::fromLatin1(column)).toString();
}

// The column order is fixed by the selects of OwnNetworkHospital and ServiceHospital: main code,
// main name, network code, network name, type, region and the RegimentCode column as minis.
std::optional<HospitalPreset> presetFromCurrentRow(bool found) {
    if (!found) return std::nullopt;
    const QVariantList& row = state().CurrentRow;
    HospitalPreset preset;
    preset.mainCode = row.value(0).toString();
    preset.mainName = row.value(1).toString();
    preset.networkCode = row.value(2).toString();
    preset.networkName = row.value(3).toString();
    preset.hospitalType = row.value(4).toString();
    preset.region = row.value(5).toString();
    preset.minis = row.value(6).toString();
    return preset;
}

}  // namespace

// The order must match the placeholders of kKeyCondition.
QVariantList MonthKey::values() const {
    return {month, mainHospitalCode, subHospitalCode};
}

// The month text is turned into a full date by putting day 01 before it; a blank text gives an
// invalid date without parsing.
QDate MonthFirstDay(const QString& monthText) {
    if (monthText.trimmed().isEmpty()) return {};
    return ParseDateText(QStringLiteral("01/") + monthText.trimmed(), QStringLiteral("D"));
}

// An invalid date gives an empty text instead of calling MultiFunction.
QString MonthText(const QDate& month) {
    if (!month.isValid()) return {};
    return MultiFunction(QStringLiteral("Month"), month).toString();
}

// Each check returns at once, so the order decides which field gets focus; a zero allVisitors
// focuses the illness box. A lab row passes when its patients equal allVisitors (30 of 30) and
// fails above it (31 of 30). A service row needs patients and some amount together or neither: 5
// patients with fee and paid both 0 fails, an all-zero row passes.
std::optional<MonthProblem> CheckMonth(const QString& monthText, const MonthlyRecord& record,
                                       const QStringList& labCaptions,
                                       const QStringList& serviceCaptions) {
    if (monthText.isEmpty()) return incomplete(FieldMonth);
    if (record.key.mainHospitalCode.isEmpty()) return incomplete(FieldMainHospital);
    if (record.key.subHospitalCode.isEmpty()) return incomplete(FieldNetworkHospital);
    if (record.allVisitors == 0) return incomplete(FieldIllness);
    if (record.personsServed == 0) return incomplete(FieldPersonsServed);
    if (record.netSatang == 0)
        return platform(QStringLiteral("ท่านไม่ได้กรอกค่าบริการ"), FieldPatientsColumn, 0);
    for (int i = 0; i < kLabRows; ++i) {
        if (record.labs[i].patients <= record.allVisitors) continue;
        return platform(QStringLiteral("จำนวนการใช้บริการห้องตรวจ '") +
                            withoutLastTwo(labCaptions.value(i)) +
                            QStringLiteral("' มากกว่าจำนวนการใช้บริการทั้งหมด"),
                        FieldLabColumn, i);
    }
    for (int j = 0; j < kServiceRows; ++j) {
        const ServiceRow& row = record.services[j];
        const bool amounts = row.feeSatang != 0 || row.paidSatang != 0;
        const bool patients = row.patients != 0;
        if (amounts == patients) continue;
        return platform(QStringLiteral("บริการ '") + withoutLastTwo(serviceCaptions.value(j)) +
                            (amounts ? QStringLiteral("' มีค่าใช้จ่ายแต่ไม่มีผู้ใช้บริการ")
                                     : QStringLiteral("' มีผู้ใช้บริการแต่ไม่มีค่าใช้จ่าย")),
                        FieldPatientsColumn, j);
    }
    return checkRowCodes(record);
}

QList<CodeRow> ReadLaboratories() {
    // The agency's server names the code column LaboratoryCode; the database's
    // own key says which name this one has.
    const QStringList key = PrimaryKeyColumns(DataConnection(), QStringLiteral("Laboratory"));
    // The first key column is used; with no key reported the name LabCode is assumed.
    return readCodeRows(QStringLiteral("Laboratory"),
                        key.isEmpty() ? QStringLiteral("LabCode") : key.first());
}

QList<CodeRow> ReadServices() {
    return readCodeRows(QStringLiteral("Services"), QStringLiteral("ServiceCode"));
}

// This query does not filter on Deleted, so a soft-deleted month still loads. The codes are taken
// from the stored row, replacing the spelling of the key that was asked for; only the month stays
// as given.
std::optional<MonthlyRecord> ReadMonth(const MonthKey& key) {
    const QSqlDatabase db = DataConnection();
    Recordset header;
    OpenRecordset(db, header, QStringLiteral("select * from OutpatientHdr") + kKeyCondition,
                  key.values());
    if (header.recordCount() == 0) return std::nullopt;
    MonthlyRecord record;
    record.key = key;
    record.key.mainHospitalCode = text(header, "MainHospitalCode");
    record.key.subHospitalCode = text(header, "SubHospitalCode");
    record.hospitalType = text(header, "HospitalType");
    record.totalFeeSatang = satang(header, "TotalFee");
    record.totalPaidSatang = satang(header, "TotalAmount");
    record.netSatang = satang(header, "NetAmount");
    record.illness = count(header, "NumberOfIllness");
    record.accident = count(header, "NumberOfAccident");
    record.allVisitors = count(header, "NumberOfVisitor");
    record.personsServed = count(header, "NumberOfOthersService");
    record.minis = text(header, "Minis");
    record.region = text(header, "Region");
    return record;
}

// Rows come back in no set order; PlaceDetails places them by code, so the order does not matter.
StoredDetails ReadMonthDetails(const MonthKey& key) {
    const QSqlDatabase db = DataConnection();
    StoredDetails details;
    Recordset labs;
    OpenRecordset(
        db, labs,
        QStringLiteral("select LabCode, NumberOfPatients from OutpatientLabDtl") + kKeyCondition,
        key.values());
    for (; !labs.eof(); labs.moveNext())
        details.labs.append({text(labs, "LabCode"), count(labs, "NumberOfPatients")});
    Recordset services;
    OpenRecordset(db, services,
                  QStringLiteral("select ServiceCode, NumberOfPatients, ServiceFee, "
                                 "AmountPatientPaid from OutpatientServicesDtl") +
                      kKeyCondition,
                  key.values());
    for (; !services.eof(); services.moveNext())
        details.services.append({text(services, "ServiceCode"), count(services, "NumberOfPatients"),
                                 satang(services, "ServiceFee"),
                                 satang(services, "AmountPatientPaid")});
    return details;
}

// Codes match when equal after trimming, or when both parse as the same integer: "07" matches "7",
// "A7" does not; a blank code matches nothing, not even another blank.
bool SameCode(const QString& a, const QString& b) {
    const QString left = a.trimmed();
    const QString right = b.trimmed();
    if (left.isEmpty() || right.isEmpty()) return false;
    if (left == right) return true;
    bool leftNumber = false;
    bool rightNumber = false;
    const qlonglong l = left.toLongLong(&leftNumber);
    const qlonglong r = right.toLongLong(&rightNumber);
    return leftNumber && rightNumber && l == r;
}

// Every row is zeroed first, keeping its code, so rows with no stored detail show zero. Each
// stored detail fills the first row whose code matches; details with no matching row are dropped,
// and two details for the same row leave the later one.
void PlaceDetails(MonthlyRecord& record, const StoredDetails& details) {
    for (LabRow& lab : record.labs) lab.patients = 0;
    for (ServiceRow& service : record.services) service = {service.code, 0, 0, 0};
    for (const LabRow& stored : details.labs)
        for (LabRow& lab : record.labs)
            if (SameCode(lab.code, stored.code)) {
                lab.patients = stored.patients;
                break;
            }
    for (const ServiceRow& stored : details.services)
        for (ServiceRow& service : record.services)
            if (SameCode(service.code, stored.code)) {
                service = {service.code, stored.patients, stored.feeSatang, stored.paidSatang};
                break;
            }
}

// Unlike ReadMonth, only headers not marked deleted count here.
bool MonthRecorded(const MonthKey& key) {
    Recordset header;
    OpenRecordset(DataConnection(), header,
                  QStringLiteral("select Months from OutpatientHdr") + kKeyCondition +
                      QStringLiteral(" and ") + notDeleted(QStringLiteral("Deleted")),
                  key.values());
    return header.recordCount() > 0;
}

// The header is looked up by the month's key alone, and the details are replaced whether the
// header row is new or not, since the flag is ignored.
bool SaveMonth(const MonthlyRecord& record, const QString& user, const QDate& today) {
    RecordSave save;
    save.keyQuery = QStringLiteral("select * from OutpatientHdr") + kKeyCondition;
    save.keyValues = record.key.values();
    save.writeFields = [&](Recordset& row, bool isNew) {
        writeHeader(row, isNew, record, user, today);
    };
    save.writeDetails = [&](bool) { replaceDetails(record); };
    return RunRecordSave(save);
}

// Deletion only marks the header; its detail rows stay until a later save of the same key replaces
// them.
bool DeleteMonth(const MonthKey& key, const QString& privilegeKey) {
    RecordDelete deletion;
    deletion.privilegeKey = privilegeKey;
    deletion.remove = [&] {
        ExecuteSql(DataConnection(),
                   QStringLiteral("update OutpatientHdr set Deleted = 1") + kKeyCondition,
                   key.values());
    };
    return RunRecordDelete(deletion);
}

// The left joins keep months whose hospital codes have no name row, with a null name; rows are
// ordered by Months descending, then by sub hospital code.
QString MonthListQuery() {
    return QStringLiteral(
               "select OutpatientHdr.Months, OutpatientHdr.SubHospitalCode, SubHospital.FullName "
               "as SubHospitalName, OutpatientHdr.MainHospitalCode, MainHospital.FullName as "
               "MainHospitalName from OutpatientHdr left join MainHospital on "
               "OutpatientHdr.MainHospitalCode = MainHospital.MainHospitalCode left join "
               "SubHospital on OutpatientHdr.SubHospitalCode = SubHospital.SubHospitalCode "
               "where ") +
           notDeleted(QStringLiteral("OutpatientHdr.Deleted")) +
           QStringLiteral(" order by OutpatientHdr.Months desc, OutpatientHdr.SubHospitalCode");
}

// Takes the lowest-coded own hospital of type MAIN and fills only the main code and name.
std::optional<HospitalPreset> OwnMainHospital() {
    const bool found = LoadCurrentRow(QStringLiteral(
        "select SubHospitalCode, FullName from SubHospital where ThisHospital = 1 and "
        "HospitalType = 'MAIN' order by SubHospitalCode"));
    if (!found) return std::nullopt;
    HospitalPreset preset;
    preset.mainCode = state().CurrentRow.value(0).toString();
    preset.mainName = state().CurrentRow.value(1).toString();
    return preset;
}

// Takes the lowest-coded own hospital that is not of type MAIN, with its region from its province.
std::optional<HospitalPreset> OwnNetworkHospital() {
    return presetFromCurrentRow(LoadCurrentRow(QStringLiteral(
        "select SubHospital.MainHospitalCode, MainHospital.FullName, SubHospital.SubHospitalCode, "
        "SubHospital.FullName, SubHospital.HospitalType, Province.RegionCode, "
        "SubHospital.RegimentCode from SubHospital left join MainHospital on "
        "SubHospital.MainHospitalCode = MainHospital.MainHospitalCode left join Province on "
        "SubHospital.ProvinceCode = Province.ProvinceCode where SubHospital.ThisHospital = 1 and "
        "SubHospital.HospitalType <> 'MAIN' order by SubHospital.SubHospitalCode")));
}

// An empty code returns nothing without a query; the main hospital name is selected as an empty
// text, so the preset's mainName stays blank.
std::optional<HospitalPreset> ServiceHospital(const QString& code) {
    if (code.isEmpty()) return std::nullopt;
    return presetFromCurrentRow(LoadCurrentRow(
        QStringLiteral("select SubHospital.MainHospitalCode, '', SubHospital.SubHospitalCode, "
                       "SubHospital.FullName, SubHospital.HospitalType, Province.RegionCode, "
                       "SubHospital.RegimentCode from SubHospital left join Province on "
                       "SubHospital.ProvinceCode = Province.ProvinceCode where "
                       "SubHospital.SubHospitalCode = ?"),
        {code}));
}

}  // namespace vx::monthly
