#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace vx {

// What the agency receives of a main hospital's central file, table by table,
// in the order of the receipt.

enum class ReceivedKind {
    Reference,  // found by its key and updated, or appended
    Header,     // as Reference, marked, and its details replaced
    Detail,     // always appended
};

struct ReceivedTable {
    QString name;
    ReceivedKind kind = ReceivedKind::Reference;
    QStringList key;                  // how a central row is found (Reference, Header)
    QString dateColumn;               // Header: the date the on-time rule reads
    QStringList details;              // Header: the detail tables replaced under its key
    bool carriesMainHospital = true;  // rows name the sending main hospital
    // Header: the main hospital may give its number to another service, so a
    // service is told by its hospital codes, card and date rather than its key.
    bool renumbered = false;
};

// The fourteen tables, in the order they are received.
const std::vector<ReceivedTable>& ReceivedTables();

// The columns the file's table carries, in the transfer template's order: the
// central table begins with the same columns in the same order.
QStringList TemplateColumns(const QString& table);
// The template columns a receipt writes: all of them, except SubHospital's last
// (the central row's own ThisHospital) and ChronicPatient's Orders.
QStringList WrittenColumns(const QString& table);

// The first day of the month two calendar months before the receive date's.
QDate ReceiptCutoffDate(const QDate& receiveDate);

}  // namespace vx
