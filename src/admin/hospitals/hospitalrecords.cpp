/*
 * Reads and prepares hospital rows for the hospital windows: this year's SubHospital table, the
 * national list TempImportHospital, and the Regiment, District and Province code tables.
 * detailsQuery builds one fixed column list for either hospital table, and firstDetails turns the
 * first row it yields into a HospitalDetails, so the loaders differ only in their WHERE clause.
 * The remaining helpers decide what a row is stored as: its code suffix, its short name, and
 * whether it may be deleted.
 */
#include "admin/hospitals/hospitalrecords.h"

#include "admin/codeusage/codeusage.h"
#include "core/data/dataaccess.h"
#include "core/data/fieldconvert.h"
#include "core/data/recordset.h"
#include "core/state/sharedstate.h"
#include "yeardata/schema/schema.h"

namespace vx {

namespace {

// Only codes of exactly this length take the S or T suffix in StoredHospitalCode.
constexpr int kNationalCodeLength = 9;

// The columns of a hospital with its three names, over table t left-joined
// with the code tables.
QString detailsQuery(const QString& table, const QString& subCodeColumn) {
    // %1 is the table and %2 the expression returned as SubHospitalCode; firstDetails reads the
    // columns by position, so their order here and the indexes there must change together.
    return QStringLiteral(
               "SELECT t.MainHospitalCode, %2 AS SubHospitalCode, t.ShortName, t.FullName, "
               "t.RegimentCode, Regiment.Description, t.HospitalType, t.HospitalType2Code, "
               "t.Address, t.DistrictCode, District.DistrictName, t.ProvinceCode, "
               "Province.ProvinceName, t.Telephone, t.Fax FROM %1 t "
               "LEFT JOIN Regiment ON t.RegimentCode = Regiment.RegimentCode "
               "LEFT JOIN District ON t.DistrictCode = District.DistrictCode "
               "LEFT JOIN Province ON t.ProvinceCode = Province.ProvinceCode ")
        .arg(table, subCodeColumn);
}

// Only the row the recordset stands on is read. A zero from OpenRecordset gives nullopt, so
// callers never see a half-filled HospitalDetails.
std::optional<HospitalDetails> firstDetails(const QString& sql, const QVariantList& values) {
    Recordset rows;
    if (OpenRecordset(DataConnection(), rows, sql, values) == 0) return std::nullopt;
    auto text = [&](int index) { return rows.value(index).toString(); };
    HospitalDetails d;
    d.mainHospitalCode = text(0);
    d.subHospitalCode = text(1);
    d.shortName = text(2);
    d.fullName = text(3);
    d.regimentCode = text(4);
    d.regimentName = text(5);
    d.hospitalType = text(6);
    d.hospitalType2Code = text(7);
    d.address = text(8);
    d.districtCode = text(9);
    d.districtName = text(10);
    d.provinceCode = text(11);
    d.provinceName = text(12);
    d.telephone = text(13);
    d.fax = text(14);
    return d;
}

}  // namespace

// Rows are ordered by SubHospitalCode, so with several MAIN rows the code comes from the one with
// the lowest sub code.
QString YearMainHospitalCode() {
    Recordset rows;
    if (OpenRecordset(DataConnection(), rows,
                      QStringLiteral("SELECT MainHospitalCode FROM SubHospital WHERE "
                                     "HospitalType = ? ORDER BY SubHospitalCode"),
                      {kTypeMain}) == 0)
        return {};
    return rows.value(0).toString();
}

// kTypeMain is bound in both branches: the main edition takes the own MAIN row, and any other
// edition takes the own row whose type differs from MAIN.
std::optional<HospitalDetails> LoadOwnHospital(const QString& editionCode) {
    const QString condition =
        editionCode == kEditionMain
            ? QStringLiteral("WHERE t.ThisHospital = 1 AND t.HospitalType = ?")
            : QStringLiteral("WHERE t.ThisHospital = 1 AND t.HospitalType <> ?");
    return firstDetails(
        detailsQuery(QStringLiteral("SubHospital"), QStringLiteral("t.SubHospitalCode")) +
            condition,
        {kTypeMain});
}

// The same columns as LoadOwnHospital, chosen by the sub code alone.
std::optional<HospitalDetails> LoadHospitalByCode(const QString& subHospitalCode) {
    return firstDetails(
        detailsQuery(QStringLiteral("SubHospital"), QStringLiteral("t.SubHospitalCode")) +
            QStringLiteral("WHERE t.SubHospitalCode = ?"),
        {subHospitalCode});
}

// An empty code, or one equal to excludedCode, returns nullopt without a query. National rows pass
// t.MainHospitalCode as their sub code, so both codes of the result are equal.
std::optional<HospitalDetails> LookupNationalHospital(const QString& code,
                                                      const QString& excludedCode) {
    if (code.isEmpty() || code == excludedCode) return std::nullopt;
    return firstDetails(
        detailsQuery(QStringLiteral("TempImportHospital"), QStringLiteral("t.MainHospitalCode")) +
            QStringLiteral("WHERE t.MainHospitalCode = ?"),
        {code});
}

// The name comes from the shared state's CurrentRow, which LoadCurrentRow fills, so each call
// replaces whatever row it held before.
std::optional<QString> CodeTableName(CodeTable table, const QString& code) {
    if (code.isEmpty()) return std::nullopt;
    QString sql;
    switch (table) {
        case CodeTable::Regiment:
            sql = QStringLiteral("SELECT Description FROM Regiment WHERE RegimentCode = ?");
            break;
        case CodeTable::District:
            sql = QStringLiteral("SELECT DistrictName FROM District WHERE DistrictCode = ?");
            break;
        case CodeTable::Province:
            sql = QStringLiteral("SELECT ProvinceName FROM Province WHERE ProvinceCode = ?");
            break;
    }
    if (!LoadCurrentRow(sql, {code})) return std::nullopt;
    return state().CurrentRow.value(0).toString();
}

// For example, "123456789" stored as SUB becomes "123456789S" and as SUPRA "123456789T", while a
// MAIN row or a 10-character code stays unchanged.
QString StoredHospitalCode(const QString& code, const QString& hospitalType) {
    if (code.size() != kNationalCodeLength) return code;
    if (hospitalType == kTypeSub) return code + QLatin1Char('S');
    if (hospitalType == kTypeSupra) return code + QLatin1Char('T');
    return code;
}

QString HospitalUsageMessage(const QString& subHospitalCode) {
    // The list is built once, on the first call. COALESCE counts a row whose Deleted is NULL as
    // live, and both outpatient tables share one message.
    static const QList<CodeUsage> usages = [] {
        const QString column = QStringLiteral("SubHospitalCode");
        const QString live = QStringLiteral("COALESCE(Deleted, 0) = 0");
        const QString outpatient = QStringLiteral(
            "ไม่สามารถลบข้อมูลของโรงพยาบาลนี้ได้ เนื่องจากโรงพยาบาลนี้ถูกใช้อยู่ในรายการให้บริการผู้ป่วยนอก");
        return QList<CodeUsage>{
            {QStringLiteral("OutpatientHdr"), column, live, outpatient},
            {QStringLiteral("OutpatientHdr2"), column, live, outpatient},
            {QStringLiteral("InpatientHdr"), column, live,
             QStringLiteral(
                 "ไม่สามารถลบข้อมูลของโรงพยาบาลนี้ได้ เนื่องจากโรงพยาบาลนี้ถูกใช้อยู่ในรายการให้บริการผู้ป่วยใน")},
            {QStringLiteral("ChronicPatient"), column, live,
             QStringLiteral(
                 "ไม่สามารถลบข้อมูลของโรงพยาบาลนี้ได้ เนื่องจากโรงพยาบาลนี้ถูกใช้อยู่ในทะเบียนผู้ป่วยเรื้อรัง")},
            {QStringLiteral("ChronicPayment"), column, live,
             QStringLiteral(
                 "ไม่สามารถลบข้อมูลของโรงพยาบาลนี้ได้ เนื่องจากโรงพยาบาลนี้ถูกใช้อยู่ในรายการให้บริการผู้ป่วยเรื้อรัง")},
        };
    }();
    return CodeUsageMessage(usages, subHospitalCode);
}

// A short name that is not empty is kept whole; only an empty one is filled from the full name.
QString ShortNameToStore(const QString& shortName, const QString& fullName) {
    if (!shortName.isEmpty()) return shortName;
    // The short name's column is shorter than a full name's: the name is cut to
    // fit, as the national list cuts it.
    return LeftCharacters(fullName, schema::columnTextLength(QStringLiteral("SubHospital"),
                                                             QStringLiteral("ShortName")));
}

}  // namespace vx
