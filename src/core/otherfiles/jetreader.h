#pragma once

#include "core/otherfiles/datafileformat.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace vx {

// A value read from a Jet row, in the form it is stored in SQLite: Yes/No as
// 0/1, whole numbers as Integer, Single/Double as Real, Currency and Decimal as
// exact decimal text (Number), date-times as text rounded to the second, text
// and memo as UTF-8 text, binary as Blob.
struct JetValue {
    enum class Kind { Null, Integer, Real, Number, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;  // Number, Text (UTF-8) and Blob
};

struct JetColumn {
    QString name;
    int jetType = 0;
    QString sqliteType() const;  // the declared type of its copy
};

// Reads an Access (Jet 3 or Jet 4) file in-process through libmdb, read-only.
// Jet 3 text is Thai Windows-874; Jet 4 text is Unicode. Failures throw
// DataError: a file libmdb cannot open or read is damaged (3000).
class JetReader {
public:
    // Messages name the file as shownPath (path when empty).
    JetReader(const QString& path, OtherFileFormat format, const QString& shownPath = QString());
    ~JetReader();
    JetReader(const JetReader&) = delete;
    JetReader& operator=(const JetReader&) = delete;

    // The user tables, as the file names them, in catalog order.
    QStringList tableNames() const;
    // The columns of table (its exact name), in the file's order.
    QList<JetColumn> columns(const QString& table) const;
    // Calls onRow with each row of table, its values in column order.
    void readRows(const QString& table,
                  const std::function<void(const QList<JetValue>&)>& onRow) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    QString shownPath_;
};

// The text a Jet date-time (days since 1899-12-30, the fraction the time of day)
// is stored as: rounded to the nearest second, "yyyy-MM-dd" at midnight and
// "yyyy-MM-dd HH:mm:ss" otherwise; empty for a value outside years 100 to 9999.
QByteArray JetDateTimeText(double days);

// Currency (a count of ten-thousandths) as exact decimal text, such as "-12.3400".
QByteArray JetCurrencyText(qint64 tenThousandths);

}  // namespace vx
