#include "exchange/receipt/servicemarks.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "exchange/receipt/pgcopy.h"
#include "exchange/receipt/serverruns.h"
#include "exchange/receipt/servicejoin.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace vx {

namespace {

QString storeOf(const ReceivedTable& t) {
    return t.name + QStringLiteral("Receipts");
}

// The table an earlier version kept marks in apart from their rows.
QString keptMarksOf(const ReceivedTable& t) {
    return t.name + QStringLiteral("KeptMarks");
}

// The cards a receipt noted to look at again.
QString notedOf(const ReceivedTable& t) {
    return QStringLiteral("rcv_noted_") + t.name;
}

QString marksOf(const ReceivedTable& t) {
    return QStringLiteral("rcv_service_marks_") + t.name;
}

const QString kCard = QStringLiteral("IDCardNumber");
const QString kNumber = QStringLiteral("TransactionNumber");
const QString kMain = QStringLiteral("MainHospitalCode");
const QString kSub = QStringLiteral("SubHospitalCode");

// The columns of a received row, as the store holds them: the key, card, date.
QStringList rowColumns(const ReceivedTable& t) {
    return t.key + QStringList{kCard, t.dateColumn};
}

// The key's hospital codes: the key without its number.
QStringList hospitalsOf(const ReceivedTable& t) {
    QStringList out = t.key;
    out.removeAll(kNumber);
    return out;
}

QString listOf(const QStringList& columns, const QString& alias = QString()) {
    QStringList out;
    for (const QString& column : columns)
        out << (alias.isEmpty() ? column : alias + QLatin1Char('.') + column);
    return out.join(QStringLiteral(", "));
}

// A row without a card is stored with an empty one, and a row without a date
// is told apart from every dated one, so that each row is one entry.
QString cardOf(const QString& alias) {
    return QStringLiteral("COALESCE(%1.%2, '')").arg(alias, kCard);
}

QString dateOf(const ReceivedTable& t, const QString& alias) {
    return alias.isEmpty()
               ? QStringLiteral("COALESCE(%1, '-infinity'::date)").arg(t.dateColumn)
               : QStringLiteral("COALESCE(%1.%2, '-infinity'::date)").arg(alias, t.dateColumn);
}

// "a.c = b.c" for each column c.
QStringList sameColumns(const QStringList& columns, const QString& a, const QString& b) {
    QStringList parts;
    for (const QString& column : columns)
        parts << QStringLiteral("%1.%3 = %2.%3").arg(a, b, column);
    return parts;
}

// The store's entry k is the central or received row r.
QString sameRow(const ReceivedTable& t, const QString& k, const QString& r) {
    QStringList parts = sameColumns(t.key, k, r);
    parts << QStringLiteral("%1.%2 = %3").arg(k, kCard, cardOf(r))
          << dateOf(t, k) + QStringLiteral(" = ") + dateOf(t, r);
    return parts.join(QStringLiteral(" AND "));
}

// The unique index the store's entries are found by. The number leads: a file
// brings its rows in the order of their numbers, so that its entries go to the
// index's end, and the entries under a number are found by it. A card's
// entries are looked for in bulk, through the table.
QString entryIndex(const ReceivedTable& t) {
    return QStringLiteral("%1, %2, (%3)").arg(listOf(t.key), kCard, dateOf(t, QString()));
}

QString entryIndexName(const ReceivedTable& t) {
    return storeOf(t) + QStringLiteral("_entry");
}

bool exists(const QSqlDatabase& central, const QString& relation) {
    QSqlQuery q = ExecuteSql(central, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"),
                             {relation.toLower()});
    return q.next() && q.value(0).toBool();
}

// The store's flags: carried live, carried deleted, and carried live in a file
// beside another live number of its card and date (a second service of the day).
const QStringList kFlags = {QStringLiteral("EverLive"), QStringLiteral("EverDeleted"),
                            QStringLiteral("Shared")};

// Whether more than one receipt carried the entry (or one file twice), where
// its row cannot tell: a row that lost its first-receipt mark while holding
// its entry's own marks was received again, so the flag is kept only for a
// row that holds another entry's marks.
const QString kAgain = QStringLiteral("ReceivedAgain");

bool hasColumn(const QSqlDatabase& central, const QString& table, const QString& column) {
    QSqlQuery q = ExecuteSql(central,
                             QStringLiteral("SELECT 1 FROM pg_attribute WHERE attrelid = "
                                            "to_regclass(?) AND attname = ? AND NOT attisdropped"),
                             {table.toLower(), column.toLower()});
    return q.next();
}

// The marks of the received entry e are earlier than those of the entry k.
QString marksEarlier(const QString& e, const QString& k) {
    return QStringLiteral(
               "(%2.ReceiveDate IS NULL OR %1.ReceiveDate < %2.ReceiveDate OR (%1.ReceiveDate = "
               "%2.ReceiveDate AND %1.OnTime > %2.OnTime))")
        .arg(e, k);
}

// The marks set by an insert into the store that met the entry k: the earlier.
QString earlierMarksSet() {
    const QString earlier = marksEarlier(QStringLiteral("EXCLUDED"), QStringLiteral("k"));
    return QStringLiteral(
               "ReceiveDate = CASE WHEN %1 THEN EXCLUDED.ReceiveDate ELSE k.ReceiveDate END, "
               "OnTime = CASE WHEN %1 THEN EXCLUDED.OnTime ELSE k.OnTime END")
        .arg(earlier);
}

void addAgainColumn(const QSqlDatabase& central, const ReceivedTable& t) {
    ExecuteSql(central, QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 boolean NOT "
                                       "NULL DEFAULT false")
                            .arg(storeOf(t), kAgain));
}

