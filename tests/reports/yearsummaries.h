/*
 * Lists, for a data-driven report test, each service summary option with the texts its printout of
 * the saved fixture year must hold and the texts it must not. Each row gives the option number,
 * the present texts and the absent texts. The present texts are the title, each hospital's heading
 * and rows, the subtotals, the grand total and the closing line. The absent texts would appear
 * only if a record the summary must leave out were counted. Where a present text spans several
 * lines, its rows, subtotals and footers must follow one another in that order.
 */
#pragma once

// What the service summaries of the inpatient stays, the monthly outpatient
// records and the chronic services print for the saved fixture year, on
// either engine: the rows and totals each option's template shows, and what
// only a deleted record or another kind of record would show.

#include "savedyear.h"

#include <QTest>

namespace yearsummaries {

// Meant for the test's data function; the test fetches the three columns by these names.
inline void addRows() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Each hospital heading is its code from the fixture year followed by its name, and it must
    // appear as one present text.
    const QString main = savedyear::kMain + QStringLiteral(" โรงพยาบาลแม่ข่าย");
    // The second name's apostrophe must print as given. In the stay row that follows, the main
    // footer adds its two rows: 2 + 1 = 3 stays, 8 + 3 = 11 days and 3,185.00 + 600.00 = 3,785.00.
    // The grand total then adds the second hospital's 1 stay, 2 days and 768.00, giving 4, 13 and
    // 4,553.00.
    const QString sub = savedyear::kSub + QStringLiteral(" โรงพยาบาลลูกข่าย O'Hara");
    // Each footer counts what the count column beside it counts (stays,
    // visits, services), not the month rows above it.
    QTest::newRow("stays by month of discharge")
        << 0
        << QStringList{"ข้อมูลผู้ป่วยใน ปีบริการ 2567",
                       main,
                       "01/2024 2 2 8 3 3,185.00 500.00 2,500.00 0.00 6,185.00\n"
                       "ยังไม่จำหน่าย 1 1 3 0 600.00 0.00 150.00 0.00 750.00\n"
                       "3 11 3 3,785.00 500.00 2,650.00 0.00 6,935.00\n"
                       "รวม 3 รายการ",
                       sub,
                       "03/2024 1 1 2 0 768.00 0.00 0.00 132.00 900.00\n"
                       "1 2 0 768.00 0.00 0.00 132.00 900.00\n"
                       "รวม 1 รายการ",
                       "4 13 3 4,553.00 500.00 2,650.00 132.00 7,835.00\n"
                       "รวมทั้งสิ้น 4 รายการ",
                       "ผู้ป่วยในทั้งปี 3 คน 4 ครั้ง 13 วันนอน"}
        << QStringList{"02/2024", "9,000.00"};
    // Rows need not come in option order, since each carries its own number. The totals add as in
    // the stay row: 1 + 2 = 3 visits, and 800.00 + 1,425.00 = 2,225.00 net.
    QTest::newRow("visits by month") << 2
                                     << QStringList{"ข้อมูลผู้ป่วยนอกรายบุคคล ปีบริการ 2567",
                                                    main,
                                                    "01/2024 1 1 500.00 300.00 0.00 800.00\n"
                                                    "1 500.00 300.00 0.00 800.00\n"
                                                    "รวม 1 รายการ",
                                                    sub,
                                                    "03/2024 2 2 1,385.00 0.00 40.00 1,425.00\n"
                                                    "2 1,385.00 0.00 40.00 1,425.00\n"
                                                    "รวม 2 รายการ",
                                                    "3 1,885.00 300.00 40.00 2,225.00\n"
                                                    "รวมทั้งสิ้น 3 รายการ",
                                                    "ผู้ป่วยนอกทั้งปี 2 คน 3 ครั้ง"}
                                     << QStringList{"02/2024", "9,000.00"};
    // The main hospital's first column sums 20 + 10 = 30, and with the second hospital 30 + 4 =
    // 34. The net sum is 4,100.00 + 650.00 = 4,750.00, which the closing line repeats; no March
    // row may show.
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
    // The grand total adds 2 + 1 = 3 services and 550.00 + 1,000.00 = 1,550.00 across both
    // hospitals.
    QTest::newRow("chronic services by month")
        << 3
        << QStringList{"ข้อมูลผู้ป่วยโรคเรื้อรัง ปีบริการ 2567",
                       main,
                       "02/2024 2 1 3 500.00 50.00 550.00\n"
                       "2 3 500.00 50.00 550.00\n"
                       "รวม 2 รายการ",
                       sub,
                       "04/2024 1 1 1 1,000.00 0.00 1,000.00",
                       "3 4 1,500.00 50.00 1,550.00\n"
                       "รวมทั้งสิ้น 3 รายการ",
                       "ผู้ป่วยโรคเรื้อรังทั้งปี 2 คน 3 ครั้ง"}
        << QStringList{"7,000.00"};
    // Diagnoses are ranked across both hospitals. J00's 3 stays carry the main hospital's whole
    // totals and A09's one stay carries the second's, so the grand total matches the stay
    // summary's 4 and 7,835.00. The absent codes must not be ranked at all.
    QTest::newRow("top main diagnoses of stays")
        << 4
        << QStringList{"10 ลำดับโรคหลักสูงสุด ข้อมูลผู้ป่วยใน ปีบริการ 2567",
                       "1 J00 Acute nasopharyngitis [common cold] 3 3,785.00 500.00 2,650.00 0.00 "
                       "6,935.00",
                       "2 A09 Diarrhoea and gastroenteritis 1 768.00 0.00 0.00 132.00 900.00",
                       "4 4,553.00 500.00 2,650.00 132.00 7,835.00\n"
                       "รวมทั้งสิ้น 4 รายการ"}
        << QStringList{"T14", "I10", "E11"};
    // Surgeries show counts only: 2 + 1 = 3 in the grand total, and 11.11 must not be ranked.
    QTest::newRow("top surgeries of stays")
        << 5
        << QStringList{"10 ลำดับการผ่าตัด ข้อมูลผู้ป่วยใน ปีบริการ 2567",
                       "1 99.99 Other miscellaneous procedures 2", "2 66.39 Tubal ligation 1",
                       "3\nรวมทั้งสิ้น 3 รายการ"}
        << QStringList{"11.11"};
}

}  // namespace yearsummaries
