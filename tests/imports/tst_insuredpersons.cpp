/*
 * Checks the import of insured-person lists, which are fixed-width 134-character lines built here
 * from a Person by line(), zipped, and chosen in a scripted file dialog before FormImportPatient
 * runs the whole job. Parsing, the chunked reader, the title-to-sex rule and birth dates are also
 * called directly. The job's results are read back from the year's Patient table and its messages
 * from the prompt script, and Temp is checked for what unpacking leaves behind. Started with
 * kImportingArgument, the same program instead runs one job as another workstation, printing each
 * box on stdout and reading each answer from stdin, so two machines can import side by side.
 */
#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/transfer/workowner.h"
#include "imports/importjobs/importjobframe.h"
#include "imports/importyear.h"
#include "imports/insuredpersons/insuredpersonfile.h"
#include "support/programworkstation.h"
#include "support/promptscript.h"
#include "support/waits.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <cstring>

using namespace vx;
using importtest::ImportYear;
using importtest::kOtherCode7;
using importtest::kOwnCode7;

namespace {

// One list record's fields, with defaults that make a valid record of this hospital covered in
// 2567. Each slot changes only the fields it tests, starting from Person{id}.
struct Person {
    QString id;
    QString title = "นาย";
    QString name = "สมชาย";
    QString last = "ใจดี";
    QString code7 = kOwnCode7;
    QString coverage = "2567";
    // "25300515" is 2530-05-15 in the Buddhist era, which is 1987-05-15 Gregorian (2530 − 543 =
    // 1987), as the import's BirthDate check expects.
    QString birth = "25300515";  // year, month, day as the file writes them
    QString district = "1001";
};

// leftJustified with truncate set both pads and cuts, so each field takes exactly its width
// whatever text it is given.
QString pad(const QString& text, int width) {
    return text.leftJustified(width, ' ', true);
}

// The widths add up to 13+13+15+30+28+4+7+8+4+4+8 = 134 characters, the record length named in the
// report. The blank 13-, 8- and 4-character fields are left empty by every test.
QString line(const Person& p) {
    return pad(p.id, 13) + pad("", 13) + pad(p.title, 15) + pad(p.name, 30) + pad(p.last, 28) +
           pad(p.district, 4) + pad(p.code7, 7) + pad("", 8) + pad(p.coverage, 4) + pad("", 4) +
           pad(p.birth, 8);
}

// The end also follows the last line, so such a list always ends with a line end.
// readerKeepsEveryLineAcrossChunks joins its own lines to cover the case without one.
QString text(const QStringList& lines, const QString& end) {
    return lines.join(end) + end;
}

// The callers append the counts: arg() supplies the total here, and the record number and "\n" are
// added after kFailedThai.
const QString kDoneThai = "การนำเข้าข้อมูลผู้ประกันตนเสร็จสมบูรณ์ ....    รวมทั้งหมด %1 ผู้ประกันตน";
const QString kFailedThai = "การนำเข้าข้อมูลผู้ประกันตนไม่สมบูรณ์.... มีความผิดพลาดที่ Record ที่ ";
// The refusal with record 0, expected where the zip yields no list text at all.
const QString kNoTextThai = "ไม่สามารถนำเข้าข้อมูลผู้ประกันตนได้ มีความผิดพลาดที่ Record ที่ 0";

// The report of a whole list: the records kept, then the lines read and skipped.
QString done(int kept, int read, int skipped) {
    // For example, done(4, 10, 3) is the report for ten lines read, three of them not
    // 134-character records, and four persons kept.
    return kDoneThai.arg(kept) +
           QString("\nอ่าน %1 บรรทัด ข้าม %2 บรรทัดที่ไม่ใช่ข้อมูลผู้ประกันตน (134 ตัวอักษร)")
               .arg(read)
               .arg(skipped);
}

// The list zipped as people.zip in the program folder, where the dialog starts.
QString zipList(const ImportYear& year, const QByteArray& bytes,
                const QString& entry = "people.txt") {
    QDir().mkpath(year.file("made"));
    const QString txt = year.write(year.file("made/" + entry), bytes);
    const QString zip = year.file("people.zip");
    QFile::remove(zip);
    return importtest::zipFiles(zip, {txt}) ? zip : QString();
}

// Everything in Temp, where the lists are unpacked.
QStringList tempListing(const ImportYear& year) {
    // Hidden entries count too, so a dot-named leftover still fails the empty-listing checks.
    return QDir(year.file("Temp"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The lists' text files, unpacked in work folders of their own under Temp.
QStringList unpackedLists(const ImportYear& year) {
    // Looks one level down only, listing each work folder's .txt files as "folder/name", so two
    // machines' copies of people.txt count as two.
    QStringList found;
    const QFileInfoList folders =
        QDir(year.file("Temp")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& folder : folders)
        for (const QString& name : QDir(folder.filePath()).entryList({"*.txt"}, QDir::Files))
            found << folder.fileName() + "/" + name;
    return found;
}

// main runs the importing workstation instead of the tests when argv[1] is this string and exactly
// four arguments follow the program name.
const char* const kImportingArgument = "--importing-workstation";

// Each box travels as one tab-separated line, so tabs in its text become spaces and line feeds
// become the two characters \n. A CR is left as it is.
QString oneLine(QString text) {
    return text.replace('\t', ' ').replace('\n', "\\n");
}

// Another workstation sharing the program folder, importing a list: the test
// program started again as that machine, on the folder's open year 2567 as
// ImportYear leaves it, choosing zip in the file dialog. Each box it shows is
// told on its output as "box", its icon and its text, tab-separated, and
// waits for answer(); the job's end is told as "ended".
class ImportingWorkstation {
public:
    // The child is this same test program, given the flag, the program folder, the machine name
    // and the zip. Its stderr goes straight to the test's own, so only its told lines are read
    // from stdout.
    ImportingWorkstation(const ImportYear& year, const QString& machine, const QString& zip) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {kImportingArgument, year.folder(), machine, zip});
        process_.waitForStarted(vxtest::kHangMs);
    }
    // A workstation still waiting at a box when the slot ends is killed, so a failed comparison
    // leaves no child process behind.
    ~ImportingWorkstation() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(vxtest::kHangMs);
    }
    // Not copyable, since each object owns its child process and the bytes read past its last
    // line.
    ImportingWorkstation(const ImportingWorkstation&) = delete;
    ImportingWorkstation& operator=(const ImportingWorkstation&) = delete;

    // The next line it tells; empty when it ended without one.
    QString next() { return vxtest::NextLine(process_, pending_); }
    // The child reads one line per box, so the button name is sent with a line feed, and the write
    // is flushed before returning.
    void answer(const QString& button) {
        process_.write(button.toUtf8() + '\n');
        process_.waitForBytesWritten(vxtest::kHangMs);
    }
    // Ends the child at once, mid-dialog, without it answering any box; whatever it left on disk
    // stays.
    void crash() {
        process_.kill();
        process_.waitForFinished(vxtest::kHangMs);
    }

private:
    QProcess process_;
    QByteArray pending_;
};

// Reads its arguments as main passed them: args[2] is the program folder, args[3] the machine name
// and args[4] the zip.
int runImportingWorkstation(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The workstation name is set before the year is opened as another workstation.
    SetWorkstationName(args[3]);
    importtest::OpenYearAsAnotherWorkstation(args[2]);
    QTextStream in(stdin);
    QTextStream out(stdout);
    // Every prompt the job raises comes through this handler. The file dialog is answered with the
    // zip and prints nothing; every other box is printed and then blocks on stdin until the test
    // answers.
    Prompt::setHandler([&](const PromptRequest& request) {
        PromptAnswer answer;
        if (request.kind == PromptKind::OpenFile) {
            answer.value = args[4];
            return answer;
        }
        out << "box\t" << request.icon << '\t' << oneLine(request.text) << Qt::endl;
        answer.button = in.readLine();
        return answer;
    });
    // Returns only when the job has ended, so "ended" always follows its last box.
    OpenFormByKey("FormImportPatient");
    out << "ended" << Qt::endl;
    return 0;
}

// The confirmation each workstation shows first, in the form next() returns it, with its \r still
// inside.
const QString kConfirmation =
    "box\tinformation\t" + oneLine(
                               "การนำเข้าข้อมูลผู้ประกันตนอาจใช้เวลานาน กรุณายืนยันการนำเข้า\r"
                               "คลิก OK เพื่อเริ่มการนำเข้าผู้ประกันตน หรือ Cancel เพื่อยกเลิก");

// The persons of one hospital's list, numbered from first, all named name.
QByteArray listOf(qint64 first, int persons, const QString& name) {
    // For example, listOf(1000000000001, 30, name) gives ids 1000000000001 to 1000000000030,
    // encoded as Windows-874 with CR LF ends.
    QStringList lines;
    for (int i = 0; i < persons; ++i) {
        Person p{QString::number(first + i)};
        p.name = name;
        lines << line(p);
    }
    return importtest::toWindows874(text(lines, "\r\n"));
}

// The list zipped as people.zip in a folder of its own under the program folder.
QString zipListIn(const ImportYear& year, const QString& folder, const QByteArray& bytes) {
    // Each machine gets a folder of its own, so two lists both named people.zip can exist at once
    // with different contents.
    QDir().mkpath(year.file(folder));
    const QString txt = year.write(year.file(folder + "/people.txt"), bytes);
    const QString zip = year.file(folder + "/people.zip");
    return importtest::zipFiles(zip, {txt}) ? zip : QString();
}

}  // namespace

class InsuredPersonsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }

    void readsTheFieldsOfARecord();
    void readerKeepsEveryLineAcrossChunks_data();
    void readerKeepsEveryLineAcrossChunks();
    void titlesAndBirthDates_data();
    void titlesAndBirthDates();
    void importKeepsThisHospitalsCoveredPersons_data();
    void importKeepsThisHospitalsCoveredPersons();
    void eraRuleAtItsEdges_data();
    void eraRuleAtItsEdges();
    void failureKeepsTheRecordsBefore_data();
    void failureKeepsTheRecordsBefore();
    void otherWorkstationsSaveWhileALongListLoads();
    void declinedImportChangesNothing();
    void badZipsAreRefused_data();
    void badZipsAreRefused();
    void blankCardNumberEndsTheJob();
    void lineEndsOfEveryKind_data();
    void lineEndsOfEveryKind();
    void fileWithoutRecordsIsRefused();
    void controlCharactersInFields_data();
    void controlCharactersInFields();
    void overLongLineIsNotHeld();
    void namesOfEveryWidthAreStoredWhole();
    void twoListsOfOneNameAtOnce_data();
    void twoListsOfOneNameAtOnce();
    void killedImportLeavesItsListForTheNextStart();
};

void InsuredPersonsTest::readsTheFieldsOfARecord() {
    Person p{"1234567890123"};
    p.title = "นางสาว";
    p.name = "มาลี";
    p.last = "ศรีสุข";
    // Fields come back without their padding spaces; for example, the 30-character name field
    // reads as "มาลี".
    const std::optional<InsuredPersonRecord> r = ParseInsuredPersonLine(line(p));
    QVERIFY(r);
    QCOMPARE(r->idCardNumber, QString("1234567890123"));
    QCOMPARE(r->prefixName, QString("นางสาว"));
    QCOMPARE(r->name, QString("มาลี"));
    QCOMPARE(r->lastName, QString("ศรีสุข"));
    QCOMPARE(r->districtCode, QString("1001"));
    QCOMPARE(r->hospitalCode7, kOwnCode7);
    QCOMPARE(r->coverageYear, QString("2567"));
    QCOMPARE(r->birthYear, QString("2530"));
    QCOMPARE(r->birthMonth, QString("05"));
    QCOMPARE(r->birthDay, QString("15"));
    // Only exactly 134 characters make a record: 133 or 135 give none.
    QVERIFY(!ParseInsuredPersonLine(line(p).chopped(1)));
    QVERIFY(!ParseInsuredPersonLine(line(p) + " "));
}

