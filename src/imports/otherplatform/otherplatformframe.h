#pragma once

// The frame every import of records from other hospital software follows: the
// zip chosen in the exchange window holds <base>.mdb (Access, or SQLite with the
// same tables); it is extracted into a fresh folder of Temp, opened through the
// reader of other programs' data files, checked by the mode's checker (which
// rewrites TransferLog.txt and may ask the replacement question), written by the
// mode's writer, counted, and OK is locked.

#include "exchange/checks/transferlog.h"
#include "imports/otherplatform/filerows.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vx {

class ExchangeJobWindow;

namespace otherplatform {

inline const QString kFileName = QStringLiteral("ZRN_ImportFromOther.zip");
inline const QString kFileFilter =
    QStringLiteral("ZRN_ImportFromOther.zip|ZRN_ImportFromOther.zip");
inline const QString kCannotImport = QStringLiteral("ไม่สามารถนำเข้าข้อมูลได้");
inline const QString kLogCheckData = QStringLiteral("   - กรุณาตรวจสอบข้อมูล");

// What the writer hands back: the records written, or nothing when the write
// stopped (its failure already shown and everything rolled back).
using WriteResult = std::optional<int>;

struct OtherPlatformMode {
    QString formKey;
    QString table;        // the file's table
    QStringList columns;  // the columns the mode reads
    bool notice = false;  // the "click OK" notice before the file is opened
    QString extractionMessage;
    QString missingFileMessage;
    QString completionThai;  // followed by the count and " รายการ"
    bool failureWithDescription = true;
    bool englishCompletionIcon = true;
    // Rewrites the log; true when the import may go on.
    std::function<bool(const QSqlDatabase& file, ExchangeJobWindow& window)> check;
    // Writes the file's rows; throws DataError before its transaction began.
    std::function<WriteResult(const QSqlDatabase& file, ExchangeJobWindow& window)> write;
};

// OK's work in the mode.
void RunOtherPlatformImport(ExchangeJobWindow& window, const OtherPlatformMode& mode);

// The base name of the chosen file: its name without folder, less its last four
// characters.
QString OtherPlatformBaseName(const QString& zipPath);

// Why a record cannot be checked or written, in the clerk's language: its
// insured person or hospital is missing from the year, or its dates of stay.
QString NoPatientText(const QString& card);
QString NoHospitalText(const QString& code);
QString NoAdmitDateText(const QString& transaction, bool orOutDate = false);

// The replacement question; true on OK.
bool AskReplacement();

// The end of a check: the closing line, or the question when only duplicates
// were found. closeOnFault: whether a check with faults writes its closing line.
bool FinishCheck(TransferLog& log, bool fault, bool duplicate, bool closeOnFault = true);

// A row of the file's table read by column name; Null text gives empty text,
// Null amounts 0.
// The currency's range, whole units: larger amounts are no amounts.
inline constexpr double kLargestAmount = 922337203685477.0;

class FileRow {
public:
    explicit FileRow(FileRows& rows) : rows_(rows) {}
    QVariant raw(const QString& column) const;
    QString text(const QString& column) const;
    // The code upper-cased for the checks, blanks kept: a padded or blank code is
    // found by no lookup, so the check refuses what the import would store.
    QString code(const QString& column) const;
    // In ten-thousandths (currency exactness); thousands separators accepted
    // between groups of three digits; text that is no number (letters, blanks
    // inside, other digits, beyond the currency's range) gives nothing.
    std::optional<qint64> amount(const QString& column) const;
    static std::optional<qint64> amountOf(const QVariant& value);
    qint64 amountOr0(const QString& column) const { return amount(column).value_or(0); }
    std::optional<QDateTime> moment(const QString& column) const;
    double number(const QString& column) const;

    // The column's place, for a caller that reads it row after row without
    // finding it by name each time; DataError 3265 when the rows have none.
    int place(const QString& column) const { return placeOf(column); }
    QString textAt(int place) const;
    std::optional<qint64> amountAt(int place) const;

private:
    int indexOf(const QString& column) const;
    // The column's place; DataError 3265 when the rows have none of the name.
    int placeOf(const QString& column) const;

    // The columns' places by name, read once: the record is the same for every
    // row. Every field of a row is looked up by name, several times in a check
    // and an import, so the names are found by a light hash and a plain compare.
    class Places {
    public:
        bool isEmpty() const { return slots_.empty(); }
        void fill(const FileRows& rows);
        // -1 when no column has the name.
        int find(QStringView name) const;

    private:
        struct Slot {
            QString name;
            int index = -1;
        };
        void insert(const QString& name, int index);
        std::vector<Slot> slots_;
    };

    FileRows& rows_;
    mutable Places places_;
    // Texts already read as dates: files repeat the same days over and over.
    mutable QHash<QString, std::optional<QDateTime>> moments_;
};

// The names stem1 .. stemN of a numbered column, built once.
class NumberedColumn {
public:
    NumberedColumn(const QString& stem, int count);
    const QString& operator[](int number) const { return names_.at(number - 1); }

private:
    QStringList names_;
};

// A day and a moment in the form the data layer stores them ("yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss"), written without the calendar machinery: the imports
// write and look up several per row.
QString StoredDay(const QDate& day);
QString StoredMoment(const QDate& day, const QTime& time);

// Ten-thousandths as the amount stored in the year.
double AmountValue(qint64 tenThousandths);
// The file's rows of table in their stored order, every column.
QString FileRowsSql(const QString& table);

}  // namespace otherplatform
}  // namespace vx
