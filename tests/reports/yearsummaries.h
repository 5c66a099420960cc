#pragma once

// What the service summaries of the inpatient stays, the monthly outpatient
// records and the chronic services print for the saved fixture year, on
// either engine: the rows and totals each option's template shows, and what
// only a deleted record or another kind of record would show.

#include "savedyear.h"

#include <QTest>

namespace yearsummaries {

inline void addRows() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    const QString main = savedyear::kMain + QStringLiteral(" โรงพยาบาลแม่ข่าย");
    const QString sub = savedyear::kSub + QStringLiteral(" โรงพยาบาลลูกข่าย O'Hara");
    QTest::newRow("stays by month of discharge")
        << 0
        << QStringList{"ข้อมูลผู้ป่วยใน ปีบริการ 2567",
                       main,
                       "01/2024 2 2 8 3 3,185.00 500.00 0.00 0.00 3,685.00",
                       sub,
                       "03/2024 1 1 2 0 768.00 0.00 0.00 0.00 768.00",
                       "3 10 3 3,953.00 500.00 0.00 0.00 4,453.00",
                       "ผู้ป่วยในทั้งปี 2 คน 3 ครั้ง 10 วันนอน"}
        << QStringList{"02/2024", "9,000.00"};
    QTest::newRow("monthly outpatient records")
        << 1
        << QStringList{"ข้อมูลผู้ป่วยนอกรายเดือน ปีบริการ 2567",
                       main,
                       "01/2024 20 5 5 30 12 3 3,000.00 100.00 3,100.00",
                       "02/2024 10 0 0 10 0 0 1,000.00 0.00 1,000.00",
                       "30 5 5 40 12 3 4,000.00 100.00 4,100.00",
                       sub,
                       "01/2024 4 1 1 6 2 1 600.00 50.00 650.00",
                       "34 6 6 46 14 4 4,600.00 150.00 4,750.00",
                       "ผู้มารับบริการทั้งปี 46 ครั้ง สุทธิ 4,750.00 บาท"}
        << QStringList{"03/2024", "90,000.00"};
    QTest::newRow("chronic services by month")
        << 3
        << QStringList{"ข้อมูลผู้ป่วยโรคเรื้อรัง ปีบริการ 2567",
                       main,
                       "02/2024 2 1 3 500.00 50.00 550.00",
                       sub,
                       "04/2024 1 1 1 1,000.00 0.00 1,000.00",
                       "3 4 1,500.00 50.00 1,550.00",
                       "ผู้ป่วยโรคเรื้อรังทั้งปี 2 คน 3 ครั้ง"}
        << QStringList{"7,000.00"};
    QTest::newRow("top main diagnoses of stays")
        << 4
        << QStringList{"10 ลำดับโรคหลักสูงสุด ข้อมูลผู้ป่วยใน ปีบริการ 2567",
                       "1 J00 Acute nasopharyngitis [common cold] 2 3,185.00 500.00 0.00 0.00 "
                       "3,685.00",
                       "2 A09 Diarrhoea and gastroenteritis 1 768.00 0.00 0.00 0.00 768.00",
                       "3 3,953.00 500.00 0.00 0.00 4,453.00"}
        << QStringList{"T14", "I10", "E11"};
    QTest::newRow("top surgeries of stays")
        << 5
        << QStringList{"10 ลำดับการผ่าตัด ข้อมูลผู้ป่วยใน ปีบริการ 2567",
                       "1 99.99 Other miscellaneous procedures 2", "2 66.39 Tubal ligation 1",
                       "รวมทั้งสิ้น 2 รายการ"}
        << QStringList{"11.11"};
}

}  // namespace yearsummaries