void InsuredPersonsTest::readerKeepsEveryLineAcrossChunks_data() {
    QTest::addColumn<bool>("utf8");
    QTest::newRow("Windows-874") << false;
    QTest::newRow("UTF-8") << true;
}

// Lines that straddle the reader's chunks and a last line without a line end
// all come back whole; a line far longer than a chunk is passed over as no
// record, without its text.
void InsuredPersonsTest::readerKeepsEveryLineAcrossChunks() {
    QFETCH(bool, utf8);
    QStringList lines;
    for (int i = 0; i < 1500; ++i) {
        Person p{QString::number(5000000000000LL + i)};
        p.name = "ชื่อ" + QString::number(i);
        lines.append(line(p));
    }
    // After the inserts, index 700 holds a 100000-character line and index 701 an empty one, 1502
    // lines in all. The join adds no end after the last line.
    lines.insert(700, QString(100000, QChar(u'ก')));
    lines.insert(701, "");
    const QString text = lines.join("\r\n");
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(utf8 ? text.toUtf8() : importtest::toWindows874(text));
    file.close();

    InsuredPersonReader reader(path);
    QVERIFY(reader.open());
    // isUtf8 is expected to tell the file's encoding from its bytes: true for the UTF-8 row and
    // false for Windows-874.
    QCOMPARE(reader.isUtf8(), utf8);
    QStringList read;
    while (!reader.atEnd()) {
        reader.nextLine();
        read.append(reader.line().toString());
        // The 701st line read is the long one. Its length is reported as 135, one more than a
        // record, rather than 100000, and its text comes back empty.
        if (read.size() == 701)
            QCOMPARE(reader.lineLength(), kInsuredPersonLineLength + 1);
        else
            QCOMPARE(reader.lineLength(), read.last().size());
        // field() is checked only on lines of record length.
        if (read.last().size() == kInsuredPersonLineLength)
            QCOMPARE(reader.field(kInsuredPersonHospitalCode), kOwnCode7);
    }
    // The long line is expected back as empty text, and every other line as written.
    lines[700].clear();
    QCOMPARE(read, lines);
}

void InsuredPersonsTest::titlesAndBirthDates_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QDate>("date");
    // Sex code 1 for นาย, 2 for นาง and นางสาว, and 0 for the other titles here; a title with a
    // dot, a trailing space or Latin letters gets 0, as no title does. Birth years are Buddhist:
    // 2543 − 543 = 2000, a leap year, so 29 February is valid, while 2530-02-31 is not.
    QTest::newRow("Mr") << "นาย"
                        << "1"
                        << "25300515" << true << QDate(1987, 5, 15);
    QTest::newRow("Mrs") << "นาง"
                         << "2"
                         << "25431231" << true << QDate(2000, 12, 31);
    // "22220101" counts as valid, but the expected date is null. The date is compared for valid
    // rows, so this valid result must carry a null QDate.
    QTest::newRow("Miss, no birth date") << "นางสาว"
                                         << "2"
                                         << "22220101" << true << QDate();
    QTest::newRow("boy, leap day") << "ด.ช."
                                   << "0"
                                   << "25430229" << true << QDate(2000, 2, 29);
    // A blank day, a blank month or a year containing a letter is invalid.
    QTest::newRow("no title, blank day") << ""
                                         << "0"
                                         << "253005  " << false << QDate();
    QTest::newRow("Mr., blank month") << "นาย."
                                      << "0"
                                      << "2530  15" << false << QDate();
    QTest::newRow("impossible day") << "Mr"
                                    << "0"
                                    << "25300231" << false << QDate();
    QTest::newRow("year no number") << "นาย "
                                    << "0"
                                    << "25x00101" << false << QDate();
}

void InsuredPersonsTest::titlesAndBirthDates() {
    QFETCH(QString, title);
    QFETCH(QString, sex);
    QFETCH(QString, birth);
    QFETCH(bool, valid);
    QFETCH(QDate, date);
    QCOMPARE(SexOfTitle(title), sex);
    Person p{"1"};
    p.birth = birth;
    // The parse result is dereferenced without a check because line() always gives 134 characters,
    // so every row parses.
    const BirthDate read = ReadBirthDate(*ParseInsuredPersonLine(line(p)));
    QCOMPARE(read.valid, valid);
    if (valid) QCOMPARE(read.date, date);
}

void InsuredPersonsTest::importKeepsThisHospitalsCoveredPersons_data() {
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QString>("serviceYear");
    // Covers both encodings, both common line ends and both eras. The service year is 2567 in the
    // Buddhist row and 2024, the same year, in the Gregorian one.
    QTest::newRow("Windows-874, CR LF, Buddhist era") << false << "\r\n" << true << "2567";
    QTest::newRow("UTF-8, LF, Gregorian calendar") << true << "\n" << false << "2024";
}

