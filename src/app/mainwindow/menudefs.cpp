/*
 * Describes the whole main-window menu bar as data: a list of control arrays, each holding
 * numbered items. Every item carries an English design caption, a Thai caption, an optional
 * shortcut, an optional key, a hidden flag and an optional submenu array name. An array with a
 * menu name and captions is a top-level menu. An array whose menu name and captions are empty is a
 * submenu, reached from the item in another array that names it in its last field. MainMenuDefs
 * builds the list once and hands it out by reference, and MenuItemName gives the "<array>_<index>"
 * object name under which each item's action is found.
 */
#include "app/mainwindow/menudefs.h"

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

// A separator is an item whose English caption is "-", with every other text field empty and no
// submenu. hidden defaults to false, so separator(7) is visible while separator(4, true) is not.
// The Thai caption stays empty here, unlike the separators in maintainMenu and reportMenu, which
// are written out with "-" in both captions.
MenuItemDef separator(int index, bool hidden = false) {
    return {index, u"-"_s, {}, {}, {}, hidden, {}};
}

// Top-level File menu. Of its fourteen items, Delete, Print, Print Setup, Repair and the separator
// at 4 are defined hidden, while the separators at 7, 10 and 13 stay visible. No item has a key or
// a submenu, so each entry here is only captions, shortcut and visibility. Ctrl+S is bound to
// Print Setup.
MenuArrayDef fileMenu() {
    return {u"mnuFileItem"_s,
            u"mnuFile"_s,
            u"&File"_s,
            u"แฟ้มข้อมูล"_s,
            {
                {1, u"&New Database"_s, u"สร้างฐานข้อมูลปีที่ให้บริการใหม่"_s, u"Ctrl+N"_s, {}, false, {}},
                {2, u"&Open Database"_s, u"เปิดฐานข้อมูลปีที่ให้บริการ"_s, u"Ctrl+O"_s, {}, false, {}},
                {3, u"&Delete Database"_s, u"ลบฐานข้อมูลปีที่ให้บริการ"_s, u"Ctrl+D"_s, {}, true, {}},
                separator(4, true),
                {5, u"&Print"_s, u"พิมพ์"_s, u"Ctrl+P"_s, {}, true, {}},
                {6, u"Print &Setup"_s, u"กำหนดตัวเลือกการพิมพ์"_s, u"Ctrl+S"_s, {}, true, {}},
                separator(7),
                {8, u"&Repair Database"_s, u"ซ่อมแซมฐานข้อมูล"_s, {}, {}, true, {}},
                {9, u"&Compact Database"_s, u"กระชับฐานข้อมูล"_s, {}, {}, false, {}},
                separator(10),
                {11, u"Backup"_s, u"สำรองข้อมูล"_s, {}, {}, false, {}},
                {12, u"Restore from Backup"_s, u"นำข้อมูลสำรองมาใช้"_s, {}, {}, false, {}},
                separator(13),
                {14, u"E&xit"_s, u"เลิกการทำงาน"_s, u"Ctrl+Q"_s, {}, false, {}},
            }};
}

// Edit menu: Cut, Copy and Paste with the Ctrl+X, Ctrl+C and Ctrl+V shortcuts, and neither a key
// nor a submenu on any of the three.
MenuArrayDef editMenu() {
    return {u"mnuEditItem"_s,
            u"mnuEdit"_s,
            u"&Edit"_s,
            u"แก้ไข"_s,
            {
                {1, u"Cu&t"_s, u"ตัด"_s, u"Ctrl+X"_s, {}, false, {}},
                {2, u"&Copy"_s, u"คัดลอก"_s, u"Ctrl+C"_s, {}, false, {}},
                {3, u"&Paste"_s, u"วาง"_s, u"Ctrl+V"_s, {}, false, {}},
            }};
}