// The earlier version kept, for a service it took to have moved, the number
// of the row that carried its marks on (HolderNumber) and that row's own
// marks (Alt...): those of the row on the day it moved to, the next kept day
// of the number and card or the held row's day; for a service whose number a
// deleted row of another took, the number alone. A service no row held has
// neither: its marks wait for its card and date under another number.
void foldKeptMarks(const QSqlDatabase& central, const ReceivedTable& t) {
    const QString store = storeOf(t);
    const QString kept = keptMarksOf(t);
    if (!hasColumn(central, kept, QStringLiteral("HolderNumber"))) {
        ExecuteSql(central, QStringLiteral("INSERT INTO %1 (%2, %3, %4, ReceiveDate, OnTime, "
                                           "EverLive) SELECT %5, %6, w.%4, w.ReceiveDate, "
                                           "w.OnTime, true FROM %7 AS w")
                                .arg(store, listOf(hospitalsOf(t)), kCard, t.dateColumn,
                                     listOf(hospitalsOf(t), QStringLiteral("w")),
                                     cardOf(QStringLiteral("w")), kept));
        return;
    }
    // The days a holder's number carried a card, in the order it moved.
    const QString moves =
        QStringLiteral(
            "PARTITION BY %1, w.HolderNumber, %2, w.AltReceiveDate IS NULL ORDER BY "
            "w.AltReceiveDate, w.AltOnTime DESC, w.%3")
            .arg(listOf(hospitalsOf(t), QStringLiteral("w")), cardOf(QStringLiteral("w")),
                 t.dateColumn);
    QStringList holder = sameColumns(hospitalsOf(t), QStringLiteral("c"), QStringLiteral("x"));
    holder << QStringLiteral("c.%1 = x.HolderNumber").arg(kNumber)
           << cardOf(QStringLiteral("c")) + QStringLiteral(" = x.rcv_card");
    ExecuteSql(
        central,
        QStringLiteral("UPDATE %1 AS e SET ReceiveDate = x.AltReceiveDate, OnTime = x.AltOnTime "
                       "FROM (SELECT w.*, %2 AS rcv_card, lead(w.AltReceiveDate) OVER (%3) IS "
                       "NULL AS rcv_last FROM %4 AS w WHERE w.HolderNumber IS NOT NULL AND "
                       "w.AltReceiveDate IS NOT NULL) AS x JOIN %5 AS c ON %6 WHERE x.rcv_last "
                       "AND %7")
            .arg(store, cardOf(QStringLiteral("w")), moves, kept, t.name,
                 holder.join(QStringLiteral(" AND ")),
                 sameRow(t, QStringLiteral("e"), QStringLiteral("c"))));
    // Each kept day under its holder's number, with the marks the row took
    // there first; and a row of its card and date without a number.
    const QString moved =
        QStringLiteral("w.HolderNumber IS NOT NULL AND lag(w.AltReceiveDate) OVER m IS NOT NULL");
    ExecuteSql(
        central,
        QStringLiteral("INSERT INTO %1 AS k (%2, %3, %4, %5, ReceiveDate, OnTime, EverLive) SELECT "
                       "%6, w.HolderNumber, %7, w.%5, CASE WHEN %8 THEN lag(w.AltReceiveDate) "
                       "OVER m ELSE w.ReceiveDate END, CASE WHEN %8 THEN lag(w.AltOnTime) OVER m "
                       "ELSE w.OnTime END, true FROM %9 AS w WINDOW m AS (%10) ON CONFLICT (%11) "
                       "DO UPDATE SET EverLive = true, %12")
            .arg(store, listOf(hospitalsOf(t)), kNumber, kCard, t.dateColumn,
                 listOf(hospitalsOf(t), QStringLiteral("w")), cardOf(QStringLiteral("w")), moved,
                 kept)
            .arg(moves, entryIndex(t), earlierMarksSet()));
}

// The table of the cards to look at again, for the transaction.
void makeNoted(const QSqlDatabase& central, const ReceivedTable& t) {
    ExecuteSql(central, QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT %2, %3 FROM "
                                       "%4 WITH NO DATA")
                            .arg(notedOf(t), listOf(hospitalsOf(t)), kCard, storeOf(t)));
}