void InsuredPersonsTest::importKeepsThisHospitalsCoveredPersons() {
    QFETCH(bool, utf8);
    QFETCH(QString, lineEnd);
    QFETCH(bool, buddhist);
    QFETCH(QString, serviceYear);
    ImportYear year;
    state().BuddhistEra = buddhist;
    state().CurrentServiceYear = serviceYear;
    // Two patients exist before the import, both with hospital 'x'. 1000000000001 is in the list
    // and is expected to be overwritten; 3000000000000 is not in it and is expected to be left as
    // it was.
    importtest::exec(DataConnection(),
                     "INSERT INTO Patient (IDCardNumber, Name, MainHospitalCode) VALUES "
                     "('1000000000001', 'old', 'x'), ('3000000000000', 'absent from file', 'x')");
    Person kept{"1000000000001"};
    // lapsed is covered only to 2566, a year before the service year. elsewhere belongs to
    // kOtherCode7 although covered to 2570, and unknown belongs to code 9999999.
    Person lapsed{"1000000000002"};
    lapsed.coverage = "2566";
    Person elsewhere{"1000000000003"};
    elsewhere.code7 = kOtherCode7;
    elsewhere.coverage = "2570";
    Person unknown{"1000000000006"};
    unknown.code7 = "9999999";
    Person first{"1000000000004"};
    first.title = "เด็กชาย";
    first.name = "ก่อน";
    // later repeats first's card number with another title, name and birth date; the record
    // further down is expected to win.
    Person later = first;
    later.title = "นางสาว";
    later.name = "หลัง";
    later.birth = "25401120";
    Person noBirth{"1000000000005"};
    noBirth.title = "เด็กหญิง";
    noBirth.birth = "22220101";
    Person shortLine{"1000000000007"};
    // Ten lines: seven records, plus an empty line, a line one character short and a line one
    // character long. Those are the three skipped lines in done(4, 10, 3). Of the seven records,
    // lapsed, elsewhere and unknown are not kept, which leaves four.
    const QString list =
        text({line(kept), line(lapsed), line(elsewhere), line(unknown), line(first), "",
              line(shortLine).chopped(1), line(shortLine) + "x", line(later), line(noBirth)},
             lineEnd);
    const QString zip = zipList(year, utf8 ? list.toUtf8() : importtest::toWindows874(list));
    QVERIFY(!zip.isEmpty());

    vxtest::PromptScript script;
    script.openFile(zip).box("Ok").box("Ok");
    OpenFormByKey("FormImportPatient");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The confirmation, the second item shown, offers Ok and Cancel.
    QCOMPARE(script.shown().at(1).icon, QString("information"));
    QCOMPARE(script.shown().at(1).buttons, (QStringList{"Ok", "Cancel"}));
    QCOMPARE(script.last().text, done(4, 10, 3));
    QCOMPARE(script.last().caption, QString("นำเข้าข้อมูลผู้ประกันตน"));

    // Four rows: 3000000000000 left alone, 1000000000001 overwritten, 1000000000004 as later wrote
    // it, and 1000000000005.
    QCOMPARE(year.count("Patient"), 4);
    const QString where = " FROM Patient WHERE IDCardNumber = ?";
    auto column = [&](const QString& name, const QString& id) {
        return year.value("SELECT " + name + where, {id});
    };
    QCOMPARE(column("Name", "3000000000000"), QString("absent from file"));
    QCOMPARE(column("Name", "1000000000001"), QString("สมชาย"));
    QCOMPARE(column("LastName", "1000000000001"), QString("ใจดี"));
    QCOMPARE(column("PrefixName", "1000000000001"), QString("นาย"));
    // นาย gives sex 1, and 25300515 gives the Gregorian date 1987-05-15.
    QCOMPARE(column("Sex", "1000000000001"), QString("1"));
    QCOMPARE(column("DistrictCode", "1000000000001"), QString("1001"));
    QCOMPARE(column("MainHospitalCode", "1000000000001"), importtest::kOwnCode);
    QCOMPARE(column("BirthDate", "1000000000001"), QString("1987-05-15"));
    QCOMPARE(column("CardStartDate", "1000000000001"), QString("<null>"));
    QCOMPARE(column("Name", "1000000000004"), QString("หลัง"));
    // later's นางสาว replaced first's เด็กชาย, giving sex 2, and 2540-11-20 becomes 1997-11-20.
    QCOMPARE(column("Sex", "1000000000004"), QString("2"));
    QCOMPARE(column("BirthDate", "1000000000004"), QString("1997-11-20"));
    // เด็กหญิง gives 0, and 22220101 leaves BirthDate NULL while the record is still stored.
    QCOMPARE(column("Sex", "1000000000005"), QString("0"));
    QCOMPARE(column("BirthDate", "1000000000005"), QString("<null>"));
    for (const char* id : {"1000000000002", "1000000000003", "1000000000006", "1000000000007"})
        QCOMPARE(column("Name", id), QString("<none>"));

    // The user's zip stays; the extracted text is gone and never was in the program folder.
    QVERIFY(QFile::exists(zip));
    QCOMPARE(tempListing(year), QStringList());
    // A people.txt in the program folder would mean the list had been unpacked there rather than
    // under Temp.
    QVERIFY(!QFile::exists(year.file("people.txt")));
}

void InsuredPersonsTest::eraRuleAtItsEdges_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QString>("serviceYear");
    QTest::addColumn<QString>("coverage");
    QTest::addColumn<bool>("kept");
    // With the Gregorian calendar the coverage year is still Buddhist: 2558 − 543 = 2015 equals
    // the service year, so it is kept, while 2557 gives 2014 and is not.
    QTest::newRow("Gregorian: 2558 is 2015") << false << "2015"
                                             << "2558" << true;
    QTest::newRow("Gregorian: 2557 is before 2015") << false << "2015"
                                                    << "2557" << false;
    // A Gregorian service year written as 2558 still keeps coverage 2558.
    QTest::newRow("Gregorian, year named Buddhist") << false << "2558"
                                                    << "2558" << true;
    // In the Buddhist era the years compare as they stand: an equal or later year is kept, one
    // less is not.
    QTest::newRow("Buddhist: equal") << true << "2558"
                                     << "2558" << true;
    QTest::newRow("Buddhist: one less") << true << "2558"
                                        << "2557" << false;
    QTest::newRow("Buddhist: later") << true << "2558"
                                     << "2600" << true;
}

