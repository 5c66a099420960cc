#pragma once

// The report hand-over. A report producer describes what it wants printed as a
// ReportRequest and hands it to RunReport, which shows the report runner dialog
// (registered by the reports module at start-up; core knows no window above it).
//
// A request names a template of the Report folder by its name, the data
// location of each of the template's tables (the last one serving every further
// table), named parameters the template's query reads, the selection as typed
// filter terms (never formula text), the sort fields and the subreports the
// caller expects. Filter terms carry their values; the report layer compiles
// them into a parameterised SQL condition, so a typed value never becomes SQL.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class QPagedPaintDevice;

namespace vx {

// One term of a selection: Table.Column, a comparison and its value.
struct FilterTerm {
    enum class Op {
        Equal,           // column = value
        GreaterOrEqual,  // column >= value
        LessOrEqual,     // column <= value
        Like,            // pattern match of text; "*" any run, "?" one character
        NullOrNotEqual,  // column is Null or differs from value
        MonthIs,         // the calendar month (1-12) of a date column equals value
        YearIs,          // the calendar year of a date column equals value
    };
    QString table;
    QString column;
    Op op = Op::Equal;
    QVariant value;  // QDate compares by day, a number as a number, text as text

    QString field() const { return table + QLatin1Char('.') + column; }
    bool operator==(const FilterTerm& other) const = default;
};
using Filter = QList<FilterTerm>;  // terms joined by AND

// A subreport the caller expects the template to carry, with its table count.
struct SubreportLink {
    QString name;
    int tableCount = 0;
    bool operator==(const SubreportLink& other) const = default;
};

struct ReportRequest {
    QString title;           // shown in the dialog and over every page
    QString templateName;    // file name in the Report folder, without extension
    QStringList locations;   // data location of table k; the last serves further tables
    QVariantMap parameters;  // named values of the template's query (":ForYear")
    Filter filter;           // empty: the template's own selection applies
    QStringList sortFields;  // "Table.Column", ascending; empty: the template's order
    QList<SubreportLink> subreports;
    // Set only by the text form of RunReport: a formula text cannot be applied.
    QString unappliedSelection;
};

// The template name of a report file path ("/x/Report/ChronicDisease.rpt" gives
// "ChronicDisease").
QString ReportTemplateName(const QString& reportFile);

// Shows the report runner dialog for the request, modally; returns when it closes.
void RunReport(const ReportRequest& request);

// The text form of the hand-over: the report file, data files, formulas
// ("Name = value", each a named parameter), sort fields ("+{Table.Column}") and
// subreports (rows of name and table count) become a request. A selection
// formula text is not parsed; a non-empty one is refused by the dialog.
void RunReport(const QString& title, const QString& report, const QString& connection,
               const QVariant& dataFiles, const QString& selection, const QVariant& formulas,
               const QVariant& sortFields, const QVariant& subreports = QVariant());
ReportRequest RequestFromTexts(const QString& title, const QString& report,
                               const QVariant& dataFiles, const QString& selection,
                               const QVariant& formulas, const QVariant& sortFields,
                               const QVariant& subreports);

// value as a list: a list stays as it is, anything else becomes its only element.
QVariantList AsList(const QVariant& value);
bool IsList(const QVariant& value);

// Installed by the reports module: shows the runner dialog for a request.
using ReportRunner = std::function<void(const ReportRequest&)>;
void SetReportRunner(ReportRunner runner);

// Shows the request's pages straight in the preview window, without the runner
// dialog (for a window with a report control of its own). Installed by the
// reports module like the runner.
void ShowReportPreview(const ReportRequest& request);
void SetReportPreviewer(ReportRunner previewer);

// The default printer as a paint device, or nullptr when there is none. Tests
// install a factory (a PDF writer) in place of the real printer.
using PrinterFactory = std::function<std::unique_ptr<QPagedPaintDevice>()>;
std::unique_ptr<QPagedPaintDevice> OpenDefaultPrinter();
void SetPrinterFactory(PrinterFactory factory);  // an empty factory restores the printer

}  // namespace vx

Q_DECLARE_METATYPE(vx::ReportRequest)
