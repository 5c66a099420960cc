#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vx {

// One record of a comma-separated text: its items and the line it starts on
// (from 1).
struct CsvRecord {
    QStringList items;
    int line = 0;
};

// Where and why a text could not be read.
struct CsvProblem {
    int line = 0;  // 0 when there is none
    QString description;
};

// Splits text into records by the usual comma-separated rules: a record per
// line; items separated by commas; an item in double quotes may hold commas and
// line breaks, and two double quotes inside it stand for one; blanks around an
// unquoted item and before a quoted one are not part of it. Blank lines hold no
// record. A quote left open at the end of the text is a problem of the line its
// record starts on.
QList<CsvRecord> ReadCsvRecords(const QString& text, CsvProblem& problem);

// A hospital of the national list as a list file gives it.
struct HospitalListEntry {
    QString code;
    QString name;
    QString province;  // province text; its first two characters are the code
    int line = 0;
};

// The province code a province text gives: its first two characters, whatever
// they are (one for a text of one character).
QString ProvinceCodeOf(const QString& province);

// Reads a national hospital list: a header record, then one hospital per record
// of exactly three items (code, name, province). A record of another length is a
// problem of its line, and nothing is returned then.
QList<HospitalListEntry> ReadHospitalList(const QString& text, CsvProblem& problem);

// Error numbers a list that cannot be read is reported with.
inline constexpr int kListFileUnreadable = 75;
inline constexpr int kListRecordMalformed = 62;

}  // namespace vx
