#include "exchange/receipt/servicemarks.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "exchange/receipt/pgcopy.h"
#include "exchange/receipt/servicejoin.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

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

// The entries a receipt added or changed.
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

// The store's entry k is the central or received row r.
QString sameRow(const ReceivedTable& t, const QString& k, const QString& r) {
    QStringList parts;
    for (const QString& column : t.key) parts << QStringLiteral("%1.%3 = %2.%3").arg(k, r, column);
    parts << QStringLiteral("%1.%2 = %3").arg(k, kCard, cardOf(r))
          << dateOf(t, k) + QStringLiteral(" = ") + dateOf(t, r);
    return parts.join(QStringLiteral(" AND "));
}

// The unique index the store's entries are found by; its hospital codes and
// card lead, so that it also finds a card's entries.
QString entryIndex(const ReceivedTable& t) {
    return QStringLiteral("%1, %2, %3, (%4)")
        .arg(listOf(hospitalsOf(t)), kCard, kNumber, dateOf(t, QString()));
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
    ExecuteSql(central,
               QStringLiteral("CREATE UNIQUE INDEX %1_row ON %1 (%2)").arg(store, entryIndex(t)));
    ExecuteSql(central,
               QStringLiteral("CREATE INDEX %1_number ON %1 (%2)").arg(store, listOf(t.key)));
    // A year received before: each held row with its marks, and each service's
    // marks an earlier version kept while no row held them, as a row of that
    // card and date without a number.
    ExecuteSql(
        central,
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, ReceiveDate, OnTime, EverLive, EverDeleted) "
                       "SELECT %5, %6, c.%4, c.ReceiveDate, c.OnTime, COALESCE(c.Deleted, 0) = 0, "
                       "COALESCE(c.Deleted, 0) <> 0 FROM %7 AS c")
            .arg(store, listOf(t.key), kCard, t.dateColumn, listOf(t.key, QStringLiteral("c")),
                 cardOf(QStringLiteral("c")), t.name));
    if (!exists(central, keptMarksOf(t))) return;
    ExecuteSql(central,
               QStringLiteral("INSERT INTO %1 (%2, %3, %4, ReceiveDate, OnTime, EverLive) SELECT "
                              "%5, %6, k.%4, k.ReceiveDate, k.OnTime, true FROM %7 AS k")
                   .arg(store, listOf(hospitalsOf(t)), kCard, t.dateColumn,
                        listOf(hospitalsOf(t), QStringLiteral("k")), cardOf(QStringLiteral("k")),
                        keptMarksOf(t)));
    ExecuteSql(central, QStringLiteral("DROP TABLE ") + keptMarksOf(t));
}

// The server's statistics of a table may say it is empty while it holds a
// year (taken while a receipt's rows were not yet committed); a nested loop
// chosen on them would read the whole table once for each row of the file.
void runWithoutNestedLoops(const QSqlDatabase& central, const QString& sql) {
    QSqlQuery was =
        ExecuteSql(central, QStringLiteral("SELECT current_setting('enable_nestloop')"));
    const QString previous = was.next() ? was.value(0).toString() : QStringLiteral("on");
    ExecuteSql(central, QStringLiteral("SELECT set_config('enable_nestloop', 'off', true)"));
    ExecuteSql(central, sql);
    ExecuteSql(central, QStringLiteral("SELECT set_config('enable_nestloop', ?, true)"),
               {previous});
}

// ---- the services of the file's cards ----

// The cards whose services the receipt may have changed: those of the entries
// it added or changed, and those held under the same numbers (whether a number
// carries another card or date tells renumbered services). Only a card holding
// another entry under an entry's number or on its date can hold a service of
// more than one entry.
QString cardsOfSeveralEntries(const ReceivedTable& t) {
    const QString hospitals = listOf(hospitalsOf(t));
    QStringList underNumber;
    for (const QString& column : t.key) underNumber << QStringLiteral("o.%1 = n.%1").arg(column);
    QStringList sameCard;
    for (const QString& column : hospitalsOf(t) + QStringList{kCard})
        sameCard << QStringLiteral("o.%1 = e.%1").arg(column);
    return QStringLiteral(
               "WITH e AS (SELECT %1, %2, %3, %4 FROM %5 UNION SELECT %6, o.%2, o.%3, o.%4 FROM "
               "%7 AS o JOIN %5 AS n ON %8 AND o.%2 <> n.%2) SELECT DISTINCT %1, %2 FROM e WHERE "
               "%2 <> '' AND EXISTS (SELECT 1 FROM %7 AS o WHERE %9 AND (o.%3 = e.%3 OR o.%4 = "
               "e.%4) AND (o.%3, %10) IS DISTINCT FROM (e.%3, %11))")
        .arg(hospitals, kCard, kNumber, t.dateColumn, notedOf(t),
             listOf(hospitalsOf(t), QStringLiteral("o")), storeOf(t),
             underNumber.join(QStringLiteral(" AND ")), sameCard.join(QStringLiteral(" AND ")))
        .arg(dateOf(t, QStringLiteral("o")), dateOf(t, QStringLiteral("e")));
}

