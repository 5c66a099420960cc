// Hostile values in the files of other hospital software: codes with blanks,
// tabs, Thai digits or lower case, amounts that are no number, over-long texts
// and control characters. Each is refused in the log before anything is
// written, or stored whole (a text without its NUL characters).

#include "core/data/fieldconvert.h"
#include "core/files/thaitext.h"
#include "imports/otherplatform/chronicimports.h"
#include "imports/otherplatform/inpatientcheck.h"
#include "imports/otherplatform/outpatientcheck.h"
#include "imports/otherplatformfiles.h"

using namespace exchangetest;
using namespace otherplatformtest;
using namespace vx;

namespace {

// Every refusal check tests only the start of the last box, so the text after the opening
// apostrophe can vary. The two blanks before the apostrophe are part of the match, so changing the
// spacing breaks all refusal checks at once.
const QString kFaultBox = "ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '";

// An outpatient row built to match what init() seeds: the card, ICD10 J00 and doctor D1. Its
// amounts agree: SocialPaid1 100 = TotalSocialPaid 100 = GrandTotal 100, and the other payers are
// 0. The tests that expect " 1 รายการ" rely on it importing as it is. Each test changes one column
// through with(), so a refusal points at that column.
Row visit() {
    return {{"TransactionNumber", "T1"},
            {"MainHospitalCode", "M1"},
            {"ServiceHospitalCode", "N1"},
            {"IDCardNumber", "1111111111111"},
            {"HN", "HN1"},
            {"BirthDate", "1980-05-01"},
            {"AdmitDate", "2024-03-05 10:00:00"},
            {"DiagnosisCode1", "J00"},
            {"DoctorCode1", "D1"},
            {"SocialPaid1", 100},
            {"TotalSocialPaid", 100},
            {"TotalPatientPaid", 0},
            {"TotalOthersPaid", 0},
            {"GrandTotal", 100}};
}

// An inpatient row built on goodStay() for the seeded card, with HN and AN set because the HN and
// AN cases change and then read back those columns.
Row stay() {
    return with(goodStay("S1", "1111111111111", "2024-03-01", "2024-03-03"),
                {{"HN", "HN1"}, {"AN", "AN1"}});
}

// The chronic payment row, used for the "services" mode: MedicalFee 100 + OthersFee 0 = TotalFee
// 100, with the seeded J00 as diagnosis.
Row service() {
    return {{"MainHospitalCode", "M1"},
            {"ServiceHospitalCode", "N1"},
            {"IDCardNumber", "1111111111111"},
            {"ServiceDate", "2024-03-06"},
            {"MedicalFee", 100},
            {"OthersFee", 0},
            {"TotalFee", 100},
            {"DiagnosisCode1", "J00"}};
}

// The chronic registration row. init() already seeds a ChronicPatient for the same card and M1, so
// the tests importing registrations delete that row first.
Row registration() {
    return {{"MainHospitalCode", "M1"},
            {"IDCardNumber", "1111111111111"},
            {"HN", "HN1"},
            {"Sex", "2"},
            {"BirthDate", "1980-05-01"},
            {"Disease1", 1},
            {"DoctorCode1", "D1"},
            {"DiagnosisDate1", "2023-01-01"}};
}

// Everything a test needs for one import screen: the window key to open, the table and columns for
// building the zip, the base row, and the two year-file tables that must stay empty on a refusal.
struct Mode {
    QString key;
    QString table;
    QStringList columns;
    Row row;
    QString header;  // the year's header table
    QString codes;   // the year's table of the diagnosis codes
};

// Only "visits", "stays" and "registrations" are matched by name. Every other name, including
// "services" and any misspelled name, falls through to the chronic payment mode.
Mode mode(const QString& name) {
    if (name == "visits")
        return {"FormImportOutpatient2",
                "Outpatient",
                otherplatform::OutpatientColumns(),
                visit(),
                "OutpatientHdr2",
                "OutpatientDiagnosisDtl2"};
    if (name == "stays")
        return {"FormImportInpatient",
                "Inpatient",
                otherplatform::InpatientColumns(),
                stay(),
                "InpatientHdr",
                "InpatientDiagnosisDtl"};
    if (name == "registrations")
        return {"FormImportChronicPatient",
                "ChronicPatient",
                otherplatform::ChronicPatientColumns(),
                registration(),
                "ChronicPatient",
                "ChronicDiagnosis"};
    return {"FormImportChronicPayment",
            "ChronicPayment",
            otherplatform::ChronicPaymentColumns(),
            service(),
            "ChronicPayment",
            "ChronicDetail"};
}

}  // namespace

