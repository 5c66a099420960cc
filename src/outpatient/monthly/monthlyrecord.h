#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <optional>

namespace vx::monthly {

// The monthly outpatient record of the years before per-visit recording: one
// OutpatientHdr row of a month and pair of hospitals with exactly 11 laboratory
// rows (OutpatientLabDtl) and 13 service rows (OutpatientServicesDtl). Every
// query runs on DataConnection with its values bound and throws DataError on a
// database failure unless said otherwise.

inline constexpr int kLabRows = 11;
inline constexpr int kServiceRows = 13;

// The field ids of the monthly window, in the order the window hands them out.
enum FieldId : int {
    FieldMonth = 0,
    FieldMainHospital,
    FieldNetworkHospital,
    FieldIllness,
    FieldAccident,
    FieldPersonsServed,
    FieldLabColumn,
    FieldPatientsColumn,
    FieldFeeColumn,
    FieldPaidColumn,
    FieldCount
};

// The month's first day and the two hospitals: the key of all three tables.
struct MonthKey {
    QDate month;
    QString mainHospitalCode;
    QString subHospitalCode;

    bool isComplete() const {
        return month.isValid() && !mainHospitalCode.isEmpty() && !subHospitalCode.isEmpty();
    }
    QVariantList values() const;
};

// The first day of the month a "mm/yyyy" text names (its year in the era
// shown); invalid when it names none.
QDate MonthFirstDay(const QString& monthText);
// "mm/yyyy" of a month in the era shown; empty for an invalid date.
QString MonthText(const QDate& month);

struct LabRow {
    QString code;  // the Laboratory code of the row; empty when the table has no row for it
    qint64 patients = 0;
};

struct ServiceRow {
    QString code;  // the Services code of the row
    qint64 patients = 0;
    qint64 feeSatang = 0;
    qint64 paidSatang = 0;
};

struct MonthlyRecord {
    MonthKey key;
    QString hospitalType;
    qint64 illness = 0;
    qint64 accident = 0;
    qint64 allVisitors = 0;
    qint64 personsServed = 0;
    qint64 totalFeeSatang = 0;
    qint64 totalPaidSatang = 0;
    qint64 netSatang = 0;
    QString minis;   // the service hospital's affiliation
    QString region;  // the region of its province
    std::array<LabRow, kLabRows> labs;
    std::array<ServiceRow, kServiceRows> services;
};

// ---- checks ----

// The first rule a month breaks, with the field (and row) to focus.
struct MonthProblem {
    enum class Box { Bilingual, Platform };
    Box box = Box::Bilingual;
    QString english;
    QString thai;
    int fieldId = FieldMonth;
    int row = 0;  // the laboratory or service row of the field
};
// labCaptions and serviceCaptions are the rows' captions as shown (ending in " :").
// monthText is the month as shown (empty when none).
std::optional<MonthProblem> CheckMonth(const QString& monthText, const MonthlyRecord& record,
                                       const QStringList& labCaptions,
                                       const QStringList& serviceCaptions);

// ---- the code tables behind the rows ----

struct CodeRow {
    QString code;
    QString description;
};
// Laboratory rows in numeric order of their code, whichever name the code
// column has in this database.
QList<CodeRow> ReadLaboratories();
// Services rows in numeric order of their code.
QList<CodeRow> ReadServices();

// ---- reading and writing ----

// The header of the month whatever its Deleted, its rows left empty; none when
// there is no header. Null counts and amounts read as 0.
std::optional<MonthlyRecord> ReadMonth(const MonthKey& key);
// The detail rows stored for the month, as stored (in any order, any number).
struct StoredDetails {
    QList<LabRow> labs;
    QList<ServiceRow> services;
};
StoredDetails ReadMonthDetails(const MonthKey& key);
// True when two row codes name the same row: equal text, or equal numbers ("01", "1").
bool SameCode(const QString& a, const QString& b);
// Puts each stored row on the row of record that has its code; a row of record
// with no stored row shows 0, and a stored row whose code has no row is skipped.
void PlaceDetails(MonthlyRecord& record, const StoredDetails& details);
// True when a month that is not deleted is stored under key.
bool MonthRecorded(const MonthKey& key);
// The save after the checks: the header added or rewritten, its detail rows
// replaced by the 24 of record, in one transaction; errors go to the user. True
// only once committed.
bool SaveMonth(const MonthlyRecord& record, const QString& user, const QDate& today);
// Marks the month's header deleted in one transaction with the window's privilege
// at level 3; the detail rows stay. True only once committed.
bool DeleteMonth(const MonthKey& key, const QString& privilegeKey);

// The saved months for the list: Months, SubHospitalCode, SubHospitalName,
// MainHospitalCode, MainHospitalName; newest month first.
QString MonthListQuery();

// ---- hospitals ----

struct HospitalPreset {
    QString mainCode;
    QString mainName;
    QString networkCode;
    QString networkName;
    QString hospitalType;
    QString minis;
    QString region;
};
// This installation's own 'MAIN' row of SubHospital (code and name only).
std::optional<HospitalPreset> OwnMainHospital();
// This installation's own network row with its main hospital and region.
std::optional<HospitalPreset> OwnNetworkHospital();
// A SubHospital row by code, whatever its type: name, type, affiliation, region.
std::optional<HospitalPreset> ServiceHospital(const QString& code);

}  // namespace vx::monthly
