#include "exchange/receipt/centralreceipt.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "core/values/dateconversions.h"
#include "exchange/checks/filetextcheck.h"
#include "exchange/checks/valuefit.h"
#include "exchange/receipt/pgcopy.h"
#include "exchange/receipt/receiptfailure.h"
#include "exchange/receipt/receivedtables.h"
#include "exchange/receipt/repeatwatch.h"
#include "exchange/receipt/serverruns.h"
#include "exchange/receipt/servicemarks.h"
#include "yeardata/schema/schema.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>

#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <exception>
#include <future>

namespace vx {

namespace {

const QString kReceivedConnection = QStringLiteral("ReceivedCentralFile");

QString staging(const QString& table) {
    return QStringLiteral("rcv_") + table;
}

QString joined(const QStringList& names, const QString& prefix = QString()) {
    QStringList out;
    for (const QString& name : names) out << prefix + name;
    return out.join(QStringLiteral(", "));
}

QString quotedList(const QStringList& names) {
    QStringList out;
    for (const QString& name : names) out << QLatin1Char('"') + name + QLatin1Char('"');
    return out.join(QStringLiteral(", "));
}

// ---- the file ----

sqlite3* sqliteHandle(const QSqlDatabase& file) {
    const QVariant handle = file.isValid() ? file.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        RaiseDataError(DataErrorNumber::ObjectClosed, QStringLiteral("The file is not open."));
    return *static_cast<sqlite3* const*>(handle.constData());
}

void checkDescription(const TransferDescription& d) {
    if (d.hospitalType != QLatin1String("MAIN") || d.mainHospitalCode.isEmpty())
        throw ReceiptRefused(
            QStringLiteral("This file was not sent by a main hospital to the agency: it is not "
                           "received."),
            QStringLiteral("ไฟล์นี้ไม่ใช่ข้อมูลที่โรงพยาบาลหลักส่งมายังส่วนกลาง ไม่สามารถรับข้อมูลได้"));
}

void checkColumns(const QSqlDatabase& file, const QString& table) {
    const QSqlRecord record = file.record(table);
    if (record.isEmpty())
        throw ReceiptRefused(
            QStringLiteral("The file has no table %1: it is not received.").arg(table),
            QStringLiteral("ไฟล์ไม่มีตาราง %1 ไม่สามารถรับข้อมูลได้").arg(table));
    const QStringList expected = TemplateColumns(table);
    for (qsizetype i = 0; i < expected.size(); ++i)
        if (i >= record.count() ||
            record.fieldName(int(i)).compare(expected.at(i), Qt::CaseInsensitive) != 0)
            throw ReceiptRefused(
                QStringLiteral("Table %1 of the file lacks the column %2 at its place: it is not "
                               "received.")
                    .arg(table, expected.at(i)),
                QStringLiteral("ตาราง %1 ในไฟล์ไม่มีคอลัมน์ %2 ตามลำดับ ไม่สามารถรับข้อมูลได้")
                    .arg(table, expected.at(i)));
}

[[noreturn]] void refuse(const QString& english, const QString& thai) {
    throw ReceiptRefused(english + QStringLiteral(": it is not received."),
                         thai + QStringLiteral(" ไม่สามารถรับข้อมูลได้"));
}

// The first value of column among the table's rows that fails condition (a
// Null outcome fails); the condition's placeholders take values.
std::optional<QString> firstValue(const QSqlDatabase& file, const QString& table,
                                  const QString& column, const QString& condition,
                                  const QVariantList& values) {
    QSqlQuery q =
        ExecuteSql(file,
                   QStringLiteral("SELECT %1 FROM \"%2\" WHERE NOT COALESCE(%3, 0) LIMIT 1")
                       .arg(column, table, condition),
                   values);
    if (!q.next()) return std::nullopt;
    return q.value(0).isNull() ? QStringLiteral("(Null)") : q.value(0).toString();
}

void refuseOtherMain(const QString& table, const QString& code, const QString& main) {
    refuse(
        QStringLiteral("Table %1 of the file holds rows of a main hospital other than %2 (%3)")
            .arg(table, main, code),
        QStringLiteral("ตาราง %1 ในไฟล์มีข้อมูลของโรงพยาบาลหลักอื่นที่ไม่ใช่ %2 (%3)").arg(table, main, code));
}

void checkProvenance(const QSqlDatabase& file, const QString& table, const QString& main) {
    if (const auto code = firstValue(file, table, QStringLiteral("MainHospitalCode"),
                                     QStringLiteral("MainHospitalCode IS ?"), {main}))
        refuseOtherMain(table, *code, main);
}

// A hospital numbers its own records under its own code (MainHospitalCode and
// SubHospitalCode alike), so a main hospital that merged a network hospital's
// month sends that hospital's numbering too. A row is taken when its hospital
// is the main hospital or one of the file's hospitals of this main hospital.
void checkNumbering(const QSqlDatabase& file, const TransferDescription& d) {
    const QString table = QStringLiteral("GenerateTransaction");
    const QString filesHospitals =
        QStringLiteral("(SELECT SubHospitalCode FROM SubHospital WHERE MainHospitalCode = ?)");
    if (const auto code = firstValue(
            file, table, QStringLiteral("SubHospitalCode"),
            QStringLiteral("SubHospitalCode IN (?, ?) OR SubHospitalCode IN ") + filesHospitals,
            {d.mainHospitalCode, d.subHospitalCode, d.mainHospitalCode}))
        refuse(QStringLiteral("Table %1 of the file numbers records of hospital %2, which the "
                              "file does not name")
                   .arg(table, *code),
               QStringLiteral("ตาราง %1 ในไฟล์มีเลขที่รายการของโรงพยาบาล %2 ซึ่งไม่มีในไฟล์")
                   .arg(table, *code));
    if (const auto code = firstValue(
            file, table, QStringLiteral("MainHospitalCode"),
            QStringLiteral("MainHospitalCode = ? OR MainHospitalCode IN ") + filesHospitals,
            {d.mainHospitalCode, d.mainHospitalCode}))
        refuseOtherMain(table, *code, d.mainHospitalCode);
}

// Every received detail row belongs to a header of the file: the header's
// receipt replaces its details, so a detail without one would be appended
// beside the central rows it repeats.
void checkDetailsHaveHeaders(const QSqlDatabase& file, const ReceivedTable& header) {
    QStringList match;
    for (const QString& column : header.key) match << QStringLiteral("h.%1 = d.%1").arg(column);
    for (const QString& detail : header.details) {
        QSqlQuery q = ExecuteSql(
            file, QStringLiteral("SELECT d.SubHospitalCode FROM \"%1\" AS d WHERE NOT EXISTS "
                                 "(SELECT 1 FROM \"%2\" AS h WHERE %3) LIMIT 1")
                      .arg(detail, header.name, match.join(QStringLiteral(" AND "))));
        if (q.next())
            refuse(QStringLiteral("Table %1 of the file holds rows of hospital %2 whose %3 row "
                                  "is not in the file")
                       .arg(detail, q.value(0).toString(), header.name),
                   QStringLiteral("ตาราง %1 ในไฟล์มีข้อมูลของโรงพยาบาล %2 ที่ไม่มีรายการในตาราง %3")
                       .arg(detail, q.value(0).toString(), header.name));
    }
}

// A detail key the file repeats would meet itself in the central table: the
// receipt takes each detail row as the only one of its key.
void checkDetailKeysOnce(const QSqlDatabase& file, const QString& table) {
    const QString key = schema::findTable(table)->key.join(QStringLiteral(", "));
    QSqlQuery q = ExecuteSql(
        file, QStringLiteral("SELECT %1 FROM \"%2\" GROUP BY %1 HAVING COUNT(*) > 1 LIMIT 1")
                  .arg(key, table));
    if (!q.next()) return;
    QStringList values;
    for (int i = 0; i < q.record().count(); ++i) values << q.value(i).toString();
    refuse(QStringLiteral("Table %1 of the file holds the key (%2) more than once")
               .arg(table, values.join(QStringLiteral(", "))),
           QStringLiteral("ตาราง %1 ในไฟล์มีคีย์ (%2) ซ้ำกัน")
               .arg(table, values.join(QStringLiteral(", "))));
}

// ---- the file's rows on the server ----

QString receivedFileName(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

bool isValidUtf8(const char* data, int size) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(data, size));
    return !decoder.hasError();
}

// The value the server refused while copying table's rows, found again in the
// file: the COPY's line is the row's place in the file's order.
RefusedValue refusedValue(sqlite3* file, const QString& table, const QStringList& columns,
                          const PgServerError& error) {
    RefusedValue refused;
    refused.fileName = receivedFileName(QString::fromUtf8(sqlite3_db_filename(file, "main")));
    refused.table = table;
    refused.sqlState = error.sqlState();
    refused.serverText = error.description();
    const CopyPlace place = CopyPlaceOf(error.context());
    if (place.line <= 0) return refused;
    sqlite3_stmt* statement = nullptr;
    const QByteArray select =
        QStringLiteral("SELECT rowid, %1 FROM \"%2\" ORDER BY rowid LIMIT 1 OFFSET %3")
            .arg(quotedList(columns), table)
            .arg(place.line - 1)
            .toUtf8();
    if (sqlite3_prepare_v2(file, select.constData(), int(select.size()), &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        refused.row = sqlite3_column_int64(statement, 0);
        for (int i = 0; i < int(columns.size()); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i + 1));
            const int size = sqlite3_column_bytes(statement, i + 1);
            // The server names the column it was reading, except when the line's
            // bytes could not be read as text at all.
            const bool named = columns.at(i).compare(place.column, Qt::CaseInsensitive) == 0;
            const bool unreadable = place.column.isEmpty() && text && !isValidUtf8(text, size);
            if (!named && !unreadable) continue;
            refused.column = columns.at(i);
            if (named && text) refused.value = QString::fromUtf8(text, size);
            break;
        }
    }
    sqlite3_finalize(statement);
    return refused;
}