// init() builds a fresh Site for every test function and data row, and cleanup() drops it. Seeded
// rows and the year file therefore never carry over from one case to the next.
class TestOtherPlatformBadInput : public QObject {
    Q_OBJECT

    std::unique_ptr<Site> site;

    // OK pressed on a file of rows; the boxes shown after the file was chosen.
    QStringList run(const Mode& m, const QList<Row>& rows) {
        // The rows are packed into a zip in the site's folder under the table's name and column
        // list. Columns a row lacks are left to zipFile.
        const QString zip = zipFile(site->path(), m.table, m.columns, rows);
        FrmImportExport* w = openMode(m.key);
        // Returning one text instead of an empty list keeps shown.last() valid. A missing window
        // then fails the checks with a readable message rather than crashing.
        if (!w) return {"<no window>"};
        // The script answers boxes in the order they appear. chooseFile queues the file-choosing
        // step first, so the boxes queued below are matched after it.
        vxtest::PromptScript script;
        chooseFile(script, w, zip);
        // The notice of the modes that show one, then the result.
        if (m.key != "FormImportChronicPayment" && m.key != "FormImportInpatient") script.box("Ok");
        // The Ok on the final box, which carries either the count of imported rows or the fault.
        script.box("Ok");
        w->findChild<QPushButton*>("btnOk")->click();
        // An unfinished script only warns. The checks on the returned texts still decide the test.
        if (!script.finished()) qWarning() << script.report();
        // mid(1) drops the text from the file-choosing step, so shown.last() is always the result
        // box.
        QStringList shown = script.texts().mid(1);
        closeWindow(w);
        return shown;
    }

    // The log is read again on each call, so every check sees the file as it is after the run. The
    // bytes are decoded as Windows-874 so the Thai messages compare as text.
    QString log() const { return DecodeWindows874(readBytes(site->file("TransferLog.txt"))); }

private slots:
    void initTestCase() { registerWindows(); }
    void init() {
        // The site's own code is N1, which matches ServiceHospitalCode in the base rows. That is
        // why a value such as N"1 is refused as a hospital outside the network.
        site = std::make_unique<Site>(kEditionNetwork, "N1", "SUB");
        // This prefix, name and last name are the ones joinedNameLongerThanItsColumnStopsTheImport
        // expects to see joined as "นาง สมศรี " followed by the last name.
        exec(site->db(),
             "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex) VALUES "
             "('1111111111111', 'นาง', 'สมศรี', 'ใจดี', '2')");
        exec(site->db(),
             "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, "
             "Deleted) VALUES ('M1', 'M1', '1111111111111', 0)");
        // J00 is the only diagnosis code seeded, and it is unlocked. Each case that changes
        // DiagnosisCode1 is therefore judged against this single entry.
        exec(site->db(), "INSERT INTO ICD10 (ICD10Code, IsLocked) VALUES ('J00', 0)");
        // INSERT OR IGNORE lets these codes already exist in a new site without failing init().
        exec(site->db(), "INSERT OR IGNORE INTO Ward (WardCode) VALUES ('W1')");
        exec(site->db(),
             "INSERT OR IGNORE INTO DistributionStatus (DistributionStatusCode) VALUES ('1')");
        exec(site->db(),
             "INSERT OR IGNORE INTO DistributionType (DistributionTypeCode) VALUES ('1')");
        site->doctor("D1", "หมอหนึ่ง");
    }
    void cleanup() { site.reset(); }

