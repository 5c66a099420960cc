#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// A value of a transfer file that its column cannot take as the file holds it.
struct UnfitText {
    enum class Fault {
        TooLong,
        NulCharacter,
        ControlCharacter,
        BadEncoding,
        NotANumber,
        NumberOutOfRange,  // too large, or not whole in a column of whole numbers
        NotADate,
        NoDate,      // a date that places the row in its month is missing
        NoMonth,     // a date that falls in no month of the service year
        NotFirstDay  // a month's date (Months) that is not the first day of a month
    };
    QString table;
    QString column;
    qint64 row = 0;  // the row's place (rowid) in the file's table
    Fault fault = Fault::TooLong;
    int limit = 0;    // the column's size
    QString value{};  // the value as shown to the user (numbers and dates)
    // The record's key ("TransactionNumber 7, ..."); when set, the reason
    // names the record instead of the file's row.
    QString record{};
    // A date's value as the windows show it (dd/mm/yyyy in the era shown), for
    // a date of no month; the reason itself does not name it.
    QString shownDate{};

    // The reason, naming table, row and column, without a closing full stop.
    QString english() const;
    QString thai() const;
};

// The first text of the file's table that a save would not store as it is: one
// longer than the column's size, one holding a NUL character, or a code or key
// holding any control character. The bulk copies write values as the file
// holds them, so they refuse such a file before writing rather than cut it or
// fail half-way. table is the year table's name; source names it in db (an
// attached schema's prefix included). Set-based: one statement over the table.
// Throws DataError when the table cannot be read.
std::optional<UnfitText> FindUnfitText(const QSqlDatabase& db, const QString& table,
                                       const QString& source);

// FindUnfitText's rules, and besides them every value that the main year or the
// agency would not take as it is: a text that is no well-formed UTF-8, a
// number column holding anything but a number its column holds, a date column
// holding anything but a date in the stored form (ValueTypeFault). The same
// one pass over the table; up to `most` faults, in the table's order. With
// column, that column's values alone are judged.
std::vector<UnfitText> FindUnfitValues(const QSqlDatabase& db, const QString& table,
                                       const QString& source, int most = 1,
                                       const QString& column = QString());

class SqliteRows;

// Why a row that no month of the service year takes is in none, from the date
// that places it at place of scan: no date (Null or an empty text), a value
// that is no date (ValueTypeFault), a month's date (Months) that is not the
// first day of its month, or a date of no month of the year. The value is set
// as the user is shown values, and a date as the windows show it.
void JudgeDateOfNoMonth(const SqliteRows& scan, int place, UnfitText& unfit);

// The same rules applied to a table's values as a reader streams them, with the
// same outcome as FindUnfitText on the same rows: values are given row by row,
// columns in the transfer template's order, as SQLite hands out their text.
class UnfitTextRules {
public:
    explicit UnfitTextRules(const QString& table);
    ~UnfitTextRules();
    UnfitTextRules(const UnfitTextRules&) = delete;
    UnfitTextRules& operator=(const UnfitTextRules&) = delete;

    // The fault of the value of the template's column at index column in the
    // row with that rowid, or none. blob: the file stores the value as bytes.
    std::optional<UnfitText> check(int column, qint64 rowid, const char* data, qsizetype size,
                                   bool blob) const;

private:
    struct Column;
    QString table_;
    std::vector<std::optional<Column>> columns_;
};

}  // namespace vx
