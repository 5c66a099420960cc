/*
 * Converts hospital codes between two digit-length forms with a one-parameter lookup on
 * HospitalCodeTrans through DataConnection. Both directions share lookUp, which binds the code,
 * runs the statement, and reports a failure through the optional error pointer.
 */
#include "core/values/hospitalcodes.h"

#include "core/state/sharedstate.h"

#include <QSqlQuery>

namespace vx {

namespace {

QString lookUp(const QString& statement, const QString& code, QSqlError* error) {
    QSqlQuery query(DataConnection());
    bool ran = query.prepare(statement);
    if (ran) {
        query.addBindValue(code);
        ran = query.exec();
    }
    if (!ran) {
        if (error) *error = query.lastError();
        // A failed prepare or exec gives the same kNoConversion as a missing row; only the error
        // tells them apart.
        return kNoConversion;
    }
    // A successful run clears any earlier error held by the caller.
    if (error) *error = QSqlError();
    if (!query.next()) return kNoConversion;
    // Only the first row's first column is used; a NULL column reads as empty text.
    return query.value(0).toString();
}

}  // namespace

QString HospitalCode7To9(const QString& code, QSqlError* error) {
    return lookUp(
        QStringLiteral(
            "SELECT HospitalCode9Digit FROM HospitalCodeTrans WHERE HospitalCode7Digit = ?"),
        code, error);
}

QString HospitalCode9To7(const QString& code, QSqlError* error) {
    return lookUp(
        QStringLiteral(
            "SELECT HospitalCode7Digit FROM HospitalCodeTrans WHERE HospitalCode9Digit = ?"),
        code, error);
}

}  // namespace vx
