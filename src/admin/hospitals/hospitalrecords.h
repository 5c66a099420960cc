#pragma once

#include <QString>

#include <optional>

namespace vx {

// The rows of SubHospital and the national list TempImportHospital that the
// hospital windows read. Every query runs on DataConnection with its values
// bound, and throws DataError on a database failure.

inline const QString kTypeMain = QStringLiteral("MAIN");
inline const QString kTypeSub = QStringLiteral("SUB");
inline const QString kTypeSupra = QStringLiteral("SUPRA");

// One hospital as the windows show it, with the names of its codes.
struct HospitalDetails {
    QString subHospitalCode;
    QString mainHospitalCode;
    QString shortName;
    QString fullName;
    QString regimentCode;
    QString regimentName;
    QString hospitalType;
    QString hospitalType2Code;
    QString address;
    QString districtCode;
    QString districtName;
    QString provinceCode;
    QString provinceName;
    QString telephone;
    QString fax;
};

// The year's main hospital code: MainHospitalCode of the first "MAIN" row of
// SubHospital; empty when there is none.
QString YearMainHospitalCode();

// This installation's own row: in the main edition the own "MAIN" row, in the
// network edition the own row that is not "MAIN".
std::optional<HospitalDetails> LoadOwnHospital(const QString& editionCode);
// The SubHospital row of a code.
std::optional<HospitalDetails> LoadHospitalByCode(const QString& subHospitalCode);
// The national list's row of code, unless code is excludedCode.
std::optional<HospitalDetails> LookupNationalHospital(const QString& code,
                                                      const QString& excludedCode = QString());

enum class CodeTable { Regiment, District, Province };
// The name of a code in its table; nothing for an empty or unknown code.
std::optional<QString> CodeTableName(CodeTable table, const QString& code);

// The code a hospital row is stored under: a code of exactly 9 characters gets
// "S" for a network and "T" for a supra hospital; any other code stays as given.
QString StoredHospitalCode(const QString& code, const QString& hospitalType);

// The message that forbids deleting a hospital that a live record names; empty
// when no live record names it.
QString HospitalUsageMessage(const QString& subHospitalCode);

// The row's short name as stored: the short name, or when empty as much of the
// full name as the short name's column holds.
QString ShortNameToStore(const QString& shortName, const QString& fullName);

}  // namespace vx
