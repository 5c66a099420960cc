#pragma once

#include <QString>
#include <QVariant>

namespace vx {

// Hands a report to the report dialog frmReports and shows it modally. Exchange
// slot 1 gets (report, connection, selection); slots 2 to 5 get dataFiles,
// formulas, sortFields and subreports, each kept as it is when it is a list and
// otherwise wrapped in a one-element list; subreports left out (an invalid
// QVariant) is no subreport at all. The dialog takes the slots and clears them.
void RunReport(const QString& title, const QString& report, const QString& connection,
               const QVariant& dataFiles, const QString& selection, const QVariant& formulas,
               const QVariant& sortFields, const QVariant& subreports = QVariant());

// value as a list: a list stays as it is, anything else becomes its only element.
QVariantList AsList(const QVariant& value);
bool IsList(const QVariant& value);

}  // namespace vx
