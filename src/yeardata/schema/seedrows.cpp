// The rows the templates start with: the code tables a year needs before any
// reference update, the first user with every level, and the system database's
// privilege catalogue and level names.

#include "yeardata/schema/privilegecatalogue.h"
#include "yeardata/schema/schema.h"

namespace vx::schema {

namespace {

// The descriptions and titles are Thai UTF-8 literals and are decoded as UTF-8. The ASCII table,
// key and column names elsewhere use fromLatin1.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// A code table of code and description rows, codes "1", "2", ... in list order.
SeedRows numbered(const char* table, std::initializer_list<const char*> descriptions) {
    SeedRows seed{QString::fromLatin1(table), {}};
    // The counter is pre-incremented as each row is added, so the first description gets code "1"
    // and a list of 17 ends at "17". Codes are stored as text, not numbers.
    int code = 0;
    for (const char* description : descriptions)
        seed.rows << QVariantList{QString::number(++code), u(description)};
    return seed;
}

// A code paired with its description, for code tables whose codes are given rather than counted
// from 1.
struct CodeRow {
    const char* code;
    const char* description;
};

// Keeps the given codes as they are, so gaps in a list survive. Rows come in list order.
SeedRows coded(const char* table, std::initializer_list<CodeRow> rows) {
    SeedRows seed{QString::fromLatin1(table), {}};
    for (const CodeRow& row : rows) seed.rows << QVariantList{u(row.code), u(row.description)};
    return seed;
}

// The codes follow list order, so inserting or reordering a description renumbers every
// description after it.
SeedRows inpatientFees() {
    return numbered(
        "MedicalServiceFee",
        {"ค่าอวัยวะเทียมและอุปกรณ์ในการบำบัดรักษา", "ค่ายาและสารอาหารทางเส้นเลือด", "ค่ายากลับบ้าน",
         "ค่าเวชภัณฑ์ที่มิใช่ยา", "ค่าบริการโลหิตและส่วนประกอบของโลหิต",
         "ค่าตรวจวินิจฉัยทางเทคนิคการแพทย์และพยาธิวิทยา", "ค่าตรวจวินิจฉัยและรักษาทางรังสีวิทยา",
         "ค่าตรวจวินิจฉัยโดยวิธีพิเศษอื่นๆ", "ค่าอุปกรณ์ของใช้และเครื่องมือทางการแพทย์", "ค่าทำหัตถการและวิสัญญี",
         "ค่าบริการทางการพยาบาล", "ค่าบริการทางทันตกรรม", "ค่าบริการทางกายภาพบำบัดและเวชกรรมฟื้นฟู",
         "ค่าห้องผู้ป่วยหนัก (ICU)", "ค่าห้องและค่าอาหาร", "ค่าบริการอื่นๆ", "ค่าส่วนเกินที่ผู้ป่วยจ่ายเอง"});
}

// This is a separate and differently ordered list, so the same description can carry a different
// code here than in MedicalServiceFee.
SeedRows outpatientFees() {
    return numbered("MedicalOutpatientServiceFee",
                    {"ค่าห้องและอาหาร", "ค่าอวัยวะเทียมและอุปกรณ์ในการบำบัด", "ค่ายาและสารอาหารทางเส้นเลือด",
                     "ค่ายากลับบ้าน", "ค่าเวชภัณฑ์ที่มิใช่ยา", "ค่าบริการโลหิต และส่วนประกอบของโลหิต",
                     "ค่าตรวจวินิจฉัยทางเทคนิคการแพทย์ และพยาธิวิทยา", "ค่าตรวจวินิจฉัย และรักษาทางรังสีวิทยา",
                     "ค่าตรวจวินิจฉัยโดยวิธีพิเศษอื่นๆ", "ค่าอุปกรณ์ของใช้ และเครื่องมือทางการแพทย์",
                     "ค่าทำหัตถการ และวิสัญญี", "ค่าบริการทางการพยาบาล", "ค่าบริการทางทันตกรรม",
                     "ค่าบริการทางกายภาพบำบัด", "ค่าบริการฝังเข็ม", "ค่าผ่าตัด", "ค่าธรรมเนียม", "ค่าบริการอื่นๆ"});
}

// Eleven rows with codes "1" to "11". Builder::seeds pairs the values with the leading columns of
// the flavour being built, so they land in whatever that flavour names those columns.
SeedRows laboratories() {
    return numbered("Laboratory",
                    {"อายุรกรรม", "ศัลยกรรม", "สูติ-นรีเวชกรรม", "กุมารเวชกรรม", "ศัลยกรรมกระดูกและข้อ",
                     "จักษุ", "โสต ศอ นาสิก", "ทันตกรรม", "จิตเวช", "เวชกรรมฟื้นฟู", "อื่นๆ"});
}

// Thirteen rows with codes "1" to "13".
SeedRows services() {
    return numbered("Services", {"ตรวจรักษาทั่วไป", "ตรวจทางห้องปฏิบัติการ", "ตรวจทางรังสีวิทยา", "ทำแผล",
                                 "ฉีดยา", "ผ่าตัดเล็ก", "ทันตกรรม", "กายภาพบำบัด", "ตรวจคลื่นไฟฟ้าหัวใจ",
                                 "ส่องกล้อง", "ฝากครรภ์", "ฉีดวัคซีน", "บริการอื่นๆ"});
}

// Eight rows with codes "1" to "8".
SeedRows regiments() {
    return numbered("Regiment",
                    {"กระทรวงสาธารณสุข", "กระทรวงกลาโหม", "มหาวิทยาลัย (โรงเรียนแพทย์)", "กรุงเทพมหานคร",
                     "สำนักงานตำรวจแห่งชาติ", "รัฐวิสาหกิจ", "หน่วยงานรัฐอื่น", "เอกชน"});
}

// Six rows with codes "1" to "6". The Province rows refer to these codes by position, so
// reordering this list changes which region every province points to.
SeedRows regions() {
    return numbered(
        "Region", {"ภาคกลาง", "ภาคเหนือ", "ภาคตะวันออกเฉียงเหนือ", "ภาคใต้", "ภาคตะวันออก", "ภาคตะวันตก"});
}

// region holds a Region code as text, matching the codes regions() gives out.
struct ProvinceRow {
    const char* code;
    const char* name;
    const char* region;
};

// Province codes are fixed and not consecutive, with gaps between the groups, so they are spelled
// out rather than numbered.
SeedRows provinces() {
    static const ProvinceRow rows[] = {
        {"10", "กรุงเทพมหานคร", "1"}, {"11", "สมุทรปราการ", "1"},    {"12", "นนทบุรี", "1"},
        {"13", "ปทุมธานี", "1"},       {"14", "พระนครศรีอยุธยา", "1"}, {"15", "อ่างทอง", "1"},
        {"16", "ลพบุรี", "1"},         {"17", "สิงห์บุรี", "1"},         {"18", "ชัยนาท", "1"},
        {"19", "สระบุรี", "1"},        {"20", "ชลบุรี", "5"},          {"21", "ระยอง", "5"},
        {"22", "จันทบุรี", "5"},        {"23", "ตราด", "5"},          {"24", "ฉะเชิงเทรา", "5"},
        {"25", "ปราจีนบุรี", "5"},      {"26", "นครนายก", "1"},       {"27", "สระแก้ว", "5"},
        {"30", "นครราชสีมา", "3"},    {"31", "บุรีรัมย์", "3"},         {"32", "สุรินทร์", "3"},
        {"33", "ศรีสะเกษ", "3"},      {"34", "อุบลราชธานี", "3"},     {"35", "ยโสธร", "3"},
        {"36", "ชัยภูมิ", "3"},         {"37", "อำนาจเจริญ", "3"},     {"38", "บึงกาฬ", "3"},
        {"39", "หนองบัวลำภู", "3"},    {"40", "ขอนแก่น", "3"},        {"41", "อุดรธานี", "3"},
        {"42", "เลย", "3"},          {"43", "หนองคาย", "3"},       {"44", "มหาสารคาม", "3"},
        {"45", "ร้อยเอ็ด", "3"},       {"46", "กาฬสินธุ์", "3"},        {"47", "สกลนคร", "3"},
        {"48", "นครพนม", "3"},       {"49", "มุกดาหาร", "3"},       {"50", "เชียงใหม่", "2"},
        {"51", "ลำพูน", "2"},         {"52", "ลำปาง", "2"},         {"53", "อุตรดิตถ์", "2"},
        {"54", "แพร่", "2"},          {"55", "น่าน", "2"},           {"56", "พะเยา", "2"},
        {"57", "เชียงราย", "2"},      {"58", "แม่ฮ่องสอน", "2"},      {"60", "นครสวรรค์", "1"},
        {"61", "อุทัยธานี", "1"},       {"62", "กำแพงเพชร", "1"},     {"63", "ตาก", "6"},
        {"64", "สุโขทัย", "1"},        {"65", "พิษณุโลก", "1"},        {"66", "พิจิตร", "1"},
        {"67", "เพชรบูรณ์", "1"},      {"70", "ราชบุรี", "6"},         {"71", "กาญจนบุรี", "6"},
        {"72", "สุพรรณบุรี", "1"},      {"73", "นครปฐม", "1"},        {"74", "สมุทรสาคร", "1"},
        {"75", "สมุทรสงคราม", "1"},   {"76", "เพชรบุรี", "6"},        {"77", "ประจวบคีรีขันธ์", "6"},
        {"80", "นครศรีธรรมราช", "4"}, {"81", "กระบี่", "4"},          {"82", "พังงา", "4"},
        {"83", "ภูเก็ต", "4"},         {"84", "สุราษฎร์ธานี", "4"},     {"85", "ระนอง", "4"},
        {"86", "ชุมพร", "4"},         {"90", "สงขลา", "4"},         {"91", "สตูล", "4"},
        {"92", "ตรัง", "4"},          {"93", "พัทลุง", "4"},          {"94", "ปัตตานี", "4"},
        {"95", "ยะลา", "4"},         {"96", "นราธิวาส", "4"},
    };
    // Each of the 77 rows fills the first three Province columns in template order: code, name and
    // region code.
    SeedRows seed{QStringLiteral("Province"), {}};
    for (const ProvinceRow& row : rows)
        seed.rows << QVariantList{u(row.code), u(row.name), u(row.region)};
    return seed;
}

// Five rows with codes "1" to "5".
SeedRows diagnosisTypes() {
    return numbered("DiagnosisType",
                    {"การวินิจฉัยโรคหลัก (Principal Diagnosis)", "โรคร่วม (Comorbidity)",
                     "โรคแทรก (Complication)", "อื่นๆ (Other)", "สาเหตุภายนอก (External Cause)"});
}

// Nine statuses whose codes "1" to "9" are written out beside their descriptions. They go into
// DistributionStatus.
SeedRows dischargeStatuses() {
    return coded("DistributionStatus",
                 {{"1", "หายขาด (Complete Recovery)"},
                  {"2", "ดีขึ้น (Improved)"},
                  {"3", "ไม่ดีขึ้น (Not Improved)"},
                  {"4", "คลอดปกติ (Normal Delivery)"},
                  {"5", "ยังไม่คลอด (Un-delivery)"},
                  {"6", "เด็กปกติจำหน่ายพร้อมมารดา (Normal Child Discharged with Mother)"},
                  {"7", "เด็กปกติจำหน่ายแยกจากมารดา (Normal Child Discharged Separately)"},
                  {"8", "ทารกเสียชีวิตในครรภ์ (Dead Stillbirth)"},
                  {"9", "เสียชีวิต (Dead)"}});
}

// Seven types with no codes "6" or "7", a gap that numbered could not express.
SeedRows dischargeTypes() {
    return coded("DistributionType", {{"1", "แพทย์อนุญาตให้กลับบ้าน (With Approval)"},
                                      {"2", "ผู้ป่วยไม่สมัครใจอยู่ต่อ (Against Advice)"},
                                      {"3", "หนีกลับ (Escape)"},
                                      {"4", "ส่งต่อไปรักษาที่อื่น (By Transfer)"},
                                      {"5", "อื่นๆ (Other)"},
                                      {"8", "เสียชีวิต มีการชันสูตร (Dead, Autopsy)"},
                                      {"9", "เสียชีวิต ไม่มีการชันสูตร (Dead, No Autopsy)"}});
}

}  // namespace

// The hash comes ready-made from the caller and is stored as given. The supervisor is then granted
// every privilege at the highest level.
QList<SeedRows> yearSeedRows(const QString& supervisorPasswordHash) {
    QList<SeedRows> seeds;
    // Builder::seeds inserts the tables in this order and stops at the first failure.
    seeds << regiments() << regions() << provinces() << diagnosisTypes() << dischargeStatuses()
          << dischargeTypes() << inpatientFees() << outpatientFees() << laboratories()
          << services();
    // One row for the first three Users columns in template order. Any later column is left to its
    // default or null.
    seeds << SeedRows{QStringLiteral("Users"),
                      {{kSupervisorUser, supervisorPasswordHash, QStringLiteral("Supervisor")}}};
    // UserPrivilege starts with UserName, followed by one column per privilegeColumns() entry.
    // With 40 privilege columns, for example, the row holds 41 values: the name, then forty 3s.
    QVariantList levels{kSupervisorUser};
    for (qsizetype i = 0; i < privilegeColumns().size(); ++i) levels << 3;
    seeds << SeedRows{QStringLiteral("UserPrivilege"), {levels}};
    return seeds;
}

// The system database's starting rows: Running, the privilege catalogue copied into
// FormProperties, and the Security levels.
QList<SeedRows> systemSeedRows() {
    QList<SeedRows> seeds;
    // A single row whose first column is 0.
    seeds << SeedRows{QStringLiteral("Running"), {{0}}};
    SeedRows forms{QStringLiteral("FormProperties"), {}};
    // Every catalogue entry becomes a row, including those with an ID of 0 or below. Name and
    // column are read as Latin-1, and the two titles as UTF-8.
    for (const PrivilegeEntry& entry : privilegeCatalogue())
        forms.rows << QVariantList{entry.id, QString::fromLatin1(entry.name),
                                   QString::fromLatin1(entry.column), u(entry.titleThai),
                                   u(entry.titleEnglish)};
    seeds << forms;
    // Levels 0 to 3 of the Security group, each with an English and a Thai name. Level 3 is the
    // one yearSeedRows gives the supervisor for every privilege.
    seeds << SeedRows{QStringLiteral("SysPop"),
                      {{QStringLiteral("Security"), 0, QStringLiteral("No Access"), u("ไม่มีสิทธิ์")},
                       {QStringLiteral("Security"), 1, QStringLiteral("View"), u("ดูข้อมูล")},
                       {QStringLiteral("Security"), 2, QStringLiteral("Edit"), u("แก้ไขข้อมูล")},
                       {QStringLiteral("Security"), 3, QStringLiteral("Full (Add, Delete)"),
                        u("เพิ่ม ลบ แก้ไขข้อมูล")}}};
    return seeds;
}

}  // namespace vx::schema