// Users menu. Items 1 and 2 carry no key, while items 4, 5 and 7 each carry a form name as their
// key. The visible separators at 3 and 6 split login, user administration and password change into
// three groups.
MenuArrayDef usersMenu() {
    return {
        u"mnuUsersItem"_s,
        u"mnuUsers"_s,
        u"&Users"_s,
        u"ผู้ใช้"_s,
        {
            {1, u"&Connect/Login"_s, u"เข้าระบบ"_s, {}, {}, false, {}},
            {2, u"&Disconnect/Logout"_s, u"ออกจากระบบ"_s, {}, {}, false, {}},
            separator(3),
            {4, u"User &Information"_s, u"ข้อมูลผู้ใช้"_s, {}, u"FormUsers"_s, false, {}},
            {5, u"&User Privilege"_s, u"กำหนดสิทธิการใช้งาน"_s, {}, u"FormUserPrivilege"_s, false, {}},
            separator(6),
            {7, u"Change &Password"_s, u"เปลี่ยนรหัสผ่าน"_s, {}, u"FormChangePassword"_s, false, {}},
        }};
}

// Maintain menu. Item 4 is a separator written out in full, with "-" as both its English and Thai
// caption. Item 6 is the only hidden entry, and every item other than the separator carries a form
// key and no submenu.
MenuArrayDef maintainMenu() {
    return {u"mnuMaintainItem"_s,
            u"mnuMaintain"_s,
            u"&Maintain"_s,
            u"ปรับปรุง"_s,
            {
                {1, u"This Hospital"_s, u"ข้อมูลโรงพยาบาล"_s, {}, u"FormThisHospital"_s, false, {}},
                {2,
                 u"Sub Hospital"_s,
                 u"กำหนดโรงพยาบาล Sub"_s,
                 {},
                 u"FormNetworkHospital"_s,
                 false,
                 {}},
                {3,
                 u"Supra Hospital"_s,
                 u"กำหนดโรงพยาบาล Supra"_s,
                 {},
                 u"FormSupraHospital"_s,
                 false,
                 {}},
                {4, u"-"_s, u"-"_s, {}, {}, false, {}},
                {5, u"Physician"_s, u"ข้อมูลแพทย์"_s, {}, u"FormPhysician"_s, false, {}},
                {6,
                 u"Hospital Code Transfer"_s,
                 u"ตั้งค่าแปลงรหัสโรงพยาบาล"_s,
                 {},
                 u"FormHospitalCodeTrans"_s,
                 true,
                 {}},
            }};
}

// Transactions menu. Items 3, 5 and 6 are defined hidden. Item 7 has no key and names
// mnuEditErrorItem in its last field, so its entries come from editErrorMenu rather than from a
// form of its own.
MenuArrayDef transactionMenu() {
    return {u"mnuTransactionItem"_s,
            u"mnuTransaction"_s,
            u"&Transactions"_s,
            u"งาน"_s,
            {
                {1,
                 u"Outpatient1"_s,
                 u"การให้บริการผู้ป่วยนอก รายเดือน"_s,
                 {},
                 u"FormOutpatient1"_s,
                 false,
                 {}},
                {2,
                 u"Outpatient2"_s,
                 u"การให้บริการผู้ป่วยนอก รายบุคคล"_s,
                 {},
                 u"FormOutpatient2"_s,
                 false,
                 {}},
                {3, u"Inpatient"_s, u"การให้บริการผู้ป่วยใน"_s, {}, u"FormInpatient"_s, true, {}},
                {4,
                 u"Chronic Patient Information"_s,
                 u"ทะเบียนผู้ป่วยเรื้อรัง"_s,
                 {},
                 u"FormChronicPatientInformation"_s,
                 false,
                 {}},
                {5,
                 u"Chronic Patient"_s,
                 u"การให้บริการผู้ป่วยเรื้อรัง"_s,
                 {},
                 u"FormChronicPatient"_s,
                 true,
                 {}},
                {6, u"Sterilize"_s, u"การให้บริการผู้ป่วยทำหมัน"_s, {}, u"FormSterilize"_s, true, {}},
                {7,
                 u"Edit Error Transaction"_s,
                 u"แก้ไขข้อมูลโรคผิดพลาด"_s,
                 {},
                 {},
                 false,
                 u"mnuEditErrorItem"_s},
            }};
}