// The server's condition code for such a value, so that the clerk is told of
// it as of a value the server refused: a whole-number column reads only
// digits, and any other number that does not fit is out of range.
QString stateOf(TypeFault fault, schema::ColumnType type, const char* text, int size) {
    if (fault == TypeFault::NotADate) return QStringLiteral("22007");
    if (fault == TypeFault::NotANumber) return QStringLiteral("22P02");
    if (type == schema::ColumnType::Integer || type == schema::ColumnType::Flag ||
        type == schema::ColumnType::Byte) {
        const QByteArray digits = QByteArray(text, size).trimmed();
        const qsizetype sign = digits.startsWith('-') || digits.startsWith('+') ? 1 : 0;
        if (digits.size() == sign) return QStringLiteral("22P02");
        for (qsizetype i = sign; i < digits.size(); ++i)
            if (digits[i] < '0' || digits[i] > '9') return QStringLiteral("22P02");
    }
    return QStringLiteral("22003");
}

// Streams the file's rows of table into target (columns in the template's
// order, after an ordinal when numbered), in the file's order. Each value is
// judged before it is sent: the first text its column cannot take refuses the
// file, as FindUnfitValues would, and so does the first number or date that
// is none (ValueTypeFault), which the server would otherwise read as it reads
// its own input ("today", "NaN", "02/03/2024" ...).
void copyRows(const QSqlDatabase& central, sqlite3* file, const QString& table,
              const QString& target, bool numbered, const std::vector<RepeatWatch*>& watches = {}) {
    const QStringList columns = TemplateColumns(table);
    // An empty text is no value in a column of numbers or dates.
    std::vector<bool> textColumn;
    std::vector<schema::ColumnType> types;
    for (const QString& column : columns) {
        const schema::ColumnDef* def = schema::findColumn(table, column);
        types.push_back(def ? def->type : schema::ColumnType::Text);
        textColumn.push_back(types.back() == schema::ColumnType::Text);
    }
    const UnfitTextRules texts(table);
    sqlite3_stmt* statement = nullptr;
    const QByteArray select = QStringLiteral("SELECT rowid, %1 FROM \"%2\" ORDER BY rowid")
                                  .arg(quotedList(columns), table)
                                  .toUtf8();
    if (sqlite3_prepare_v2(file, select.constData(), int(select.size()), &statement, nullptr) !=
        SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(file));
        sqlite3_finalize(statement);
        RaiseDataError(DataErrorNumber::Damaged, reason);
    }
    try {
        PgCopy copy(central, QStringLiteral("COPY %1 (%2%3) FROM STDIN")
                                 .arg(target, numbered ? QStringLiteral("rcv_ord, ") : QString(),
                                      joined(columns)));
        const int count = int(columns.size());
        char number[24];
        long long ordinal = 0;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            if (numbered) {
                const auto end = std::to_chars(number, number + sizeof number, ++ordinal).ptr;
                copy.text(number, end - number);
            }
            const qint64 rowid = sqlite3_column_int64(statement, 0);
            for (int i = 0; i < count; ++i) {
                const int type = sqlite3_column_type(statement, i + 1);
                if (type == SQLITE_NULL) {
                    for (RepeatWatch* watch : watches) watch->value(i, "", 0);
                    copy.null();
                    continue;
                }
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, i + 1));
                const int size = sqlite3_column_bytes(statement, i + 1);
                for (RepeatWatch* watch : watches) watch->value(i, text, size);
                if (const auto unfit = texts.check(i, rowid, text, size, type == SQLITE_BLOB))
                    refuse(unfit->english(), unfit->thai());
                if (!textColumn[size_t(i)]) {
                    StoredValue value{type};
                    if (type == SQLITE_INTEGER)
                        value.integer = sqlite3_column_int64(statement, i + 1);
                    else if (type == SQLITE_FLOAT)
                        value.real = sqlite3_column_double(statement, i + 1);
                    value.text = text;
                    value.size = size;
                    if (const auto fault = ValueTypeFault(types[size_t(i)], value))
                        throw RefusalOfValue(
                            {receivedFileName(QString::fromUtf8(sqlite3_db_filename(file, "main"))),
                             table, rowid, columns.at(i), QString::fromUtf8(text, size),
                             stateOf(*fault, types[size_t(i)], text, size), QString()});
                }
                if (size == 0 && !textColumn[size_t(i)])
                    copy.null();
                else
                    copy.text(text, size);
            }
            copy.endRow();
            for (RepeatWatch* watch : watches) watch->endRow();
        }
        if (step != SQLITE_DONE)
            RaiseDataError(DataErrorNumber::Damaged,
                           table + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(file)));
        copy.finish();
    } catch (const PgServerError& error) {
        sqlite3_finalize(statement);
        if (!IsRefusedValueState(error.sqlState())) throw;
        throw RefusalOfValue(refusedValue(file, table, columns, error));
    } catch (...) {
        sqlite3_finalize(statement);
        throw;
    }
    sqlite3_finalize(statement);
}

