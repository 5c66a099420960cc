// The monthly exchange modes of the exchange window: the network hospital's
// export, the main hospital's merge of a network file and its export to the
// agency.

#include "core/data/dataerror.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "exchange/checks/exportcheck.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/merge/mainmerge.h"
#include "exchange/summary/exchangesummary.h"
#include "exchange/window/exchangemodes.h"
#include "exchange/window/frmimportexport.h"

#include <QLabel>

namespace vx {

namespace {

// The last service year of monthly outpatient totals (2547, Gregorian 2004).
constexpr int kLastMonthlyYear = 2004;

// ServiceYearNumber 2005 gives true and 2004 gives false; the flag is passed to the report
// builder.
bool perVisitYear() {
    return state().ServiceYearNumber > kLastMonthlyYear;
}

// setReportDataPath removes the previous summary; the report button is enabled only when the
// report was built.
void keepSummary(FrmImportExport& w, const QString& transferDatabase, SummaryNames names) {
    const ReportData data = BuildExchangeReport(transferDatabase, w.month(), names, perVisitYear());
    w.setReportDataPath(data.path);
    if (data.built) w.enableReportButton();
}

void runExport(FrmImportExport& w, bool central) {
    try {
        // A failed duplicate check or a DataError stops the export before RunMonthlyExport runs.
        if (!CheckDuplicatesBeforeExport(w.month())) return;
    } catch (const DataError& error) {
        PlatformMessageBox(error.description(), QStringLiteral("Export"),
                           QStringLiteral("critical"));
        return;
    }
    ExportRequest request;
    // The network export always uses the network scope; its layout hides the scope options.
    request.scope = central ? w.scope() : TransferScope::Network;
    request.month = w.month();
    request.outputFolder = w.fileText();
    request.hospitalCode = w.hospitalCode();
    QLabel* caption = w.progressCaption();
    // Only the central export shows the caption; its callback writes each step's text there.
    if (central) {
        caption->setText(QString());
        caption->setVisible(true);
        request.progress = [caption](const QString& text) { caption->setText(text); };
    }
    const ExportOutcome outcome = RunMonthlyExport(request);
    caption->setText(QString());
    // The previous piece of work's database goes before the new path is kept; a failed export
    // still keeps its path, which is removed on close.
    RemoveTransferFiles(w.transferDatabasePath());
    w.setTransferDatabasePath(outcome.databasePath);
    if (!outcome.sent) return;
    w.enableReportButton();
    keepSummary(w, outcome.databasePath,
                central ? SummaryNames::MainHospital : SummaryNames::SubHospital);
    // The file to the agency is sent and summarised: its working database goes
    // at once. The network export keeps its own until the window closes.
    if (central) {
        RemoveTransferFiles(outcome.databasePath);
        w.setTransferDatabasePath(QString());
    }
    // OK stays off until ResetForm enables it again.
    w.setOkEnabled(false);
}

// The merge mode's fileChosen hook, run when a file is picked and before OK; setOpenedFile fills
// or empties the rows.
void openNetworkFile(FrmImportExport& w) {
    const std::optional<OpenedNetworkFile> opened = OpenNetworkTransferFile(w.fileText());
    w.setOpenedFile(opened);
    if (!opened) return;
    w.setTransferDatabasePath(opened->files.databasePath);
    BusyCursor busy;
    keepSummary(w, opened->files.databasePath, SummaryNames::SubHospital);
}

void mergeNetworkFile(FrmImportExport& w) {
    if (!w.openedFile()) return;
    // Example: a file whose month falls in 2004 is refused while ServiceYearNumber is 2005.
    if (w.openedFile()->month.year() != state().ServiceYearNumber) {
        PlatformMessageBox(QStringLiteral("ข้อมูลที่นำเข้าต้องเป็นข้อมูลปีเดียวกับฐานข้อมูลปีที่เปิดอยู่"),
                           QStringLiteral("ZRN"), QStringLiteral("information"));
        return;
    }
    // OK goes off only after a merge that succeeds, so a failed one can be tried again.
    if (MergeNetworkFile(*w.openedFile())) w.setOkEnabled(false);
}

}  // namespace

void RegisterMonthlyExchangeModes() {
    // The field order is formKey, caption, layout, fileFilter, run, fileChosen; the exports have
    // no filter, so chooseFile opens the folder picker, and no fileChosen hook.
    RegisterExchangeMode(
        {QStringLiteral("FormNetworkExport"),
         {QStringLiteral("Export to Main Hospital"), QStringLiteral("ส่งรายงานโรงพยาบาลหลัก")},
         ExchangeLayout::NetworkExport,
         QString(),
         [](FrmImportExport& w) { runExport(w, false); },
         {}});
    RegisterExchangeMode(
        {QStringLiteral("FormMainImport"),
         {QStringLiteral("Import from Network"), QStringLiteral("รับข้อมูลจากโรงพยาบาลเครือข่าย")},
         ExchangeLayout::NetworkMerge,
         QStringLiteral("Zip File (*.zip)|*.zip"),
         mergeNetworkFile,
         openNetworkFile});
    RegisterExchangeMode({QStringLiteral("FormMainExport"),
                          {QStringLiteral("Export to KOV"), QStringLiteral("ส่งรายงานส่วนกลาง")},
                          ExchangeLayout::CentralExport,
                          QString(),
                          [](FrmImportExport& w) { runExport(w, true); },
                          {}});
}

}  // namespace vx
