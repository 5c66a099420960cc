/*
 * Turns the text form of a report hand-over into a ReportRequest and passes requests to whichever
 * runner, previewer and printer factory are installed, each kept in a function-local static.
 * RequestFromTexts reads each argument as a list through AsList and keeps only well-formed
 * formula, sort and subreport entries. RunReport puts the request in exchange slot 1 for the
 * length of the runner call.
 */
#include "core/files/reporthandoff.h"

#include "core/state/sharedstate.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace vx {

// Both list types count, so AsList unwraps a QStringList too, while a lone QString stays a scalar.
bool IsList(const QVariant& value) {
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

QVariantList AsList(const QVariant& value) {
    // Anything else, an invalid variant included, becomes one element: the string "a.dat" gives a
    // one-element list, and an invalid dataFiles gives one empty location.
    if (IsList(value)) return value.toList();
    return QVariantList{value};
}

namespace {

// Built on first call, so a setter may run before or after other statics are initialised; while it
// is empty, no runner is called.
ReportRunner& runner() {
    static ReportRunner r;
    return r;
}

ReportRunner& previewer() {
    static ReportRunner p;
    return p;
}

PrinterFactory& printerFactory() {
    static PrinterFactory f;
    return f;
}

// "Name = value" of a formula entry; an empty entry gives nothing.
void addFormula(QVariantMap& parameters, const QString& entry) {
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    // Rejects both a missing '=' and one in first place; "ForYear = 2566" inserts ForYear as the
    // text "2566", and a repeated name keeps the later value.
    if (equals <= 0) return;
    const QString name = entry.left(equals).trimmed();
    if (name.isEmpty()) return;
    parameters.insert(name, entry.mid(equals + 1).trimmed());
}

// "+{Table.Column}" gives "Table.Column"; anything else nothing.
QString sortField(const QString& entry) {
    // Spaces may surround the optional '+' and the braces, so "+ { Patient.Name }" gives
    // "Patient.Name"; "-{x}" or text after the closing brace matches nothing, and the entry is
    // dropped.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*\+?\s*\{\s*([^}]*?)\s*\}\s*$)"));
    const QRegularExpressionMatch m = pattern.match(entry);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

QString ReportTemplateName(const QString& reportFile) {
    QString name = reportFile;
    // Backslashes become slashes first so that "C:\Report\Sales.rpt" also gives "Sales";
    // completeBaseName drops only the last suffix.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(name).completeBaseName();
}

ReportRequest RequestFromTexts(const QString& title, const QString& report,
                               const QVariant& dataFiles, const QString& selection,
                               const QVariant& formulas, const QVariant& sortFields,
                               const QVariant& subreports) {
    ReportRequest request;
    request.title = title;
    request.templateName = ReportTemplateName(report);
    for (const QVariant& file : AsList(dataFiles)) request.locations << file.toString();
    for (const QVariant& formula : AsList(formulas))
        addFormula(request.parameters, formula.toString());
    for (const QVariant& sort : AsList(sortFields)) {
        const QString field = sortField(sort.toString());
        if (!field.isEmpty()) request.sortFields << field;
    }
    // Unlike the other lists, an invalid subreports adds nothing instead of one empty entry.
    if (subreports.isValid())
        for (const QVariant& row : AsList(subreports)) {
            const QVariantList link = AsList(row);
            // Rows without a name are skipped; a missing or non-numeric count becomes 0.
            if (link.value(0).toString().isEmpty()) continue;
            request.subreports << SubreportLink{link.value(0).toString(), link.value(1).toInt()};
        }
    request.unappliedSelection = selection.trimmed();
    return request;
}

void RunReport(const QString& title, const QString& report, const QString& connection,
               const QVariant& dataFiles, const QString& selection, const QVariant& formulas,
               const QVariant& sortFields, const QVariant& subreports) {
    Q_UNUSED(connection);  // the report layer builds its own connections
    RunReport(
        RequestFromTexts(title, report, dataFiles, selection, formulas, sortFields, subreports));
}

void RunReport(const ReportRequest& request) {
    // The dialog takes the request over from the slot while it loads and clears it.
    ClearExchangeSlots();
    ExchangeSlot(1) = QVariant::fromValue(request);
    if (runner()) runner()(request);
    ClearExchangeSlots();
}

void SetReportRunner(ReportRunner r) {
    runner() = std::move(r);
}

void ShowReportPreview(const ReportRequest& request) {
    if (previewer()) previewer()(request);
}

void SetReportPreviewer(ReportRunner p) {
    previewer() = std::move(p);
}

void SetPrinterFactory(PrinterFactory factory) {
    printerFactory() = std::move(factory);
}

std::unique_ptr<QPagedPaintDevice> OpenDefaultPrinter() {
    // An installed factory wins even when it returns nullptr; only without one is the system
    // default printer asked.
    if (printerFactory()) return printerFactory()();
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

}  // namespace vx