// The services of the cards whose entries the earlier version kept apart take
// the marks the table gives them.
void markKeptCards(const QSqlDatabase& central, const ReceivedTable& t) {
    makeNoted(central, t);
    ExecuteSql(central, QStringLiteral("INSERT INTO %1 SELECT DISTINCT %2, %3 FROM %4 AS k")
                            .arg(notedOf(t), listOf(hospitalsOf(t), QStringLiteral("k")),
                                 cardOf(QStringLiteral("k")), keptMarksOf(t)));
    SetServiceMarks(central, t);
}

void makeStore(const QSqlDatabase& central, const ReceivedTable& t) {
    const QString store = storeOf(t);
    ExecuteSql(central,
               QStringLiteral("CREATE TABLE %1 AS SELECT %2, ReceiveDate, OnTime FROM %3 WITH "
                              "NO DATA")
                   .arg(store, listOf(rowColumns(t)), t.name));
    for (const QString& flag : kFlags)
        ExecuteSql(central, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 boolean NOT NULL "
                                           "DEFAULT false")
                                .arg(store, flag));
    addAgainColumn(central, t);
    ExecuteSql(central, QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                            .arg(entryIndexName(t), store, entryIndex(t)));
    // A year received before: each held row with its marks, and what the
    // earlier version kept apart.
    ExecuteSql(
        central,
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, ReceiveDate, OnTime, EverLive, "
                       "EverDeleted) SELECT %5, %6, c.%4, c.ReceiveDate, c.OnTime, "
                       "COALESCE(c.Deleted, 0) = 0, COALESCE(c.Deleted, 0) <> 0 FROM %7 AS c")
            .arg(store, listOf(t.key), kCard, t.dateColumn, listOf(t.key, QStringLiteral("c")),
                 cardOf(QStringLiteral("c")), t.name));
    if (!exists(central, keptMarksOf(t))) return;
    foldKeptMarks(central, t);
    markKeptCards(central, t);
    ExecuteSql(central, QStringLiteral("DROP TABLE ") + keptMarksOf(t));
}

// A store made by an earlier version is found by card first, with the number in
// an index of its own: its entries take the index of this one instead.
void reindexStore(const QSqlDatabase& central, const ReceivedTable& t) {
    const QString store = storeOf(t);
    ExecuteSql(central, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                            .arg(entryIndexName(t), store, entryIndex(t)));
    ExecuteSql(central, QStringLiteral("DROP INDEX IF EXISTS %1_row").arg(store));
    ExecuteSql(central, QStringLiteral("DROP INDEX IF EXISTS %1_number").arg(store));
}

bool storeReady(const QSqlDatabase& central, const ReceivedTable& t) {
    return exists(central, storeOf(t)) && exists(central, entryIndexName(t)) &&
           hasColumn(central, storeOf(t), kAgain);
}

void runWithHashJoins(const QSqlDatabase& central, const QString& sql) {
    const HashJoinsOnly hashJoinsOnly(central);
    ExecuteSql(central, sql);
}

// ---- the services of the file's cards ----

// The cards whose services the receipt may have changed, as it noted them.
QString notedCards(const ReceivedTable& t) {
    return QStringLiteral("(SELECT DISTINCT %1, %2 FROM %3 WHERE %2 <> '')")
        .arg(listOf(hospitalsOf(t)), kCard, notedOf(t));
}

// Whether the number of the store's entry k carries another live card or date.
QString numberElsewhere(const ReceivedTable& t) {
    const QStringList match = sameColumns(t.key, QStringLiteral("o"), QStringLiteral("k"));
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM %1 AS o WHERE %2 AND o.EverLive AND (o.%3, %4) <> (k.%3, "
               "%5))")
        .arg(storeOf(t), match.join(QStringLiteral(" AND ")), kCard, dateOf(t, QStringLiteral("o")),
             dateOf(t, QStringLiteral("k")));
}

// An entry of a noted card, and the central row that holds it.
struct HeldRow {
    QVariantList key;
    ServiceEntry entry;
    bool again = false;  // the entry carried by more than one receipt
    QDate heldDate;
    int heldOnTime = 0;
    int heldOnce = 0;
    bool held = false;  // a central row holds this entry
};

void copyValue(PgCopy& copy, const QVariant& value) {
    if (value.isNull()) {
        copy.null();
        return;
    }
    const QByteArray text = value.typeId() == QMetaType::QDate
                                ? value.toDate().toString(Qt::ISODate).toUtf8()
                                : value.toString().toUtf8();
    copy.text(text.constData(), text.size());
}

bool sameMarks(const ServiceMarks& a, const ServiceMarks& b) {
    return a.receiveDate == b.receiveDate && a.onTime == b.onTime;
}

