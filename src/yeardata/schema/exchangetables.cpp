// The files a month travels in: the transfer template (the year's tables that
// travel, its description row and the summary queries) and the report data
// template of the exchange summary.

#include "yeardata/schema/columnbuilders.h"

namespace vx::schema {

using namespace build;

// The names of the tables a month's transfer carries, in this order.
QStringList transferTableNames() {
    return names({"SubHospital", "Doctor", "ChronicPatient", "ChronicPayment", "ChronicDetail",
                  "ChronicDiagnosis", "InpatientHdr", "InpatientDiagnosisDtl",
                  "InpatientSurgeryDtl", "InpatientChargesDtl", "OutpatientHdr", "OutpatientLabDtl",
                  "OutpatientServicesDtl", "OutpatientHdr2", "OutpatientDiagnosisDtl2",
                  "OutpatientSurgeryDtl2", "OutpatientChargesDtl2", "GenerateTransaction"});
}

// The views that travel with those tables.
QStringList transferViewNames() {
    return names(
        {"v_Inpatient", "v_Outpatient2", "v_Outpatient", "v_ChronicPayment", "v_ChronicPatient"});
}

// Static, so it is built once; it has no key columns.
const TableDef& transferDescriptionTable() {
    static const TableDef table =
        build::table("TransferDescription",
                     {text("Month", 10), text("MainHospitalCode", kHospitalCode),
                      text("MainHospitalName", kPersonName), text("SubHospitalCode", kHospitalCode),
                      text("SubHospitalName", kPersonName), text("HospitalType", kHospitalType),
                      text("Description", 20)},
                     {});
    return table;
}

// Built once, by a lambda called immediately.
const TableDef& reportDataTable() {
    static const TableDef table = [] {
        std::vector<ColumnDef> columns = {date("ForMonth")};
        // Four groups times three types give twelve prefixes, each with a Number (Integer) and a
        // Payment (Amount) column. That makes InpatientMainNumber, InpatientMainPayment,
        // InpatientSupraNumber and so on, 24 columns after ForMonth.
        for (const char* group : {"Inpatient", "Outpatient2", "Outpatient", "ChronicPatient"})
            for (const char* type : {"Main", "Supra", "Sub"}) {
                const QString prefix = QString::fromLatin1(group) + QString::fromLatin1(type);
                // Built directly because the name is a QString made at run time, while the
                // builders take const char*.
                columns.push_back({prefix + QStringLiteral("Number"), ColumnType::Integer, 0,
                                   std::nullopt, Presence::Both});
                columns.push_back({prefix + QStringLiteral("Payment"), ColumnType::Amount, 0,
                                   std::nullopt, Presence::Both});
            }
        // Three more columns close the table, 28 in all, with no key.
        columns.push_back(integer("NumberOfChronicPatient"));
        columns.push_back(text("HospitalName", kPersonName));
        columns.push_back(text("HospitalType", kHospitalType));
        return build::table("ImportExportReport", columns, {});
    }();
    return table;
}

}  // namespace vx::schema
