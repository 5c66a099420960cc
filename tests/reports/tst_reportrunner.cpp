// The report runner dialog, the hand-over into it, the preview and printer
// outputs and their failures, and the filter compiler under the templates.

#include "reportfixture.h"
#include "reports/frmreports.h"
#include "reports/layer/reportfilter.h"
#include "reports/layer/reportpreview.h"
#include "reports/layer/reportsource.h"
#include "reports/query/reportprints.h"
#include "support/promptscript.h"
#include "support/waits.h"

#include <QLabel>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>

using namespace vx;
using namespace reporttest;
using Op = FilterTerm::Op;

// Lets FilterTerm serve as a QTest data column type, which filterCompilesToBoundConditions_data
// needs for its "term" column.
Q_DECLARE_METATYPE(FilterTerm)

namespace {

// Finds a push button by object name and clicks it. A failed QVERIFY2 here returns only from this
// helper, so the test is marked failed but the caller carries on.
void press(QWidget* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(name);
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Both the runner tests and the rendering comparison in printerPrintsTheSamePages build this
// request, so each call must give the same form key with no values.
ReportRequest visitsRequest() {
    return QueryReportRequest("FormOutpatient2PerTransaction", {});
}

// Writes raw bytes to ReportFolder/name.json, replacing any earlier file. If the open fails, the
// test fails before anything is written.
void writeTemplate(const QString& name, const QByteArray& json) {
    QFile file(state().ReportFolder + "/" + name + ".json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
}

}  // namespace

// init builds a fresh ReportYear for each test. cleanup clears the printer factory before dropping
// the year, so a factory set by one test never reaches the next.
class ReportRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void init() { year_ = std::make_unique<ReportYear>(); }
    void cleanup() {
        SetPrinterFactory({});
        year_.reset();
    }
    void dialogTakesTheRequestAndEmptiesTheSlots();
    void textHandOverBecomesARequest();
    void previewRunsAgainAndPaintsOnlyWhatIsSeen();
    void failuresAreToldAndTheDialogStays_data();
    void failuresAreToldAndTheDialogStays();
    void printerPrintsTheSamePages();
    void emptySelectionPrintsOnePageSayingSo();
    void filterCompilesToBoundConditions_data();
    void filterCompilesToBoundConditions();
    void namesThatAreNotPlainAreRefused();
    void lastLocationServesFurtherTables();

private:
    std::unique_ptr<ReportYear> year_;
};

// The script's handler runs while RunReport has the dialog open. Anything read there, such as the
// exchange slots, the request and whether the dialog hid, is stored and checked only after
// RunReport returns.
void ReportRunnerTest::dialogTakesTheRequestAndEmptiesTheSlots() {
    ReportRequest request = visitsRequest();
    QVariantList slotsWhileShown;
    ReportRequest held;
    bool closed = false;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        auto* dialog = qobject_cast<frmReports*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Report"));
        QCOMPARE(dialog->findChild<QLabel*>("TtlMessage")->text(), QString("ข้อมูลผู้ป่วยนอก"));
        QCOMPARE(dialog->findChild<QLabel*>("ReportName")->text(),
                 "Report File: " + state().ReportFolder + "/OutpatientPerTransaction.json");
        QVERIFY(!dialog->findChild<QPushButton*>("BtnFile")->isVisible());
        // The five exchange slots are read while the dialog is shown. Each must then be invalid or
        // empty, so the hand-over has been taken out of them by that time.
        for (int n = 1; n <= 5; ++n) slotsWhileShown << ExchangeSlot(n);
        held = dialog->request();
        press(dialog, "BtnClose");
        // This is recorded inside the handler, because after RunReport returns the dialog can no
        // longer be asked.
        closed = !dialog->isVisible();
    });
    RunReport(request);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    for (const QVariant& slot : slotsWhileShown)
        QVERIFY(!slot.isValid() || slot.toString().isEmpty());
    QCOMPARE(held.templateName, request.templateName);
    QCOMPARE(held.locations.size(), 17);
    QCOMPARE(held.filter, request.filter);
    QCOMPARE(held.subreports.size(), 3);
    QVERIFY(closed);
}