// Submenu of Transactions item 7. Its menu name and both captions are empty because the parent
// item supplies the caption, and its array name is the same string as that item's last field. Each
// of its four entries opens a form by key.
MenuArrayDef editErrorMenu() {
    return {
        u"mnuEditErrorItem"_s,
        {},
        {},
        {},
        {
            {1, u"Error ICD10"_s, u"ข้อมูล ICD10"_s, {}, u"FormEditICD10"_s, false, {}},
            {2, u"Error ICD9CM"_s, u"ข้อมูล ICD9CM"_s, {}, u"FormEditICD9CM"_s, false, {}},
            {3, u"Error Cause Code"_s, u"ข้อมูล Cause Code"_s, {}, u"FormEditCauseCode"_s, false, {}},
            {4,
             u"Error Network Hospital Code"_s,
             u"ข้อมูล Network Hospital Code"_s,
             {},
             u"FormEditSubCodeInvalid"_s,
             false,
             {}},
        }};
}

// Items 6, 7, 8, 11 and 12 take their Thai captions by edition (SetThaiMenuCaptions).
MenuArrayDef importExportMenu() {
    // Import/Export top-level menu. Items 6, 7 and 12 carry neither a key nor a submenu. Items 8
    // and 14 name the submenus importOtherMenu and importUpdateMenu, and item 9 is the only hidden
    // entry. Item 11 is the only one of the edition-captioned items with a form key. In this table
    // the Thai caption of items 6, 7, 8, 11 and 12 is empty.
    return {
        u"mnuImportExportItem"_s,
        u"mnuImportExport"_s,
        u"Import/Export"_s,
        u"รับ/ส่ง ข้อมูล"_s,
        {
            {1,
             u"Import Patient Information"_s,
             u"นำเข้าข้อมูลผู้ประกันตน"_s,
             {},
             u"FormImportPatient"_s,
             false,
             {}},
            {2,
             u"Import Chronic Patient from Last Year"_s,
             u"นำเข้าทะเบียนโรคเรื้อรังจากปีที่แล้ว"_s,
             {},
             u"FormImportChronicLastYear"_s,
             false,
             {}},
            {3, u"Import Other"_s, u"นำเข้าข้อมูลอื่นๆ"_s, {}, u"FormImportOtherLastYear"_s, false, {}},
            {4,
             u"Import Outpatient From Old Data"_s,
             u"นำเข้าข้อมูลผู้ป่วยนอกจากฐานข้อมูลเดิม"_s,
             {},
             u"FormImportOPFromOldData"_s,
             false,
             {}},
            separator(5),
            {6, u"Import Data"_s, {}, {}, {}, false, {}},
            {7, u"Export Data"_s, {}, {}, {}, false, {}},
            {8, u"Import From Other Platform"_s, {}, {}, {}, false, u"mnuImportOtherItem"_s},
            {9,
             u"Import from Old Program"_s,
             u"นำเข้าทะเบียนผู้ป่วยเรื้อรังจากฐานข้อมูลเก่า(ZRN for Win)"_s,
             {},
             {},
             true,
             {}},
            separator(10),
            {11, u"Create Software"_s, {}, {}, u"FormCreateNetworkSoftware"_s, false, {}},
            {12, u"Transfer/Update ChronicPatient"_s, {}, {}, {}, false, {}},
            separator(13),
            {14, u"Update Database"_s, u"ปรับปรุงฐานข้อมูล"_s, {}, {}, false, u"mnuImportUpdateItem"_s},
        }};
}

// Submenu of Import/Export item 8. Items 2, 3 and 5 are hidden, and item 5 is the only entry
// without a form key.
MenuArrayDef importOtherMenu() {
    return {u"mnuImportOtherItem"_s,
            {},
            {},
            {},
            {
                {1,
                 u"Chronic Patient"_s,
                 u"ทะเบียนผู้ป่วยโรคเรื้อรัง"_s,
                 {},
                 u"FormImportChronicPatient"_s,
                 false,
                 {}},
                {2,
                 u"Chronic Payment"_s,
                 u"บันทึกการรักษาผู้ป่วยโรคเรื้อรัง"_s,
                 {},
                 u"FormImportChronicPayment"_s,
                 true,
                 {}},
                {3, u"Inpatient"_s, u"บันทึกการรักษาผู้ป่วยใน"_s, {}, u"FormImportInpatient"_s, true, {}},
                {4,
                 u"Outpatient"_s,
                 u"บันทึกการรักษาผู้ป่วยนอก"_s,
                 {},
                 u"FormImportOutpatient2"_s,
                 false,
                 {}},
                {5, u"Sterilize"_s, u"บันทึกการรักษาผู้ป่วยทำหมัน"_s, {}, {}, true, {}},
            }};
}

