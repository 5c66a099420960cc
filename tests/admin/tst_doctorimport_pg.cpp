/*
 * Tests CopyMissingDoctors in the agency edition, whose year 2543 lives on the server while the
 * source file is a year data file. The year is opened once for the whole class with a single
 * physician, D1. Each test copies the template year file and adds Doctor rows to the copy. The
 * tests check that only codes the year lacks are added, that existing names stay, and that a file
 * that is no database or a name that is too long leaves the year untouched. The year is shared by
 * all tests, so counts are compared with the value read before each import.
 */
#include "admin/shortform/doctorimport.h"
#include "core/data/connections.h"
#include "core/data/fieldconvert.h"
#include "core/state/sharedstate.h"
#include "support/pgyear.h"
#include "support/testenv.h"
#include "yeardata/schema/schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace vx;
using vxtest::runSql;

namespace {

// A year of this test's own, so that the other server tests never meet it.
const QString kYear = "2543";

QString doctorName(const QString& code) {
    QSqlQuery q(DataConnection());
    q.prepare("SELECT DoctorName FROM Doctor WHERE DoctorCode = ?");
    q.addBindValue(code);
    return q.exec() && q.next() ? q.value(0).toString() : QString("<none>");
}

// Returns -1 when the count cannot be read.
int doctorCount() {
    QSqlQuery q(DataConnection());
    return q.exec("SELECT COUNT(*) FROM Doctor") && q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

// The agency edition keeps its year on the server; the physicians of another
// year's data file still come from that file.
class DoctorImportPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void addsMissingPhysiciansOnce();
    void fileThatIsNoYearDatabaseChangesNothing();
    void textTooLongIsNamedAndNothingImported();

private:
    QString sourceFile(const QList<QPair<QString, QString>>& doctors);

    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

void DoctorImportPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionAgency);
    QString error;
    QVERIFY2(vxtest::openPgAgencyYear(kYear, nullptr, &error), qPrintable(error));
    // Inserted once for the class: D1 stays for every test, and D2 stays after the first test.
    QVERIFY(runSql(DataConnection(), "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES (?, ?)",
                   {"D1", "Kept here"}));
}

void DoctorImportPgTest::cleanupTestCase() {
    vxtest::closePgAgencyYear(kYear);
}

QString DoctorImportPgTest::sourceFile(const QList<QPair<QString, QString>>& doctors) {
    // The apostrophe in the file name checks that the path reaches the import with its quoting
    // intact.
    const QString path = folder_->file("it's ZRN_Data.mdb");
    // QFile::copy does not overwrite an existing file, so the copy from the previous call is
    // removed first.
    QFile::remove(path);
    QFile::copy(folder_->file("ZRN_Data.MDB"), path);
    {
        // A connection of its own, named source, writes the copy's rows so that the year's
        // connections never touch the file.
        auto db = QSqlDatabase::addDatabase("QSQLITE", "source");
        db.setDatabaseName(path);
        db.open();
        for (const auto& [code, name] : doctors)
            runSql(db, "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES (?, ?)", {code, name});
        db.close();
    }
    // Removed only after the block has ended, once db no longer holds the connection, so Qt does
    // not report it as still in use.
    QSqlDatabase::removeDatabase("source");
    return path;
}

void DoctorImportPgTest::addsMissingPhysiciansOnce() {
    // D1 exists in both places under different names; D2's name contains quotes to check that the
    // value is bound rather than spliced into SQL.
    const QString source = sourceFile({{"D1", "Other name"}, {"D2", "นพ. 'สอง'"}});
    // The second round finds nothing missing and adds 0, so running the import twice adds no
    // duplicates.
    for (int round = 0; round < 2; ++round) {
        const DoctorImportOutcome outcome = CopyMissingDoctors(source);
        QVERIFY2(outcome.ok, qPrintable(outcome.reason));
        QCOMPARE(outcome.added, round == 0 ? 1 : 0);
    }
    QCOMPARE(doctorCount(), 2);
    // The year's own name for D1 wins over the source file's name.
    QCOMPARE(doctorName("D1"), QString("Kept here"));
    QCOMPARE(doctorName("D2"), QString("นพ. 'สอง'"));
}

void DoctorImportPgTest::fileThatIsNoYearDatabaseChangesNothing() {
    const int before = doctorCount();
    const QString path = folder_->file("words.mdb");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A plain text file with an .mdb name, which cannot be opened as a year database.
    file.write("not a database\n");
    file.close();
    const DoctorImportOutcome outcome = CopyMissingDoctors(path);
    QVERIFY(!outcome.ok);
    // The failure carries a reason for the user.
    QVERIFY(!outcome.reason.isEmpty());
    QCOMPARE(doctorCount(), before);
}

// The server would refuse the name too, in its own words: the import names
// it first, and takes none of the file's physicians.
void DoctorImportPgTest::textTooLongIsNamedAndNothingImported() {
    const int before = doctorCount();
    // 101 characters, one more than the 100 allowed by the Doctor table's DoctorName column named
    // in the message.
    const QString name = QString(101, 'x');
    const DoctorImportOutcome outcome =
        CopyMissingDoctors(sourceFile({{"D5", "Dr Five"}, {"D6", name}}));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.reason, "ค่า '" + ShownValue(name) +
                                 "' ใน Field DoctorName ของตาราง Doctor (DoctorCode = D6) ยาวเกิน "
                                 "100 ตัวอักษร");
    QCOMPARE(doctorCount(), before);
    // D5 was valid but is not imported either: one bad row stops the whole file.
    QCOMPARE(doctorName("D5"), QString("<none>"));
}

QTEST_MAIN(DoctorImportPgTest)
#include "tst_doctorimport_pg.moc"