void ReportRunnerTest::textHandOverBecomesARequest() {
    // Each argument arrives as text or a variant list. The folder and the .rpt ending are dropped
    // from the template name, "ForYear = 2557" becomes the parameter ForYear with the value 2557,
    // and "+{OutpatientHdr2.Name}" loses its sign and braces. Empty list entries add nothing.
    const ReportRequest r = RequestFromTexts(
        "T", "/prog/Report/SummarizeOutpatient2.rpt",
        QVariantList{"/a/ZRN_Data.MDB", "/prog/ZRN_System.MDB"}, QString(),
        QVariantList{"ForYear = 2557", ""}, QVariantList{"+{OutpatientHdr2.Name}", ""},
        QVariantList{QVariantList{"Diagnosis", 3}, QVariantList{"Payment", 1}});
    QCOMPARE(r.templateName, QString("SummarizeOutpatient2"));
    QCOMPARE(r.locations, (QStringList{"/a/ZRN_Data.MDB", "/prog/ZRN_System.MDB"}));
    QCOMPARE(r.parameters.value("ForYear").toString(), QString("2557"));
    QCOMPARE(r.sortFields, QStringList{"OutpatientHdr2.Name"});
    QCOMPARE(r.subreports, (QList<SubreportLink>{{"Diagnosis", 3}, {"Payment", 1}}));
    QVERIFY(r.unappliedSelection.isEmpty());
    // Single strings stand where lists were given above, and an invalid variant for the subreports
    // yields none.
    QVERIFY(RequestFromTexts("T", "x.rpt", "f.mdb", QString(), QString(), QString(), QVariant())
                .subreports.isEmpty());
}

// Three hundred visits (n from 100 to 399) are written in one transaction, so the list runs to
// more than five pages. The first handler presses Preview twice, and the two preview windows are
// answered by previewOnce in the order they open.
void ReportRunnerTest::previewRunsAgainAndPaintsOnlyWhatIsSeen() {
    QSqlDatabase db = admintest::TestYear::check();
    db.transaction();
    for (int n = 100; n < 400; ++n)
        addVisit(db, n, "1100", "3100000000001", QString("ผู้ป่วย %1").arg(n), "2024-08-01",
                 QVariant(), 0, 1, 1);
    db.commit();
    QList<int> pageCounts;
    QList<int> painted;
    QStringList titles;
    vxtest::PromptScript script;
    auto previewOnce = [&](QDialog* d) {
        auto* preview = qobject_cast<ReportPreviewDialog*>(d);
        QVERIFY(preview);
        titles << preview->windowTitle();
        QVERIFY(preview->windowState() & Qt::WindowMaximized);
        const QString firstLabel = preview->findChild<QLabel*>("PageLabel")->text();
        QVERIFY2(firstLabel.endsWith("…"),
                 qPrintable(firstLabel));  // shown before the last page is known
        // This polls while the event loop runs, because the preview lays out its pages after the
        // window is already showing.
        QTRY_VERIFY_WITH_TIMEOUT(preview->allPagesLaidOut(), vxtest::kHangMs);
        pageCounts << preview->pageCount();
        QCOMPARE(preview->findChild<QLabel*>("PageLabel")->text(),
                 QString("หน้า 1 / %1").arg(pageCounts.last()));
        // Asking for page 0 forces that page to be painted, so at least one page counts as
        // painted.
        const QImage first = preview->pageView()->pageImage(0);
        QVERIFY(!first.isNull());
        painted << preview->pageView()->pagesPainted();
        press(preview, "ClosePreview");
    };
    script.dialog([&](QDialog* d) {
        press(d, "BtnPreview");
        press(d, "BtnPreview");
        press(d, "BtnClose");
    });
    script.dialog(previewOnce);
    script.dialog(previewOnce);
    RunReport(visitsRequest());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(pageCounts.size(), 2);
    // Both previews run the query again over the same data, so they must reach the same page
    // count.
    QCOMPARE(pageCounts.at(0), pageCounts.at(1));
    QVERIFY(pageCounts.at(0) > 5);
    QCOMPARE(titles.at(0), QString("ข้อมูลผู้ป่วยนอก"));
    // Each preview painted fewer pages than the report holds, so pages are painted only when asked
    // for, not all at layout time.
    for (int n : painted) QVERIFY2(n < pageCounts.at(0), qPrintable(QString::number(n)));
}