// Whether two receipts carried the number and card of the entry at: the entry
// itself (as its flag or its row tells), or the number on another date too.
bool receivedAgain(const std::vector<HeldRow>& card, size_t at) {
    const HeldRow& row = card[at];
    const ServiceEntry& e = row.entry;
    if (row.again) return true;
    if (row.held && row.heldOnce == 0 && sameMarks({row.heldDate, row.heldOnTime}, e.marks))
        return true;
    if (!e.hasNumber) return false;
    return std::any_of(card.begin(), card.end(), [&](const HeldRow& o) {
        return &o != &card[at] && o.entry.hasNumber && o.entry.number == e.number;
    });
}

// Streams the held rows of one card whose service's marks, or first-receipt
// mark, differ from theirs, and whether the entry's flag is to tell it was
// received again. A row is first received while its number and card came in
// one receipt and its marks are that receipt's.
int copyChangedMarks(PgCopy& copy, std::vector<HeldRow>& card) {
    std::vector<ServiceEntry> entries;
    for (const HeldRow& row : card) entries.push_back(row.entry);
    const std::vector<ServiceMarks> marks = MarksOfServices(entries);
    int changed = 0;
    for (size_t i = 0; i < card.size(); ++i) {
        const HeldRow& row = card[i];
        if (!row.held) continue;
        const bool again = receivedAgain(card, i);
        const bool own = sameMarks(marks[i], row.entry.marks);
        const int once = !again && own ? 1 : 0;
        if (sameMarks(marks[i], {row.heldDate, row.heldOnTime}) && once == row.heldOnce) continue;
        for (const QVariant& value : row.key) copyValue(copy, value);
        copyValue(copy, marks[i].receiveDate);
        copyValue(copy, marks[i].onTime);
        copyValue(copy, once);
        copyValue(copy, again && !own && !row.again);
        copy.endRow();
        ++changed;
    }
    return changed;
}

}  // namespace

void PrepareServiceMarks(const QSqlDatabase& central) {
    for (const ReceivedTable& t : ReceivedTables()) {
        if (!t.renumbered || storeReady(central, t)) continue;
        BeginWriteTransaction(central);
        try {
            if (!exists(central, storeOf(t))) {
                makeStore(central, t);
            } else {
                if (!exists(central, entryIndexName(t))) reindexStore(central, t);
                addAgainColumn(central, t);
            }
            CommitWriteTransaction(central);
        } catch (const DataError&) {
            RollbackWriteTransaction(central);
            // Another receipt made or brought it up to date meanwhile.
            if (!storeReady(central, t)) throw;
        }
    }
}