// The planner knows nothing of a work table's rows until it is analysed; a small
// sample gives it their number and spread, enough to choose how to join them.
void describeToPlanner(const QSqlDatabase& central, const QString& table) {
    ExecuteSql(central, QStringLiteral("SET LOCAL default_statistics_target = 10"));
    ExecuteSql(central, QStringLiteral("ANALYZE ") + table);
}

// A work table that the central rows are looked up in, indexed on the key they
// are looked up by (once). The server's statistics of the central tables may be
// stale (taken while another receipt's rows were not yet committed, they say a
// full table is empty); with the index, even the plan chosen for an "empty"
// central table looks each central row up instead of scanning the work table
// for it.
void indexForLookUp(const QSqlDatabase& central, const QString& table, const QStringList& key) {
    const QString index = (table + QStringLiteral("_key")).toLower();
    QSqlQuery made = ExecuteSql(central, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"),
                                {QStringLiteral("pg_temp.") + index});
    if (made.next() && made.value(0).toBool()) return;
    ExecuteSql(central,
               QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(index, table, joined(key)));
    describeToPlanner(central, table);
}

// The positions of columns among the template's columns of table.
std::vector<int> positionsOf(const QString& table, const QStringList& columns) {
    const QStringList all = TemplateColumns(table);
    std::vector<int> positions;
    for (const QString& column : columns)
        for (int i = 0; i < int(all.size()); ++i)
            if (all.at(i).compare(column, Qt::CaseInsensitive) == 0) positions.push_back(i);
    return positions;
}

