#pragma once

// Two main hospitals' months for the agency's service reports: M01 with its
// network hospitals N01 (region R1) and N02 (region R2), M02 with insured
// persons and no visits; May and June 2014, and a deleted May row no report
// may count. On the server N02's May arrived late.

#include "checkfixture.h"

namespace servicetest {

// The hospital and region every agency report test starts from.
inline void fillBase(const QSqlDatabase& db) {
    QVERIFY(checktest::run(db,
                           "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, "
                           "HospitalType, FullName, ThisHospital) VALUES "
                           "('N01', 'M01', 'SUB', 'รพ. O''Hara', 0)"));
    QVERIFY(checktest::run(db,
                           "INSERT INTO Region (RegionCode, RegionName) VALUES "
                           "('R1', 'ภาคเหนือ')"));
}

inline void fillMonths(const QSqlDatabase& db, bool agency) {
    QStringList sql{
        "UPDATE SubHospital SET ProvinceCode = 'P1', RegimentCode = 'G1' WHERE SubHospitalCode "
        "= 'N01'",
        "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
        "ProvinceCode, RegimentCode, ThisHospital) VALUES "
        "('M01', 'M01', 'MAIN', 'โรงพยาบาลหลักเหนือ', 'P1', 'G1', 0), "
        "('N02', 'M01', 'SUB', 'คลินิกใต้', 'P2', 'G1', 0), "
        "('M02', 'M02', 'MAIN', 'โรงพยาบาลหลักสอง', NULL, NULL, 0)",
        "INSERT INTO Region (RegionCode, RegionName) VALUES ('R2', 'ภาคใต้')",
        "INSERT INTO Province (ProvinceCode, ProvinceName, RegionCode) VALUES "
        "('P1', 'เชียงใหม่', 'R1'), ('P2', 'สงขลา', 'R2')",
        "INSERT INTO Regiment (RegimentCode, Description) VALUES ('G1', 'เอกชน')",
        "INSERT INTO Patient (IDCardNumber, Name, MainHospitalCode) VALUES "
        "('I1', 'ก', 'M01'), ('I2', 'ข', 'M01'), ('I3', 'ค', 'M01'), ('I4', 'ง', 'M01'), "
        "('I5', 'จ', 'M02'), ('I6', 'ฉ', 'M02')"};
    const QString columns = agency ? QStringLiteral(", Deleted, OnTime) VALUES ")
                                   : QStringLiteral(", Deleted) VALUES ");
    auto row = [agency](const char* values, int onTime) {
        return QString::fromUtf8(values) +
               (agency ? QStringLiteral(", %1)").arg(onTime) : QStringLiteral(")"));
    };
    sql << "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode, HospitalType, "
           "NumberOfIllness, NumberOfAccident, NumberOfVisitor, NumberOfOthersService, "
           "TotalAmount, NetAmount" +
               columns +
               QStringList{
                   row("('2014-05-01', 'M01', 'M01', 'MAIN', 20, 5, 30, 5, 3000, 2900, 0", 1),
                   row("('2014-05-01', 'M01', 'N01', 'SUB', 7, 2, 10, 1, 1200, 1100, 0", 1),
                   row("('2014-05-01', 'M01', 'N02', 'SUB', 4, 1, 6, 1, 600, 550, 0", 0),
                   row("('2014-06-01', 'M01', 'M01', 'MAIN', 40, 5, 50, 5, 5000, 4900, "
                       "0",
                       1),
                   row("('2014-05-01', 'M01', 'N03', 'SUB', 999, 0, 999, 0, 99900, "
                       "99900, 1",
                       1)}
                   .join(", ");
    for (const QString& statement : sql) QVERIFY(checktest::run(db, statement));
}

}  // namespace servicetest
