// The register of an old program's data file printed straight from that file:
// the template read back from a PDF, and the window that previews it.

#include "oldprogramfile.h"
#include "reportfixture.h"
#include "reports/layer/reportpreview.h"
#include "reports/oldregister/frmreportoldchronicregistor.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "support/waits.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace vx;
using namespace reporttest;

namespace {

// The key under which the window is opened and found among the loaded forms.
const QString kKey = QStringLiteral("FormOldChronicPatientRegistor");
// Expected as the window title, as the preview's title and in the report text.
const QString kCaption = QStringLiteral("รายงานผู้ป่วยเรื้อรังจากฐานข้อมูลเก่า");

// Types text key by key, as a clerk would (Thai text included).
void type(QLineEdit* box, const QString& text) {
    // Each character goes out as a press and a release carrying only its text and Key_unknown, so
    // the box inserts the text as typed rather than acting on a key code.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// simplified() trims each line and collapses runs of spaces, so a row laid out in columns compares
// as, for example, "1 2 0 0 0 0 0 0".
QStringList lines(const QString& text) {
    QStringList out;
    for (const QString& line : text.split('\n')) out << line.simplified();
    return out;
}

}  // namespace

class OldChronicRegisterTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { year_.reset(); }

    void registerIsPrintedFromTheFile();
    void windowHasItsControls();
    void frameInTheMainWindowCanOnlyClose();
    void typedPathIsPreviewedAsTyped();
    void emptyPathDoesNothing();
    void fileDialogFillsTheBox();
    void failuresAreToldAndTheWindowStays_data();
    void failuresAreToldAndTheWindowStays();

private:
    FrmReportOldChronicRegistor* open();
    // Paths for old files are placed under the year's "old" folder, so they go with the year when
    // it is reset.
    QString oldFile(const QString& name) const { return year_->year().file("old/" + name); }
    std::unique_ptr<ReportYear> year_;
};

// The clerk gets the Form46 right and becomes the current user before any window of this register
// is opened.
void OldChronicRegisterTest::init() {
    year_ = std::make_unique<ReportYear>();
    QSqlDatabase db = DataConnection();
    exec(db, "INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')");
    exec(db, "INSERT INTO UserPrivilege (UserName, Form46) VALUES ('CLERK', 1)");
    state().CurrentUser = "CLERK";
}

// OpenFormByKey may open nothing; a negative index then gives nullptr, and otherwise the loaded
// form is cast, which also gives nullptr if the form there is of another class.
FrmReportOldChronicRegistor* OldChronicRegisterTest::open() {
    OpenFormByKey(kKey);
    const int index = FindOpenFormByKey(kKey);
    return index < 0
               ? nullptr
               : qobject_cast<FrmReportOldChronicRegistor*>(WindowHost::loadedForms().at(index));
}

void OldChronicRegisterTest::registerIsPrintedFromTheFile() {
    OldProgramFile old(oldFile("ZRN.mdb"));
    old.fill();
    int pages = 0;
    // The request is built straight from the old file's path and rendered to a PDF, with the page
    // count written to pages.
    const QString text =
        renderText(OldChronicRegistorRequest(old.path()), year_->pdf("old"), &pages);
    QCOMPARE(pages, 1);
    for (const QString& s :
         {kCaption, QString("ทะเบียนผู้ป่วยโรคเรื้อรังจากโปรแกรมเดิม"), "ไฟล์ " + old.path(),
          QString("หน่วยบริการหลัก 110000001"), QString("หน่วยบริการหลัก 220000002"),
          QString("3100000000001 HN-01 1 1"), QString("3100000000002 O'Neil 1"),
          QString("3100000000003 เอชเอ็น 1 1 1"), QString("3100000000004 HN-04"),
          QString("วินิจฉัย: เบาหวาน แพทย์ D1 01/01/2020, ความดันโลหิตสูง แพทย์ D2 02/01/2020"),
          QString("วินิจฉัย: ความดันโลหิตสูง แพทย์ D2 02/01/2020"),
          QString("วินิจฉัย: เบาหวาน แพทย์ D1 01/01/2020, ตับอักเสบ แพทย์ D3 03/01/2020, "
                  "โรคปอด แพทย์ D8 08/01/2020")})
        QVERIFY2(text.contains(s), qPrintable(s + "\n---\n" + text));
    // Each hospital's count and the patients of each disease, then the whole file's.
    const QStringList all = lines(text);
    const QStringList totals{"1 2 0 0 0 0 0 0", "รวม 2 รายการ",    "1 0 1 0 0 0 0 1",
                             "รวม 2 รายการ",    "2 2 1 0 0 0 0 1", "รวมทั้งสิ้น 4 รายการ"};
    // indexOf finds a count row and mid(…, 2) takes it with the line after it, so each total must
    // follow its counts directly. The grand row is the column sums of the two hospital rows:
    // 1+1=2, 2+0=2, 0+1=1, and the last column 0+1=1.
    QCOMPARE(all.mid(all.indexOf(totals.first()), 2), totals.mid(0, 2));
    QCOMPARE(all.mid(all.indexOf(totals.at(2)), 2), totals.mid(2, 2));
    QCOMPARE(all.mid(all.indexOf(totals.at(4)), 2), totals.mid(4, 2));
    // The person without a disease has no diagnosis line.
    const int none = all.indexOf("3100000000004 HN-04");
    QVERIFY(none >= 0 && !all.value(none + 1).startsWith("วินิจฉัย"));
}

