#pragma once

#include "outpatient/codecorrection/errorquery.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vx::codecorrection {

// The error-list file: a heading line, then one line per listed row as it is
// on screen; Windows-874, lines ended by CR LF, no byte-order mark. Codes and
// numbers are written as ="…" cells, so that a spreadsheet keeps them as text;
// names as quoted cells; the admit date bare.
QByteArray ErrorListCsv(const QList<ErrorRow>& rows);

// Writes the file whole or not at all; false with the reason in error.
bool WriteErrorListCsv(const QString& path, const QList<ErrorRow>& rows, QString* error);

}  // namespace vx::codecorrection