namespace {

// The file's rows (rows) as r: each with what the store held of its entry
// before the receipt, this receipt's on-time mark of it, whether this
// receipt's marks are earlier than those held, and the marks of the central
// row that holds it as it is (rcv_held).
QString rowsWithEntries(const ReceivedTable& t, const QString& rows, const QString& receiveDate,
                        const QString& onTime) {
    QStringList held = sameColumns(t.key, QStringLiteral("c"), QStringLiteral("s"));
    held << cardOf(QStringLiteral("c")) + QStringLiteral(" = ") + cardOf(QStringLiteral("s"))
         << dateOf(t, QStringLiteral("c")) + QStringLiteral(" = ") + dateOf(t, QStringLiteral("s"));
    return QStringLiteral(
               "r AS MATERIALIZED (SELECT s.*, k.ReceiveDate AS rcv_k_date, k.OnTime AS "
               "rcv_k_on_time, k.EverLive AS rcv_k_live, k.EverDeleted AS rcv_k_deleted, "
               "k.Shared AS rcv_k_shared, k.%6 AS rcv_k_again, k.EverLive IS NOT NULL AS "
               "rcv_k_found, (k.ReceiveDate IS NULL OR %1 < k.ReceiveDate OR (%1 = k.ReceiveDate "
               "AND s.rcv_this_on_time > k.OnTime)) AS rcv_earlier, c.ReceiveDate AS rcv_c_date, "
               "c.OnTime AS rcv_c_on_time, c.%8 IS NOT NULL AS rcv_held FROM (SELECT *, "
               "COALESCE(Deleted, 0) = 0 AS rcv_live, %2 AS rcv_this_on_time FROM (%3) AS s0) AS "
               "s LEFT JOIN %4 AS k ON %5 LEFT JOIN %7 AS c ON %9)")
        .arg(receiveDate, onTime, rows, storeOf(t),
             sameRow(t, QStringLiteral("k"), QStringLiteral("s")), kAgain, t.name, kNumber,
             held.join(QStringLiteral(" AND ")));
}

// A row of r's day, as the store tells it: hospitals, card, date.
QString dayOfRow(const ReceivedTable& t, const QString& alias) {
    return listOf(hospitalsOf(t), alias) + QStringLiteral(", ") + cardOf(alias) +
           QStringLiteral(", ") + dateOf(t, alias);
}

// The days that more than one row of r carries (d: live rows only, the second
// services of a day; dd: any rows, entries of one day under two numbers).
QString repeatedDays(const ReceivedTable& t, const QString& name, bool liveOnly) {
    return QStringLiteral(
               "%1 AS (SELECT %2, %3 AS rcv_card, %4 AS rcv_day FROM r%5 GROUP BY %2, %3, %4 "
               "HAVING count(*) > 1)")
        .arg(name, listOf(hospitalsOf(t)), cardOf(QStringLiteral("r")),
             dateOf(t, QStringLiteral("r")),
             liveOnly ? QStringLiteral(" WHERE rcv_live") : QString());
}

QString onRepeatedDay(const ReceivedTable& t, const QString& name) {
    QStringList same = sameColumns(hospitalsOf(t), name, QStringLiteral("r"));
    same << QStringLiteral("%1.rcv_card = %2").arg(name, cardOf(QStringLiteral("r")))
         << QStringLiteral("%1.rcv_day = %2").arg(name, dateOf(t, QStringLiteral("r")));
    return QStringLiteral(" LEFT JOIN %1 ON %2").arg(name, same.join(QStringLiteral(" AND ")));
}

// What the store held beside the new entries of r before the receipt, and
// beside those carried live for the first time: p, the entries under their
// numbers; x1, the cards of such entries whose number held an entry of their
// card (a service moved); x2, those of new entries whose day held another entry
// (a service renumbered, or a second of the day); b, the cards of entries
// under their numbers whose day held another entry (the number now carrying
// another card live may tell a renumbered service there); ra, the rows whose
// number carried their card before. A new entry beside none of these is a
// service of its own, and so is every other service of its card.
QString entriesBeside(const ReceivedTable& t) {
    const QStringList underNumber = sameColumns(t.key, QStringLiteral("o"), QStringLiteral("r"));
    QStringList sameDay = sameColumns(hospitalsOf(t), QStringLiteral("q"), QStringLiteral("p"));
    sameDay << cardOf(QStringLiteral("q")) + QStringLiteral(" = p.rcv_card")
            << dateOf(t, QStringLiteral("q")) + QStringLiteral(" = p.rcv_day")
            << QStringLiteral("q.%1 IS DISTINCT FROM p.rcv_number").arg(kNumber);
    return QStringLiteral(
               "p AS MATERIALIZED (SELECT %1, %2 AS rcv_card, %3 AS rcv_day, o.%4 AS "
               "rcv_number, %2 = %5 AS rcv_same_card FROM r JOIN %6 AS o ON %7 WHERE NOT "
               "r.rcv_k_found OR (r.rcv_live AND NOT r.rcv_k_live)), x1 AS (SELECT %8, rcv_card "
               "FROM p WHERE rcv_same_card), x2 AS (SELECT %8, %5 FROM r WHERE NOT rcv_k_found "
               "AND (%9) IN (SELECT %10 FROM %6 AS o)), b AS (SELECT DISTINCT %8, rcv_card FROM p "
               "WHERE NOT rcv_same_card AND EXISTS (SELECT 1 FROM %6 AS q WHERE %11)), ra AS "
               "(SELECT DISTINCT %12 FROM p WHERE rcv_same_card)")
        .arg(listOf(t.key, QStringLiteral("r")), cardOf(QStringLiteral("o")),
             dateOf(t, QStringLiteral("o")), kNumber, cardOf(QStringLiteral("r")), storeOf(t),
             underNumber.join(QStringLiteral(" AND ")), listOf(hospitalsOf(t)),
             dayOfRow(t, QStringLiteral("r")))
        .arg(dayOfRow(t, QStringLiteral("o")), sameDay.join(QStringLiteral(" AND ")),
             listOf(t.key));
}

QString onKey(const ReceivedTable& t, const QString& name) {
    return QStringLiteral(" LEFT JOIN %1 ON %2")
        .arg(name, sameColumns(t.key, name, QStringLiteral("r")).join(QStringLiteral(" AND ")));
}

// The rows of r whose entries the store lacks or holds with later marks or
// fewer flags. Where no card repeats in the file, no day does, and no row is a
// second service of its day.
QString entryChanges(bool cardsRepeat) {
    QString changes = QStringLiteral(
        "(NOT r.rcv_k_found OR r.rcv_earlier OR (r.rcv_live AND NOT r.rcv_k_live) OR (NOT "
        "r.rcv_live AND NOT r.rcv_k_deleted)");
    if (cardsRepeat)
        changes += QStringLiteral(
            " OR (r.rcv_live AND d.rcv_card IS NOT NULL AND NOT "
            "r.rcv_k_shared)");
    return changes + QLatin1Char(')');
}

// The marks the entry of a row of r holds after the receipt: the earlier of
// those the store held and this receipt's.
QString entryDateAfter(const QString& receiveDate) {
    return QStringLiteral("CASE WHEN r.rcv_earlier THEN %1 ELSE r.rcv_k_date END").arg(receiveDate);
}

QString entryOnTimeAfter() {
    return QStringLiteral(
        "CASE WHEN r.rcv_earlier THEN r.rcv_this_on_time ELSE r.rcv_k_on_time END");
}

// Received again while its row keeps marks other than its entry's (those of
// another entry of its service): a row that cannot tell it. The row keeps its
// marks unless the entry's, as this receipt leaves them, are earlier, so it
// holds other marks where its own are earlier than those: also where this
// receipt gives the entry earlier marks than it held.
QString againApart(const QString& receiveDate) {
    return QStringLiteral(
               "(r.rcv_k_found AND NOT r.rcv_k_again AND r.rcv_held AND COALESCE(r.rcv_c_date < "
               "%1 OR (r.rcv_c_date = %1 AND r.rcv_c_on_time > %2), false))")
        .arg(entryDateAfter(receiveDate), entryOnTimeAfter());
}

// The insert of r's rows into the store; found, of rows whose entries it held,
// which their held rows may tell received again.
QString entriesInsert(const ReceivedTable& t, const QString& receiveDate, bool cardsRepeat,
                      bool found) {
    const QString shared = cardsRepeat ? QStringLiteral("(r.rcv_live AND d.rcv_card IS NOT NULL)")
                                       : QStringLiteral("false");
    return QStringLiteral(
               "INSERT INTO %1 AS k (%2, %3, %4, EverLive, EverDeleted, Shared, %10, ReceiveDate, "
               "OnTime) SELECT %5, %6, r.%4, r.rcv_live, NOT r.rcv_live, %7, r.rcv_once = 0%11, "
               "%8, r.rcv_this_on_time FROM r%9")
        .arg(storeOf(t), listOf(t.key), kCard, t.dateColumn, listOf(t.key, QStringLiteral("r")),
             cardOf(QStringLiteral("r")), shared, receiveDate,
             cardsRepeat ? onRepeatedDay(t, QStringLiteral("d")) : QString())
        .arg(kAgain, found ? QStringLiteral(" OR ") + againApart(receiveDate) : QString());
}

// The entries of r changed: added, or given an earlier mark or more flags.
// With newApart, the entries the store lacked are added without looking for a
// conflict: faster, and refused (23505) only where another receipt added one
// of them meanwhile.
QString noteEntries(const ReceivedTable& t, const QString& receiveDate, bool cardsRepeat,
                    bool newApart) {
    const QString earlier = marksEarlier(QStringLiteral("EXCLUDED"), QStringLiteral("k"));
    QStringList flagsSet, flagsGained;
    for (const QString& flag : kFlags + QStringList{kAgain}) {
        flagsSet << QStringLiteral("%1 = k.%1 OR EXCLUDED.%1").arg(flag);
        flagsGained << QStringLiteral("(EXCLUDED.%1 AND NOT k.%1)").arg(flag);
    }
    const QString changed =
        QStringLiteral("%1 WHERE %2 ON CONFLICT (%3) DO UPDATE SET %4, %5 WHERE %6 OR %7")
            .arg(entriesInsert(t, receiveDate, cardsRepeat, true),
                 newApart
                     ? QStringLiteral("r.rcv_k_found AND (%1 OR %2)")
                           .arg(entryChanges(cardsRepeat), againApart(receiveDate))
                     : entryChanges(cardsRepeat) + QStringLiteral(" OR ") + againApart(receiveDate),
                 entryIndex(t), flagsSet.join(QStringLiteral(", ")), earlierMarksSet(), earlier,
                 flagsGained.join(QStringLiteral(" OR ")));
    if (!newApart) return QStringLiteral("noted AS (%1)").arg(changed);
    return QStringLiteral("added AS (%1 WHERE NOT r.rcv_k_found), noted AS (%2)")
        .arg(entriesInsert(t, receiveDate, cardsRepeat, false), changed);
}

// The rows of r written, each with the earlier of the marks its entry held
// and this receipt's; a row whose number and card an earlier receipt carried
// (or this file twice) is not first received. With newApart, the rows under a
// number the store never held, which no central row holds either, are
// inserted without looking for a conflict (refused, 23505, only where another
// receipt wrote one meanwhile); the others go through upsert.
QString writeRows(const ReceivedTable& t, const ServiceWriters& writers, const QString& receiveDate,
                  bool newApart) {
    const QString marked =
        QStringLiteral(
            "SELECT %1, CASE WHEN rcv_k_found OR rcv_once = 0 OR ra.%3 IS NOT NULL THEN 0 ELSE 1 "
            "END, %5, %2 FROM r%4")
            .arg(listOf(WrittenColumns(t.name), QStringLiteral("r")), entryDateAfter(receiveDate),
                 kNumber, onKey(t, QStringLiteral("ra")), entryOnTimeAfter());
    if (!newApart) return QStringLiteral("written AS (%1)").arg(writers.upsert.arg(marked));
    const QString unheld = QStringLiteral("NOT r.rcv_k_found AND pn.%1 IS NULL").arg(kNumber);
    const QString split = marked + onKey(t, QStringLiteral("pn")) + QStringLiteral(" WHERE ");
    return QStringLiteral("pn AS (SELECT DISTINCT %1 FROM p), fresh AS (%2), written AS (%3)")
        .arg(listOf(t.key), writers.insert.arg(split + unheld),
             writers.upsert.arg(split + QStringLiteral("NOT (%1)").arg(unheld)));
}

// One statement: what the store held before is read once, for the entries and
// for the marks of the rows written. The cards whose services the receipt may
// have changed are noted: those of the rows whose entries changed and may sit
// beside another entry (or whose entry the store held, where the marks may
// reach more: a held row given back its number, card and date takes its
// service's), and those b finds.
QString receiptOfServices(const ReceivedTable& t, const ServiceWriters& writers,
                          const QString& rows, const QString& receiveDate, const QString& onTime,
                          bool cardsRepeat, bool newApart) {
    QStringList parts{rowsWithEntries(t, rows, receiveDate, onTime)};
    QString joins;
    QString beside = QStringLiteral(" UNION ALL SELECT * FROM x1 UNION ALL SELECT * FROM x2");
    if (cardsRepeat) {
        parts << repeatedDays(t, QStringLiteral("d"), true)
              << repeatedDays(t, QStringLiteral("dd"), false);
        joins += onRepeatedDay(t, QStringLiteral("d"));
        beside +=
            QStringLiteral(" UNION ALL SELECT %1, rcv_card FROM dd").arg(listOf(hospitalsOf(t)));
    }
    parts << entriesBeside(t) << noteEntries(t, receiveDate, cardsRepeat, newApart)
          << writeRows(t, writers, receiveDate, newApart);
    return QStringLiteral(
               "WITH %1 INSERT INTO %2 SELECT %3, %4 FROM r%5 WHERE r.rcv_k_found AND (%6 OR "
               "NOT r.rcv_held)%7 UNION ALL SELECT * FROM b")
        .arg(parts.join(QStringLiteral(", ")), notedOf(t),
             listOf(hospitalsOf(t), QStringLiteral("r")), cardOf(QStringLiteral("r")), joins,
             entryChanges(cardsRepeat), beside);
}

}  // namespace