void InsuredPersonsTest::eraRuleAtItsEdges() {
    QFETCH(bool, buddhist);
    QFETCH(QString, serviceYear);
    QFETCH(QString, coverage);
    QFETCH(bool, kept);
    ImportYear year;
    state().BuddhistEra = buddhist;
    state().CurrentServiceYear = serviceYear;
    Person p{"1000000000001"};
    p.coverage = coverage;
    const QString zip = zipList(year, importtest::toWindows874(text({line(p)}, "\r\n")));
    vxtest::PromptScript script;
    script.openFile(zip).box("Ok").box("Ok");
    OpenFormByKey("FormImportPatient");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // One Patient row when the person is kept, none otherwise.
    QCOMPARE(year.count("Patient"), kept ? 1 : 0);
}

void InsuredPersonsTest::failureKeepsTheRecordsBefore_data() {
    QTest::addColumn<int>("good");
    QTest::addColumn<QString>("badCode");
    QTest::addColumn<QString>("badCoverage");
    QTest::addColumn<QString>("badBirth");
    QTest::addColumn<int>("keptShown");
    // More good records than one batch holds: the batch of the failure keeps them.
    QTest::newRow("coverage no number, other hospital") << 250 << kOtherCode7 << "25x7"
                                                        << "25300515" << 250;
    // Three good records, then one of this hospital with a blank birth day. The number after the
    // failure text is expected to be 4 here, against 250 in the row above, whose bad record
    // belongs to another hospital.
    QTest::newRow("blank birth day") << 3 << kOwnCode7 << "2567"
                                     << "253005  " << 4;
}

void InsuredPersonsTest::failureKeepsTheRecordsBefore() {
    QFETCH(int, good);
    QFETCH(QString, badCode);
    QFETCH(QString, badCoverage);
    QFETCH(QString, badBirth);
    QFETCH(int, keptShown);
    ImportYear year;
    QStringList lines;
    // The good records take ids from 2000000000000 with all defaults. The bad record and a good
    // one after it, 8000000000000, follow; neither is expected in Patient, since the job stops at
    // the failure.
    for (int i = 0; i < good; ++i) lines.append(line(Person{QString::number(2000000000000LL + i)}));
    Person bad{"9000000000000"};
    bad.code7 = badCode;
    bad.coverage = badCoverage;
    bad.birth = badBirth;
    lines.append(line(bad));
    lines.append(line(Person{"8000000000000"}));
    const QString zip = zipList(year, importtest::toWindows874(text(lines, "\r\n")));
    vxtest::PromptScript script;
    script.openFile(zip).box("Ok").box("Ok");
    OpenFormByKey("FormImportPatient");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString message = script.last().text;
    // The message starts with the failure text and keptShown, then names the bad line, good + 1,
    // and the zip's path in native separators.
    QVERIFY2(message.startsWith(kFailedThai + QString::number(keptShown) + "\n"),
             qPrintable(message));
    // The list is named as the clerk chose it: its unpacked copy is gone by now.
    QVERIFY2(message.contains(QString("บรรทัดที่ %1 ของไฟล์ people.txt (%2)")
                                  .arg(good + 1)
                                  .arg(QDir::toNativeSeparators(zip))),
             qPrintable(message));
    QCOMPARE(script.last().icon, QString("critical"));
    // Patient holds exactly the good records, with neither the bad record nor the one after it.
    QCOMPARE(year.count("Patient"), good);
    QCOMPARE(year.count("Patient", "IDCardNumber IN ('9000000000000', '8000000000000')"), 0);
    // The failure leaves no write transaction open on the year connection and nothing in Temp.
    QVERIFY(!InWriteTransaction(DataConnection()));
    QCOMPARE(tempListing(year), QStringList());
}

// Another workstation saves while a long list loads. It answers Yes to every
// lock it meets, as a clerk does, until its save lands, however long a slow
// machine's batches last: every save lands once, every person is loaded, and
// the load leaves the file free between its batches, for the saves are done
// while the load waits at such a moment.
void InsuredPersonsTest::otherWorkstationsSaveWhileALongListLoads() {
    ImportYear year;
    QByteArray list;
    // 40000 persons in UTF-8 with CR LF ends, so the load spans many batches.
    constexpr int kPersons = 40000;
    for (int i = 0; i < kPersons; ++i)
        list += line(Person{QString::number(4000000000000LL + i)}).toUtf8() + "\r\n";
    const QString zip = zipList(year, list);
    // Eight saves once the load is under way; a lock outlasting the hang limit
    // ends the workstation with an error.
    const QString go = year.file("go");
    // The other workstation is a Python process on the same SQLite year file. It creates go.ready
    // once connected and waits for go. It then makes eight inserts into Ward, each in BEGIN
    // IMMEDIATE and retried while the file is locked, and exits with an error once kHangMs,
    // counted in seconds, has passed.
    QProcess other;
    other.start("python3",
                {"-c",
                 "import os, sqlite3, sys, time\n"
                 "con = sqlite3.connect(sys.argv[1], timeout=1.5, "
                 "isolation_level=None)\n"
                 "open(sys.argv[2] + '.ready', 'w').close()\n"
                 "while not os.path.exists(sys.argv[2]): time.sleep(0.01)\n"
                 "deadline = time.monotonic() + float(sys.argv[3])\n"
                 "for i in range(8):\n"
                 "    while True:\n"
                 "        try:\n"
                 "            con.execute('BEGIN IMMEDIATE')\n"
                 "            con.execute('INSERT INTO Ward (WardCode) VALUES (?)', "
                 "('W%d' % i,))\n"
                 "            con.execute('COMMIT')\n"
                 "            break\n"
                 "        except sqlite3.OperationalError as e:\n"
                 "            if con.in_transaction: con.execute('ROLLBACK')\n"
                 "            if 'locked' not in str(e) or time.monotonic() > deadline:\n"
                 "                raise\n"
                 "    time.sleep(0.05)\n",
                 year.yearFile(), go, QString::number(vxtest::kHangMs / 1000)});
    QVERIFY(other.waitForStarted(vxtest::kHangMs));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(go + ".ready"), vxtest::kHangMs);
    int paints = 0;
    bool savedBetweenBatches = false;
    // The watcher runs inside the load at each paint, and its second paint writes go. At a later
    // paint outside a write transaction, the load is held until the Python process has finished
    // all eight saves, which needs the file free. The first twelve paints also sleep 200 ms each.
    SetImportProgressWatcher([&](const FrmImportPatient&, int, const QString& label) {
        ++paints;
        if (paints == 2) year.write(go, "");
        // A paint of the load that follows a batch's commit finds no write
        // under way; the last paint ("100 %") follows the load.
        if (paints >= 2 && label != "100 %" && !savedBetweenBatches &&
            !InWriteTransaction(DataConnection()))
            savedBetweenBatches = other.waitForFinished(vxtest::kHangMs);
        // A slower disk: the first lines take long enough for several batches.
        if (paints <= 12) QThread::msleep(200);
    });
    vxtest::PromptScript script;
    script.openFile(zip).box("Ok").box("Ok");
    OpenFormByKey("FormImportPatient");
    // The watcher is cleared right after the job, so later slots' imports are neither slowed nor
    // held.
    SetImportProgressWatcher({});
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, done(kPersons, kPersons, 0));
    // The Python process may already have finished inside the watcher; otherwise it is waited for
    // here, and a non-zero exit shows its stderr.
    QVERIFY(other.state() == QProcess::NotRunning || other.waitForFinished(vxtest::kHangMs));
    QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());
    QVERIFY(savedBetweenBatches);
    // All eight Ward rows, W0 to W7, and all 40000 persons are in the year.
    QCOMPARE(year.count("Ward", "WardCode LIKE 'W%'"), 8);
    QCOMPARE(year.count("Patient"), kPersons);
}