// Submenu of Import/Export item 14. All four entries are visible, and each opens an update form by
// key.
MenuArrayDef importUpdateMenu() {
    return {
        u"mnuImportUpdateItem"_s,
        {},
        {},
        {},
        {
            {1,
             u"Update ChronicDisease"_s,
             u"ปรับปรุงข้อมูล โรคเรื้อรัง"_s,
             {},
             u"FormUpdateChronicDisease"_s,
             false,
             {}},
            {2, u"Update ICD10"_s, u"ปรับปรุงข้อมูล ICD10"_s, {}, u"FormUpdateICD10"_s, false, {}},
            {3, u"Update ICD9CM"_s, u"ปรับปรุงข้อมูล ICD9CM"_s, {}, u"FormUpdateICD9CM"_s, false, {}},
            {4,
             u"Update Hospital Code Transfer"_s,
             u"ปรับปรุงข้อมูล การแปลงรหัสโรงพยาบาล 5, 7, 9 หลัก"_s,
             {},
             u"FormUpdateHospitalCodeTrans"_s,
             false,
             {}},
        }};
}

// Report top-level menu. Items 1 to 5 and item 8 name submenus and carry no key; of these, items
// 1, 3 and 4 are hidden. Item 6 is the one entry that opens a form directly. Item 7 is a hidden
// separator written out with "-" in both captions.
MenuArrayDef reportMenu() {
    return {
        u"mnuReportItem"_s,
        u"mnuReport"_s,
        u"&Report"_s,
        u"รายงาน"_s,
        {
            {1, u"Outpatient"_s, u"ผู้ป่วยนอก รายเดือน"_s, {}, {}, true, u"mnuReportOutpatientItem"_s},
            {2,
             u"Outpatient2"_s,
             u"ผู้ป่วยนอก รายบุคคล"_s,
             {},
             {},
             false,
             u"mnuReportOutpatient2Item"_s},
            {3, u"Sterilize"_s, u"ผู้ป่วยทำหมัน"_s, {}, {}, true, u"mnuReportSterilizeItem"_s},
            {4, u"Inpatient"_s, u"ผู้ป่วยใน"_s, {}, {}, true, u"mnuReportInpatientItem"_s},
            {5,
             u"Chronic Patient"_s,
             u"ผู้ป่วยเรื้อรัง"_s,
             {},
             {},
             false,
             u"mnuReportChronicPatientItem"_s},
            {6,
             u"Summarize Service"_s,
             u"รายงานสรุปข้อมูลการใช้บริการ"_s,
             {},
             u"FormSummarizeService"_s,
             false,
             {}},
            {7, u"-"_s, u"-"_s, {}, {}, true, {}},
            {8, u"Check Information"_s, u"ตรวจสอบข้อมูล"_s, {}, {}, false, u"mnuCheckInfo"_s},
        }};
}

// Submenu of Report item 1, whose parent is defined hidden. Only item 1 has a form key; items 2
// and 3 carry captions alone.
MenuArrayDef reportOutpatientMenu() {
    return {
        u"mnuReportOutpatientItem"_s,
        {},
        {},
        {},
        {
            {1, u"Data per Month"_s, u"ข้อมูลต่อเดือน"_s, {}, u"FormOutpatientPerMonth"_s, false, {}},
            {2, u"Summarize per Month"_s, u"สรุปข้อมูลต่อเดือน"_s, {}, {}, false, {}},
            {3, u"Summarize per Year"_s, u"สรุปข้อมูลต่อปี"_s, {}, {}, false, {}},
        }};
}

