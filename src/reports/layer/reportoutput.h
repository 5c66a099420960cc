#pragma once

#include "core/files/reporthandoff.h"
#include "reports/layer/reportrenderer.h"
#include "reports/layer/reportsource.h"
#include "reports/layer/reporttemplate.h"

#include <memory>

class QPagedPaintDevice;

namespace vx {

// One request made ready to paint: its template read from the report folder,
// its data opened, its pages laid out. Throws ReportTemplateError.
class PreparedReport {
public:
    // layOut false leaves the pages to be laid out as they are needed.
    explicit PreparedReport(const ReportRequest& request, const QString& reportFolder = QString(),
                            bool layOut = true);
    ~PreparedReport();
    ReportRenderer& renderer() { return *renderer_; }
    const ReportTemplate& report() const { return template_; }
    QSqlDatabase database() const { return source_->database(); }

private:
    ReportTemplate template_;
    std::unique_ptr<ReportSource> source_;
    std::unique_ptr<ReportRenderer> renderer_;
};

// Paints the request's pages into a PDF file (the seam of tests and benchmarks).
// Returns the page count; throws ReportTemplateError.
int RenderReportToPdf(const ReportRequest& request, const QString& pdfPath,
                      const QString& reportFolder = QString());
// Paints the request's pages on the default printer; throws ReportTemplateError,
// also when there is no default printer.
void PrintReport(const ReportRequest& request, const QString& reportFolder = QString());
// Shows the request's pages in the preview window (maximised), as a window with
// a report control of its own does (the exchange summary): no runner dialog. A
// failure is told in a critical message box "(number)description".
void PreviewReport(const ReportRequest& request);
// The "(number)description" text of a failure.
QString ReportFailureText(const ReportTemplateError& error);

}  // namespace vx