void InsuredPersonsTest::declinedImportChangesNothing() {
    ImportYear year;
    const QString zip = zipList(year, importtest::toWindows874(line(Person{"1"}) + "\r\n"));
    vxtest::PromptScript script;
    // Cancel at the confirmation leaves no Patient rows and the zip in place, and Temp is empty,
    // so the unpacked copy is removed on a decline too.
    script.openFile(zip).box("Cancel");
    OpenFormByKey("FormImportPatient");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year.count("Patient"), 0);
    QVERIFY(QFile::exists(zip));
    QCOMPARE(tempListing(year), QStringList());
}

void InsuredPersonsTest::badZipsAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // The first three zips give no list text at all and end with the kNoTextThai refusal. The last
    // two do give a text, but no line in it is a record, so they fail at record 0.
    QTest::newRow("not a zip") << "garbage" << kNoTextThai;
    QTest::newRow("text of another name") << "other.txt" << kNoTextThai;
    // An entry named ../people.txt, which, unpacked as named, would land outside its work folder.
    QTest::newRow("entry climbing out") << "../people.txt" << kNoTextThai;
    // A file in which no line is a record is refused, also one too short for
    // a record.
    QTest::newRow("binary text") << "binary" << kFailedThai + "0\n";
    QTest::newRow("67 bytes") << "tiny" << kFailedThai + "0\n";
}

void InsuredPersonsTest::badZipsAreRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    ImportYear year;
    QString zip = year.file("people.zip");
    if (kind == "garbage") {
        // 500 bytes of 0x07, not a zip at all.
        year.write("people.zip", QByteArray(500, '\x07'));
    } else if (kind == "other.txt") {
        zip = zipList(year, importtest::toWindows874(line(Person{"1"})), "other.txt");
    } else if (kind == "../people.txt") {
        // Written with Python's zipfile, which stores the entry name ../people.txt as given.
        QProcess python;
        python.start("python3", {"-c",
                                 "import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                 "    z.writestr('../people.txt', sys.argv[2])\n",
                                 zip, line(Person{"1"})});
        QVERIFY(python.waitForFinished(vxtest::kHangMs) && python.exitCode() == 0);
    } else if (kind == "binary") {
        // 20000 bytes in a repeating pattern, where each byte that would be a line feed, 10, is
        // written as 0 instead.
        QByteArray bytes(20000, 0);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 37 + 11) % 256 == 10 ? 0 : (i * 37 + 11) % 256);
        zipList(year, bytes);
    } else {
        // 67 bytes, half a record's 134.
        zipList(year, QByteArray(67, 'x'));
    }
    vxtest::PromptScript script;
    script.openFile(zip);
    // The kNoTextThai cases show their refusal with no confirmation before it; the others show the
    // confirmation first, then the refusal.
    if (!message.startsWith(kNoTextThai)) script.box("Ok");
    // message is set in every data row, so this box is always added.
    if (!message.isEmpty()) script.box("Ok");
    OpenFormByKey("FormImportPatient");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (!message.isEmpty())
        QVERIFY2(script.last().text.startsWith(message), qPrintable(script.last().text));
    // After every refusal there are no rows, no people.txt in the program folder and nothing in
    // Temp, and the chosen zip is still there.
    QCOMPARE(year.count("Patient"), 0);
    QVERIFY(!QFile::exists(year.file("people.txt")));
    QCOMPARE(tempListing(year), QStringList());
    QVERIFY(QFile::exists(zip));
}

// Runs the job on the list text; the boxes after the file dialog.
static void runList(vxtest::PromptScript& script, const ImportYear& year, const QByteArray& bytes) {
    const QString zip = zipList(year, bytes);
    script.openFile(zip).box("Ok").box("Ok");
    OpenFormByKey("FormImportPatient");
}