// Submenu of Report item 2, the one visible outpatient report submenu. Each of its three entries
// opens a form by key.
MenuArrayDef reportOutpatient2Menu() {
    return {u"mnuReportOutpatient2Item"_s,
            {},
            {},
            {},
            {
                {1,
                 u"Data Outpatient2PerTr"_s,
                 u"ข้อมูลผู้ป่วยนอก"_s,
                 {},
                 u"FormOutpatient2PerTransaction"_s,
                 false,
                 {}},
                {2,
                 u"Summarize Outpatient2"_s,
                 u"สรุปข้อมูลผู้ป่วยนอก"_s,
                 {},
                 u"FormSummarizeOutpatient2"_s,
                 false,
                 {}},
                {3,
                 u"Outpatient Fee"_s,
                 u"ตรวจสอบข้อมูลค่าใช้จ่าย"_s,
                 {},
                 u"FormRptOutpatientFee"_s,
                 false,
                 {}},
            }};
}

// Submenu of Report item 3, whose parent item is defined hidden. All three entries carry form
// keys, covering per-transaction data, a summary and fees.
MenuArrayDef reportSterilizeMenu() {
    return {
        u"mnuReportSterilizeItem"_s,
        {},
        {},
        {},
        {
            {1,
             u"Transaction Data"_s,
             u"ข้อมูลผู้ป่วยทำหมัน"_s,
             {},
             u"FormSterilizePerTransaction"_s,
             false,
             {}},
            {2,
             u"Summarize Data"_s,
             u"สรุปข้อมูลผู้ป่วยทำหมัน"_s,
             {},
             u"FormSummarizeSterilize"_s,
             false,
             {}},
            {3, u"Fee Data"_s, u"ตรวจสอบข้อมูลค่าใช้จ่าย"_s, {}, u"FormRptSterilizeFee"_s, false, {}},
        }};
}

// Submenu of Report item 4, also under a hidden parent. Its three entries follow the same
// per-transaction, summary and fee layout as the sterilize submenu, each with its own form key.
MenuArrayDef reportInpatientMenu() {
    return {u"mnuReportInpatientItem"_s,
            {},
            {},
            {},
            {
                {1,
                 u"Per Transaction"_s,
                 u"ข้อมูลการรักษา"_s,
                 {},
                 u"FormInpatientPerTransaction"_s,
                 false,
                 {}},
                {2,
                 u"Summarize Inpatient"_s,
                 u"สรุปข้อมูลการรักษา"_s,
                 {},
                 u"FormSummarizeInpatient"_s,
                 false,
                 {}},
                {3,
                 u"Inpatient Fee"_s,
                 u"ตรวจสอบข้อมูลค่าใช้จ่าย"_s,
                 {},
                 u"FormRptInpatientFee"_s,
                 false,
                 {}},
            }};
}

// Item 5 prints the chronic-disease list itself (PrintChronicDiseaseReport).
MenuArrayDef reportChronicMenu() {
    // Submenu of Report item 5. The separator at 3 splits the register and service views from the
    // two summaries. Item 5 carries no key, unlike the other three non-separator entries.
    return {
        u"mnuReportChronicPatientItem"_s,
        {},
        {},
        {},
        {
            {1,
             u"Summarize Service"_s,
             u"ทะเบียนผู้ป่วย"_s,
             {},
             u"FormChronicPatientRegister"_s,
             false,
             {}},
            {2, u"Summarize Registor"_s, u"ข้อมูลการรักษา"_s, {}, u"FormChronicService"_s, false, {}},
            separator(3),
            {4,
             u"Summarize Registor2"_s,
             u"สรุปทะเบียนผู้ป่วย"_s,
             {},
             u"FormSummarizeChronicRegister"_s,
             false,
             {}},
            {5, u"Summarize Service2"_s, u"สรุปทะเบียนโรคเรื้อรัง"_s, {}, {}, false, {}},
        }};
}