// Whether the number of the store's entry k carries another live card or date.
QString numberElsewhere(const ReceivedTable& t) {
    QStringList match;
    for (const QString& column : t.key) match << QStringLiteral("o.%1 = k.%1").arg(column);
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM %1 AS o WHERE %2 AND o.EverLive AND (o.%3, %4) <> (k.%3, "
               "%5))")
        .arg(storeOf(t), match.join(QStringLiteral(" AND ")), kCard, dateOf(t, QStringLiteral("o")),
             dateOf(t, QStringLiteral("k")));
}

// A held row whose marks change, and the key and marks it takes.
struct HeldRow {
    QVariantList key;
    ServiceEntry entry;
    QDate heldDate;
    int heldOnTime = 0;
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

// Streams the held rows of one card whose service's marks differ from theirs.
int copyChangedMarks(PgCopy& copy, std::vector<HeldRow>& card) {
    std::vector<ServiceEntry> entries;
    for (const HeldRow& row : card) entries.push_back(row.entry);
    const std::vector<ServiceMarks> marks = MarksOfServices(entries);
    int changed = 0;
    for (int i = 0; i < int(card.size()); ++i) {
        const HeldRow& row = card[i];
        if (!row.held ||
            (marks[i].receiveDate == row.heldDate && marks[i].onTime == row.heldOnTime))
            continue;
        for (const QVariant& value : row.key) copyValue(copy, value);
        copyValue(copy, marks[i].receiveDate);
        copyValue(copy, marks[i].onTime);
        // Earlier marks are another receipt's: the row is no longer first
        // received. Later ones are its own, the service it seemed to be shown
        // to be another.
        const bool earlier =
            !row.heldDate.isValid() || marks[i].receiveDate < row.heldDate ||
            (marks[i].receiveDate == row.heldDate && marks[i].onTime > row.heldOnTime);
        copyValue(copy, earlier ? 0 : 1);
        copy.endRow();
        ++changed;
    }
    return changed;
}

}  // namespace

void PrepareServiceMarks(const QSqlDatabase& central) {
    for (const ReceivedTable& t : ReceivedTables()) {
        if (!t.renumbered || exists(central, storeOf(t))) continue;
        BeginWriteTransaction(central);
        try {
            makeStore(central, t);
            CommitWriteTransaction(central);
        } catch (const DataError&) {
            RollbackWriteTransaction(central);
            // Another receipt made it meanwhile.
            if (!exists(central, storeOf(t))) throw;
        }
    }
}

void NoteReceivedServices(const QSqlDatabase& central, const ReceivedTable& t,
                          const QString& staged, const QString& receiveDate,
                          const QString& onTime) {
    const QString earlier = QStringLiteral(
        "(k.ReceiveDate IS NULL OR EXCLUDED.ReceiveDate < k.ReceiveDate OR (EXCLUDED.ReceiveDate "
        "= k.ReceiveDate AND EXCLUDED.OnTime > k.OnTime))");
    QStringList flagsSet, flagsGained;
    for (const QString& flag : kFlags) {
        flagsSet << QStringLiteral("%1 = k.%1 OR EXCLUDED.%1").arg(flag);
        flagsGained << QStringLiteral("(EXCLUDED.%1 AND NOT k.%1)").arg(flag);
    }
    // What the file says of each number is its last row there.
    const QString last = QStringLiteral(
                             "SELECT DISTINCT ON (%1) *, COALESCE(Deleted, 0) = 0 AS rcv_live "
                             "FROM %2 ORDER BY %1, rcv_ord DESC")
                             .arg(listOf(t.key), staged);
    const QString day = listOf(hospitalsOf(t)) + QStringLiteral(", ") +
                        cardOf(QStringLiteral("s")) + QStringLiteral(", s.") + t.dateColumn;
    const QStringList noted = hospitalsOf(t) + QStringList{kCard, kNumber, t.dateColumn};
    ExecuteSql(central, QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT %2 FROM %3 "
                                       "WITH NO DATA")
                            .arg(notedOf(t), listOf(noted), storeOf(t)));
    ExecuteSql(
        central,
        QStringLiteral("WITH noted AS (%1 RETURNING %2) INSERT INTO %3 SELECT * FROM noted")
            .arg(QStringLiteral("%1"), listOf(noted, QStringLiteral("k")), notedOf(t))
            .arg(QStringLiteral(
                     "INSERT INTO %1 AS k (%2, %3, %4, EverLive, EverDeleted, Shared, ReceiveDate, "
                     "OnTime) "
                     "SELECT %2, %5, %4, rcv_live, NOT rcv_live, rcv_live AND count(*) FILTER "
                     "(WHERE "
                     "rcv_live) OVER (PARTITION BY %6) > 1, %7, %8 FROM (%9) AS s ON CONFLICT "
                     "(%10) DO "
                     "UPDATE SET %11, ReceiveDate = CASE WHEN %12 THEN EXCLUDED.ReceiveDate ELSE "
                     "k.ReceiveDate END, OnTime = CASE WHEN %12 THEN EXCLUDED.OnTime ELSE k.OnTime "
                     "END "
                     "WHERE %12 OR %13")
                     .arg(storeOf(t), listOf(t.key), kCard, t.dateColumn,
                          cardOf(QStringLiteral("s")), day, receiveDate, onTime, last)
                     .arg(entryIndex(t), flagsSet.join(QStringLiteral(", ")), earlier,
                          flagsGained.join(QStringLiteral(" OR ")))));
}