// Each row names a template, a selection text, the button to press and the start of the critical
// message expected. The %1 in the first row is filled in by the test with ReportFolder.
void ReportRunnerTest::failuresAreToldAndTheDialogStays_data() {
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing template")
        << "NoSuchReport"
        << ""
        << "BtnPreview"
        << "(1)The report template " + QString("%1/NoSuchReport.json");
    QTest::newRow("damaged template") << "Damaged"
                                      << ""
                                      << "BtnPreview"
                                      << "(1)The report template ";
    QTest::newRow("query that fails") << "Broken"
                                      << ""
                                      << "BtnPreview"
                                      << "(2)The report's query failed";
    QTest::newRow("no default printer") << "OutpatientPerTransaction"
                                        << ""
                                        << "BtnPrint"
                                        << "(3)No default printer";
    QTest::newRow("a formula text") << "OutpatientPerTransaction"
                                    << "{A.B} = 1"
                                    << "BtnPreview"
                                    << "(4)The selection formula cannot be applied";
}

void ReportRunnerTest::failuresAreToldAndTheDialogStays() {
    QFETCH(QString, templateName);
    QFETCH(QString, selection);
    QFETCH(QString, button);
    QFETCH(QString, message);
    // "Damaged" is not valid JSON. "Broken" parses, but its query reads a table that does not
    // exist, so it fails only when it runs.
    writeTemplate("Damaged", "{ not json");
    writeTemplate("Broken",
                  R"({"query": "SELECT Nothing FROM NoSuchTable WHERE {selection} ORDER BY {order}",
                                "columns": [{"field": "Nothing", "caption": "x"}]})");
    // The factory returns an empty pointer, which the "no default printer" row expects to be
    // reported.
    SetPrinterFactory([] { return std::unique_ptr<QPagedPaintDevice>(); });
    bool stillOpen = false;
    vxtest::PromptScript script;
    // The button press raises the message box, which script.box answers with Ok. Visibility is
    // read after the box is gone, so stillOpen shows the dialog survived the failure.
    script.dialog([&](QDialog* d) {
        press(d, button.toLatin1().constData());
        stillOpen = d->isVisible();
        press(d, "BtnClose");
    });
    script.box("Ok");
    RunReport("Title", state().ReportFolder + "/" + templateName + ".rpt", QString(),
              YearDataLocation(), selection, QString(), QString());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The dialog is the first prompt recorded and the message box the second, hence index 1.
    const PromptRequest shown = script.shown().at(1);
    QCOMPARE(shown.icon, QString("critical"));
    if (message.contains("%1")) message = message.arg(state().ReportFolder);
    QVERIFY2(shown.text.startsWith(message), qPrintable(shown.text));
    QVERIFY(stillOpen);
}

void ReportRunnerTest::printerPrintsTheSamePages() {
    const QString printed = year_->pdf("printer");
    // The factory gives the runner a 300 dpi PDF writer, so the printed pages land in a file whose
    // text can be read back. That text is compared with the same request rendered straight to a
    // file.
    SetPrinterFactory([printed] {
        auto writer = std::make_unique<QPdfWriter>(printed);
        writer->setResolution(300);
        return std::unique_ptr<QPagedPaintDevice>(std::move(writer));
    });
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        press(d, "BtnPrint");
        press(d, "BtnClose");
    });
    RunReport(visitsRequest());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(pdfText(printed), renderText(visitsRequest(), year_->pdf("file")));
}

// No patient has this card number, so the selection is empty. The report must still print exactly
// one page carrying the no-data text and "หน้า 1 / 1".
void ReportRunnerTest::emptySelectionPrintsOnePageSayingSo() {
    QueryReportValues v;
    v.cardNo = "ไม่มีผู้ป่วยนี้";
    int pages = 0;
    const QString text =
        renderText(QueryReportRequest("FormOutpatient2PerTransaction", v), year_->pdf("e"), &pages);
    QCOMPARE(pages, 1);
    QVERIFY(text.contains("ไม่มีข้อมูล"));
    QVERIFY(text.contains("หน้า 1 / 1"));
}

