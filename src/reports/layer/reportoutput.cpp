/*
 * PreparedReport loads a request's template and builds its data source and renderer, optionally
 * laying out every page. Three outputs build on it: RenderReportToPdf paints all pages to a PDF,
 * PrintReport paints them to the default printer, and PreviewReport lays out one page and opens
 * the preview. ReportFailureText formats a ReportTemplateError for the message boxes.
 */
#include "reports/layer/reportoutput.h"

#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "reports/layer/reportpreview.h"

#include <QApplication>

#include <QPagedPaintDevice>
#include <QPdfWriter>

namespace vx {

PreparedReport::PreparedReport(const ReportRequest& request, const QString& reportFolder,
                               bool layOut) {
    // A request with an untranslated selection formula is refused before any template is loaded.
    if (!request.unappliedSelection.isEmpty())
        throw ReportTemplateError(
            QStringLiteral("The selection formula cannot be applied: reports take typed filters."),
            ReportErrorNumber::Selection);
    // An empty folder means the shared ReportFolder.
    const QString folder = reportFolder.isEmpty() ? state().ReportFolder : reportFolder;
    template_ = LoadReportTemplate(ReportTemplatePath(folder, request.templateName));
    source_ = std::make_unique<ReportSource>(template_, request);
    // The renderer is given the source's database, so the destructor releases the renderer before
    // the source.
    renderer_ = std::make_unique<ReportRenderer>(template_, request, source_->database(),
                                                 PageInfoFor(request, source_->database()));
    // With layOut false the caller lays pages out itself, as the previews do with layoutSome(1).
    if (layOut) renderer_->layout();
}

PreparedReport::~PreparedReport() {
    renderer_.reset();
    source_.reset();
}

int RenderReportToPdf(const ReportRequest& request, const QString& pdfPath,
                      const QString& reportFolder) {
    PreparedReport prepared(request, reportFolder);
    QPdfWriter writer(pdfPath);
    // Pages are painted at 300 dots per inch.
    writer.setResolution(300);
    writer.setTitle(request.title);
    prepared.renderer().paintAll(writer);
    return prepared.renderer().pageCount();
}

void PrintReport(const ReportRequest& request, const QString& reportFolder) {
    PreparedReport prepared(request, reportFolder);
    // A missing printer is reported as a ReportTemplateError with the Printer number, like any
    // other report failure.
    std::unique_ptr<QPagedPaintDevice> printer = OpenDefaultPrinter();
    if (!printer)
        throw ReportTemplateError(QStringLiteral("No default printer is set up on this computer."),
                                  ReportErrorNumber::Printer);
    prepared.renderer().paintAll(*printer);
}

void PreviewReport(const ReportRequest& request) {
    try {
        auto prepared = std::make_unique<PreparedReport>(request, QString(), false);
        prepared->renderer().layoutSome(1);
        // An empty request title falls back to the template's own title.
        const QString title = request.title.isEmpty() ? prepared->report().title : request.title;
        ReportPreviewDialog preview(std::move(prepared), title, QApplication::activeWindow());
        Prompt::execDialog(&preview);
    } catch (const ReportTemplateError& error) {
        PlatformMessageBox(ReportFailureText(error), QString(), QStringLiteral("critical"));
    }
}

QString ReportFailureText(const ReportTemplateError& error) {
    // A number n and a message m give "(n)m", with no space between them.
    return QStringLiteral("(%1)").arg(error.number()) + error.message();
}

}  // namespace vx
