// The sample files under examples/ taken in by the program's own import jobs,
// into a fresh year of the main hospital's edition, in the order the README
// gives a newcomer: the national hospital list from the first-time choice of
// this hospital, the four reference files, then the insured-person list.

#include "admin/firsttime/firsttime.h"
#include "admin/firsttime/frmfirsttime.h"
#include "admin/testyear.h"
#include "app/windowregistration.h"
#include "core/dispatch/dispatcher.h"
#include "core/files/filewait.h"
#include "core/files/ziptool.h"
#include "support/promptscript.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using admintest::press;
using admintest::TestYear;

namespace {

const QString kExamples = QStringLiteral(VEXMIR_EXAMPLES_DIR);
// The sample main hospital, as the national list and the code conversions name it.
const QString kSampleMain = QStringLiteral("990000101");
const QString kSampleMain7 = QStringLiteral("9900101");

QString sample(const QString& name) {
    return QDir(kExamples).filePath(name);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString value(const QString& sql) {
    QSqlQuery q(TestYear::check());
    if (!q.exec(sql) || !q.next()) return QStringLiteral("<none>");
    return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
}

int count(const QString& table) {
    return value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// The lines of a sample text file.
QStringList linesOf(const QString& path) {
    return QString::fromUtf8(contents(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each reference file and the table it replaces.
struct ReferenceSample {
    const char* file;
    const char* key;
    const char* table;
};
const ReferenceSample kReferenceSamples[] = {
    {"HospitalCodeTrans.xml", "FormUpdateHospitalCodeTrans", "HospitalCodeTrans"},
    {"ICD10.xml", "FormUpdateICD10", "ICD10"},
    {"ICD9CM.xml", "FormUpdateICD9CM", "ICD9CM"},
    {"ChronicDisease.xml", "FormUpdateChronicDisease", "ChronicDisease"},
};

}  // namespace

class ExamplesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    void everySampleHasItsImport();
    void theZipHoldsTheTextBesideIt();
    void samplesImportIntoAFreshYear();
};

// A file added under examples/ without its import here would go untested.
void ExamplesTest::everySampleHasItsImport() {
    QStringList known{QStringLiteral("HospitalList.csv"), QStringLiteral("InsuredPersons.zip"),
                      QStringLiteral("InsuredPersons.txt")};
    for (const ReferenceSample& s : kReferenceSamples) known.append(QString::fromLatin1(s.file));
    const QStringList files = QDir(kExamples).entryList(QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString& file : files) QVERIFY2(known.contains(file), qPrintable(file));
}

// The list's text lies beside its zip for reading; both must say the same, and
// every line of it is a record.
void ExamplesTest::theZipHoldsTheTextBesideIt() {
    QTemporaryDir out;
    QString why;
    QVERIFY2(ExtractZipEntry(sample(QStringLiteral("InsuredPersons.zip")),
                             QStringLiteral("InsuredPersons.txt"), out.path(), true, &why),
             qPrintable(why));
    const QByteArray zipped = contents(out.filePath(QStringLiteral("InsuredPersons.txt")));
    QVERIFY(!zipped.isEmpty());
    QCOMPARE(zipped, contents(sample(QStringLiteral("InsuredPersons.txt"))));
    for (const QString& line : linesOf(sample(QStringLiteral("InsuredPersons.txt"))))
        QCOMPARE(line.size(), 134);
}

void ExamplesTest::samplesImportIntoAFreshYear() {
    TestYear year(kEditionMain);
    state().CurrentUser = QStringLiteral("SUPERVISOR");
    state().CurrentServiceYear = QStringLiteral("2567");
    state().BuddhistEra = true;
    state().HospitalIsSet = false;
    SetFileWaitPauses(std::chrono::milliseconds(0));
    const auto restore = qScopeGuard([] {
        ResetFileWaitPauses();
        state().BuddhistEra = false;
    });

    // The first opening's choice of this hospital: the national list comes in
    // through the dialog's Import button, then the sample main hospital is chosen.
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        QApplication::setActiveWindow(d);
        QVERIFY(QTest::qWaitForWindowActive(d));
        auto* form = static_cast<FrmFirstTime*>(d)->form();
        press(form, 8);
        auto* code = form->findChild<QLineEdit*>(QStringLiteral("editThisHospitalCode"));
        admintest::typeInto(code, kSampleMain);
        form->newButton()->setFocus();
        press(form, 2);
    });
    script.openFile(sample(QStringLiteral("HospitalList.csv"))).box(QStringLiteral("Ok"));
    script.box(QStringLiteral("Ok"));
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(2).icon, QStringLiteral("information"));
    QVERIFY(state().HospitalIsSet);
    QCOMPARE(count(QStringLiteral("TempImportHospital")),
             linesOf(sample(QStringLiteral("HospitalList.csv"))).size() - 1);
    QCOMPARE(value("SELECT FullName FROM TempImportHospital WHERE MainHospitalCode = '990000202'"),
             QStringLiteral("โรงพยาบาลทุ่งนาตัวอย่าง, สาขาเหนือ"));
    QCOMPARE(value("SELECT ProvinceCode FROM TempImportHospital WHERE MainHospitalCode = "
                   "'990000201'"),
             QStringLiteral("50"));
    QCOMPARE(value("SELECT MainHospitalCode FROM SubHospital WHERE ThisHospital = 1"), kSampleMain);

    for (const ReferenceSample& s : kReferenceSamples) {
        const QString path = sample(QString::fromLatin1(s.file));
        vxtest::PromptScript update;
        update.openFile(path).box(QStringLiteral("Ok"));
        OpenFormByKey(QString::fromLatin1(s.key));
        QVERIFY2(update.finished(), qPrintable(update.report()));
        QVERIFY2(update.last().icon == QStringLiteral("information"),
                 qPrintable(update.last().text));
        const int rows = static_cast<int>(contents(path).count("<z:row"));
        QVERIFY(rows > 0);
        QCOMPARE(count(QString::fromLatin1(s.table)), rows);
    }
    QCOMPARE(value("SELECT HospitalCode9Digit FROM HospitalCodeTrans WHERE HospitalCode7Digit = "
                   "'9900101'"),
             kSampleMain);
    QCOMPARE(value("SELECT ChronicDiseaseCode FROM ICD10 WHERE ICD10Code = 'E119'"),
             QStringLiteral("01"));

    // Only the persons insured through the sample main hospital are taken.
    int ownPersons = 0;
    for (const QString& line : linesOf(sample(QStringLiteral("InsuredPersons.txt"))))
        ownPersons += line.mid(103, 7) == kSampleMain7;
    QVERIFY(ownPersons > 0);
    vxtest::PromptScript persons;
    persons.openFile(sample(QStringLiteral("InsuredPersons.zip")))
        .box(QStringLiteral("Ok"))
        .box(QStringLiteral("Ok"));
    OpenFormByKey(QStringLiteral("FormImportPatient"));
    QVERIFY2(persons.finished(), qPrintable(persons.report()));
    QVERIFY2(persons.last().icon == QStringLiteral("information"), qPrintable(persons.last().text));
    QCOMPARE(count(QStringLiteral("Patient")), ownPersons);
    QCOMPARE(value("SELECT COUNT(*) FROM Patient WHERE MainHospitalCode <> '990000101'"),
             QStringLiteral("0"));
    const QString first = " FROM Patient WHERE IDCardNumber = '3900100123453'";
    QCOMPARE(value("SELECT Name || ' ' || LastName" + first), QStringLiteral("สมชาย ใจดีตัวอย่าง"));
    QCOMPARE(value("SELECT Sex" + first), QStringLiteral("1"));
    QCOMPARE(value("SELECT BirthDate" + first), QStringLiteral("1982-03-15"));
}

QTEST_MAIN(ExamplesTest)
#include "tst_examples.moc"