// Submenu of Report item 8. Every entry except item 11 is defined hidden, including the three
// separators, so only item 11 is visible in the table. Items 7 and 11 carry the same key,
// FormCheckOutpatient.
MenuArrayDef checkInfoMenu() {
    return {
        u"mnuCheckInfo"_s,
        {},
        {},
        {},
        {
            {1,
             u"Check Inpatient 180 Days"_s,
             u"ข้อมูลผู้ป่วยในที่มีจำนวนวันนอนเกิน 180 วัน"_s,
             {},
             u"FormCheckInpatient180Day"_s,
             true,
             {}},
            {2,
             u"Check Inpatient Room Day"_s,
             u"ข้อมูลเปรียบเทียบจำนวนวันนอนกับจำนวนวันของห้องผู้ป่วย"_s,
             {},
             u"FormCheckInpatientRoomDay"_s,
             true,
             {}},
            {3,
             u"Check InpatientSocialPaid"_s,
             u"ข้อมูลผู้ป่วยในที่ไม่มีค่าใช้จ่ายประกันสังคม"_s,
             {},
             u"FormCheckInpatientSocialPaid"_s,
             true,
             {}},
            {4,
             u"Check Inpatient Admit Discharge"_s,
             u"ข้อมูลผู้ป่วยในที่มีวัน Admit หรือ Discharge เดือนเดียวกัน"_s,
             {},
             u"FormCheckInpatientAdmit"_s,
             true,
             {}},
            {5,
             u"Check Inaptient ANHN"_s,
             u"ข้อมูลผู้ป่วยใน HN - AN"_s,
             {},
             u"FormCheckInpatientHNAN"_s,
             true,
             {}},
            separator(6, true),
            {7, u"Check Outpatient"_s, u"ข้อมูลผู้ป่วยนอก"_s, {}, u"FormCheckOutpatient"_s, true, {}},
            separator(8, true),
            {9, u"Check Chronic"_s, u"ข้อมูลผู้ป่วยเรื้อรัง"_s, {}, u"FormCheckChronicpayment"_s, true, {}},
            separator(10, true),
            {11,
             u"Check Incomplete Data"_s,
             u"ข้อมูลที่ไม่สมบูรณ์"_s,
             {},
             u"FormCheckOutpatient"_s,
             false,
             {}},
        }};
}

// Hidden: the language switch is reached through its item only.
MenuArrayDef optionsMenu() {
    // The single item's English caption is "Thai" and its Thai caption is "English". So whichever
    // language the menu shows, the item names the other one.
    return {u"mnuOptionsItem"_s,
            u"mnuOptions"_s,
            u"&Language"_s,
            u"ภาษา"_s,
            {{1, u"Thai"_s, u"English"_s, {}, {}, false, {}}}};
}

}  // namespace

// Returns all seventeen arrays in a fixed order. Each top-level array comes before the submenu
// arrays its items name: for example, transactionMenu comes before editErrorMenu, and reportMenu
// comes before its five report submenus and checkInfoMenu.
const std::vector<MenuArrayDef>& MainMenuDefs() {
    // A function-local static is built on the first call only, with initialization that C++ makes
    // thread-safe, and lives until program exit. Later calls return the same vector without
    // rebuilding the seventeen arrays.
    static const std::vector<MenuArrayDef> defs = {
        fileMenu(),
        editMenu(),
        usersMenu(),
        maintainMenu(),
        transactionMenu(),
        editErrorMenu(),
        importExportMenu(),
        importOtherMenu(),
        importUpdateMenu(),
        reportMenu(),
        reportOutpatientMenu(),
        reportOutpatient2Menu(),
        reportSterilizeMenu(),
        reportInpatientMenu(),
        reportChronicMenu(),
        checkInfoMenu(),
        optionsMenu(),
    };
    // The reference stays valid for the rest of the program, so callers may keep it or iterate it
    // repeatedly without copying the definitions.
    return defs;
}

// Builds the object name of an item's action from its array and index, following the header's
// naming rule for control arrays. For example, ("mnuFileItem", 2) gives "mnuFileItem_2", and
// ("mnuCheckInfo", 11) gives "mnuCheckInfo_11".
QString MenuItemName(const QString& array, int index) {
    // The index is not checked against the array. Since every array here numbers its items from 1,
    // an index of 0 or below still yields a name, such as "mnuFileItem_0", that matches no defined
    // item.
    return array + QLatin1Char('_') + QString::number(index);
}

}  // namespace vx
