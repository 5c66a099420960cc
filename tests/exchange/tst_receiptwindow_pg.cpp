/*
 * Drives the receive window through its named child widgets against a PostgreSQL year database.
 * Before each click a PromptScript queues the answers to file pickers, message boxes and dialogs,
 * and the test then checks the fields, the central tables and the files in the work folder.
 * initTestCase builds year "2518" once and adds a CLERK user. init empties that year and resets
 * shared state before every test. Each test opens the window with open() and ends with close().
 */
#include "app/windowregistration.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "exchange/receipt/frmimporttokov.h"
#include "exchange/transfer/workowner.h"
#include "receiptkit.h"
#include "reports/layer/reportpreview.h"
#include "support/promptscript.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using namespace receipttest;

namespace {

// findChild searches all descendants by objectName and returns nullptr when no child of that name
// and type exists.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(name);
}

// Lets a check read a field whether the window shows it in a line edit or in a label.
QString text(QWidget* w, const char* name) {
    if (auto* box = child<QLineEdit>(w, name)) return box->text();
    return child<QLabel>(w, name)->text();
}

// A real mouse click, so the button's clicked handler runs as it would for a clerk.
void click(QWidget* w, const char* name) {
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

// The summary row of a report data file: hospital, type and the records counted.
QString summaryOf(const QString& reportData) {
    // Returns an empty string if the file fails to open, the query fails or there is no row. The
    // two SQL objects live in the inner block so they are gone before removeDatabase on the
    // "summary" connection.
    QString row;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "summary");
        db.setDatabaseName(reportData);
        QSqlQuery q(db);
        if (db.open() &&
            q.exec("SELECT HospitalName, HospitalType, InpatientSubNumber + "
                   "ChronicPatientSubNumber FROM ImportExportReport") &&
            q.next())
            row = q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    }
    QSqlDatabase::removeDatabase("summary");
    return row;
}

// The work folder a file the window opened lies in, as the clerk sees it:
// the window holds it by its descriptor.
QString shownWorkFolderOf(const QString& file) {
    // Empty when the window holds no folder at that path, so a startsWith check on the result
    // fails.
    const vx::HeldWorkFolder* held = vx::HeldWorkFolderAt(QFileInfo(file).path());
    return held ? held->shownPath() : QString();
}

}  // namespace

// The agency's receive window on the road, in the agency edition.
class ReceiptWindowPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void roadOfAReceipt();
    void filesThatCannotBeOpened_data();
    void filesThatCannotBeOpened();
    void supraFileNeedsNoCodeAndOtherYearIsRefused();
    void rowsHeldElsewhereAskToRetry();

private:
    FrmImportToKov* open();
    bool close(FrmImportToKov* w);
    QString makeZip(const QString& baseName, const QString& description,
                    const QString& month = "01/05/2548", const QString& innerName = QString());

    // Owns the year database for the whole run and is reset in cleanupTestCase.
    std::unique_ptr<CentralYear> year_;
    // Persists across tests and data rows, so files made here can be left over from an earlier
    // row.
    QTemporaryDir outside_;  // a removable disk, outside the program folder
};

// A missing server is a failure in CI and a skip elsewhere.
void ReceiptWindowPgTest::initTestCase() {
    if (!vxtest::pgAvailable()) {
        if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
        QSKIP("no PostgreSQL test server");
    }
    RegisterSystemWindows();
    year_ = std::make_unique<CentralYear>("2518");
    QVERIFY(year_->ready());
    QVERIFY(run(central(), "INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')"));
    QVERIFY(run(central(),
                "INSERT INTO UserPrivilege (UserName, Form0, Form29) VALUES ('CLERK', 3, 3)"));
}

void ReceiptWindowPgTest::cleanupTestCase() {
    year_.reset();
}

// Runs before every test function and every data row. It does not reset ServiceYearNumber, so a
// test that changes it must restore it.
void ReceiptWindowPgTest::init() {
    year_->empty();
    state().BuddhistEra = true;
    state().LanguageFlag = 1;
}

// Returns null if the form is not among the loaded forms after opening, or never becomes active.
// There is no time limit on the wait.
FrmImportToKov* ReceiptWindowPgTest::open() {
    OpenFormByKey("FormKOVImport", QString());
    const int index = FindOpenFormByKey("FormKOVImport");
    if (index < 0) return nullptr;
    auto* w = qobject_cast<FrmImportToKov*>(WindowHost::loadedForms().at(index));
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w, kNoTimeLimitMs) ? w : nullptr;
}

