#pragma once

#include "core/data/fieldconvert.h"
#include "core/data/sqlexec.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <map>
#include <optional>

namespace vx::otherplatform {

// Recorded visits of one person around a moment (not deleted, any status).
struct VisitsNear {
    bool same = false;      // at exactly that moment
    bool within30 = false;  // at another moment up to 30 minute boundaries away
};

// The open year's lookups of the checks and imports: code tables and persons
// are read once per code, the rest by prepared statements on indexed columns.
// Values are always bound. What is read is kept for the object's life: keep it
// no longer than one check or import.
class YearLookups {
public:
    explicit YearLookups(const QSqlDatabase& db) : db_(db) {}

    bool hospitalExists(const QString& code);
    QString hospitalType(const QString& code);
    bool patientExists(const QString& card);
    bool doctorExists(const QString& code);
    // Whether the code is locked; nothing when the table lacks it.
    std::optional<bool> icd10Locked(const QString& code);
    std::optional<bool> icd9Locked(const QString& code);
    VisitsNear visitsNear(const QString& card, const QDateTime& moment);
    // Whether table holds code in column; table and column are the caller's
    // own names, the code is bound.
    bool codeExists(const QString& table, const QString& column, const QString& code);

    // The line a check adds for a code that a column of table refuses (too
    // long, control characters); empty when the column takes it. For the codes
    // no lookup tests: what a lookup does not find is refused already.
    QString refusedCode(const QString& table, const QString& column, const QString& fileColumn,
                        const QString& code);

    // The line a check adds for a text of the file longer than the column of
    // table that stores it; empty when the column holds it whole.
    QString overlongText(const QString& table, const QString& column, const QString& fileColumn,
                         const QString& text);

private:
    std::optional<bool> lockedIn(QHash<QString, std::optional<bool>>& cache,
                                 LookupStatement& statement, const QString& sql,
                                 const QString& code);

    QSqlDatabase db_;
    QHash<QString, std::optional<QString>> hospitals_;
    static constexpr int kPatientsKept = 65536;

    QHash<QString, bool> doctors_;
    QHash<QString, bool> patients_;
    QHash<QString, std::optional<bool>> icd10_;
    QHash<QString, std::optional<bool>> icd9_;
    QHash<QString, bool> codes_;
    std::map<QString, TableTextFit> fits_;
    QHash<QString, ColumnFacts> columns_;
    LookupStatement hospital_, patient_, doctor_, icd10Query_, icd9Query_, near_;
};

}  // namespace vx::otherplatform