// The file's rows of table in a work table of the transaction, numbered in the
// file's order. For a chronic service header, whether a key occurs in two rows,
// and a card (with its hospital codes), is seen on the way.
StagedRepeats stage(const QSqlDatabase& central, sqlite3* file, const QString& table,
                    const ReceivedTable* services = nullptr) {
    ExecuteSql(central, QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT "
                                       "0::bigint AS rcv_ord, %2 FROM %3 WITH NO DATA")
                            .arg(staging(table), joined(TemplateColumns(table)), table));
    if (!services) {
        copyRows(central, file, table, staging(table), true);
        return {};
    }
    QStringList card = services->key;
    card.removeAll(QStringLiteral("TransactionNumber"));
    card << QStringLiteral("IDCardNumber");
    RepeatWatch keys(positionsOf(table, services->key));
    RepeatWatch cards(positionsOf(table, card));
    copyRows(central, file, table, staging(table), true, {&keys, &cards});
    return {keys.repeated(), cards.repeated()};
}

// ---- the central tables ----

QString matchOn(const QStringList& key, const QString& left, const QString& right) {
    QStringList parts;
    for (const QString& column : key)
        parts << QStringLiteral("%1.%3 = %2.%3").arg(left, right, column);
    return parts.join(QStringLiteral(" AND "));
}