// Sending DeferredDelete runs any pending deleteLater now. A window still listed after that is
// deleted here. The result is close()'s own, which is false if the window refused to close.
bool ReceiptWindowPgTest::close(FrmImportToKov* w) {
    const bool closed = w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (WindowHost::loadedWindows().contains(w)) delete w;
    return closed;
}

// Builds a central file with one hospital, one stay and one chronic service, then zips it to
// baseName.zip. Only the zip is kept. innerName lets the database inside the zip carry a different
// name from the zip itself.
QString ReceiptWindowPgTest::makeZip(const QString& baseName, const QString& description,
                                     const QString& month, const QString& innerName) {
    CentralFile file(outside_.path(), innerName.isEmpty() ? baseName : innerName, month, "MAIN",
                     description);
    file.hospital("N1", "SUB");
    file.stay(1, "N1", "1111111111111", "2005-01-04");
    file.chronicService(1, "N1", "2005-05-03");
    const QString zip = file.zip(outside_.filePath(baseName + ".zip"));
    QFile::remove(file.path());
    return zip;
}

void ReceiptWindowPgTest::roadOfAReceipt() {
    const QString zip = makeZip("1111111(M1)_05_2548_M1", "SELECT");
    FrmImportToKov* w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("รับข้อมูลจากโรงพยาบาลหลัก"));
    QVERIFY(child<QRadioButton>(w, "optOnTime")->isChecked());
    QVERIFY(!child<QLineEdit>(w, "editMonth")->isEnabled());
    vxtest::PromptScript script;
    click(w, "btnReport");  // nothing opened yet: nothing to show
    script.openFile(zip);
    click(w, "btnFileList");
    QCOMPARE(script.last().details.value("filter").toString(), QString("Zip File (*.zip)"));
    // The month shown comes from the file name, here _05_2548_.
    QCOMPARE(text(w, "editMonth"), QString("05/2548"));
    QVERIFY(child<QRadioButton>(w, "optSelect")->isChecked());
    QCOMPARE(text(w, "editHospitalCode"), QString("M1"));
    QCOMPARE(text(w, "editHospitalName"), QString("รพ.หลัก"));
    QCOMPARE(text(w, "editHospitalType"), QString("MAIN"));
    const QString extracted = w->receivedDatabasePath();
    const QString reportData = w->reportDataPath();
    QVERIFY(shownWorkFolderOf(extracted).startsWith(year_->file("Temp/")));
    QVERIFY(QFile::exists(extracted) && QFile::exists(reportData));

    // The receive date is required.
    script.message("1");
    click(w, "btnOk");
    QCOMPARE(script.last().englishText, state().MsgIncompleteField.english);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "editReceiveDate"));
    QCOMPARE(centralCount("InpatientHdr"), 0);

    // The typed date 15/05/2548 is stored as 2005-05-15, since 2548 − 543 = 2005.
    child<QLineEdit>(w, "editReceiveDate")->setText("15/05/2548");
    child<QRadioButton>(w, "optLate")->setChecked(true);
    script.box();
    click(w, "btnOk");
    QCOMPARE(script.last().text, QString("การรับข้อมูลเข้าส่วนกลางเรียบร้อยแล้ว"));
    QVERIFY(!child<QPushButton>(w, "btnOk")->isEnabled());
    // The late choice shows as OnTime 0 on the stay header. The chronic payment row reads OnTime
    // 1.
    QCOMPARE(rows(central(),
                  "SELECT CAST(ReceiveDate AS text), ReceivedOnce, OnTime FROM "
                  "InpatientHdr UNION ALL SELECT CAST(ReceiveDate AS text), "
                  "ReceivedOnce, OnTime FROM ChronicPayment"),
             QStringList({"2005-05-15|1|0", "2005-05-15|1|1"}));

    // View Report shows the opened file's summary through the report hand-off.
    int previewPages = 0;
    // Waits for layout, records the page count, then rejects the dialog so the btnReport click
    // returns.
    script.dialog([&previewPages](QDialog* d) {
        auto* preview = qobject_cast<ReportPreviewDialog*>(d);
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->allPagesLaidOut(), kNoTimeLimitMs);
        previewPages = preview->pageCount();
        d->reject();
    });
    click(w, "btnReport");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(previewPages, 1);

    // Another file opens, but cannot be received before the window is opened again.
    script.openFile(makeZip("1111111(M1)_05_2548_All", "ALL"));
    click(w, "btnFileList");
    QVERIFY(child<QRadioButton>(w, "optAll")->isChecked());
    QCOMPARE(text(w, "editHospitalCode"), QString());
    QVERIFY(!child<QPushButton>(w, "btnOk")->isEnabled());
    QVERIFY(!QFile::exists(extracted));
    QVERIFY(!QFile::exists(reportData));
    const QString secondReport = w->reportDataPath();
    const QString secondExtracted = w->receivedDatabasePath();
    // Closing removes the second file's work files but leaves the source zip in place.
    QVERIFY(close(w));
    QVERIFY(!QFile::exists(secondReport));
    QVERIFY(!QFile::exists(secondExtracted));
    QVERIFY(QFile::exists(zip));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// "inner" gives a zip whose inner database is named other. "text" gives a plain file.