QString ServiceMarkedRows(const ReceivedTable& t, const QString& rows, const QString& receiveDate) {
    // A row whose service an earlier receipt carried is not first received.
    return QStringLiteral(
               "SELECT %1, CASE WHEN k.ReceiveDate <> %2 THEN 0 ELSE r.rcv_once END, "
               "COALESCE(k.OnTime, r.rcv_on_time), COALESCE(k.ReceiveDate, %2) FROM (%3) AS r "
               "LEFT JOIN %4 AS k ON %5")
        .arg(listOf(WrittenColumns(t.name), QStringLiteral("r")), receiveDate, rows, storeOf(t),
             sameRow(t, QStringLiteral("k"), QStringLiteral("r")));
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

QString NotingWrittenRows(const ReceivedTable& t, const QString& upsert) {
    const QStringList noted = hospitalsOf(t) + QStringList{kCard, kNumber, t.dateColumn};
    QStringList returned;
    for (const QString& column : noted)
        returned << (column == kCard ? cardOf(t.name) : t.name + QLatin1Char('.') + column);
    return QStringLiteral(
               "WITH written AS (%1 RETURNING %2) INSERT INTO %3 (%4) SELECT * FROM "
               "written")
        .arg(upsert, returned.join(QStringLiteral(", ")), notedOf(t), listOf(noted));
}

void SetServiceMarks(const QSqlDatabase& central, const ReceivedTable& t) {
    // A month received again as it was changes no entry.
    QSqlQuery any =
        ExecuteSql(central, QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(notedOf(t)));
    if (!any.next() || !any.value(0).toBool()) return;
    const QStringList columns = rowColumns(t);
    const int count = int(columns.size());
    QSqlQuery entries(central);
    entries.setForwardOnly(true);
    const QString select =
        QStringLiteral(
            "SELECT %1, k.EverLive, k.EverDeleted, k.Shared, %10, k.ReceiveDate, k.OnTime, "
            "c.ReceiveDate, c.OnTime, c.%2 IS NOT NULL FROM %3 AS k JOIN (%4) AS n USING (%5, "
            "%6) LEFT JOIN %7 AS c ON %8 ORDER BY %9, k.%6")
            .arg(listOf(columns, QStringLiteral("k")), kNumber, storeOf(t),
                 cardsOfSeveralEntries(t), listOf(hospitalsOf(t)), kCard, t.name,
                 sameRow(t, QStringLiteral("k"), QStringLiteral("c")),
                 listOf(hospitalsOf(t), QStringLiteral("k")))
            .arg(numberElsewhere(t));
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
        held.push_back(std::move(row));
    }
    entries.finish();
    if (held.empty()) return;

    ExecuteSql(central, QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT %2, "
                                       "ReceiveDate, OnTime, 0::smallint AS ReceivedOnce FROM %3 "
                                       "WITH NO DATA")
                            .arg(marksOf(t), listOf(columns), storeOf(t)));
    const auto sameCard = [&](const HeldRow& a, const HeldRow& b) {
        for (int i = 0; i < count; ++i)
            if (i != numberAt && i != dateAt && a.key.at(i) != b.key.at(i)) return false;
        return true;
    };
    int changed = 0;
    {
        PgCopy copy(central,
                    QStringLiteral("COPY %1 (%2, ReceiveDate, OnTime, ReceivedOnce) FROM STDIN")
                        .arg(marksOf(t), listOf(columns)));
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
    runWithoutNestedLoops(
        central,
        QStringLiteral("UPDATE %1 AS c SET ReceiveDate = m.ReceiveDate, OnTime = "
                       "m.OnTime, ReceivedOnce = m.ReceivedOnce FROM %2 AS m WHERE %3")
            .arg(t.name, marksOf(t), sameRow(t, QStringLiteral("m"), QStringLiteral("c"))));
}

}  // namespace vx