QString updateList(const QStringList& written, const QStringList& key) {
    QStringList parts;
    for (const QString& column : written)
        if (!key.contains(column, Qt::CaseInsensitive))
            parts << QStringLiteral("%1 = EXCLUDED.%1").arg(column);
    return parts.join(QStringLiteral(", "));
}

// The last of the file's rows of each key, found or appended.
void receiveReference(const QSqlDatabase& central, const ReceivedTable& t) {
    const QStringList written = WrittenColumns(t.name);
    const QString key = joined(t.key);
    const QString upsert =
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ON CONFLICT (%4) DO UPDATE SET %5")
            .arg(t.name, joined(written), QStringLiteral("%1"), key, updateList(written, t.key));
    if (RanOncePerKey(central, upsert.arg(staging(t.name)))) return;
    ExecuteSql(central, upsert.arg(QStringLiteral("(SELECT DISTINCT ON (%1) * FROM %2 ORDER BY %1, "
                                                  "rcv_ord DESC) AS s")
                                       .arg(key, staging(t.name))));
}

// The condition of a found header's update: false when the central row already
// holds every written column as the file does, and the marks it takes, and has
// lost its first-receipt mark, so that the row is left as it is.
QString headerChanges(const ReceivedTable& t, const QStringList& written) {
    QStringList held, received;
    for (const QString& column : written)
        if (!t.key.contains(column, Qt::CaseInsensitive)) {
            held << t.name + QLatin1Char('.') + column;
            received << QStringLiteral("EXCLUDED.") + column;
        }
    // The mark first: a header found the first time differs there already.
    const QString changes =
        QStringLiteral("(%1.ReceivedOnce, %2) IS DISTINCT FROM (0, %3)")
            .arg(t.name, held.join(QStringLiteral(", ")), received.join(QStringLiteral(", ")));
    if (!t.renumbered) return changes;
    return QStringLiteral("(%1 OR %2)").arg(changes, FoundServiceMarksChange(t));
}

// A date as the server reads it in a statement's text (Null for none).
QString dateValue(const QDate& date) {
    return date.isValid() ? QStringLiteral("DATE '%1'").arg(date.toString(Qt::ISODate))
                          : QStringLiteral("CAST(NULL AS date)");
}

bool exists(const QSqlDatabase& central, const QString& rows) {
    QSqlQuery q = ExecuteSql(central, QStringLiteral("SELECT EXISTS (%1)").arg(rows));
    return q.next() && q.value(0).toBool();
}