    // The check looks a code up as the import stores it (upper-cased only):
    // padding, tabs and Thai digits are found by no lookup and refused; lower
    // case passes and is stored as the file gives it.
    void codesCheckedAsStored_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refused");
        for (const char* m : {"visits", "stays", "services"}) {
            // "J00  " upper-cases to itself, so the lookup misses it. Only the lower case row,
            // "j00" → "J00", finds the seeded code.
            QTest::addRow("%s: padded", m) << m << "J00  " << true;
            QTest::addRow("%s: blank", m) << m << "   " << true;
            QTest::addRow("%s: leading blank", m) << m << " J00" << true;
            QTest::addRow("%s: tab", m) << m << "J00\t" << true;
            QTest::addRow("%s: Thai digits", m) << m << "J๐๐" << true;
            QTest::addRow("%s: lower case", m) << m << "j00" << false;
        }
    }
    void codesCheckedAsStored() {
        QFETCH(QString, mode);
        QFETCH(QString, code);
        QFETCH(bool, refused);
        const Mode m = ::mode(mode);
        const QStringList shown = run(m, {with(m.row, {{"DiagnosisCode1", code}})});
        FileDb year(site->yearFile());
        if (refused) {
            QVERIFY2(shown.last().startsWith(kFaultBox), qPrintable(shown.join('|')));
            // The expected log text uses the upper-cased code. It keeps the blanks, tab or Thai
            // digits, for example "ไม่พบรหัส ICD10 ' J00'" for the leading blank.
            QVERIFY2(log().contains("ไม่พบรหัส ICD10 '" + code.toUpper() + "'"), qPrintable(log()));
            // A refusal must leave both the header and the diagnosis table empty, showing that
            // nothing was written before the fault was found.
            QCOMPARE(year.count(m.header), 0);
            QCOMPARE(year.count(m.codes), 0);
        } else {
            QVERIFY2(shown.last().contains(" 1 รายการ"), qPrintable(shown.join('|')));
            // The stored code is compared with the file's value, so "j00" must be read back as
            // "j00", not as the upper-cased form used for the lookup.
            QCOMPARE(year.value("SELECT DiagnosisCode FROM " + m.codes), code);
        }
    }

    // Amounts must read as numbers: a blank inside, letters, Thai digits or
    // misplaced separators make the row's total wrong, never 0.
    void amountsThatAreNoNumber_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("line");
        const QString stayTotal = "- ผลรวมประกันสังคมจ่ายไม่ถูกต้อง";
        const QString stayRate = "รายการค่าใช้จ่ายที่ 15  ผลรวมผิดพลาด";
        const QString visitTotal = "- ค่าใช้จ่ายประกันสังคมรวมไม่ถูกต้อง";
        // The base rows leave SocialPaid3 and SocialPaid2 unset, so each amount here adds to a
        // payer column that the stated totals do not include.
        for (const char* amount : {"1 500", "15OO", "๑๕๐๐", "1.500,00", "1,50,0", "--1500"}) {
            QTest::addRow("stays: payer '%s'", amount) << "stays"
                                                       << "SocialPaid3" << amount << stayTotal;
            QTest::addRow("visits: payer '%s'", amount) << "visits"
                                                        << "SocialPaid2" << amount << visitTotal;
        }
        QTest::newRow("stays: days no number") << "stays"
                                               << "NumberOfDays15"
                                               << "3 days" << stayRate;
        QTest::newRow("stays: rate no number") << "stays"
                                               << "BahtPerDay15"
                                               << "5OO" << stayRate;
        QTest::newRow("stays: text in a payer") << "stays"
                                                << "SocialPaid3"
                                                << "abc" << stayTotal;
        QTest::newRow("stays: text in a total") << "stays"
                                                << "GrandTotal"
                                                << "abc"
                                                << "- ผลรวมค่าใช้จ่ายทั้งหมดไม่ถูกต้อง";
        QTest::newRow("visits: text in a total") << "visits"
                                                 << "TotalSocialPaid"
                                                 << "abc" << visitTotal;
        QTest::newRow("services: text in a fee") << "services"
                                                 << "MedicalFee"
                                                 << "abc"
                                                 << "- ผลรวมค่าใช้จ่ายผิดพลาด";
        // The NUL inside "1", NUL, "00" turns it into no number. The expected log shows it as
        // "1?00" (see the replace below).
        QTest::newRow("services: NUL in a total") << "services"
                                                  << "TotalFee" << QString("1") + QChar(0) + "00"
                                                  << "- ผลรวมค่าใช้จ่ายผิดพลาด";
    }
    void amountsThatAreNoNumber() {
        QFETCH(QString, mode);
        QFETCH(QString, column);
        QFETCH(QString, amount);
        QFETCH(QString, line);
        const Mode m = ::mode(mode);
        const QStringList shown = run(m, {with(m.row, {{column, amount}})});
        QVERIFY2(shown.last().startsWith(kFaultBox), qPrintable(shown.join('|')));
        QVERIFY2(log().contains(line), qPrintable(log()));
        // The log names the column and the value, not only the total it spoils.
        const QString named = "- ค่า '" + QString(amount).replace(QChar(0), '?') + "' ใน Field '" +
                              column + "' ไม่ใช่ตัวเลข";
        QVERIFY2(log().contains(named), qPrintable(log()));
        // Only the header table is counted here. A refused amount must leave it empty.
        QCOMPARE(FileDb(site->yearFile()).count(m.header), 0);
    }

    // Apostrophes, double quotes and NUL in the codes and numbers of a file: a
    // key no lookup finds is refused in the log, shown without its NUL; a text
    // no lookup tests is stored as the file gives it.
    void apostrophesQuotesAndNul_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");  // empty: imported and stored as given
        // Built through QChar so the NUL stays inside the QString; a C literal would end at it.
        const QString nul = QString(QChar(0));
        for (const char* m : {"visits", "stays", "services"}) {
            QTest::addRow("%s: apostrophe in a card", m) << m << "IDCardNumber"
                                                         << "1111'111111111"
                                                         << "- รหัสผู้ประกันตน '1111'111111111' ไม่พบ";
            QTest::addRow("%s: NUL in a card", m) << m << "IDCardNumber"
                                                  << "111111111111" + nul + "1"
                                                  << "- รหัสผู้ประกันตน '111111111111?1' ไม่พบ";
            QTest::addRow("%s: quote in a hospital", m)
                << m << "ServiceHospitalCode"
                << "N\"1"
                << "- รหัสโรงพยาบาลที่ให้บริการ 'N\"1' ไม่ใช่โรงพยาบาลในเครือข่ายของท่าน";
            QTest::addRow("%s: apostrophe in a diagnosis", m) << m << "DiagnosisCode1"
                                                              << "J0'0"
                                                              << "ไม่พบรหัส ICD10 'J0'0'";
        }
        // An empty line marks a value that must be imported and read back unchanged, apostrophe
        // and quote included.
        QTest::newRow("visits: apostrophe and quote in HN") << "visits"
                                                            << "HN"
                                                            << "H'N\"1"
                                                            << "";
        QTest::newRow("stays: apostrophe and quote in AN") << "stays"
                                                           << "AN"
                                                           << "A'N\"1"
                                                           << "";
    }
    void apostrophesQuotesAndNul() {
        QFETCH(QString, mode);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, line);
        const Mode m = ::mode(mode);
        const QStringList shown = run(m, {with(m.row, {{column, value}})});
        FileDb year(site->yearFile());
        if (line.isEmpty()) {
            QVERIFY2(shown.last().contains(" 1 รายการ"), qPrintable(shown.join('|')));
            // The column name is pasted into the query, so it must be one of the header table's
            // own columns.
            QCOMPARE(year.value("SELECT " + column + " FROM " + m.header), value);
            return;
        }
        QVERIFY2(shown.last().startsWith(kFaultBox), qPrintable(shown.join('|')));
        QVERIFY2(log().contains(line), qPrintable(log()));
        // The log must hold no NUL at all, not only in the expected line.
        QVERIFY(!log().contains(QChar(0)));
        QCOMPARE(year.count(m.header), 0);
        QCOMPARE(year.count(m.codes), 0);
    }

    // Grouped thousands and blanks around the number are amounts.
    void amountsWithSeparatorsPass() {
        const Mode m = ::mode("stays");
        // Each amount carries blanks, a thousands comma or extra decimals. The test expects all of
        // them to be read as 1500 and the sums to agree.
        const QStringList shown = run(m, {with(m.row, {{"SocialPaid15", " 1,500.00 "},
                                                       {"NumberOfDays15", "3"},
                                                       {"TotalSocialPaid", "1,500"},
                                                       {"GrandTotal", "1500.0000"}})});
        QCOMPARE(shown.last(), QString("รับข้อมูลการรักษาผู้ป่วยในเข้า 1 รายการ"));
        // SQLite joins a stored real as "1500.0". Reading "1500.0/3" therefore shows that
        // SocialPaid was stored as a number, not as the file's text " 1,500.00 ".
        QCOMPARE(FileDb(site->yearFile())
                     .value("SELECT SocialPaid || '/' || NumberOfDays FROM InpatientChargesDtl "
                            "WHERE MedicalServiceFeeCode = '15'"),
                 QString("1500.0/3"));
    }

    // A code no lookup tests is refused in the log when its column cannot take
    // it.
    void textsFitTheirColumns_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::newRow("visits: long cause") << "visits"
                                            << "CauseCode1"
                                            << "X59" + QString(20, 'A');
        QTest::newRow("visits: cause with a control") << "visits"
                                                      << "CauseCode1"
                                                      << "X59\x01";
        QTest::newRow("stays: long cause") << "stays"
                                           << "CauseCode1"
                                           << "X59" + QString(20, 'A');
        QTest::newRow("stays: type with NUL") << "stays"
                                              << "DiagnosisTypeCode2" << QString("1") + QChar(0);
    }
    void textsFitTheirColumns() {
        QFETCH(QString, mode);
        QFETCH(QString, column);
        QFETCH(QString, value);
        const Mode m = ::mode(mode);
        // Besides the tested column, the row gets DiagnosisCode1 S061, a second diagnosis J00 and
        // a second doctor D1. The tested pair is listed last.
        const QStringList shown = run(m, {with(m.row, {{"DiagnosisCode1", "S061"},
                                                       {"DiagnosisCode2", "J00"},
                                                       {"DoctorCode2", "D1"},
                                                       {column, value}})});
        QVERIFY2(shown.last().startsWith(kFaultBox), qPrintable(shown.join('|')));
        // The log must name the column whose value cannot be used, not only show the fault box.
        QVERIFY2(log().contains("ใน Field '" + column + "' ใช้ไม่ได้"), qPrintable(log()));
        QCOMPARE(FileDb(site->yearFile()).count(m.header), 0);
    }
    // A text no lookup tests is stored whole or refused in the log, named with
    // its column, before anything is written: never cut to its column.
    void textsLongerThanTheirColumnAreRefused_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // A limit other than 0 is the column length the log must quote. "Female" in Sex, for
        // example, expects "ยาวเกิน 1 ตัวอักษร".
        QTest::addColumn<int>("limit");  // 0: stored whole
        const QString nul = QString(QChar(0));
        const QString hn20 = "HN-12345678901234567";
        for (const char* m : {"visits", "stays", "registrations"}) {
            QTest::addRow("%s: HN of one character", m) << m << "HN"
                                                        << "7" << 0;
            // Fifteen Thai letters are stored whole, so the 15 limit counts characters.
            QTest::addRow("%s: HN of its full size in Thai", m)
                << m << "HN" << QString("ห").repeated(15) << 0;
            // Sixteen digits is the shortest HN refused: one past the limit of 15.
            QTest::addRow("%s: HN one too long", m) << m << "HN" << QString(16, '7') << 15;
            QTest::addRow("%s: HN of 20", m) << m << "HN" << hn20 << 15;
            QTest::addRow("%s: HN far too long", m) << m << "HN" << QString(500, '7') << 15;
        }
        QTest::newRow("stays: AN far too long") << "stays"
                                                << "AN" << QString(300, 'A') << 15;
        // "AN", NUL, "9" is accepted and read back as "AN9", with the NUL dropped instead of
        // refused.
        QTest::newRow("stays: AN without its NUL") << "stays"
                                                   << "AN"
                                                   << "AN" + nul + "9" << 0;
        QTest::newRow("registrations: sex of one character") << "registrations"
                                                             << "Sex"
                                                             << "F" << 0;
        QTest::newRow("registrations: sex as a word") << "registrations"
                                                      << "Sex"
                                                      << "Female" << 1;
    }
    void textsLongerThanTheirColumnAreRefused() {
        QFETCH(QString, mode);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(int, limit);
        const Mode m = ::mode(mode);
        // The seeded registration for the same card is removed before a registration is imported.
        if (mode == "registrations") exec(site->db(), "DELETE FROM ChronicPatient");
        const QStringList shown = run(m, {with(m.row, {{column, value}})});
        FileDb year(site->yearFile());
        if (limit == 0) {
            QVERIFY2(shown.last().contains(" 1 รายการ"), qPrintable(shown.join('|')));
            // The expected value drops NUL characters exactly as the import does, so "AN", NUL,
            // "9" compares equal to "AN9".
            QCOMPARE(year.value("SELECT " + column + " FROM " + m.header),
                     QString(value).remove(QChar(0)));
            return;
        }
        QVERIFY2(shown.last().startsWith(kFaultBox), qPrintable(shown.join('|')));
        // ShownValue formats the value for the log, so even a 500-character HN is matched in the
        // form the log prints it.
        const QString named = "- ค่า '" + ShownValue(value) + "' ใน Field '" + column + "' ยาวเกิน " +
                              QString::number(limit) + " ตัวอักษร";
        QVERIFY2(log().contains(named), qPrintable(log()));
        // The log must end with the closing request line and CRLF, so nothing is written to it
        // after the refusal.
        QVERIFY2(log().endsWith("   - กรุณาตรวจสอบข้อมูล\r\n"), qPrintable(log()));
        QCOMPARE(year.count(m.header), 0);
        QCOMPARE(year.count(m.codes), 0);
    }

    // A name the insured-person list joins longer than the record's column
    // stops the import, named, with nothing written.
    void joinedNameLongerThanItsColumnStopsTheImport() {
        // "ยาว" is three characters, so 33 repeats give 99. Joined as "นาง สมศรี " (10 characters)
        // plus that, the name is 109, which is past the 100 limit.
        const QString last = QString("ยาว").repeated(33);
        exec(site->db(), "UPDATE Patient SET LastName = ?", {last});
        const Mode m = ::mode("stays");
        const QStringList shown = run(m, {m.row});
        // This fault is read from the box itself, not from the log.
        QVERIFY2(shown.last().contains("ยาวเกิน 100 ตัวอักษร"), qPrintable(shown.join('|')));
        QVERIFY2(shown.last().contains(ShownValue("นาง สมศรี " + last)), qPrintable(shown.last()));
        QCOMPARE(FileDb(site->yearFile()).count(m.header), 0);
    }

    // A birth date that is no date refuses the registrations, naming the card.
    void birthDateNoDateNamesTheCard() {
        // This row has no HN and no Sex. Its birth date is in day/month/year form with a day that
        // February lacks.
        const Row registration = {{"MainHospitalCode", "M1"},  {"IDCardNumber", "1111111111111"},
                                  {"BirthDate", "31/02/2530"}, {"Disease1", 1},
                                  {"DoctorCode1", "D1"},       {"DiagnosisDate1", "2023-01-01"}};
        exec(site->db(), "DELETE FROM ChronicPatient");
        // The mode is built by hand because the row differs from registration(). The tables match
        // the registrations entry of mode().
        const Mode m{"FormImportChronicPatient",
                     "ChronicPatient",
                     otherplatform::ChronicPatientColumns(),
                     registration,
                     "ChronicPatient",
                     "ChronicDiagnosis"};
        const QStringList shown = run(m, {registration});
        // This refusal opens with its own text rather than kFaultBox, and it carries the fault in
        // the box.
        QVERIFY2(shown.last().startsWith("ไม่สามารถนำเข้าข้อมูลได้\n"), qPrintable(shown.join('|')));
        QVERIFY2(shown.last().contains("ค่า '31/02/2530' ใน Field BirthDate ไม่ใช่วันที่"),
                 qPrintable(shown.last()));
        // The card must appear quoted, so the refused row can be found from the box alone.
        QVERIFY2(shown.last().contains("'1111111111111'"), qPrintable(shown.last()));
        FileDb year(site->yearFile());
        QCOMPARE(year.count("ChronicPatient"), 0);
        QCOMPARE(year.count("ChronicDiagnosis"), 0);
    }
};

QTEST_MAIN(TestOtherPlatformBadInput)
#include "tst_otherplatform_badinput.moc"