void InsuredPersonsTest::blankCardNumberEndsTheJob() {
    ImportYear year;
    // The second record's card number is blank.
    const QString list = text(
        {line(Person{"1000000000001"}), line(Person{""}), line(Person{"1000000000003"})}, "\r\n");
    vxtest::PromptScript script;
    runList(script, year, importtest::toWindows874(list));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString message = script.last().text;
    QVERIFY2(message.startsWith(kFailedThai + "2\n"), qPrintable(message));
    QVERIFY2(message.contains("บรรทัดที่ 2 ของไฟล์ "), qPrintable(message));
    QVERIFY2(message.contains("เลขบัตรประชาชนว่าง"), qPrintable(message));
    QCOMPARE(year.count("Patient"), 1);
    QCOMPARE(year.count("Patient", "IDCardNumber = '1000000000001'"), 1);
    QCOMPARE(year.count("Patient", "IDCardNumber IS NULL OR IDCardNumber = ''"), 0);
}

void InsuredPersonsTest::lineEndsOfEveryKind_data() {
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("CR only, Windows-874") << "\r" << false;
    QTest::newRow("CR only, UTF-8") << "\r" << true;
    QTest::newRow("LF") << "\n" << false;
    QTest::newRow("CR LF") << "\r\n" << true;
}

// A lone CR ends a line as LF and CR LF do.
void InsuredPersonsTest::lineEndsOfEveryKind() {
    QFETCH(QString, lineEnd);
    QFETCH(bool, utf8);
    ImportYear year;
    // Record, empty line, record, with the end after the last line too: 3 lines read, the empty
    // one skipped and two persons stored.
    const QString list =
        text({line(Person{"1000000000001"}), "", line(Person{"1000000000002"})}, lineEnd);
    vxtest::PromptScript script;
    runList(script, year, utf8 ? list.toUtf8() : importtest::toWindows874(list));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, done(2, 3, 1));
    QCOMPARE(year.count("Patient"), 2);
}

void InsuredPersonsTest::fileWithoutRecordsIsRefused() {
    ImportYear year;
    // A record cut to 130 characters, an empty line and a six-character header: three lines read
    // and all three skipped, so the file is refused at record 0 with a critical icon.
    const QString list = text({line(Person{"1000000000001"}).chopped(4), "", "header"}, "\r\n");
    vxtest::PromptScript script;
    runList(script, year, importtest::toWindows874(list));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString message = script.last().text;
    QVERIFY2(message.startsWith(kFailedThai + "0\n"), qPrintable(message));
    QVERIFY2(message.contains("ไม่มีบรรทัดใดเป็นข้อมูลผู้ประกันตน"), qPrintable(message));
    QVERIFY2(message.contains("อ่าน 3 บรรทัด ข้าม 3 บรรทัด"), qPrintable(message));
    QCOMPARE(script.last().icon, QString("critical"));
    QCOMPARE(year.count("Patient"), 0);
}

void InsuredPersonsTest::controlCharactersInFields_data() {
    QTest::addColumn<bool>("utf8");
    QTest::newRow("Windows-874") << false;
    QTest::newRow("UTF-8") << true;
}

// Names lose their NUL characters and keep their apostrophes and quotes; a
// card number with a control character is refused like any other bad record,
// said in Thai, the records before it kept.
void InsuredPersonsTest::controlCharactersInFields() {
    QFETCH(bool, utf8);
    ImportYear year;
    Person named{"1000000000001"};
    // One NUL in the name and two in the last name, beside an apostrophe and a double quote.
    named.name = QString("ส'ม") + QChar(0) + "ชาย";
    named.last = QString("ใจ\"") + QChar(0) + QChar(0) + "ดี";
    // Thirteen characters with control character 0x01 at the ninth, so the field keeps its width.
    Person card{QString("10000000") + QChar(1) + "0002"};
    const QString list = text({line(named), line(card), line(Person{"1000000000003"})}, "\n");
    vxtest::PromptScript script;
    runList(script, year, utf8 ? list.toUtf8() : importtest::toWindows874(list));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString message = script.last().text;
    // The card number's record fails as record 2, and its message shows the control character as
    // '?'. Only the first person is stored, with the NULs gone and the quotes kept; the third,
    // after the failure, is not.
    QVERIFY2(message.startsWith(kFailedThai + "2\n"), qPrintable(message));
    QVERIFY2(message.contains("รหัส '10000000?0002' ใน Field IDCardNumber มีอักขระควบคุม"),
             qPrintable(message));
    QCOMPARE(year.count("Patient"), 1);
    QCOMPARE(year.value("SELECT Name || '|' || LastName FROM Patient"), QString("ส'มชาย|ใจ\"ดี"));
}

// A line far longer than a record is passed over without being held whole.
void InsuredPersonsTest::overLongLineIsNotHeld() {
    ImportYear year;
    // 3 × 1024 × 1024 = 3145728 'x' on each side of the record, with every line ended by a lone
    // CR.
    const QByteArray huge(3 * 1024 * 1024, 'x');
    const QByteArray record = importtest::toWindows874(line(Person{"1000000000001"}));
    const QString path = year.write(year.file("long.txt"), huge + "\r" + record + "\r" + huge);
    InsuredPersonReader reader(path);
    QVERIFY(reader.open());
    QList<qsizetype> lengths;
    while (!reader.atEnd()) {
        reader.nextLine();
        lengths << reader.lineLength();
        // field({1, 13}) is expected to give the 13-character card number at the line's start.
        if (reader.lineLength() == kInsuredPersonLineLength)
            QCOMPARE(reader.field({1, 13}).toString(), QString("1000000000001"));
    }
    // Both over-long lines report 135, one more than a record, rather than their 3145728
    // characters; the record between them reports 134.
    QCOMPARE(lengths, (QList<qsizetype>{135, 134, 135}));
}

