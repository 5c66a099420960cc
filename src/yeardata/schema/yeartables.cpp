// The tables of a service year's database, columns in template order.

#include "yeardata/schema/columnbuilders.h"

namespace vx::schema {

using namespace build;

namespace {

// These four columns open every transaction-keyed table, in this order. The tables' primary keys
// name them.
std::vector<ColumnDef> transactionKeyColumns() {
    return {integer("TransactionNumber"), text("MainHospitalCode", kHospitalCode),
            text("SubHospitalCode", kHospitalCode), text("IDCardNumber", kIdCard)};
}

// rest is taken by value and appended after the key. withTransactionKey({HN}) gives
// TransactionNumber, MainHospitalCode, SubHospitalCode, IDCardNumber, HN.
std::vector<ColumnDef> withTransactionKey(std::vector<ColumnDef> rest) {
    std::vector<ColumnDef> columns = transactionKeyColumns();
    columns.insert(columns.end(), rest.begin(), rest.end());
    return columns;
}

// Received-row marks that only the agency's year schema has.
void addReceiptColumns(std::vector<ColumnDef>& columns) {
    // The three columns are appended at the end. A caller must add them after every other column,
    // or later columns would land behind them.
    columns.push_back(only(date("ReceiveDate"), Presence::AgencyOnly));
    columns.push_back(only(flag("ReceivedOnce"), Presence::AgencyOnly));
    columns.push_back(only(flag("OnTime"), Presence::AgencyOnly));
}

// SubHospital and MainHospital both copy these nine columns in this order, right after their type
// columns.
std::vector<ColumnDef> hospitalDetailColumns() {
    return {text("FullName", kPersonName),
            text("ShortName", 50),
            text("RegimentCode", kShortCode),
            text("Address", kDescription),
            text("DistrictCode", kCode),
            text("ProvinceCode", kShortCode),
            text("Telephone", 30),
            text("Fax", 30),
            text("Account", 30)};
}

void hospitalTables(std::vector<TableDef>& t) {
    // SubHospital's order is: both hospital codes, the two type columns, the shared details, then
    // ThisHospital.
    std::vector<ColumnDef> sub = {
        text("SubHospitalCode", kHospitalCode), text("MainHospitalCode", kHospitalCode),
        text("HospitalType", kHospitalType), text("HospitalType2Code", kShortCode)};
    for (const ColumnDef& c : hospitalDetailColumns()) sub.push_back(c);
    sub.push_back(flagDefault0("ThisHospital"));
    // The general key is SubHospitalCode alone. agencyKey is set through t.back(), so it must
    // follow this push_back.
    t.push_back(table("SubHospital", sub, {"SubHospitalCode"}));
    // The agency holds every main hospital's rows: a supra hospital sent by two
    // main hospitals is two rows.
    t.back().agencyKey = names({"MainHospitalCode", "SubHospitalCode"});

    std::vector<ColumnDef> main = {text("MainHospitalCode", kHospitalCode),
                                   text("HospitalType", kHospitalType),
                                   text("HospitalType2Code", kShortCode)};
    for (const ColumnDef& c : hospitalDetailColumns()) main.push_back(c);
    // OldCode follows the shared details, making the last column match TempImportHospital's.
    main.push_back(text("OldCode", kHospitalCode));
    t.push_back(table("MainHospital", main, {"MainHospitalCode"}));

    // Holds the same thirteen columns and widths as MainHospital, but in another order. Matching
    // the two by position would pair ShortName with HospitalType.
    t.push_back(table("TempImportHospital",
                      {text("MainHospitalCode", kHospitalCode), text("ShortName", 50),
                       text("FullName", kPersonName), text("HospitalType", kHospitalType),
                       text("HospitalType2Code", kShortCode), text("RegimentCode", kShortCode),
                       text("Address", kDescription), text("DistrictCode", kCode),
                       text("ProvinceCode", kShortCode), text("Telephone", 30), text("Fax", 30),
                       text("Account", 30), text("OldCode", kHospitalCode)},
                      {"MainHospitalCode"}));
    // Keyed on the 9-digit code. Both code columns take the kHospitalCode width.
    t.push_back(
        table("HospitalCodeTrans",
              {text("HospitalCode9Digit", kHospitalCode), text("HospitalCode7Digit", kHospitalCode),
               text("HospitalName", kPersonName), text("Remark", 50)},
              {"HospitalCode9Digit"}));
}

// Each lookup table is keyed on its own code column, which is listed first.
void codeTables(std::vector<TableDef>& t) {
    t.push_back(table("Regiment",
                      {text("RegimentCode", kShortCode), text("Description", kDescription)},
                      {"RegimentCode"}));
    t.push_back(table("District", {text("DistrictCode", kCode), text("DistrictName", kPersonName)},
                      {"DistrictCode"}));
    t.push_back(table("Province",
                      {text("ProvinceCode", kShortCode), text("ProvinceName", kPersonName),
                       text("RegionCode", kShortCode)},
                      {"ProvinceCode"}));
    t.push_back(table("Region", {text("RegionCode", kShortCode), text("RegionName", kPersonName)},
                      {"RegionCode"}));
    t.push_back(
        table("Doctor", {text("DoctorCode", 15), text("DoctorName", kPersonName)}, {"DoctorCode"}));
    t.push_back(
        table("Ward", {text("WardCode", kCode), text("Description", kDescription)}, {"WardCode"}));
    t.push_back(table("DiagnosisType",
                      {text("DiagnosisTypeCode", kShortCode), text("Description", kDescription)},
                      {"DiagnosisTypeCode"}));
    t.push_back(
        table("DistributionStatus",
              {text("DistributionStatusCode", kShortCode), text("Description", kDescription)},
              {"DistributionStatusCode"}));
    t.push_back(table("DistributionType",
                      {text("DistributionTypeCode", kShortCode), text("Description", kDescription)},
                      {"DistributionTypeCode"}));
    // ChronicDiseaseCode has width 12 here, as in ChronicDisease, whose key it names.
    t.push_back(table("ICD10",
                      {text("ICD10Code", kIcdCode), text("Description", kDescription),
                       byte("IsChronicDisease"), text("ChronicDiseaseCode", 12), byte("IsLocked")},
                      {"ICD10Code"}));
    t.push_back(table(
        "ICD9CM", {text("ICD9Code", kIcdCode), text("Description", kDescription), byte("IsLocked")},
        {"ICD9Code"}));
    // Point is stored as ColumnType::Single.
    t.push_back(table("ChronicDisease",
                      {text("ChronicDiseaseCode", 12), text("Description", kDescription),
                       of("Point", ColumnType::Single)},
                      {"ChronicDiseaseCode"}));
    t.push_back(
        table("MedicalServiceFee",
              {text("MedicalServiceFeeCode", kShortCode), text("Description", kDescription)},
              {"MedicalServiceFeeCode"}));
    t.push_back(table(
        "MedicalOutpatientServiceFee",
        {text("MedicalOutpatientServiceFeeCode", kShortCode), text("Description", kDescription)},
        {"MedicalOutpatientServiceFeeCode"}));
    // The code column differs by name between schemas: LabCode is AccessOnly and LaboratoryCode is
    // AgencyOnly. Description is in both.
    TableDef lab = table("Laboratory",
                         {only(text("LabCode", kShortCode), Presence::AccessOnly),
                          only(text("LaboratoryCode", kShortCode), Presence::AgencyOnly),
                          text("Description", kDescription)},
                         {"LabCode"});
    t.push_back(lab);
    t.push_back(table("Services",
                      {text("ServiceCode", kShortCode), text("Description", kDescription)},
                      {"ServiceCode"}));
}

void chronicTables(std::vector<TableDef>& t) {
    // Patient is keyed on the card number alone, so each card appears once.
    t.push_back(table("Patient",
                      {text("IDCardNumber", kIdCard), text("PrefixName", 30),
                       text("Name", kPersonName), text("LastName", kPersonName), text("Sex", 1),
                       date("BirthDate"), date("CardStartDate"), date("CardExpiryDate"),
                       text("MainHospitalCode", kHospitalCode), text("DistrictCode", kCode)},
                      {"IDCardNumber"}));
    // ChronicPatient is keyed on both hospital codes and the card, so one card can be registered
    // under several hospital pairs. The views read only rows with Deleted = 0.
    t.push_back(table(
        "ChronicPatient",
        {text("MainHospitalCode", kHospitalCode), text("SubHospitalCode", kHospitalCode),
         text("IDCardNumber", kIdCard), text("Name", kPersonName), text("HN", 15), text("Sex", 1),
         date("CardStartDate"), date("CardExpiryDate"), date("BirthDate"), text("Status", 1),
         text("Available", 1), text("Orders", kCode), text("Minis", kShortCode),
         text("Region", kShortCode), text("HospitalType", kHospitalType), date("NewDate"),
         date("EditDate"), text("EditBy", kUserName), flagDefault0("Deleted")},
        {"MainHospitalCode", "SubHospitalCode", "IDCardNumber"}));
    // The key includes ChronicDiseaseCode, so a patient has at most one row per disease under a
    // hospital pair. Each DiseaseN sum in v_ChronicPatientDiagnosis is therefore 0 or 1.
    t.push_back(
        table("ChronicDiagnosis",
              {text("MainHospitalCode", kHospitalCode), text("SubHospitalCode", kHospitalCode),
               text("IDCardNumber", kIdCard), text("ChronicDiseaseCode", 12),
               text("DoctorCode", 15), date("DiagnosisDate")},
              {"MainHospitalCode", "SubHospitalCode", "IDCardNumber", "ChronicDiseaseCode"}));
    // ChronicPayment's key is TransactionNumber plus both hospital codes, without IDCardNumber,
    // unlike the inpatient tables.
    std::vector<ColumnDef> payment = {integer("TransactionNumber"),
                                      text("MainHospitalCode", kHospitalCode),
                                      text("SubHospitalCode", kHospitalCode),
                                      text("HospitalType", kHospitalType),
                                      text("IDCardNumber", kIdCard),
                                      text("Available", 1),
                                      text("Status", 1),
                                      date("ServiceDate"),
                                      amount("MedicalFee"),
                                      amount("OthersFee"),
                                      amount("TotalFee"),
                                      flagDefault0("Deleted"),
                                      text("UserRecord", kUserName),
                                      date("TimeRecord"),
                                      date("NewDate")};
    // The receipt columns are added last, after NewDate.
    addReceiptColumns(payment);
    t.push_back(table("ChronicPayment", payment,
                      {"TransactionNumber", "MainHospitalCode", "SubHospitalCode"}));
    // ChronicDetail's key repeats ChronicPayment's three key columns plus DiagnosisNumber.
    // topChronic matches header and detail on exactly those three.
    t.push_back(
        table("ChronicDetail",
              {integer("TransactionNumber"), text("MainHospitalCode", kHospitalCode),
               text("SubHospitalCode", kHospitalCode), text("IDCardNumber", kIdCard),
               integer("DiagnosisNumber"), text("DiagnosisCode", kIcdCode)},
              {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "DiagnosisNumber"}));
}

void inpatientTables(std::vector<TableDef>& t) {
    // After withTransactionKey, index 3 is IDCardNumber, which is where the insert below places
    // HospitalType.
    std::vector<ColumnDef> hdr = withTransactionKey({text("HN", 15),
                                                     text("Sex", 1),
                                                     text("Status", 1),
                                                     text("Name", kPersonName),
                                                     date("CardStartDate"),
                                                     date("CardExpiryDate"),
                                                     date("BirthDate"),
                                                     text("AN", 15),
                                                     date("AdmitDate"),
                                                     date("OutDate"),
                                                     integer("NumberOfDays"),
                                                     text("DoctorPatientCode", 15),
                                                     text("WardCode", kCode),
                                                     text("DistributionStatusCode", kShortCode),
                                                     text("DistributionTypeCode", kShortCode),
                                                     amount("TotalSocialPaid"),
                                                     amount("TotalPatientPaid"),
                                                     amount("TotalInsurancePaid"),
                                                     amount("TotalOthersPaid"),
                                                     amount("GrandTotal"),
                                                     flagDefault0("Deleted"),
                                                     text("TRANSF_NO", kHospitalCode),
                                                     text("UserRecord", kUserName),
                                                     date("TimeRecord"),
                                                     date("NewDate")});
    // HospitalType sits between SubHospitalCode and IDCardNumber.
    hdr.insert(hdr.begin() + 3, text("HospitalType", kHospitalType));
    // Called after the insert, so the receipt columns still end the list.
    addReceiptColumns(hdr);
    // indexes is assigned through t.back(), so it has to come right after this push_back.
    t.push_back(
        table("InpatientHdr", hdr,
              {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "IDCardNumber"}));
    // A person's stays (the duplicate check) and the admission list's order.
    t.back().indexes = {{QStringLiteral("IDCardNumber"), QStringLiteral("AdmitDate")},
                        {QStringLiteral("SubHospitalCode"), QStringLiteral("TransactionNumber")}};
    // A stay's diagnoses are told apart by DiagnosisNumber. v_Top10DiagnosisInpatient reads only
    // number 0.
    t.push_back(table(
        "InpatientDiagnosisDtl",
        withTransactionKey({integer("DiagnosisNumber"), text("DiagnosisCode", kIcdCode),
                            text("CauseCode", kIcdCode), text("DiagnosisTypeCode", kShortCode)}),
        {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "IDCardNumber",
         "DiagnosisNumber"}));
    // SurgeryNumber is in the key, so one stay can hold the same ICD9 code under several numbers.
    t.push_back(table("InpatientSurgeryDtl",
                      withTransactionKey({integer("SurgeryNumber"), text("ICD9Code", kIcdCode),
                                          date("OperatingDate"), text("OperatingDoctorCode", 15)}),
                      {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "IDCardNumber",
                       "SurgeryNumber"}));
    // One row per stay and fee code. NumberOfDays and BahtPerDay are stored per fee row, apart
    // from the header's NumberOfDays.
    t.push_back(table(
        "InpatientChargesDtl",
        withTransactionKey({text("MedicalServiceFeeCode", kShortCode), amount("SocialPaid"),
                            amount("PatientPaid"), amount("InsurancePaid"), amount("OthersPaid"),
                            integer("NumberOfDays"), amount("BahtPerDay")}),
        {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "IDCardNumber",
         "MedicalServiceFeeCode"}));
}

// Builds the monthly report tables, which have no transaction number. Each table is keyed on
// Months and the hospital pair, and the two detail tables add their own code.
void monthlyOutpatientTables(std::vector<TableDef>& t) {
    std::vector<ColumnDef> hdr = {date("Months"),
                                  text("MainHospitalCode", kHospitalCode),
                                  text("SubHospitalCode", kHospitalCode),
                                  text("HospitalType", kHospitalType),
                                  text("Status", 1),
                                  amount("TotalFee"),
                                  amount("TotalAmount"),
                                  amount("NetAmount"),
                                  integer("NumberOfIllness"),
                                  integer("NumberOfAccident"),
                                  integer("NumberOfVisitor"),
                                  integer("NumberOfOthersService"),
                                  text("Minis", kShortCode),
                                  text("Region", kShortCode),
                                  flagDefault0("Deleted"),
                                  text("UserRecord", kUserName),
                                  date("TimeRecord"),
                                  date("NewDate")};
    addReceiptColumns(hdr);
    // The key includes MainHospitalCode, but CheckOutpatient groups only by SubHospitalCode and
    // Months. Two main hospitals reporting one sub hospital for the same month therefore show
    // there as a duplicate.
    t.push_back(table("OutpatientHdr", hdr, {"Months", "MainHospitalCode", "SubHospitalCode"}));
    t.push_back(table("OutpatientLabDtl",
                      {date("Months"), text("MainHospitalCode", kHospitalCode),
                       text("SubHospitalCode", kHospitalCode), text("LabCode", kShortCode),
                       integer("NumberOfPatients")},
                      {"Months", "MainHospitalCode", "SubHospitalCode", "LabCode"}));
    t.push_back(
        table("OutpatientServicesDtl",
              {date("Months"), text("MainHospitalCode", kHospitalCode),
               text("SubHospitalCode", kHospitalCode), text("ServiceCode", kShortCode),
               integer("NumberOfPatients"), amount("ServiceFee"), amount("AmountPatientPaid")},
              {"Months", "MainHospitalCode", "SubHospitalCode", "ServiceCode"}));
}

// Shared by OutpatientDiagnosisDtl2 and TempDiagnosis. Changing it changes both tables.
std::vector<ColumnDef> outpatientDiagnosisColumns() {
    return withTransactionKey({integer("DiagnosisNumber"), text("DiagnosisCode", kIcdCode),
                               text("CauseCode", kIcdCode), text("DoctorCode", 15)});
}

// Shared by OutpatientSurgeryDtl2 and TempSurgery. Changing it changes both tables.
std::vector<ColumnDef> outpatientSurgeryColumns() {
    return withTransactionKey({integer("SurgeryNumber"), text("ICD9Code", kIcdCode),
                               date("OperatingDate"), text("OperatingDoctorCode", 15)});
}

void visitTables(std::vector<TableDef>& t) {
    // A per-visit header whose AdmitDate is a date-time, not a date. It gets no receipt columns,
    // and markReceiptRewrites names neither it nor its detail tables.
    t.push_back(
        table("OutpatientHdr2",
              withTransactionKey({integer("NumOfService"),
                                  text("HN", 15),
                                  text("HospitalType", kHospitalType),
                                  text("Sex", 1),
                                  text("Status", 1),
                                  text("Name", kPersonName),
                                  date("BirthDate"),
                                  date("CardStartDate"),
                                  date("CardExpiryDate"),
                                  of("AdmitDate", ColumnType::DateTime),
                                  amount("TotalSocialPaid"),
                                  amount("TotalPatientPaid"),
                                  amount("TotalOthersPaid"),
                                  amount("GrandTotal"),
                                  flagDefault0("Deleted"),
                                  flagDefault0("Exported"),
                                  flag("ISTRANSF"),
                                  text("TRANSF_NO", kHospitalCode),
                                  text("UserRecord", kUserName),
                                  date("TimeRecord"),
                                  date("NewDate")}),
              {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "IDCardNumber"}));
    // A person's visits by time (the repeat-visit, numbering and duplicate checks)
    // and the visit list's order.
    t.back().indexes = {
        {QStringLiteral("IDCardNumber"), QStringLiteral("AdmitDate")},
        {QStringLiteral("SubHospitalCode"), QStringLiteral("TransactionNumber DESC")}};
    // Diagnoses of one visit, numbered within the visit's four-column key.
    t.push_back(table("OutpatientDiagnosisDtl2", outpatientDiagnosisColumns(),
                      {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "IDCardNumber",
                       "DiagnosisNumber"}));
    // Surgeries of one visit, numbered within the visit's four-column key.
    t.push_back(table("OutpatientSurgeryDtl2", outpatientSurgeryColumns(),
                      {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "IDCardNumber",
                       "SurgeryNumber"}));
    // One row per visit and fee code. It has no InsurancePaid, matching its header.
    t.push_back(
        table("OutpatientChargesDtl2",
              withTransactionKey({text("MedicalServiceFeeCode", kShortCode), amount("SocialPaid"),
                                  amount("PatientPaid"), amount("OthersPaid")}),
              {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "IDCardNumber",
               "MedicalServiceFeeCode"}));
}

// Builds the counter, user and privilege tables and the two unkeyed Temp tables.
void workTables(std::vector<TableDef>& t) {
    // Holds one TransactionNumber per table name and hospital pair.
    t.push_back(table("GenerateTransaction",
                      {text("TableName", 20), text("MainHospitalCode", kHospitalCode),
                       text("SubHospitalCode", kHospitalCode), integer("TransactionNumber")},
                      {"TableName", "MainHospitalCode", "SubHospitalCode"}));
    t.push_back(table("Users",
                      {text("UserName", kUserName), text("Password", 255), text("FullName", 50)},
                      {"UserName"}));
    // UserPrivilege gets one integer column per name from privilegeColumns(), in that order, after
    // UserName.
    std::vector<ColumnDef> privilege = {text("UserName", kUserName)};
    // The ColumnDef is given field by field rather than through a builder: width 0, std::nullopt
    // in the fourth field, and present in both schemas.
    for (const QString& name : privilegeColumns())
        privilege.push_back({name, ColumnType::Integer, 0, std::nullopt, Presence::Both});
    t.push_back(table("UserPrivilege", privilege, {"UserName"}));

    // TempDiagnosis has the visit diagnosis columns followed by AdmitDate and HN. With no key
    // columns it can hold repeated rows.
    std::vector<ColumnDef> diagnosis = outpatientDiagnosisColumns();
    diagnosis.push_back(of("AdmitDate", ColumnType::DateTime));
    diagnosis.push_back(text("HN", 15));
    t.push_back(table("TempDiagnosis", diagnosis, {}));
    // TempSurgery is built the same way from the surgery columns, with AdmitDate and HN at the
    // end.
    std::vector<ColumnDef> surgery = outpatientSurgeryColumns();
    surgery.push_back(of("AdmitDate", ColumnType::DateTime));
    surgery.push_back(text("HN", 15));
    t.push_back(table("TempSurgery", surgery, {}));
}

void markReceiptRewrites(std::vector<TableDef>& t) {
    // Every table is checked against both name lists. The comparison is exact and case-sensitive,
    // and a table named in neither keeps the receiptRewrite it already had.
    for (TableDef& table : t) {
        if (table.name == QLatin1String("ChronicPayment") ||
            table.name == QLatin1String("InpatientHdr") ||
            table.name == QLatin1String("OutpatientHdr"))
            table.receiptRewrite = ReceiptRewrite::Updated;
        if (table.name == QLatin1String("ChronicDetail") ||
            table.name == QLatin1String("InpatientDiagnosisDtl") ||
            table.name == QLatin1String("InpatientSurgeryDtl") ||
            table.name == QLatin1String("InpatientChargesDtl") ||
            table.name == QLatin1String("OutpatientLabDtl") ||
            table.name == QLatin1String("OutpatientServicesDtl"))
            table.receiptRewrite = ReceiptRewrite::Replaced;
    }
}

// The call order fixes the order of tables in the result. markReceiptRewrites runs last because it
// needs every table already present.
std::vector<TableDef> makeYearTables() {
    std::vector<TableDef> t;
    hospitalTables(t);
    codeTables(t);
    chronicTables(t);
    inpatientTables(t);
    monthlyOutpatientTables(t);
    visitTables(t);
    workTables(t);
    markReceiptRewrites(t);
    return t;
}

}  // namespace

// Built on the first call and shared by every later one. The static is initialized once, even with
// concurrent first callers.
const std::vector<TableDef>& yearTables() {
    static const std::vector<TableDef> tables = makeYearTables();
    return tables;
}

}  // namespace vx::schema