// "nodescription" drops TransferDescription. "nostays" drops InpatientHdr, so the summary fails
// after the copy.
void ReceiptWindowPgTest::filesThatCannotBeOpened_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("inner database of another name") << "inner";
    QTest::newRow("not a zip") << "text";
    QTest::newRow("zip without a description") << "nodescription";
    QTest::newRow("summary fails after its copy") << "nostays";
}

// A file that cannot be opened, after one that was: the window keeps the
// earlier file's summary for View Report and removes it when it closes, and
// nothing of the failed file stays in the work folder.
void ReceiptWindowPgTest::filesThatCannotBeOpened() {
    QFETCH(QString, kind);
    QString zip = outside_.filePath("bad.zip");
    // Removes any bad.zip left by an earlier row in outside_.
    QFile::remove(zip);
    if (kind == "inner") {
        zip = makeZip("bad", "ALL", "01/05/2548", "other");
    } else if (kind == "text") {
        QFile f(zip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a zip");
    } else {
        CentralFile file(outside_.path(), "bad");
        QVERIFY(file.exec(kind == "nostays" ? "DROP TABLE InpatientHdr"
                                            : "DROP TABLE TransferDescription"));
        file.zip(zip);
    }
    // The good file is opened first so the test can show that the failed open keeps its state.
    const QString good = makeZip("1111111(M1)_05_2548_M1", "SELECT");
    FrmImportToKov* w = open();
    QVERIFY(w);
    child<QLineEdit>(w, "editReceiveDate")->setText("15/05/2548");
    vxtest::PromptScript script;
    script.openFile(good);
    click(w, "btnFileList");
    const QString earlier = w->reportDataPath();
    const QString earlierDatabase = w->receivedDatabasePath();
    QVERIFY(QFile::exists(earlier));
    // Queues the picker answer and then the box for the error message.
    script.openFile(zip).box();
    click(w, "btnFileList");
    QCOMPARE(script.last().text, QString("File error ...."));
    for (const char* name : {"editFile", "editMonth", "editHospitalCode", "editHospitalName"})
        QCOMPARE(text(w, name), QString());
    // The receive date survives the failed open while the file fields are cleared.
    QCOMPARE(text(w, "editReceiveDate"), QString("15/05/2548"));
    QCOMPARE(w->reportDataPath(), earlier);
    const QDir work(year_->file("Temp"));
    // Exactly one report folder remains in Temp, the one holding the earlier summary.
    QCOMPARE(work.entryList({"report-*"}, QDir::Dirs),
             QStringList{QFileInfo(shownWorkFolderOf(earlier)).fileName()});
    QCOMPARE(w->receivedDatabasePath(), earlierDatabase);
    // Of the entries named open-*, bad.* or other.*, only the earlier database's folder remains.
    QCOMPARE(
        work.entryList({"open-*", "bad.*", "other.*"}, QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList{QFileInfo(shownWorkFolderOf(earlierDatabase)).fileName()});
    // The count is 2: the one stay plus the one chronic service that makeZip put in the file.
    QCOMPARE(summaryOf(earlier), QString("รพ.หลัก|MAIN|2"));
    // View Report shows it.
    int previewPages = 0;
    script.dialog([&previewPages](QDialog* d) {
        auto* preview = qobject_cast<ReportPreviewDialog*>(d);
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->allPagesLaidOut(), kNoTimeLimitMs);
        previewPages = preview->pageCount();
        d->reject();
    });
    click(w, "btnReport");
    QCOMPARE(previewPages, 1);
    QVERIFY(close(w));
    // Closing removes the kept report folder.
    QCOMPARE(work.entryList({"report-*"}, QDir::Dirs), QStringList());
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void ReceiptWindowPgTest::supraFileNeedsNoCodeAndOtherYearIsRefused() {
    FrmImportToKov* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    // A path typed into the file box opens with Enter.
    auto* file = child<QLineEdit>(w, "editFile");
    file->setFocus();
    // The typed path has a leading space and still opens.
    file->setText(" " + makeZip("1111111(M1)_12_2547_Supra", "SUPRA", "01/12/2547"));
    QTest::keyClick(file, Qt::Key_Return);
    // A SUPRA file leaves the hospital code empty.
    QVERIFY(child<QRadioButton>(w, "optSupra")->isChecked());
    QCOMPARE(text(w, "editHospitalCode"), QString());
    QCOMPARE(text(w, "editMonth"), QString("12/2547"));
    child<QLineEdit>(w, "editReceiveDate")->setText("15/05/2548");
    script.box();
    click(w, "btnOk");
    // Month 12/2547 is 2004 (2547 − 543), while ServiceYearNumber is 2005 here, so the receive is
    // refused.
    QCOMPARE(script.last().text, QString("ข้อมูลที่นำเข้าต้องเป็นข้อมูลปีเดียวกับฐานข้อมูลปีที่เปิดอยู่"));
    // Ok stays enabled after the refusal, so the same file is received at 302 without opening it
    // again.
    QVERIFY(child<QPushButton>(w, "btnOk")->isEnabled());
    QCOMPARE(centralCount("InpatientHdr"), 0);
    // The same file's month in the open year is received without a hospital code.
    state().ServiceYearNumber = 2004;
    script.box();
    click(w, "btnOk");
    QCOMPARE(script.last().text, QString("การรับข้อมูลเข้าส่วนกลางเรียบร้อยแล้ว"));
    // Restored by hand because init does not reset it.
    state().ServiceYearNumber = 2005;
    QCOMPARE(centralCount("InpatientHdr"), 1);
    QVERIFY(close(w));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Ok meets rows another workstation holds: the clerk is asked the save's
// question, nothing is written meanwhile, and Yes receives the file once the
// rows are free.
void ReceiptWindowPgTest::rowsHeldElsewhereAskToRetry() {
    // The existing N1 row is what the receive must update. At 350 its FullName 'held' has been
    // replaced by the file's name.
    QVERIFY(run(central(),
                "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
                "FullName, ThisHospital) VALUES ('N1', 'M1', 'SUB', 'held', 0)"));
    const QString zip = makeZip("1111111(M1)_05_2548_Held", "ALL");
    FrmImportToKov* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    script.openFile(zip);
    click(w, "btnFileList");
    child<QLineEdit>(w, "editReceiveDate")->setText("15/05/2548");

    // Another workstation holds the hospital row the file updates.
    const auto closeHolder = qScopeGuard([] { CloseConnection("holder"); });
    QSqlDatabase holder = OpenPgConnection("holder", vxtest::pgYearTarget("2518"));
    QVERIFY(holder.transaction());
    // Inside the holder's open transaction, FOR UPDATE locks every SubHospital row until commit.
    QVERIFY(run(holder, "SELECT 1 FROM SubHospital FOR UPDATE"));
    // The wait shortened: the question comes whatever its length.
    QVERIFY(run(central(), "SELECT set_config('lock_timeout', '50', false)"));
    const auto restoreWait = qScopeGuard([] {
        run(central(), "SELECT set_config('lock_timeout', ?, false)",
            {QString::number(LockWaitMs())});
    });
    int staysAtTheQuestion = -1;
    // When the question shows, counts InpatientHdr from the holder's view; 0 means nothing was
    // written. It then commits, freeing the rows so the answer "6" retries and succeeds.
    script.message("6").whenShown([&] {
        staysAtTheQuestion = rows(holder, "SELECT COUNT(*) FROM InpatientHdr").value(0).toInt();
        holder.commit();
    });
    script.box();
    click(w, "btnOk");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The second prompt shown, at index 1, is the retry question.
    QCOMPARE(script.shown().at(1).thaiText,
             QString("เรคคอร์ดมีผู้อื่นใช้งานอยู่. ไม่สมารถแก้ไขได้. ท่านต้องการทำอีกครั้งหรือไม่?"));
    QCOMPARE(staysAtTheQuestion, 0);
    QCOMPARE(script.last().text, QString("การรับข้อมูลเข้าส่วนกลางเรียบร้อยแล้ว"));
    QVERIFY(!child<QPushButton>(w, "btnOk")->isEnabled());
    QCOMPARE(centralCount("InpatientHdr"), 1);
    QCOMPARE(rows(central(), "SELECT FullName FROM SubHospital"), QStringList{"รพ."});
    QVERIFY(close(w));
}

QTEST_MAIN(ReceiptWindowPgTest)
#include "tst_receiptwindow_pg.moc"