// A record's fields are fixed in width: a name of one character or of the
// field's whole width is stored whole (no longer value can reach a column).
void InsuredPersonsTest::namesOfEveryWidthAreStoredWhole() {
    ImportYear year;
    Person shortest{"1000000000001"};
    // One character in each name field.
    shortest.title = "ก";
    shortest.name = "ข";
    shortest.last = "ค";
    // Each name fills its field exactly. "น้ำ" is three characters, so 5 × 3 = 15 for the title.
    // "สมศักดิ์" is eight, so 3 × 8 plus 6 for "ศรีสุข" gives 30 for the name. "ใจดี" is four, so
    // 7 × 4 = 28 for the last name.
    Person widest{"1000000000002"};
    widest.title = QString("น้ำ").repeated(5);
    widest.name = QString("สมศักดิ์").repeated(3) + "ศรีสุข";
    widest.last = QString("ใจดี").repeated(7);
    const QString list = text({line(shortest), line(widest)}, "\r\n");
    vxtest::PromptScript script;
    runList(script, year, importtest::toWindows874(list));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, done(2, 2, 0));
    for (const Person& p : {shortest, widest})
        QCOMPARE(year.value("SELECT PrefixName || '|' || Name || '|' || LastName FROM Patient "
                            "WHERE IDCardNumber = ?",
                            {p.id}),
                 p.title + "|" + p.name + "|" + p.last);
}

void InsuredPersonsTest::twoListsOfOneNameAtOnce_data() {
    QTest::addColumn<bool>("sameList");
    QTest::addColumn<bool>("laterEndsFirst");
    QTest::newRow("two lists, the later one loaded first") << false << true;
    QTest::newRow("two lists, the earlier one loaded first") << false << false;
    // With one list on both machines, the same 30 ids are loaded twice, which leaves 30 rows.
    QTest::newRow("one list on both machines") << true << true;
}

// Two machines import a list of one name at once, the agency's name of every
// month's list: each clerk reads the confirmation while the other's list is
// unpacked or loads. Each unpacks and reads a copy of its own, is told the
// truth about its own list, and the year holds both lists whole.
void InsuredPersonsTest::twoListsOfOneNameAtOnce() {
    QFETCH(bool, sameList);
    QFETCH(bool, laterEndsFirst);
    ImportYear year;
    const QByteArray listA = listOf(1000000000001, 30, "เอ");
    const QByteArray listB = sameList ? listA : listOf(2000000000001, 20, "บี");
    const int personsB = sameList ? 30 : 20;
    // a reaches its confirmation before b starts, so a's unpacked list waits while b unpacks its
    // own list of the same name.
    ImportingWorkstation a(year, "ward-a", zipListIn(year, "from-a", listA));
    QCOMPARE(a.next(), kConfirmation);
    ImportingWorkstation b(year, "ward-b", zipListIn(year, "from-b", listB));
    QCOMPARE(b.next(), kConfirmation);
    // Two unpacked copies exist at once, one in each workstation's work folder.
    QCOMPARE(unpackedLists(year).size(), 2);

    // Answers Ok at the confirmation, expects the report of persons read and kept, answers Ok
    // again and expects "ended".
    const auto load = [](ImportingWorkstation& workstation, int persons) {
        workstation.answer("Ok");
        QCOMPARE(workstation.next(), "box\tinformation\t" + oneLine(done(persons, persons, 0)));
        workstation.answer("Ok");
        QCOMPARE(workstation.next(), QString("ended"));
    };
    if (laterEndsFirst) {
        load(b, personsB);
        // The first machine to finish removes only its own copy; the other's is still there for
        // its load.
        QCOMPARE(unpackedLists(year).size(), 1);
        load(a, 30);
    } else {
        load(a, 30);
        QCOMPARE(unpackedLists(year).size(), 1);
        load(b, personsB);
    }
    // 30 + 20 = 50 for two lists, and 30 for one list loaded twice.
    QCOMPARE(year.count("Patient"), sameList ? 30 : 50);
    QCOMPARE(year.count("Patient", "IDCardNumber LIKE '1%' AND Name = 'เอ'"), 30);
    if (!sameList) QCOMPARE(year.count("Patient", "IDCardNumber LIKE '2%' AND Name = 'บี'"), 20);
    // Both copies are gone once both loads have ended.
    QCOMPARE(tempListing(year), QStringList());
}

// A machine killed while its clerk reads the confirmation leaves its list in
// its work folder, which another machine's import of the same name leaves
// alone and the killed machine's next start removes.
void InsuredPersonsTest::killedImportLeavesItsListForTheNextStart() {
    ImportYear year;
    {
        // a is killed while its confirmation waits. Its own scope ensures its process object is
        // gone before b starts.
        ImportingWorkstation a(year, "ward-a",
                               zipListIn(year, "from-a", listOf(1000000000001, 3, "เอ")));
        QCOMPARE(a.next(), kConfirmation);
        a.crash();
    }
    const QStringList left = unpackedLists(year);
    QCOMPARE(left.size(), 1);
    ImportingWorkstation b(year, "ward-b",
                           zipListIn(year, "from-b", listOf(2000000000001, 2, "บี")));
    QCOMPARE(b.next(), kConfirmation);
    b.answer("Ok");
    QCOMPARE(b.next(), "box\tinformation\t" + oneLine(done(2, 2, 0)));
    b.answer("Ok");
    QCOMPARE(b.next(), QString("ended"));
    // b leaves a's unpacked list exactly where it was.
    QCOMPARE(unpackedLists(year), left);
    QCOMPARE(year.count("Patient"), 2);

    // Named ward-a, the test removes the work folders that machine left behind: one folder, after
    // which Temp is empty. The name is cleared afterwards so later code does not run as ward-a.
    SetWorkstationName("ward-a");
    const int removed = RemoveAbandonedWorkFolders(year.file("Temp"));
    SetWorkstationName(QString());
    QCOMPARE(removed, 1);
    QCOMPARE(tempListing(year), QStringList());
}

int main(int argc, char** argv) {
    // The argument check comes before QApplication. The child branch builds its own QApplication
    // in runImportingWorkstation, and QTest never sees the child's arguments.
    if (argc == 5 && std::strcmp(argv[1], kImportingArgument) == 0)
        return runImportingWorkstation(argc, argv);
    QApplication app(argc, argv);
    InsuredPersonsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_insuredpersons.moc"
