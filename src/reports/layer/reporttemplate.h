#pragma once

// A report template: one JSON file of our own format per template name in the
// program folder's Report folder ("Report/<name>.json"). Its keys:
//
//   "title"        text over every page when the request gives none
//   "orientation"  "portrait" (default) or "landscape" (A4 either way)
//   "tables"       the tables the query reads, in the order of the request's
//                  data locations (location k serves table k; the last serves the rest)
//   "otherDataFile" { table: [columns] }: the tables are read from a data file of
//                  another program (a SQLite or an Access file) named by location 0,
//                  through the reader of such files; the tables and columns listed
//                  must be there, or the report fails naming what is missing
//   "parameters"   default values of the query's named parameters (":ForYear")
//   "query"        one SELECT over the year (and system) database; "{selection}"
//                  stands for the request's filter (the template's own selection
//                  is whatever the query fixes around it), "{order}" for the order:
//                  the group fields, then the request's sort fields or "order"
//   "order"        the template's own order ("Table.Column, ...")
//   "headingQuery" optional one-row SELECT whose columns, with the parameters,
//                  fill "{Name}" or "{Name:format}" in "headingLines" and
//                  "closingLines"; a column HospitalName replaces the header's hospital
//   "headingLines" lines printed under the title; a line is a text, or
//                  { "text", "whenFilled": column } for a line left out when that
//                  column of the heading query is empty
//   "groups"       [{ "field": result column, "orderBy": SQL expression,
//                     "header": text with {Column} placeholders }], outermost first;
//                  each group ends with its count and totals
//   "columns"      [{ "field", "caption", "width" (relative), "format", "total",
//                     "wrap", "whenEmpty" }]
//                  format: "text", "date" (short date), "month" (mm/yyyy),
//                  "amount" (1,234.50), "number" (1,234), "integer"; "total": true
//                  sums the column; "wrap": true lets a text too long for its
//                  column run on over further lines of its row rather than be
//                  cut; "whenEmpty" is printed where the value is empty
//   "countField"   a result column whose sum the group and closing totals count
//                  ("รวม N รายการ") when a row stands for several records (a
//                  month of stays); without it they count the rows
//   "subreports"   [{ "name", "caption", "query" with named parameters taken from
//                     the row's columns of the same name, "fields": [...],
//                     "formats": [...], "item": text with {Column} placeholders }],
//                  printed as one line under each row; an item shows a row of the
//                  subreport (without one, its fields joined by blanks)
//   "grandTotal"   false leaves out the closing count and totals (default true)
//   "closingLines" lines printed after the grand total, of the same kinds as
//                  "headingLines"
//   "emptyText"    what the only page says when no row is selected
//
// Every text is the template author's; nothing a user types enters a template.

#include "core/otherfiles/otherdatafile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

namespace vx {

struct ReportColumn {
    QString field;
    QString caption;
    double width = 1;
    QString format;  // text, date, month, amount, number, integer
    bool total = false;
    bool wrap = false;
    QString whenEmpty;
};

struct ReportGroup {
    QString field;
    QString orderBy;
    QString header;
};

struct ReportSubreport {
    QString name;
    QString caption;
    QString query;
    QStringList fields;
    QStringList formats;
    QString item;
};

struct ReportLine {
    QString text;
    QString whenFilled;  // a heading column the line needs; empty: always printed
};

struct ReportTemplate {
    QString name;
    QString title;
    bool landscape = false;
    QStringList tables;
    QList<TableRequest> otherFileTables;  // empty: the locations are our own files
    QVariantMap parameters;
    QString query;
    QString order;
    QString headingQuery;
    QList<ReportLine> headingLines;
    QList<ReportGroup> groups;
    QList<ReportColumn> columns;
    QList<ReportSubreport> subreports;
    QList<ReportLine> closingLines;
    bool grandTotal = true;
    QString emptyText;
    QString countField;  // empty: the totals count rows
};

// The numbers of the report layer's failures, shown as "(number)description".
namespace ReportErrorNumber {
inline constexpr int Template = 1;   // missing or damaged template
inline constexpr int Data = 2;       // a data location or the query failed
inline constexpr int Printer = 3;    // no printer to print on
inline constexpr int Selection = 4;  // a selection the layer cannot apply
}  // namespace ReportErrorNumber

class ReportTemplateError : public std::runtime_error {
public:
    explicit ReportTemplateError(const QString& message, int number = ReportErrorNumber::Data)
        : std::runtime_error(message.toStdString()), message_(message), number_(number) {}
    const QString& message() const { return message_; }
    int number() const { return number_; }

private:
    QString message_;
    int number_;
};

// The path of a template name in a report folder.
QString ReportTemplatePath(const QString& reportFolder, const QString& name);
// Reads a template; throws ReportTemplateError when it is missing or malformed.
ReportTemplate LoadReportTemplate(const QString& path);

// A value in a column format: dates in the short date form, amounts with separators.
QString FormatReportValue(const QVariant& value, const QString& format);
// text with "{Name}" and "{Name:format}" replaced from values (unknown names stay empty).
QString FillPlaceholders(const QString& text, const QVariantMap& values);

}  // namespace vx