void ReportRunnerTest::filterCompilesToBoundConditions_data() {
    QTest::addColumn<FilterTerm>("term");
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("postgres");
    QTest::addColumn<QVariant>("bound");
    // Dates are bound as ISO text. SQLite compares the first ten characters of the stored value,
    // while Postgres casts the value to a date.
    const FilterTerm date{"T", "D", Op::GreaterOrEqual, QDate(2014, 3, 15)};
    QTest::newRow("date from") << date << "substr(T.D, 1, 10) >= :f0"
                               << "CAST(T.D AS date) >= :f0" << QVariant("2014-03-15");
    QTest::newRow("number to") << FilterTerm{"T", "N", Op::LessOrEqual, 1250.5} << "T.N <= :f0"
                               << "T.N <= :f0" << QVariant(1250.5);
    // The quote stays inside the bound value and never reaches the SQL text. The user's % and _
    // are escaped with a backslash, and * and ? become % and _. For example, "O'B%_*?" binds as
    // "O'B\%\_%_".
    QTest::newRow("pattern with the user's own percent and quote")
        << FilterTerm{"T", "C", Op::Like, "O'B%_*?"} << "UPPER(T.C) LIKE UPPER(:f0) ESCAPE '\\'"
        << "UPPER(T.C) LIKE UPPER(:f0) ESCAPE '\\'" << QVariant("O'B\\%\\_%_");
    QTest::newRow("Thai text equal") << FilterTerm{"T", "C", Op::Equal, "โรงพยาบาล"} << "T.C = :f0"
                                     << "T.C = :f0" << QVariant("โรงพยาบาล");
    QTest::newRow("empty or other status")
        << FilterTerm{"T", "S", Op::NullOrNotEqual, "2"} << "(T.S IS NULL OR T.S <> :f0)"
        << "(T.S IS NULL OR T.S <> :f0)" << QVariant("2");
    QTest::newRow("month") << FilterTerm{"T", "M", Op::MonthIs, 3}
                           << "CAST(strftime('%m', T.M) AS INTEGER) = :f0"
                           << "CAST(EXTRACT(MONTH FROM T.M) AS INTEGER) = :f0" << QVariant(3);
    QTest::newRow("year") << FilterTerm{"T", "M", Op::YearIs, 2014}
                          << "CAST(strftime('%Y', T.M) AS INTEGER) = :f0"
                          << "CAST(EXTRACT(YEAR FROM T.M) AS INTEGER) = :f0" << QVariant(2014);
}

void ReportRunnerTest::filterCompilesToBoundConditions() {
    QFETCH(FilterTerm, term);
    QFETCH(QString, sqlite);
    QFETCH(QString, postgres);
    QFETCH(QVariant, bound);
    // The Deleted term comes first and takes :f0, so the row's term is bound as :f1. The expected
    // SQLite text is renumbered to match, while the Postgres filter holds the term alone and keeps
    // :f0.
    const Filter filter{FilterTerm{"T", "Deleted", Op::Equal, 0}, term};
    const CompiledFilter lite = CompileFilter(filter, SqlDialect(SqlEngine::Sqlite));
    QCOMPARE(lite.condition, "T.Deleted = :f0 AND " + QString(sqlite).replace(":f0", ":f1"));
    QCOMPARE(lite.bindings.value(":f1").toString(), bound.toString());
    const CompiledFilter pg = CompileFilter({term}, SqlDialect(SqlEngine::Postgres));
    QCOMPARE(pg.condition, postgres);
    // An empty filter compiles to "1 = 1", a condition that keeps every row.
    QCOMPARE(CompileFilter({}, SqlDialect(SqlEngine::Sqlite)).condition, QString("1 = 1"));
}

// A column name carrying anything beyond a plain name throws invalid_argument, and so does a sort
// field with a direction word. Plain Table.Field names are joined with ", ".
void ReportRunnerTest::namesThatAreNotPlainAreRefused() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             CompileFilter({FilterTerm{"T", "C; DROP TABLE T", Op::Equal, 1}},
                                           SqlDialect(SqlEngine::Sqlite)));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CompileSortFields({"T.C DESC"}));
    QCOMPARE(CompileSortFields({"A.B", "C.D"}), QString("A.B, C.D"));
}

// An index past the end falls to the last location, so 7 gives "b.mdb". An empty list gives an
// empty string.
void ReportRunnerTest::lastLocationServesFurtherTables() {
    const QStringList locations{"a.mdb", "b.mdb"};
    QCOMPARE(LocationOfTable(locations, 0), QString("a.mdb"));
    QCOMPARE(LocationOfTable(locations, 1), QString("b.mdb"));
    QCOMPARE(LocationOfTable(locations, 7), QString("b.mdb"));
    QCOMPARE(LocationOfTable({}, 0), QString());
    // The year file named in capitals is found as it lies on disk.
    QCOMPARE(ExistingFileIgnoringCase(year_->year().file("2567/ZRN_DATA.MDB")),
             year_->year().yearFile());
    // When no file matches, the path comes back unchanged rather than empty.
    QCOMPARE(ExistingFileIgnoringCase("/no/such/file.mdb"), QString("/no/such/file.mdb"));
}

QTEST_MAIN(ReportRunnerTest)
#include "tst_reportrunner.moc"