void ReceiveServiceRows(const QSqlDatabase& central, const ReceivedTable& t,
                        const ServiceWriters& writers, const ServiceRows& rows,
                        const QString& receiveDate, const QString& onTime,
                        const StagedRepeats& repeats) {
    makeNoted(central, t);
    const HashJoinsOnly hashJoinsOnly(central);
    // What a receipt remembers of a number is the file's last row of it, so a
    // repeated key, once seen, takes the last rows; so does a key the server
    // finds repeated, or a receipt beside this one that added an entry first.
    if (!repeats.keys && RanUnlessRefused(central,
                                          receiptOfServices(t, writers, rows.each, receiveDate,
                                                            onTime, repeats.cards, true),
                                          {QStringLiteral("21000"), QStringLiteral("23505")}))
        return;
    ExecuteSql(central, receiptOfServices(t, writers, rows.lastOfEachKey, receiveDate, onTime,
                                          repeats.cards, false));
}

namespace {

// The received row's marks (EXCLUDED) are earlier than those the central row
// t holds.
QString receivedEarlier(const ReceivedTable& t) {
    return QStringLiteral(
               "(%1.ReceiveDate IS NULL OR EXCLUDED.ReceiveDate < %1.ReceiveDate OR "
               "(EXCLUDED.ReceiveDate = %1.ReceiveDate AND EXCLUDED.OnTime > %1.OnTime))")
        .arg(t.name);
}

}  // namespace