void OldChronicRegisterTest::windowHasItsControls() {
    auto* w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), kCaption);
    QCOMPARE(w->size(), QSize(TwipsToPixels(5800), TwipsToPixels(1800)));
    // The window offers neither a maximize nor a minimize button.
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
    auto* label = w->findChild<QLabel*>("LabelFile");
    QVERIFY(label);
    QCOMPARE(label->text(), QString("เลือกไฟล์ฐานข้อมูลเก่า :"));
    QVERIFY(label->styleSheet().contains("blue"));
    QVERIFY(w->findChild<QLineEdit*>("editFile"));
    // The close button's object name is "bthClose", and it is looked up by that name throughout.
    const QList<std::pair<const char*, QString>> buttons{
        {"btnFileList", "..."}, {"btnReport", "ดูรายงาน"}, {"bthClose", "ปิด"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = w->findChild<QPushButton*>(name);
        QVERIFY2(button, name);
        QCOMPARE(button->text(), caption);
    }
    // Opening the key again brings the same window forward.
    QCOMPARE(open(), w);
    // The form is deleted later, so posted deferred deletes are delivered before checking that the
    // key no longer finds an open form.
    QTest::mouseClick(w->findChild<QPushButton*>("bthClose"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(FindOpenFormByKey(kKey), -1);
}

void OldChronicRegisterTest::frameInTheMainWindowCanOnlyClose() {
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    // While attached, the window is opened inside the MDI area; it is detached right after so
    // later opens do not use this local area, which ends with the test.
    WindowHost::attach(&area);
    auto* w = open();
    WindowHost::attach(nullptr);
    QVERIFY(w);
    // Inside the area the form's parent is its sub-window frame, and that frame's flags are
    // checked.
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    QVERIFY(frame);
    QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(frame->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(frame->windowFlags() & Qt::WindowCloseButtonHint);
    // Centred in the main window's area.
    QVERIFY(frame->x() > 0 && frame->y() > 0);
    QTest::mouseClick(w->findChild<QPushButton*>("bthClose"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(FindOpenFormByKey(kKey), -1);
    // Closing the form also removes its frame from the area.
    QVERIFY(area.subWindowList().isEmpty());
}

void OldChronicRegisterTest::typedPathIsPreviewedAsTyped() {
    // A folder and a name no dialog offered: apostrophes, Thai text and a capital MDB.
    OldProgramFile old(oldFile("O'Neil ข้อมูลเก่า/old's ZRN.MDB"));
    old.fill();
    auto* w = open();
    QVERIFY(w);
    // The path is typed key by key, so the apostrophes, Thai folder name and capital extension
    // reach the box exactly as a clerk would enter them.
    type(w->findChild<QLineEdit*>("editFile"), old.path());

    int pages = 0;
    vxtest::PromptScript script;
    // Runs when the preview dialog appears: it waits up to kHangMs for every page to be laid out,
    // records the page count and checks that the first page drew an image.
    script.dialog([&](QDialog* d) {
        auto* preview = qobject_cast<ReportPreviewDialog*>(d);
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), kCaption);
        QTRY_VERIFY_WITH_TIMEOUT(preview->allPagesLaidOut(), vxtest::kHangMs);
        pages = preview->pageCount();
        QVERIFY(!preview->pageView()->pageImage(0).isNull());
    });
    QTest::mouseClick(w->findChild<QPushButton*>("btnReport"), Qt::LeftButton);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Only the preview is shown: no message comes before or after it.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(pages, 1);
    // The box keeps the typed path, and the window stays open after the preview.
    QCOMPARE(w->fileText(), old.path());
    QVERIFY(FindOpenFormByKey(kKey) >= 0);
}

void OldChronicRegisterTest::emptyPathDoesNothing() {
    auto* w = open();
    QVERIFY(w);
    // Nothing is scripted, so any prompt would fail finished(); with an empty box the click must
    // show nothing and leave the window open.
    vxtest::PromptScript script;
    QTest::mouseClick(w->findChild<QPushButton*>("btnReport"), Qt::LeftButton);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.shown().isEmpty());
    QVERIFY(FindOpenFormByKey(kKey) >= 0);
}

void OldChronicRegisterTest::fileDialogFillsTheBox() {
    auto* w = open();
    QVERIFY(w);
    auto* box = w->findChild<QLineEdit*>("editFile");
    auto* list = w->findChild<QPushButton*>("btnFileList");
    const QString chosen = oldFile("ZRN.mdb");
    vxtest::PromptScript script;
    // Three answers are queued for the file dialog: the chosen file first, then two cancels, one
    // for each later click.
    script.openFile(chosen).openFile(QString()).openFile(QString());
    QTest::mouseClick(list, Qt::LeftButton);
    QCOMPARE(box->text(), chosen);
    const vx::PromptRequest& dialog = script.shown().first();
    // The dialog asks with this caption, an Access file filter and the application folder as its
    // starting folder.
    QCOMPARE(dialog.caption, QString("Select Old Data File"));
    QCOMPARE(dialog.details.value("filter").toString(), QString("Access File (*.mdb)"));
    QCOMPARE(dialog.details.value("folder").toString(), state().AppFolder);
    // Cancel puts back the name the dialog gave last, over whatever was typed.
    box->setText("typed.mdb");
    QTest::mouseClick(list, Qt::LeftButton);
    QCOMPARE(box->text(), chosen);
    QVERIFY2(script.shown().size() == 2, qPrintable(script.report()));

    // Before any choice, Cancel leaves the box empty.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* fresh = open();
    QVERIFY(fresh);
    fresh->findChild<QLineEdit*>("editFile")->setText("typed.mdb");
    QTest::mouseClick(fresh->findChild<QPushButton*>("btnFileList"), Qt::LeftButton);
    QCOMPARE(fresh->fileText(), QString());
    // finished() holds only when all three queued answers were used.
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void OldChronicRegisterTest::failuresAreToldAndTheWindowStays_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // contains() is used for the check, so for this row only the start of the message has to
    // match.
    QTest::newRow("missing template") << "template"
                                      << "(1)The report template";
    // %1: the chosen file, named in the clerk's words.
    QTest::newRow("missing file") << "missing"
                                  << "ไม่พบไฟล์ '%1' กรุณาตรวจสอบชื่อไฟล์และโฟลเดอร์ แล้วลองอีกครั้ง";
    QTest::newRow("not a data file") << "text"
                                     << "ไฟล์ '%1' ไม่ใช่ฐานข้อมูล Access หรือ SQLite หรือไฟล์เสียหาย";
    QTest::newRow("data file without the register") << "sqlite"
                                                    << "ไฟล์ '%1' ไม่มีตาราง 'CheckChronic'";
    QTest::newRow("Access file without the register") << "jet"
                                                      << "ไฟล์ '%1' ไม่มีตาราง 'CheckChronic'";
    QTest::newRow("register without a column")
        << "column"
        << "ตาราง 'CheckChronic' ในไฟล์ '%1' ไม่มีคอลัมน์ 'Doctor5'";
}

void OldChronicRegisterTest::failuresAreToldAndTheWindowStays() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QString path = oldFile("ZRN's ไทย.mdb");
    // Holds the generated old file for the rows that need one. For the "missing" row no branch
    // runs, so path names a file that does not exist.
    std::unique_ptr<OldProgramFile> old;
    if (fault == "template") {
        old = std::make_unique<OldProgramFile>(path);
        // The removal must succeed, so the template file has to be there before the report is
        // asked for.
        QVERIFY(QFile::remove(state().ReportFolder + "/OldChronicRegistor.json"));
    } else if (fault == "text") {
        // QFile does not create folders, so the old folder is made before a plain UTF-8 text file
        // is written under the .mdb name.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString("ไม่ใช่ฐานข้อมูล O'Brien\n").toUtf8());
    } else if (fault == "sqlite") {
        // The year's own data file is a real database that has no CheckChronic table.
        path = year_->year().yearFile();
    } else if (fault == "jet") {
        path = vxtest::fixturesFolder() + "/jet/DateTestDatabase.mdb";
    } else if (fault == "column") {
        // The register is built with Doctor5 passed in, and the expected message names Doctor5 as
        // the missing column.
        old = std::make_unique<OldProgramFile>(path, "Doctor5");
    }

    auto* w = open();
    QVERIFY(w);
    type(w->findChild<QLineEdit*>("editFile"), path);
    vxtest::PromptScript script;
    // The critical message box is answered with Ok so the click returns.
    script.box("Ok");
    QTest::mouseClick(w->findChild<QPushButton*>("btnReport"), Qt::LeftButton);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().kind, PromptKind::MessageBox);
    QCOMPARE(script.last().icon, QString("critical"));
    // Only messages with the placeholder get the path filled in, for example "ไม่พบไฟล์ '…/ZRN's
    // ไทย.mdb' …".
    if (message.contains("%1")) message = message.arg(path);
    QVERIFY2(script.last().text.contains(message), qPrintable(script.last().text));
    // The window is still open at the same place among the loaded forms, and its box keeps the
    // path.
    QCOMPARE(FindOpenFormByKey(kKey), WindowHost::loadedForms().indexOf(w));
    QCOMPARE(w->fileText(), path);
    // No copy of a read file is left behind.
    QVERIFY(QDir(state().AppFolder + "/Temp").entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(OldChronicRegisterTest)
#include "tst_oldchronicregister.moc"
