// The installation's privilege catalogue. Each listed key has a level column of its
// own, except that the code-correction keys share Form14 (ICD-10, external causes,
// network hospital codes) and Form15 (ICD-9-CM); the listed row of Form14 names all
// three so that the privilege screen says what the level covers.

#include "yeardata/schema/privilegecatalogue.h"

#include "yeardata/schema/schema.h"

namespace vx::schema {

// Built once and returned by reference, so callers get the same vector every time. Each row holds
// a number, a key, its level column, a Thai caption and an English caption. Rows 1 to 65 run in
// order, and each names the column that matches its number, Form1 to Form65. The last two rows
// carry negative numbers and both point at Form14. A lookup by number must allow for those two,
// and a lookup by column finds three rows for Form14.
const std::vector<PrivilegeEntry>& privilegeCatalogue() {
    // Row order decides the order of privilegeColumns, which takes each column where a row first
    // names it. A new row with a new column therefore appends that column at the end. A new row
    // that reuses an existing column, as the last two rows do, adds no column.
    static const std::vector<PrivilegeEntry> entries = {
        {1, "FormUsers", "Form1", "ผู้ใช้", "Users"},
        {2, "FormUserPrivilege", "Form2", "กำหนดสิทธิผู้ใช้", "Users Privilege"},
        {3, "FormChangePassword", "Form3", "เปลี่ยนรหัสผู้ใช้", "Change Password"},
        {4, "FormThisHospital", "Form4", "ข้อมูลโรงพยาบาล", "This Hospital"},
        {5, "FormMainHospitalFirstTime", "Form5", "เพิ่มโรงพยาบาลหลัก", "New Main Hospital"},
        {6, "FormNetworkHospital", "Form6", "โรงพยาบาลเครือข่าย", "Network Hospitals"},
        {7, "FormSupraHospital", "Form7", "โรงพยาบาลระดับสูง", "Supra Hospitals"},
        {8, "FormPhysician", "Form8", "แพทย์", "Physicians"},
        {9, "FormHospitalCodeTrans", "Form9", "แปลงรหัสโรงพยาบาล 9 หลัก และ 7 หลัก",
         "Hospital Code Conversion"},
        {10, "FormWard", "Form10", "หอผู้ป่วย", "Wards"},
        {11, "FormOutpatient1", "Form11", "ผู้ป่วยนอก (รายเดือน)", "Outpatient (Monthly)"},
        {12, "FormOutpatient2", "Form12", "ผู้ป่วยนอก (รายบุคคล)", "Outpatient (Per Visit)"},
        {13, "FormSterilize", "Form13", "ทำหมัน", "Sterilization"},
        {14, "FormEditICD10", "Form14", "แก้ไขข้อมูลผิดพลาด ICD10, Cause Code และรหัสโรงพยาบาลเครือข่าย",
         "Edit Error ICD10, Cause Code and Network Hospital Code"},
        {15, "FormEditICD9CM", "Form15", "แก้ไขข้อมูลผิดพลาด ICD9CM", "Edit Error ICD9CM"},
        {16, "FormInpatient", "Form16", "ผู้ป่วยใน", "Inpatient"},
        {17, "FormChronicPatientInformation", "Form17", "ทะเบียนผู้ป่วยโรคเรื้อรัง",
         "Chronic Patient Register"},
        {18, "FormChronicPatient", "Form18", "บริการผู้ป่วยโรคเรื้อรัง", "Chronic Services"},
        {19, "FormNetworkExport", "Form19", "ส่งข้อมูลให้โรงพยาบาลหลัก", "Export to Main Hospital"},
        {20, "FormMainImport", "Form20", "รับข้อมูลจากโรงพยาบาลเครือข่าย",
         "Import from Network Hospital"},
        {21, "FormMainExport", "Form21", "ส่งข้อมูลให้สำนักงานประกันสังคม",
         "Export to Social Security Office"},
        {22, "FormImportChronicPatient", "Form22", "นำเข้าทะเบียนผู้ป่วยโรคเรื้อรังจากระบบอื่น",
         "Import Chronic Patients"},
        {23, "FormImportChronicPayment", "Form23", "นำเข้าบริการผู้ป่วยโรคเรื้อรังจากระบบอื่น",
         "Import Chronic Services"},
        {24, "FormImportInpatient", "Form24", "นำเข้าข้อมูลผู้ป่วยในจากระบบอื่น", "Import Inpatients"},
        {25, "FormImportOutpatient2", "Form25", "นำเข้าข้อมูลผู้ป่วยนอกจากระบบอื่น", "Import Outpatients"},
        {26, "FormImportOldChronicPatient", "Form26", "นำเข้าทะเบียนผู้ป่วยโรคเรื้อรังจากโปรแกรมเดิม",
         "Import Chronic Patients from Old Program"},
        {27, "FormCreateNetworkSoftware", "Form27", "สร้างชุดข้อมูลสำหรับโรงพยาบาลเครือข่าย",
         "Network Hospital Start Package"},
        {28, "FormTransferChronicPatient", "Form28", "ส่งทะเบียนผู้ป่วยโรคเรื้อรังให้โรงพยาบาลเครือข่าย",
         "Chronic Register Package"},
        {29, "FormKOVImport", "Form29", "รับข้อมูลจากโรงพยาบาลหลัก", "Receive Main Hospital Data"},
        {30, "FormOutpatientSummarizeMonth", "Form30", "สรุปผู้ป่วยนอกรายเดือน",
         "Outpatient Monthly Summary"},
        {31, "FormOutpatientPerMonth", "Form31", "รายงานผู้ป่วยนอกรายเดือน",
         "Outpatient Monthly Report"},
        {32, "FormOutpatient2PerTransaction", "Form32", "รายงานผู้ป่วยนอกรายบุคคล",
         "Outpatient Records Report"},
        {33, "FormSummarizeOutpatient2", "Form33", "สรุปผู้ป่วยนอกรายบุคคล", "Outpatient Summary"},
        {34, "FormRptOutpatientFee", "Form34", "รายงานค่าบริการผู้ป่วยนอก", "Outpatient Fee Report"},
        {35, "FormSterilizePerTransaction", "Form35", "รายงานการทำหมัน",
         "Sterilization Records Report"},
        {36, "FormSummarizeSterilize", "Form36", "สรุปการทำหมัน", "Sterilization Summary"},
        {37, "FormRptSterilizeFee", "Form37", "รายงานค่าบริการทำหมัน", "Sterilization Fee Report"},
        {38, "FormInpatientPerTransaction", "Form38", "รายงานผู้ป่วยใน", "Inpatient Records Report"},
        {39, "FormSummarizeInpatient", "Form39", "สรุปผู้ป่วยใน", "Inpatient Summary"},
        {40, "FormRptInpatientFee", "Form40", "รายงานค่าบริการผู้ป่วยใน", "Inpatient Fee Report"},
        {41, "FormChronicPatientRegister", "Form41", "รายงานทะเบียนผู้ป่วยโรคเรื้อรัง",
         "Chronic Register Report"},
        {42, "FormChronicService", "Form42", "รายงานบริการผู้ป่วยโรคเรื้อรัง", "Chronic Services Report"},
        {43, "FormSummarizeChronicDisease", "Form43", "รายงานโรคเรื้อรัง", "Chronic Disease Report"},
        {44, "FormSummarizeChronicRegister", "Form44", "สรุปทะเบียนผู้ป่วยโรคเรื้อรังตามโรค",
         "Chronic Register by Disease"},
        {45, "FormSummarizeService", "Form45", "สรุปการใช้บริการ", "Service Summaries"},
        {46, "FormOldChronicPatientRegistor", "Form46", "ทะเบียนผู้ป่วยโรคเรื้อรังจากโปรแกรมเดิม",
         "Old Program Chronic Register"},
        {47, "FormCheckInpatient180Day", "Form47", "ตรวจสอบผู้ป่วยในเกิน 180 วัน",
         "Check Inpatient 180 Days"},
        {48, "FormCheckInpatientRoomDay", "Form48", "ตรวจสอบวันนอนผู้ป่วยใน",
         "Check Inpatient Room Days"},
        {49, "FormCheckInpatientSocialPaid", "Form49", "ตรวจสอบค่าใช้จ่ายผู้ป่วยใน",
         "Check Inpatient Social Paid"},
        {50, "FormCheckInpatientAdmit", "Form50", "ตรวจสอบวันที่รับผู้ป่วยในซ้ำ",
         "Check Inpatient Admission"},
        {51, "FormCheckInpatientHNAN", "Form51", "ตรวจสอบ HN และ AN ผู้ป่วยในซ้ำ",
         "Check Inpatient HN/AN"},
        {52, "FormCheckChronicpayment", "Form52", "ตรวจสอบบริการผู้ป่วยโรคเรื้อรังซ้ำ",
         "Check Chronic Services"},
        {53, "FormCheckOutpatient", "Form53", "ตรวจสอบความสมบูรณ์ของข้อมูล", "Incomplete Data Check"},
        {54, "FormImportPatient", "Form54", "นำเข้าข้อมูลผู้ประกันตน", "Import Insured Persons"},
        {55, "FormImportChronicLastYear", "Form55", "นำเข้าทะเบียนผู้ป่วยโรคเรื้อรังปีก่อน",
         "Chronic Register from Last Year"},
        {56, "FormImportOtherLastYear", "Form56", "นำเข้าข้อมูลแพทย์และโรงพยาบาลจากแฟ้มอื่น",
         "Physicians and Hospitals from Another File"},
        {57, "FormImportOPFromOldData", "Form57", "นำเข้าข้อมูลผู้ป่วยนอกจากแฟ้มข้อมูลเดิม",
         "Outpatients from Old Data File"},
        {58, "FormUpdateChronicPatient", "Form58", "ปรับปรุงทะเบียนผู้ป่วยโรคเรื้อรังจากโรงพยาบาลหลัก",
         "Update Chronic Register"},
        {59, "FormUpdateChronicDisease", "Form59", "ปรับปรุงรหัสโรคเรื้อรัง",
         "Update Chronic Disease List"},
        {60, "FormUpdateICD10", "Form60", "ปรับปรุงรหัส ICD10", "Update ICD10"},
        {61, "FormUpdateICD9CM", "Form61", "ปรับปรุงรหัส ICD9CM", "Update ICD9CM"},
        {62, "FormUpdateHospitalCodeTrans", "Form62", "ปรับปรุงรหัสแปลงโรงพยาบาล",
         "Update Hospital Code Conversion"},
        {63, "FormUpdateMainHospital", "Form63", "ปรับปรุงรายชื่อโรงพยาบาล", "Update Hospital List"},
        {64, "FormTemp", "Form64", "บันทึกข้อมูล", "Record Entry"},
        {65, "FormDeleteGroup", "Form65", "ลบปีการให้บริการ", "Remove Service Year"},
        {-1303, "FormEditCauseCode", "Form14", "แก้ไขข้อมูลผิดพลาด Cause Code",
         "Edit Error Cause Code"},
        {-1304, "FormEditSubCodeInvalid", "Form14", "แก้ไขข้อมูลผิดพลาด Network Hospital Code",
         "Edit Error Network Hospital Code"},
    };
    // Returned by const reference, so callers cannot change the catalogue.
    return entries;
}

// Lists the level columns: Form0 first, then each column the catalogue names, once, in first-seen
// order. With the rows above, that is Form0 followed by Form1 to Form65, 66 names, and the three
// rows on Form14 give one name.
QStringList privilegeColumns() {
    // Form0 is not a catalogue column but always heads the list.
    QStringList columns{QStringLiteral("Form0")};
    // Rows are walked in catalogue order, so Form15 still follows Form14 even though the other two
    // Form14 rows come at the end.
    for (const PrivilegeEntry& entry : privilegeCatalogue()) {
        // Column names are read as Latin-1.
        const QString column = QString::fromLatin1(entry.column);
        // Duplicates are found case-insensitively against the list built so far. Form14 is already
        // present from row 14, so rows -1303 and -1304 find it and are skipped. A row spelled
        // "form14" would be skipped too, and the first spelling is the one kept.
        if (!columns.contains(column, Qt::CaseInsensitive)) columns << column;
    }
    // Recomputed on every call from the catalogue, so it always follows the rows above.
    return columns;
}

}  // namespace vx::schema
