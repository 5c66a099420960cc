#pragma once

#include "outpatient/codecorrection/errormodes.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace vx::codecorrection {

// One listed row: a visit, and in the code modes one of its detail rows whose
// code the reference file lacks. Null values are empty texts.
struct ErrorRow {
    QString transactionNumber;
    QString subHospitalCode;
    QString shortName;
    QString mainHospitalCode;
    QString idCardNumber;
    QString admitDate;  // the general date: short date, then the time unless midnight
    QString hn;
    QString dxNumber;
    QString dxCode;      // the code as the user corrects it
    QString dxName;      // the reference description of an accepted code
    QString loadedCode;  // dxCode as listed; only changed codes are written
};

// Optional filters; an empty one does not filter.
struct ErrorFilters {
    QString networkHospitalCode;
    QString mainHospitalCode;
    QString cardNumber;
};

// The statement listing the mode's rows, comparing with referenceTable (as the
// data connection names it); the filters' values go to values, in order.
QString ErrorQuerySql(const ModeFacts& facts, const QString& referenceTable,
                      const ErrorFilters& filters, QVariantList& values);

// Throws the failure that ended query's rows early (a damaged page met while
// stepping) as DataError, so that a part of a result never passes for all of it.
void ThrowIfRowsStopped(const QSqlDatabase& db, const QSqlQuery& query);

// Runs the statement on the data connection. Throws DataError.
QList<ErrorRow> QueryErrorRows(const ModeFacts& facts, const QString& referenceTable,
                               const ErrorFilters& filters);

// A date-time value as the general date: the short date, then " HH:mm:ss"
// unless the time is midnight; empty when it is not a date.
QString GeneralDateText(const QVariant& value);

}  // namespace vx::codecorrection
