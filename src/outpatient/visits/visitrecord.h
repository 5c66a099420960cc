#pragma once

#include "core/records/numberedsave.h"
#include "core/records/transactionkey.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vx::visits {

// A per-visit outpatient record (OutpatientHdr2 with its diagnosis, procedure
// and charge rows), as the window, the exchange and the imports write it.

inline const QString kVisitStatus = QStringLiteral("0");
inline const QString kSterilizeStatus = QStringLiteral("2");
// The numbering key of visits and sterilizations alike.
inline const QString kNumberingTable = QStringLiteral("Outpatient");
inline constexpr int kFeeRows = 18;

enum class VisitMode { Visit, Sterilize };

// The header's key; number 0 for a visit never saved.
using VisitKey = TransactionKey;

// A row of the diagnosis list; a row with an empty code is not stored, but the
// rows after it keep their places (their numbers are their places).
struct VisitDiagnosis {
    QString code;
    QString description;  // filled by the load
    QString causeCode;
    QString doctorCode;
    QString doctorName;  // filled by the load
};

struct VisitProcedure {
    QString code;
    QString description;  // filled by the load
    QString physicianCode;
    QString physicianName;  // filled by the load
    QDate operatingDate;    // the load's; the save writes the visit's day
};

// The three payers' amounts of one fee row, in satang.
struct VisitCharge {
    qint64 social = 0;
    qint64 patient = 0;
    qint64 others = 0;
    bool isZero() const { return social == 0 && patient == 0 && others == 0; }
};

struct VisitRecord {
    VisitKey key;
    VisitMode mode = VisitMode::Visit;
    int numOfService = 0;
    QString hn;
    QString hospitalType;
    QString sex;  // "1", "2", or empty (not written)
    QString name;
    QDate birthDate;
    QDateTime admitDate;  // seconds 00
    qint64 totalSocial = 0;
    qint64 totalPatient = 0;
    qint64 totalOthers = 0;
    qint64 grandTotal = 0;
    QString transferTo;
    QList<VisitDiagnosis> diagnoses;
    QList<VisitProcedure> procedures;
    QList<VisitCharge> charges;  // fee row i is fee code i + 1; rows beyond the list are 0
    // Only filled by the load.
    QString mainHospitalName;
    QString subHospitalName;
    QString status;
    bool deleted = false;
};

// The status filter of a mode as an SQL condition on alias "Hdr" (no values).
QString ModeCondition(VisitMode mode);
QString StatusOf(VisitMode mode);

// What became of a save.
using SaveOutcome = NumberedSaveOutcome;

// Saves the visit in one write transaction on DataConnection: the privilege
// "FormTemp" (3 for a new visit, 2 for a change) is asked before the
// transaction begins, so no login box waits inside it; a new visit draws its
// number inside the transaction; the header is written and every detail row
// replaced. Errors go to HandleDataError (a locked row may be retried). On
// success record.key.number holds the visit's number.
SaveOutcome SaveVisit(VisitRecord& record);

// Reads the visit by its key; the header only when it fits the mode (no
// condition on Deleted). Details are read whatever the header. Returns whether
// the header was found. Throws DataError.
bool LoadVisit(const VisitKey& key, VisitMode mode, VisitRecord& record);

// Marks the visit deleted under privilegeKey at level 3, the question asked
// before the transaction. True when the flag was committed (or there was no
// number to mark); false when refused or failed (reported).
bool DeleteVisit(const VisitKey& key, const QString& privilegeKey);

// The visit list of a mode: not deleted, by service hospital and then number
// from the highest down. The eight columns of the Edit list.
QString VisitListSql(VisitMode mode);

}  // namespace vx::visits