QString FoundServiceUpdate(const ReceivedTable& t, const QString& updates) {
    // The same row as held keeps its service's marks unless its own are
    // earlier; a row new to the agency under a held number is first received,
    // unless the held service turns out to have moved there. SetServiceMarks
    // then sets the marks of every service the receipt changed.
    const QString same =
        QStringLiteral("(%1, %2.%3) IS NOT DISTINCT FROM (%4, EXCLUDED.%3)")
            .arg(cardOf(t.name), t.name, t.dateColumn, cardOf(QStringLiteral("EXCLUDED")));
    const QString keep = QStringLiteral("%1 AND NOT %2").arg(same, receivedEarlier(t));
    return updates + QStringLiteral(
                         ", ReceivedOnce = CASE WHEN EXCLUDED.ReceivedOnce = 1 AND NOT "
                         "%1 THEN 1 ELSE 0 END, OnTime = CASE WHEN %2 THEN %3.OnTime "
                         "ELSE EXCLUDED.OnTime END, ReceiveDate = CASE WHEN %2 THEN "
                         "%3.ReceiveDate ELSE EXCLUDED.ReceiveDate END")
                         .arg(same, keep, t.name);
}

QString FoundServiceMarksChange(const ReceivedTable& t) {
    return receivedEarlier(t);
}