// A header new to the central database is marked as first received with its
// on-time mark; one found again (earlier, or earlier in the same file) only
// loses its first-receipt mark; a chronic service's row takes its service's
// marks (servicemarks.h). The marks of a key that occurs twice in the file are
// those its first row of the last row's service set, its columns those of its
// last.
void receiveHeader(const QSqlDatabase& central, const ReceivedTable& t,
                   const ReceiptOptions& options, const StagedRepeats& repeats) {
    const QStringList written = WrittenColumns(t.name);
    const QString key = joined(t.key);
    const QString receiveDate = dateValue(options.receiveDate);
    const QString onTime =
        QStringLiteral(
            "CASE WHEN %1 AND COALESCE(HospitalType, '') <> 'SUPRA' AND %2 < %3 THEN 0 ELSE 1 END")
            .arg(options.late ? QStringLiteral("true") : QStringLiteral("false"), t.dateColumn,
                 dateValue(ReceiptCutoffDate(options.receiveDate)));
    // A found header stays locked until the commit even when it is left as it
    // is, so that a receipt running beside this one replaces its details only
    // after this one has.
    const QString upsert =
        QStringLiteral(
            "INSERT INTO %1 (%2, ReceivedOnce, OnTime, ReceiveDate) %3 ON CONFLICT (%4) DO "
            "UPDATE SET %5 WHERE %6")
            .arg(t.name, joined(written), QStringLiteral("%1"), key,
                 t.renumbered ? FoundServiceUpdate(t, updateList(written, t.key))
                              : updateList(written, t.key) + QStringLiteral(", ReceivedOnce = 0"),
                 headerChanges(t, written));
    const QString once = QStringLiteral("SELECT %1, 1 AS rcv_once, %2 AS rcv_on_time FROM %3")
                             .arg(joined(written), onTime, staging(t.name));
    // A key's rows of one service: the whole key, or the key and the card.
    QString service = key;
    if (t.renumbered) service += QStringLiteral(", IDCardNumber");
    const QString lastOfEachKey =
        QStringLiteral(
            "SELECT %1, CASE WHEN rcv_n > 1 THEN 0 ELSE 1 END AS rcv_once, rcv_on_time FROM "
            "(SELECT *, row_number() OVER (PARTITION BY %2 ORDER BY rcv_ord DESC) AS rcv_last, "
            "count(*) OVER (PARTITION BY %5) AS rcv_n, first_value(%3) OVER (PARTITION BY %5 "
            "ORDER BY rcv_ord) AS rcv_on_time FROM %4) AS s WHERE rcv_last = 1")
            .arg(joined(written), key, onTime, staging(t.name), service);
    if (t.renumbered) {
        const QString insert =
            QStringLiteral("INSERT INTO %1 (%2, ReceivedOnce, OnTime, ReceiveDate) %3")
                .arg(t.name, joined(written), QStringLiteral("%1"));
        ReceiveServiceRows(central, t, {upsert, insert}, {once, lastOfEachKey}, receiveDate, onTime,
                           repeats);
        SetServiceMarks(central, t);
        return;
    }
    const QString marked = QStringLiteral("SELECT r.*, %1 FROM (%2) AS r").arg(receiveDate);
    if (!RanOncePerKey(central, upsert.arg(marked.arg(once))))
        ExecuteSql(central, upsert.arg(marked.arg(lastOfEachKey)));
}

const ReceivedTable& headerOf(const ReceivedTable& detail) {
    for (const ReceivedTable& t : ReceivedTables())
        if (t.details.contains(detail.name)) return t;
    RaiseDataError(DataErrorNumber::Damaged, detail.name + QStringLiteral(" has no header."));
}

// The condition "the central detail row d belongs to a header of the file".
QString ofReceivedHeader(const ReceivedTable& header, const QString& detail) {
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 AS k WHERE %2)")
        .arg(staging(header.name), matchOn(header.key, detail, QStringLiteral("k")));
}

bool centralHoldsDetails(const QSqlDatabase& central, const ReceivedTable& header,
                         const QString& detail) {
    if (!exists(central, QStringLiteral("SELECT 1 FROM ") + detail)) return false;
    indexForLookUp(central, staging(header.name), header.key);
    return exists(
        central,
        QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(detail, ofReceivedHeader(header, detail)));
}

// The keys of the file's headers whose details in the file differ from those the
// central table holds for them: a row of either side without its twin, by the
// detail's key and every other column. The file repeats no detail key. Returns
// how many headers changed.
int findChangedHeaders(const QSqlDatabase& central, const ReceivedTable& header,
                       const QString& detail, const QString& changed) {
    const QStringList detailKey = schema::findTable(detail)->key;
    QStringList values;
    for (const QString& column : TemplateColumns(detail))
        if (!detailKey.contains(column, Qt::CaseInsensitive)) values << column;
    QStringList headerKey;
    for (const QString& column : header.key)
        headerKey << QStringLiteral("COALESCE(s.%1, c.%1) AS %1").arg(column);
    return ExecuteSql(
               central,
               QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT DISTINCT %2 FROM %3 "
                              "AS s FULL JOIN (SELECT * FROM %4 WHERE %5) AS c ON %6 WHERE s.%7 IS "
                              "NULL OR c.%7 IS NULL OR (%8) IS DISTINCT FROM (%9)")
                   .arg(changed, headerKey.join(QStringLiteral(", ")), staging(detail), detail,
                        ofReceivedHeader(header, detail),
                        matchOn(detailKey, QStringLiteral("s"), QStringLiteral("c")),
                        detailKey.first(), joined(values, QStringLiteral("s.")),
                        joined(values, QStringLiteral("c."))))
        .numRowsAffected();
}

