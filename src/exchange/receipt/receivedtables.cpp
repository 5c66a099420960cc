/*
 * Holds the fixed list of tables a receipt takes from a main hospital's file, in receipt order,
 * and the columns it writes of each, taken from the schema's Access names. One helper per kind
 * fills ReceivedTable's fields in declaration order. Only headers name a date column and detail
 * tables, and details have no key.
 */
#include "exchange/receipt/receivedtables.h"

#include "yeardata/schema/schema.h"

namespace vx {

namespace {

QStringList list(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* name : names) out << QString::fromLatin1(name);
    return out;
}

// Only Doctor passes false.
ReceivedTable reference(const char* name, std::initializer_list<const char*> key,
                        bool carriesMain = true) {
    return {
        QString::fromLatin1(name), ReceivedKind::Reference, list(key), QString(), {}, carriesMain};
}

ReceivedTable header(const char* name, std::initializer_list<const char*> key,
                     const char* dateColumn, std::initializer_list<const char*> details,
                     bool renumbered = false) {
    return {QString::fromLatin1(name),
            ReceivedKind::Header,
            list(key),
            QString::fromLatin1(dateColumn),
            list(details),
            true,
            renumbered};
}

ReceivedTable detail(const char* name) {
    return {QString::fromLatin1(name), ReceivedKind::Detail, {}, QString(), {}, true};
}

// There are five references, three headers and six details, and each header's details follow it
// directly. ChronicPayment is the only header marked renumbered.
std::vector<ReceivedTable> makeTables() {
    // An inpatient stay is found by its whole key, the card included, so that two
    // patients' stays sharing a number never overwrite each other. A chronic
    // service is the one record whose number the main hospital's merge gives to
    // another service.
    return {
        reference("SubHospital", {"MainHospitalCode", "SubHospitalCode"}),
        reference("Doctor", {"DoctorCode"}, false),
        reference("ChronicPatient", {"MainHospitalCode", "SubHospitalCode", "IDCardNumber"}),
        header("ChronicPayment", {"TransactionNumber", "MainHospitalCode", "SubHospitalCode"},
               "ServiceDate", {"ChronicDetail"}, true),
        detail("ChronicDetail"),
        reference("ChronicDiagnosis",
                  {"MainHospitalCode", "SubHospitalCode", "IDCardNumber", "ChronicDiseaseCode"}),
        header("InpatientHdr",
               {"TransactionNumber", "MainHospitalCode", "SubHospitalCode", "IDCardNumber"},
               "OutDate", {"InpatientDiagnosisDtl", "InpatientSurgeryDtl", "InpatientChargesDtl"}),
        detail("InpatientDiagnosisDtl"),
        detail("InpatientSurgeryDtl"),
        detail("InpatientChargesDtl"),
        header("OutpatientHdr", {"Months", "MainHospitalCode", "SubHospitalCode"}, "Months",
               {"OutpatientLabDtl", "OutpatientServicesDtl"}),
        detail("OutpatientLabDtl"),
        detail("OutpatientServicesDtl"),
        reference("GenerateTransaction", {"MainHospitalCode", "SubHospitalCode", "TableName"}),
    };
}

}  // namespace

const std::vector<ReceivedTable>& ReceivedTables() {
    // The vector is built once on the first call, and every caller shares it.
    static const std::vector<ReceivedTable> tables = makeTables();
    return tables;
}

QStringList TemplateColumns(const QString& table) {
    const schema::TableDef* def = schema::findTable(table);
    // A table missing from the schema gives an empty list.
    return def ? def->columnNames(schema::Flavour::Access) : QStringList();
}

QStringList WrittenColumns(const QString& table) {
    QStringList columns = TemplateColumns(table);
    // The emptiness check keeps removeLast off an empty list. removeAll leaves a list without
    // Orders unchanged.
    if (table == QLatin1String("SubHospital") && !columns.isEmpty()) columns.removeLast();
    if (table == QLatin1String("ChronicPatient")) columns.removeAll(QStringLiteral("Orders"));
    return columns;
}

QDate ReceiptCutoffDate(const QDate& receiveDate) {
    // Only the year and month of the result are used, so any day in March gives the first of
    // January, and any day in January gives the first of November of the year before.
    const QDate back = receiveDate.addMonths(-2);
    return QDate(back.year(), back.month(), 1);
}

}  // namespace vx