void SetServiceMarks(const QSqlDatabase& central, const ReceivedTable& t) {
    // A month received again as it was changes no entry, and a month of new
    // services each alone on its number and day leaves every service one row.
    QSqlQuery any = ExecuteSql(
        central,
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 <> '')").arg(notedOf(t), kCard));
    if (!any.next() || !any.value(0).toBool()) return;
    const QStringList columns = rowColumns(t);
    const int count = int(columns.size());
    QSqlQuery entries(central);
    entries.setForwardOnly(true);
    // The store is read whole and its entries of the cards picked out; each is
    // then looked up by its number, in the store and among the held rows.
    const QString select =
        QStringLiteral(
            "SELECT %1, k.EverLive, k.EverDeleted, k.Shared, %9, k.ReceiveDate, k.OnTime, "
            "c.ReceiveDate, c.OnTime, c.rcv_held IS NOT NULL, k.%10, c.ReceivedOnce FROM %2 AS k "
            "JOIN %3 AS n USING (%4, %5) LEFT JOIN LATERAL (SELECT c.ReceiveDate, c.OnTime, "
            "c.ReceivedOnce, true AS rcv_held FROM %6 AS c WHERE %7) AS c ON true ORDER BY %8, "
            "k.%5")
            .arg(listOf(columns, QStringLiteral("k")), storeOf(t), notedCards(t),
                 listOf(hospitalsOf(t)), kCard, t.name,
                 sameRow(t, QStringLiteral("k"), QStringLiteral("c")),
                 listOf(hospitalsOf(t), QStringLiteral("k")), numberElsewhere(t))
            .arg(kAgain);
    std::optional<HashJoinsOnly> hashJoinsOnly(std::in_place, central);
    if (!entries.exec(select)) throw DataErrorFromSql(central, entries.lastError());
    // Read whole before the connection runs anything else.
    const int numberAt = int(columns.indexOf(kNumber));
    const int dateAt = int(columns.indexOf(t.dateColumn));
    std::vector<HeldRow> held;
    while (entries.next()) {
        HeldRow row;
        for (int i = 0; i < count; ++i) row.key << entries.value(i);
        ServiceEntry& e = row.entry;
        e.hasNumber = !row.key.at(numberAt).isNull();
        e.number = row.key.at(numberAt).toLongLong();
        e.date = row.key.at(dateAt).toDate();
        e.ownService =
            row.key.at(int(columns.indexOf(kMain))) == row.key.at(int(columns.indexOf(kSub)));
        e.everLive = entries.value(count).toBool();
        e.everDeleted = entries.value(count + 1).toBool();
        e.shared = entries.value(count + 2).toBool();
        e.numberElsewhere = entries.value(count + 3).toBool();
        e.marks = {entries.value(count + 4).toDate(), entries.value(count + 5).toInt()};
        row.heldDate = entries.value(count + 6).toDate();
        row.heldOnTime = entries.value(count + 7).toInt();
        row.held = entries.value(count + 8).toBool();
        row.again = entries.value(count + 9).toBool();
        row.heldOnce = entries.value(count + 10).toInt();
        held.push_back(std::move(row));
    }
    entries.finish();
    hashJoinsOnly.reset();
    if (held.empty()) return;

    ExecuteSql(central, QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT %2, "
                                       "ReceiveDate, OnTime, 0::smallint AS ReceivedOnce, %4 FROM "
                                       "%3 WITH NO DATA")
                            .arg(marksOf(t), listOf(columns), storeOf(t), kAgain));
    const auto sameCard = [&](const HeldRow& a, const HeldRow& b) {
        for (int i = 0; i < count; ++i)
            if (i != numberAt && i != dateAt && a.key.at(i) != b.key.at(i)) return false;
        return true;
    };
    int changed = 0;
    {
        PgCopy copy(central,
                    QStringLiteral("COPY %1 (%2, ReceiveDate, OnTime, ReceivedOnce, %3) FROM STDIN")
                        .arg(marksOf(t), listOf(columns), kAgain));
        std::vector<HeldRow> card;
        for (HeldRow& row : held) {
            if (!card.empty() && !sameCard(card.front(), row)) {
                changed += copyChangedMarks(copy, card);
                card.clear();
            }
            card.push_back(std::move(row));
        }
        changed += copyChangedMarks(copy, card);
        copy.finish();
    }
    if (changed == 0) return;
    runWithHashJoins(
        central,
        QStringLiteral("UPDATE %1 AS c SET ReceiveDate = m.ReceiveDate, OnTime = "
                       "m.OnTime, ReceivedOnce = m.ReceivedOnce FROM %2 AS m WHERE %3")
            .arg(t.name, marksOf(t), sameRow(t, QStringLiteral("m"), QStringLiteral("c"))));
    // A row received again that now holds another entry's marks no longer tells it.
    runWithHashJoins(central,
                     QStringLiteral("UPDATE %1 AS k SET %2 = true FROM %3 AS m WHERE m.%2 AND %4")
                         .arg(storeOf(t), kAgain, marksOf(t),
                              sameRow(t, QStringLiteral("k"), QStringLiteral("m"))));
}

}  // namespace vx