// A header's details are replaced by those of the file, appended in the file's
// order. Details the central table already holds exactly as the file does are
// left as they are: a month received again rewrites only what changed.
void receiveDetail(const QSqlDatabase& central, sqlite3* file, const ReceivedTable& t) {
    const ReceivedTable& header = headerOf(t);
    if (!centralHoldsDetails(central, header, t.name)) {
        copyRows(central, file, t.name, t.name, false);
        return;
    }
    stage(central, file, t.name);
    describeToPlanner(central, staging(t.name));
    const QString changed = QStringLiteral("rcv_changed_") + t.name;
    // A month received again as it was changes nothing here.
    if (findChangedHeaders(central, header, t.name, changed) == 0) return;
    indexForLookUp(central, changed, header.key);
    ExecuteSql(central,
               QStringLiteral("DELETE FROM %1 USING %2 AS k WHERE %3")
                   .arg(t.name, changed, matchOn(header.key, t.name, QStringLiteral("k"))));
    const QString columns = joined(TemplateColumns(t.name));
    ExecuteSql(central, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 AS d WHERE EXISTS "
                                       "(SELECT 1 FROM %4 AS k WHERE %5) ORDER BY rcv_ord")
                            .arg(t.name, columns, staging(t.name), changed,
                                 matchOn(header.key, QStringLiteral("d"), QStringLiteral("k"))));
}

// The checks for repeated keys, the choice of each key's last row and the
// removal of replaced details sort or hash a whole month of rows; with the
// server's small default they spill to disk. Raised for this transaction only,
// never lowered below the server's own setting.
void allowMemoryForTheMonth(const QSqlDatabase& central) {
    ExecuteSql(central, QStringLiteral("SELECT set_config('work_mem', '65536kB', true) FROM "
                                       "pg_settings WHERE name = 'work_mem' AND setting::bigint "
                                       "< 65536"));
}

QString bilingual(const QString& english, const QString& thai) {
    return state().LanguageFlag == 1 ? thai : english;
}

void showFailure(const ReceiptRefused& refused) {
    QString text =
        bilingual(QStringLiteral("Import data to KOV failed: nothing of the file was received.\n"),
                  QStringLiteral("การรับข้อมูลเข้าส่วนกลางไม่สำเร็จ ไม่มีข้อมูลใดของไฟล์ถูกบันทึก\n")) +
        bilingual(refused.english(), refused.thai());
    if (!refused.detail().isEmpty())
        text += bilingual(QStringLiteral("\n\nDetails from the database server: "),
                          QStringLiteral("\n\nรายละเอียดจากเครื่องแม่ข่ายฐานข้อมูล: ")) +
                refused.detail();
    PlatformMessageBox(text, QStringLiteral("ZRN"), QStringLiteral("critical"));
}

}  // namespace

namespace {

// Every check of the file but the values', which the receipt makes as
// it copies the rows.
TransferDescription checkFileStructure(const QSqlDatabase& file) {
    TransferDescription description;
    try {
        description = ReadTransferDescription(file);
    } catch (const DataError&) {
        throw ReceiptRefused(
            QStringLiteral("The file has no transfer description: it is not received."),
            QStringLiteral("ไฟล์ไม่มีรายละเอียดการส่งข้อมูล ไม่สามารถรับข้อมูลได้"));
    }
    checkDescription(description);
    for (const ReceivedTable& t : ReceivedTables()) checkColumns(file, t.name);
    for (const ReceivedTable& t : ReceivedTables()) {
        if (t.name == QLatin1String("GenerateTransaction"))
            checkNumbering(file, description);
        else if (t.carriesMainHospital)
            checkProvenance(file, t.name, description.mainHospitalCode);
    }
    for (const ReceivedTable& t : ReceivedTables())
        if (t.kind == ReceivedKind::Header) checkDetailsHaveHeaders(file, t);
    for (const ReceivedTable& t : ReceivedTables())
        if (t.kind == ReceivedKind::Detail) checkDetailKeysOnce(file, t.name);
    return description;
}

// The file's structure checked on a read-only connection of its own, on a
// thread of its own, while the receipt writes the rows: a refusal still rolls
// the receipt back, and it is the refusal that is reported, whatever the
// writing met meanwhile. A database no other connection can open (one in
// memory) is checked at once.
class StructureCheck {
public:
    explicit StructureCheck(const QSqlDatabase& file) {
        const QString path = file.databaseName();
        if (!QFileInfo(path).isFile()) {
            checkFileStructure(file);
            return;
        }
        done_ = std::async(std::launch::async, [path] { checkFileAt(path); });
    }
    StructureCheck(const StructureCheck&) = delete;
    StructureCheck& operator=(const StructureCheck&) = delete;
    ~StructureCheck() {
        if (done_.valid()) done_.wait();
    }

    // Waits for the check; throws its refusal or failure, as often as asked.
    void require() {
        if (done_.valid()) {
            try {
                done_.get();
            } catch (...) {
                failure_ = std::current_exception();
            }
        }
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    static void checkFileAt(const QString& path) {
        static std::atomic<int> serial{0};
        const QString name = kReceivedConnection + QStringLiteral("Check%1").arg(++serial);
        // Removes the connection once the handle below is gone, however the check ends.
        struct Connection {
            QString name;
            ~Connection() { QSqlDatabase::removeDatabase(name); }
        } connection{name};
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        file.setDatabaseName(path);
        file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!file.open()) throw DataErrorFromSql(file, file.lastError());
        checkFileStructure(file);
    }

    std::future<void> done_;
    std::exception_ptr failure_;
};

}  // namespace

void ReceiveCentralFile(const QSqlDatabase& central, const QSqlDatabase& file,
                        const ReceiptOptions& options) {
    sqlite3* source = sqliteHandle(file);
    StructureCheck structure(file);
    try {
        PrepareServiceMarks(central);
        BeginWriteTransaction(central);
        allowMemoryForTheMonth(central);
        for (const ReceivedTable& t : ReceivedTables()) {
            switch (t.kind) {
                case ReceivedKind::Reference:
                    stage(central, source, t.name);
                    receiveReference(central, t);
                    break;
                case ReceivedKind::Header:
                    receiveHeader(central, t, options,
                                  stage(central, source, t.name, t.renumbered ? &t : nullptr));
                    break;
                case ReceivedKind::Detail:
                    receiveDetail(central, source, t);
                    break;
            }
        }
        structure.require();
        CommitWriteTransaction(central);
    } catch (...) {
        if (InWriteTransaction(central)) RollbackWriteTransaction(central);
        structure.require();
        throw;
    }
}

bool ImportReceivedData(const QString& receivedDatabase, const QString& receiveDateText,
                        bool late) {
    ReceiptOptions options;
    options.receiveDate = ParseDateText(receiveDateText, QStringLiteral("D"));
    options.late = late;
    if (!options.receiveDate.isValid()) {
        PlatformMessageBox(bilingual(QStringLiteral("The receive date is not a date."),
                                     QStringLiteral("วันที่รับข้อมูลไม่ถูกต้อง")),
                           QStringLiteral("ZRN"), QStringLiteral("information"));
        return false;
    }
    const QString fileName = receivedFileName(receivedDatabase);
    bool received = false;
    // Nothing of a receipt that met a lock was written: on the clerk's Yes it
    // runs again from the start, as a save's step does.
    for (;;) {
        std::optional<ReceiptRefused> refused;
        bool locked = false;
        {
            BusyCursor busy;
            try {
                SqliteOpenOptions readOnly;
                readOnly.readOnly = true;
                ReceiveCentralFile(
                    DataConnection(),
                    OpenSqliteConnection(kReceivedConnection, receivedDatabase, readOnly), options);
                received = true;
            } catch (const ReceiptRefused& refusal) {
                refused = refusal;
            } catch (const DataError& error) {
                locked = error.isLocked();
                refused =
                    locked ? RefusalOfLock(fileName, error) : RefusalOfFailure(fileName, error);
            }
            CloseConnection(kReceivedConnection);
        }
        if (locked && AskLockRetry()) continue;
        if (refused) showFailure(*refused);
        break;
    }
    if (received)
        PlatformMessageBox(bilingual(QStringLiteral("Import data to KOV completed ...."),
                                     QStringLiteral("การรับข้อมูลเข้าส่วนกลางเรียบร้อยแล้ว")),
                           QString(), QStringLiteral("information"));
    return received;
}

}  // namespace vx
