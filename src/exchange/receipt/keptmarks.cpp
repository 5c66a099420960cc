#include "exchange/receipt/keptmarks.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"

#include <QSqlQuery>
#include <QStringList>

namespace vx {

namespace {

// The store's rows: a service (hospital codes, card and date) with the marks of
// its first receipt, and
// - no holder: no row holds the marks; a row of the service under a key new to
//   the agency, or another card under a held key, takes them;
// - a holder: the holder's row carries them, its service on another date now;
//   should the service come under another key, that row takes them and the
//   holder its own (Alt...).
QString storeOf(const ReceivedTable& t) {
    return t.name + QStringLiteral("KeptMarks");
}

QString movesOf(const ReceivedTable& t) {
    return QStringLiteral("rcv_moves_") + t.name;
}

QString keptOf(const ReceivedTable& t) {
    return QStringLiteral("rcv_kept_") + t.name;
}

// The columns that tell a service apart: hospital codes, card and date.
QStringList serviceColumns(const ReceivedTable& t) {
    return {QStringLiteral("MainHospitalCode"), QStringLiteral("SubHospitalCode"),
            QStringLiteral("IDCardNumber"), t.dateColumn};
}

QString listOf(const QStringList& columns, const QString& alias = QString()) {
    QStringList out;
    for (const QString& column : columns)
        out << (alias.isEmpty() ? column : alias + QLatin1Char('.') + column);
    return out.join(QStringLiteral(", "));
}

QString matchOf(const QStringList& columns, const QString& a, const QString& b) {
    QStringList parts;
    for (const QString& column : columns)
        parts << QStringLiteral("%1.%3 = %2.%3").arg(a, b, column);
    return parts.join(QStringLiteral(" AND "));
}

// a's row under b's key (the key's number in number, its hospitals b's).
QString underKey(const QString& a, const QString& number, const QString& b) {
    return QStringLiteral(
               "%1.TransactionNumber = %2 AND %1.MainHospitalCode = %3.MainHospitalCode AND "
               "%1.SubHospitalCode = %3.SubHospitalCode")
        .arg(a, number, b);
}

// The store's service k is the held service of the moved row m.
QString heldServiceOf(const ReceivedTable& t, const QString& k, const QString& m) {
    return QStringLiteral(
               "%1.MainHospitalCode = %2.MainHospitalCode AND %1.SubHospitalCode = "
               "%2.SubHospitalCode AND %1.IDCardNumber = %2.held_card AND %1.%3 = %2.held_date")
        .arg(k, m, t.dateColumn);
}

QString elsewhereOf(const ReceivedTable& t) {
    return QStringLiteral("rcv_elsewhere_") + t.name;
}

// The central row e under a key the file does not carry (a row of
// elsewhereOf) holds the held service of the row m, deleted as it was or not:
// the merge gives a service a new number as it is, and a service deleted and
// entered again under a new number is a new one.
QString heldElsewhere(const ReceivedTable& t, const QString& e, const QString& m) {
    return QStringLiteral("%1 AND COALESCE(%2.Deleted, 0) = COALESCE(%3.held_deleted, 0)")
        .arg(heldServiceOf(t, e, m), e, m);
}

// The row a is a network hospital's service. The main hospital's own services
// (its code in both columns) are told by their number: no merge renumbers them.
QString ofNetwork(const QString& a) {
    return QStringLiteral("%1.SubHospitalCode IS DISTINCT FROM %1.MainHospitalCode").arg(a);
}

// The store's entry k keeps a service's marks for its own number only: a held
// service a deleted row of another service replaced under its key (a deleted
// row does not show that the number went to another service) takes them back
// should it come there again, and no other row does.
QString ownNumberOnly(const QString& k) {
    return QStringLiteral("(%1.HolderNumber IS NOT NULL AND %1.AltReceiveDate IS NULL)").arg(k);
}

bool exists(const QSqlDatabase& central, const QString& relation) {
    QSqlQuery q = ExecuteSql(central, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"),
                             {relation.toLower()});
    return q.next() && q.value(0).toBool();
}

bool any(const QSqlDatabase& central, const QString& rows) {
    QSqlQuery q = ExecuteSql(central, QStringLiteral("SELECT EXISTS (%1)").arg(rows));
    return q.next() && q.value(0).toBool();
}

QString typeOf(const QSqlDatabase& central, const QString& table, const QString& column) {
    QSqlQuery q = ExecuteSql(central,
                             QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM "
                                            "pg_attribute WHERE attrelid = to_regclass(?) AND "
                                            "attname = ?"),
                             {table.toLower(), column.toLower()});
    if (!q.next())
        RaiseDataError(DataErrorNumber::ItemNotFound,
                       table + QStringLiteral(" has no column ") + column);
    return q.value(0).toString();
}

// The store's columns beyond the service and its marks, with the central
// table's columns whose type each takes; an earlier version's store lacks them.
const QList<std::pair<QString, QString>>& holderColumns() {
    static const QList<std::pair<QString, QString>> columns = {
        {QStringLiteral("HolderNumber"), QStringLiteral("TransactionNumber")},
        {QStringLiteral("AltReceiveDate"), QStringLiteral("ReceiveDate")},
        {QStringLiteral("AltOnTime"), QStringLiteral("OnTime")},
        {QStringLiteral("AltOnce"), QStringLiteral("ReceivedOnce")}};
    return columns;
}

void addHolderColumns(const QSqlDatabase& central, const ReceivedTable& t) {
    const QString store = storeOf(t);
    for (const auto& [column, like] : holderColumns())
        ExecuteSql(central, QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 %3")
                                .arg(store, column, typeOf(central, t.name, like)));
}

bool hasHolderColumns(const QSqlDatabase& central, const ReceivedTable& t) {
    QSqlQuery q = ExecuteSql(central,
                             QStringLiteral("SELECT 1 FROM pg_attribute WHERE attrelid = "
                                            "to_regclass(?) AND attname = 'holdernumber'"),
                             {storeOf(t).toLower()});
    return q.next();
}

// An earlier version kept the central table indexed by service (findHeldElsewhere).
QString serviceIndexOf(const ReceivedTable& t) {
    return t.name + QStringLiteral("_service");
}

bool prepared(const QSqlDatabase& central, const ReceivedTable& t) {
    return exists(central, storeOf(t)) && hasHolderColumns(central, t) &&
           !exists(central, serviceIndexOf(t));
}

void prepare(const QSqlDatabase& central, const ReceivedTable& t) {
    const QString store = storeOf(t);
    if (prepared(central, t)) return;
    BeginWriteTransaction(central);
    try {
        if (!exists(central, store)) {
            ExecuteSql(central,
                       QStringLiteral("CREATE TABLE %1 AS SELECT %2, ReceiveDate, OnTime FROM %3 "
                                      "WITH NO DATA")
                           .arg(store, listOf(serviceColumns(t)), t.name));
            ExecuteSql(central, QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2)")
                                    .arg(store, listOf(serviceColumns(t))));
        }
        addHolderColumns(central, t);
        if (exists(central, serviceIndexOf(t)))
            ExecuteSql(central, QStringLiteral("DROP INDEX ") + serviceIndexOf(t));
        CommitWriteTransaction(central);
    } catch (const DataError&) {
        RollbackWriteTransaction(central);
        // Another receipt did it meanwhile.
        if (!prepared(central, t)) throw;
    }
}

// A kept entry whose holder's key comes again: the holder was received again,
// so its own marks would no longer be a first receipt's; one whose holder holds
// the service again (moved back to its date) is the holder's own. An entry
// kept for its own number only (ownNumberOnly) waits for that row.
void noteHoldersReceivedAgain(const QSqlDatabase& central, const ReceivedTable& t,
                              const ServiceRows& s) {
    // Moved back to a date the file carries live under another number as well:
    // the service's marks wait for its rows of that date (the number went to
    // another service, and the file's rows of that date are that service).
    ExecuteSql(
        central,
        QStringLiteral(
            "UPDATE %1 AS k SET HolderNumber = NULL, AltReceiveDate = NULL, AltOnTime = NULL, "
            "AltOnce = NULL FROM (%2) AS r WHERE %3 AND %4 AND NOT %5 AND COALESCE(r.Deleted, 0) "
            "= 0 AND EXISTS (SELECT 1 FROM %6 AS o WHERE %7 AND COALESCE(o.Deleted, 0) = 0 AND "
            "o.TransactionNumber <> k.HolderNumber)")
            .arg(storeOf(t), s.rows,
                 underKey(QStringLiteral("r"), QStringLiteral("k.HolderNumber"),
                          QStringLiteral("k")),
                 matchOf(serviceColumns(t), QStringLiteral("r"), QStringLiteral("k")),
                 ownNumberOnly(QStringLiteral("k")), s.staged,
                 matchOf(serviceColumns(t), QStringLiteral("o"), QStringLiteral("k"))));
    ExecuteSql(central,
               QStringLiteral("DELETE FROM %1 AS k USING (%2) AS r WHERE %3 AND %4 AND NOT %5")
                   .arg(storeOf(t), s.rows,
                        underKey(QStringLiteral("r"), QStringLiteral("k.HolderNumber"),
                                 QStringLiteral("k")),
                        matchOf(serviceColumns(t), QStringLiteral("r"), QStringLiteral("k")),
                        ownNumberOnly(QStringLiteral("k"))));
    ExecuteSql(central, QStringLiteral("UPDATE %1 AS k SET AltOnce = 0 FROM (%2) AS r WHERE %3 "
                                       "AND k.AltOnce <> 0")
                            .arg(storeOf(t), s.rows,
                                 underKey(QStringLiteral("r"), QStringLiteral("k.HolderNumber"),
                                          QStringLiteral("k"))));
}

// The rows that are not the held service of their key as it is held: kind n
// (new key), o (another card, or another date where either row is deleted: a
// deleted service is not moved) or m (the same card, live, on another date).
// Returns how many there are.
int findMoves(const QSqlDatabase& central, const ReceivedTable& t, const ServiceRows& s) {
    const QString date = t.dateColumn;
    return ExecuteSql(
               central,
               QStringLiteral(
                   "CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT %2, r.IDCardNumber, r.%3, "
                   "r.Deleted, r.rcv_once, r.rcv_on_time, h.IDCardNumber AS held_card, h.%3 AS "
                   "held_date, h.ReceiveDate AS held_receive, h.OnTime AS held_on_time, h.Deleted "
                   "AS "
                   "held_deleted, CASE WHEN "
                   "h.TransactionNumber IS NULL THEN 'n' WHEN h.IDCardNumber IS DISTINCT FROM "
                   "r.IDCardNumber OR COALESCE(h.Deleted, 0) <> 0 OR COALESCE(r.Deleted, 0) <> 0 "
                   "THEN 'o' ELSE 'm' END AS kind FROM (%4) AS r LEFT JOIN %5 AS h "
                   "ON %6 WHERE h.TransactionNumber IS NULL OR (%7 AND (h.IDCardNumber IS DISTINCT "
                   "FROM r.IDCardNumber OR h.%3 IS DISTINCT FROM r.%3))")
                   .arg(movesOf(t), listOf(t.key, QStringLiteral("r")), date, s.rows, t.name,
                        matchOf(t.key, QStringLiteral("r"), QStringLiteral("h")),
                        ofNetwork(QStringLiteral("r"))))
        .numRowsAffected();
}

// The server's statistics of a central table may say it is empty while it
// holds a year (taken while a receipt's rows were not yet committed); a nested
// loop chosen on them would read the whole table once for each moved row.
template <typename Run>
auto withoutNestedLoops(const QSqlDatabase& central, Run run) {
    QSqlQuery was =
        ExecuteSql(central, QStringLiteral("SELECT current_setting('enable_nestloop')"));
    const QString previous = was.next() ? was.value(0).toString() : QStringLiteral("on");
    ExecuteSql(central, QStringLiteral("SELECT set_config('enable_nestloop', 'off', true)"));
    const auto result = run();
    ExecuteSql(central, QStringLiteral("SELECT set_config('enable_nestloop', ?, true)"),
               {previous});
    return result;
}

void runWithoutNestedLoops(const QSqlDatabase& central, const QString& sql) {
    withoutNestedLoops(central, [&] { return ExecuteSql(central, sql).isActive(); });
}

bool anyWithoutNestedLoops(const QSqlDatabase& central, const QString& rows) {
    return withoutNestedLoops(central, [&] { return any(central, rows); });
}

// The row a, live, is of the moved row m's card on m's own date, live.
QString liveOnOwnDay(const ReceivedTable& t, const QString& a) {
    return QStringLiteral(
               "%1.MainHospitalCode = m.MainHospitalCode AND %1.SubHospitalCode = "
               "m.SubHospitalCode AND %1.IDCardNumber = m.IDCardNumber AND %1.%2 = m.%2 AND "
               "COALESCE(%1.Deleted, 0) = 0 AND COALESCE(m.Deleted, 0) = 0")
        .arg(a, t.dateColumn);
}

// The rows of the moves' table, live, whose number held another live service:
// the moved ones and those of another card.
QString numberGivenAway(const QString& m) {
    return QStringLiteral(
               "%1.kind <> 'n' AND COALESCE(%1.Deleted, 0) = 0 AND COALESCE(%1.held_deleted, 0) = "
               "0")
        .arg(m);
}

// The held rows under another number than a moved row's that hold its held
// service, or its card on its new date: either, live, shows the number went
// to another service, whether or not the file carries their key (what they
// show was so in an earlier file). Read in one pass over the central
// table, only for a file that moves a held service: an index by service would
// cost every receipt's appended rows more than this pass costs the rare
// receipt that needs it.
void findHeldElsewhere(const QSqlDatabase& central, const ReceivedTable& t) {
    runWithoutNestedLoops(
        central,
        QStringLiteral(
            "CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT c.* FROM %2 AS c WHERE EXISTS (SELECT "
            "1 FROM (SELECT MainHospitalCode, SubHospitalCode, held_card AS card, held_date AS "
            "day, TransactionNumber FROM %3 WHERE kind <> 'n' UNION ALL SELECT MainHospitalCode, "
            "SubHospitalCode, IDCardNumber, %4, TransactionNumber FROM %3 AS x WHERE %5) AS u "
            "WHERE c.MainHospitalCode = u.MainHospitalCode AND c.SubHospitalCode = "
            "u.SubHospitalCode AND c.IDCardNumber = u.card AND c.%4 = u.day AND "
            "c.TransactionNumber <> u.TransactionNumber)")
            .arg(elsewhereOf(t), t.name, movesOf(t), t.dateColumn,
                 numberGivenAway(QStringLiteral("x"))));
}

// A held row that stays held: the file does not carry its key.
QString notCarried(const ReceivedTable& t, const ServiceRows& s, const QString& e) {
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 AS s WHERE %2)")
        .arg(s.staged, matchOf(t.key, QStringLiteral("s"), e));
}

// A live row whose number held another live service is the service its day's
// live held rows under other numbers are, unless its card and day are deleted
// under another number (then that row is the service, and this a re-entry):
// their earliest marks wait for it.
void awaitSameDayMarks(const QSqlDatabase& central, const ReceivedTable& t, const ServiceRows& s) {
    const QString deletedElsewhere = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM %1 AS d WHERE %2 AND COALESCE(d.Deleted, 0) <> 0 AND "
        "d.TransactionNumber <> m.TransactionNumber)");
    const QString sameService =
        matchOf(serviceColumns(t), QStringLiteral("d"), QStringLiteral("m"));
    runWithoutNestedLoops(
        central,
        QStringLiteral("INSERT INTO %1 (%2, ReceiveDate, OnTime) SELECT %3, e.ReceiveDate, "
                       "e.OnTime FROM %4 AS m JOIN %5 AS e ON %6 AND e.TransactionNumber <> "
                       "m.TransactionNumber WHERE %7 AND e.ReceiveDate IS NOT NULL AND %8 AND "
                       "%9 ORDER BY e.ReceiveDate ON CONFLICT DO NOTHING")
            .arg(storeOf(t), listOf(serviceColumns(t)),
                 listOf(serviceColumns(t), QStringLiteral("e")), movesOf(t), elsewhereOf(t),
                 liveOnOwnDay(t, QStringLiteral("e")), numberGivenAway(QStringLiteral("m")),
                 deletedElsewhere.arg(s.staged, sameService),
                 deletedElsewhere.arg(elsewhereOf(t), sameService)));
}

// A row of the same card on another date is another service after all when
// its held service, as it is held (deleted or not), stands under another
// number in the file or among the held rows (it came under its new number
// first), or when the row, live, stands on its own date under another number
// there (a second service of that day, or the number's own service came
// there under another). Four statements, since the server looks rows up once
// per moved row for either of two conditions, but joins them once for one.
void findMovesOfAnotherService(const QSqlDatabase& central, const ReceivedTable& t,
                               const ServiceRows& s) {
    const QString another = QStringLiteral(
        "UPDATE %1 AS m SET kind = 'o' WHERE kind = 'm' AND EXISTS (SELECT 1 FROM %2 WHERE %3 "
        "AND %4.TransactionNumber <> m.TransactionNumber)");
    const QString ownDay = liveOnOwnDay(t, QStringLiteral("%1"));
    const QString staged = s.staged + QStringLiteral(" AS r");
    const QString held = elsewhereOf(t) + QStringLiteral(" AS e");
    const QString r = QStringLiteral("r");
    const QString e = QStringLiteral("e");
    runWithoutNestedLoops(
        central, another.arg(movesOf(t), staged, heldElsewhere(t, r, QStringLiteral("m")), r));
    runWithoutNestedLoops(
        central, another.arg(movesOf(t), held, heldElsewhere(t, e, QStringLiteral("m")), e));
    runWithoutNestedLoops(central, another.arg(movesOf(t), staged, ownDay.arg(r), r));
    runWithoutNestedLoops(central, another.arg(movesOf(t), held, ownDay.arg(e), e));
}

QString goneOf(const ReceivedTable& t) {
    return QStringLiteral("rcv_gone_") + t.name;
}

// The keys of the rows (another card under their key) whose replaced service is
// held deleted under another key, in the file or in the central table: that
// row is the service, deleted, and its marks go to no live row. Each lookup
// is a join of its own: the server cannot join a condition of two.
void findServicesHeldDeleted(const QSqlDatabase& central, const ReceivedTable& t,
                             const ServiceRows& s) {
    const QString deleted =
        QStringLiteral(
            "SELECT %1 FROM %2 AS m WHERE m.kind = 'o' AND EXISTS (SELECT 1 FROM %3 AS d WHERE "
            "%4 AND COALESCE(d.Deleted, 0) <> 0 AND d.TransactionNumber <> m.TransactionNumber)")
            .arg(listOf(t.key, QStringLiteral("m")), movesOf(t), QStringLiteral("%1"),
                 heldServiceOf(t, QStringLiteral("d"), QStringLiteral("m")));
    runWithoutNestedLoops(central,
                          QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS %2 UNION "
                                         "%3")
                              .arg(goneOf(t), deleted.arg(s.staged), deleted.arg(elsewhereOf(t))));
}

// Keeps apart the marks of the live held services the rows replace: a moved
// row's with the row as their holder, and its own first receipt's beside them.
// A replaced service a held row under a key the file does not carry holds (it
// came under its new number first) gives that row its marks, when earlier.
// A deleted service's marks, and those of a service a deleted row replaces,
// are kept for its own number only (ownNumberOnly): an older file may bring
// it back live there.
void keepReplacedMarks(const QSqlDatabase& central, const ReceivedTable& t, const ServiceRows& s) {
    const QString serviceOfRow = listOf(serviceColumns(t), QStringLiteral("c"));
    QString live = QStringLiteral("COALESCE(m.held_deleted, 0) = 0");
    // Most often neither the file nor the held rows found elsewhere hold a deleted row.
    const QString deletedIn = QStringLiteral("SELECT 1 FROM %1 WHERE COALESCE(Deleted, 0) <> 0");
    if (any(central, deletedIn.arg(s.staged)) || any(central, deletedIn.arg(elsewhereOf(t)))) {
        findServicesHeldDeleted(central, t, s);
        live += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 AS x WHERE %2)")
                    .arg(goneOf(t), matchOf(t.key, QStringLiteral("x"), QStringLiteral("m")));
    }
    const QString byDeleted = QStringLiteral("COALESCE(m.Deleted, 0) <> 0");
    const QString heldDeleted = QStringLiteral("COALESCE(m.held_deleted, 0) <> 0");
    // Most often no held row elsewhere holds a replaced service. The row is
    // checked again as it stands when updated: another receipt may have
    // changed it since it was read. A row whose key the file carries takes
    // the file's row's marks instead.
    const QString given =
        any(central, QStringLiteral("SELECT 1 FROM %1 AS e WHERE %2")
                         .arg(elsewhereOf(t), notCarried(t, s, QStringLiteral("e"))))
            ? QStringLiteral(
                  "UPDATE %1 AS c SET ReceiveDate = m.held_receive, OnTime = "
                  "m.held_on_time, ReceivedOnce = 0 FROM %2 AS m, %3 AS e WHERE "
                  "m.kind = 'o' AND %9 AND %4 AND %5 AND %6 AND m.held_receive IS "
                  "NOT NULL AND "
                  "c.ReceiveDate >= m.held_receive AND %8 RETURNING %7")
                  .arg(t.name, movesOf(t), elsewhereOf(t),
                       heldElsewhere(t, QStringLiteral("e"), QStringLiteral("m")),
                       matchOf(t.key, QStringLiteral("c"), QStringLiteral("e")),
                       heldElsewhere(t, QStringLiteral("c"), QStringLiteral("m")), serviceOfRow,
                       live + QStringLiteral(" AND NOT ") + byDeleted,
                       notCarried(t, s, QStringLiteral("e")))
            : QStringLiteral("SELECT %1 FROM %2 AS c WHERE false").arg(serviceOfRow, t.name);
    const QStringList held = {QStringLiteral("m.MainHospitalCode"),
                              QStringLiteral("m.SubHospitalCode"), QStringLiteral("m.held_card"),
                              QStringLiteral("m.held_date")};
    // A service without a card or a date cannot be told apart from others: its
    // marks go with its row.
    runWithoutNestedLoops(
        central,
        QStringLiteral(
            "WITH g AS (%1) INSERT INTO %2 (%3, ReceiveDate, OnTime, HolderNumber, "
            "AltReceiveDate, AltOnTime, AltOnce) SELECT %4, m.held_receive, m.held_on_time, CASE "
            "WHEN m.kind = 'm' OR %9 THEN m.TransactionNumber END, CASE WHEN m.kind = 'm' AND NOT "
            "%9 THEN %5 END, CASE WHEN m.kind = 'm' AND NOT %9 THEN m.rcv_on_time END, CASE WHEN "
            "m.kind = 'm' AND NOT %9 THEN m.rcv_once END FROM %6 AS m WHERE m.kind <> 'n' AND "
            "m.held_card IS NOT NULL AND m.held_date IS NOT NULL AND m.held_receive IS NOT NULL "
            "AND %8 AND NOT EXISTS (SELECT 1 FROM g WHERE %7) ORDER BY m.held_receive ON "
            "CONFLICT DO NOTHING")
            .arg(given, storeOf(t), listOf(serviceColumns(t)), held.join(QStringLiteral(", ")),
                 s.receiveDate, movesOf(t),
                 heldServiceOf(t, QStringLiteral("g"), QStringLiteral("m")),
                 QStringLiteral("(%1 OR %2)").arg(live, heldDeleted),
                 QStringLiteral("(%1 OR %2)").arg(byDeleted, heldDeleted)));
}

// A waiting service (one without a holder) the file carries deleted under a
// key is held there, deleted: its marks go to no live row.
void dropMarksOfDeletedServices(const QSqlDatabase& central, const ReceivedTable& t,
                                const ServiceRows& s) {
    runWithoutNestedLoops(
        central, QStringLiteral("DELETE FROM %1 AS k USING %2 AS d WHERE k.HolderNumber IS NULL "
                                "AND COALESCE(d.Deleted, 0) <> 0 AND %3")
                     .arg(storeOf(t), s.staged,
                          matchOf(serviceColumns(t), QStringLiteral("d"), QStringLiteral("k"))));
}

// The marks each live row of the file takes, wherever it stands (new to its
// key, another service under it, or the held service of its key as held):
// kept ones of its service (a holder's, unless it is the row's own key or the
// file carries the service deleted under a third number, which is then the
// service; one kept for its own number only, under that number). A row
// that is the held service of its key on another date takes none: it is a
// moved service, whose marks stay with it.
void gatherMarks(const QSqlDatabase& central, const ReceivedTable& t, const ServiceRows& s) {
    runWithoutNestedLoops(
        central,
        QStringLiteral(
            "CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT %2, %3, k.ReceiveDate, k.OnTime, "
            "m.kind IS NULL AS held FROM "
            "(%4) AS r JOIN %5 AS k ON %6 LEFT JOIN %8 AS m ON %9 WHERE COALESCE(r.Deleted, 0) "
            "= 0 AND m.kind IS DISTINCT FROM 'm' AND (k.HolderNumber IS NULL OR (%7) = %10) AND "
            "(k.HolderNumber IS NULL OR %10 OR NOT EXISTS (SELECT 1 FROM %11 AS d WHERE %12 AND "
            "COALESCE(d.Deleted, 0) <> 0 AND d.TransactionNumber NOT IN (k.HolderNumber, "
            "r.TransactionNumber)))")
            .arg(keptOf(t), listOf(t.key, QStringLiteral("r")),
                 listOf({QStringLiteral("IDCardNumber"), t.dateColumn}, QStringLiteral("r")),
                 s.rows, storeOf(t),
                 matchOf(serviceColumns(t), QStringLiteral("r"), QStringLiteral("k")),
                 underKey(QStringLiteral("r"), QStringLiteral("k.HolderNumber"),
                          QStringLiteral("k")),
                 movesOf(t), matchOf(t.key, QStringLiteral("r"), QStringLiteral("m")),
                 ownNumberOnly(QStringLiteral("k")), s.staged,
                 matchOf(serviceColumns(t), QStringLiteral("d"), QStringLiteral("k"))));
}

QString releasedOf(const ReceivedTable& t) {
    return QStringLiteral("rcv_released_") + t.name;
}

// A held moved row whose new day the file carries live under another number
// was not moved after all: its number went to another service. The row takes
// back its own first receipt (Alt...), the old day's marks wait for their row
// under another number, and the new day's rows take the row's own marks.
// Only for a row the file carries as held, or not at all.
void releaseMovesOntoTakenDays(const QSqlDatabase& central, const ReceivedTable& t,
                               const ServiceRows& s) {
    // Most often the file holds no live row of a moved service's card under
    // another number; the held rows are read only when it does.
    if (!anyWithoutNestedLoops(
            central,
            QStringLiteral("SELECT 1 FROM %1 AS k JOIN %2 AS r ON r.MainHospitalCode = "
                           "k.MainHospitalCode AND r.SubHospitalCode = k.SubHospitalCode AND "
                           "r.IDCardNumber = k.IDCardNumber WHERE k.AltReceiveDate IS NOT NULL "
                           "AND COALESCE(r.Deleted, 0) = 0 AND r.TransactionNumber <> "
                           "k.HolderNumber")
                .arg(storeOf(t), s.staged)))
        return;
    const QString held = QStringLiteral("h");
    runWithoutNestedLoops(
        central,
        QStringLiteral(
            "CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT k.*, h.%2 AS day FROM %3 AS k JOIN %4 "
            "AS h ON %5 WHERE k.AltReceiveDate IS NOT NULL AND %6 AND COALESCE(h.Deleted, 0) = 0 "
            "AND h.IDCardNumber = k.IDCardNumber AND h.%2 IS DISTINCT FROM k.%2 AND EXISTS "
            "(SELECT 1 FROM %7 AS r WHERE r.MainHospitalCode = h.MainHospitalCode AND "
            "r.SubHospitalCode = h.SubHospitalCode AND r.IDCardNumber = h.IDCardNumber AND r.%2 = "
            "h.%2 AND COALESCE(r.Deleted, 0) = 0 AND r.TransactionNumber <> h.TransactionNumber) "
            "AND NOT EXISTS (SELECT 1 FROM %7 AS r WHERE %8 AND ((r.IDCardNumber, r.%2, "
            "COALESCE(r.Deleted, 0)) IS DISTINCT FROM (h.IDCardNumber, h.%2, 0)))")
            .arg(releasedOf(t), t.dateColumn, storeOf(t), t.name,
                 underKey(held, QStringLiteral("k.HolderNumber"), QStringLiteral("k")),
                 ofNetwork(held), s.staged, matchOf(t.key, QStringLiteral("r"), held)));
    if (!any(central, QStringLiteral("SELECT 1 FROM ") + releasedOf(t))) return;
    ExecuteSql(central,
               QStringLiteral("UPDATE %1 AS h SET ReceiveDate = x.AltReceiveDate, OnTime = "
                              "x.AltOnTime, ReceivedOnce = x.AltOnce FROM %2 AS x WHERE %3")
                   .arg(t.name, releasedOf(t),
                        underKey(held, QStringLiteral("x.HolderNumber"), QStringLiteral("x"))));
    ExecuteSql(central,
               QStringLiteral("UPDATE %1 AS k SET HolderNumber = NULL, AltReceiveDate = NULL, "
                              "AltOnTime = NULL, AltOnce = NULL FROM %2 AS x WHERE %3")
                   .arg(storeOf(t), releasedOf(t),
                        matchOf(serviceColumns(t), QStringLiteral("k"), QStringLiteral("x"))));
    ExecuteSql(central,
               QStringLiteral("INSERT INTO %1 (%2, ReceiveDate, OnTime) SELECT MainHospitalCode, "
                              "SubHospitalCode, IDCardNumber, day, AltReceiveDate, AltOnTime FROM "
                              "%3 ORDER BY AltReceiveDate ON CONFLICT DO NOTHING")
                   .arg(storeOf(t), listOf(serviceColumns(t)), releasedOf(t)));
}

}  // namespace

void PrepareKeptMarks(const QSqlDatabase& central) {
    for (const ReceivedTable& t : ReceivedTables())
        if (t.renumbered) prepare(central, t);
}

bool FindServiceMarks(const QSqlDatabase& central, const ReceivedTable& t, const ServiceRows& s) {
    const bool kept = any(central, QStringLiteral("SELECT 1 FROM ") + storeOf(t));
    if (kept) {
        noteHoldersReceivedAgain(central, t, s);
        releaseMovesOntoTakenDays(central, t, s);
    }
    // Most often every row is new, or the held service of its key as it is held.
    if (!kept && !any(central, QStringLiteral("SELECT 1 FROM (%1) AS r JOIN %2 AS h ON %3 WHERE "
                                              "%5 AND (h.IDCardNumber, h.%4) IS DISTINCT FROM "
                                              "(r.IDCardNumber, r.%4)")
                                   .arg(s.rows, t.name,
                                        matchOf(t.key, QStringLiteral("r"), QStringLiteral("h")),
                                        t.dateColumn, ofNetwork(QStringLiteral("r")))))
        return false;
    if (findMoves(central, t, s) > 0 &&
        any(central, QStringLiteral("SELECT 1 FROM %1 WHERE kind <> 'n'").arg(movesOf(t)))) {
        findHeldElsewhere(central, t);
        awaitSameDayMarks(central, t, s);
        if (any(central, QStringLiteral("SELECT 1 FROM %1 WHERE kind = 'm'").arg(movesOf(t))))
            findMovesOfAnotherService(central, t, s);
        keepReplacedMarks(central, t, s);
    }
    if (!any(central, QStringLiteral("SELECT 1 FROM ") + storeOf(t)) &&
        !any(central, QStringLiteral("SELECT 1 FROM ") + movesOf(t)))
        return false;
    // Most often the file holds no deleted row.
    if (any(central,
            QStringLiteral("SELECT 1 FROM %1 WHERE COALESCE(Deleted, 0) <> 0").arg(s.staged)))
        dropMarksOfDeletedServices(central, t, s);
    gatherMarks(central, t, s);
    return true;
}

QString ServiceMarkedRows(const ReceivedTable& t, const ServiceRows& s, bool moved) {
    QStringList written;
    for (const QString& column : WrittenColumns(t.name)) written << QStringLiteral("r.") + column;
    if (!moved)
        return QStringLiteral("SELECT %1, r.rcv_once, r.rcv_on_time, %2 FROM (%3) AS r")
            .arg(written.join(QStringLiteral(", ")), s.receiveDate, s.rows);
    const QString held = QStringLiteral("m.kind IS NULL OR m.kind = 'm'");
    return QStringLiteral(
               "SELECT %1, CASE WHEN %2 THEN NULL WHEN k.ReceiveDate IS NULL THEN r.rcv_once "
               "ELSE 0 END, CASE WHEN %2 THEN NULL ELSE COALESCE(k.OnTime, r.rcv_on_time) END, "
               "CASE WHEN %2 THEN NULL ELSE COALESCE(k.ReceiveDate, %3) END FROM (%4) AS r LEFT "
               "JOIN %5 AS m ON %6 LEFT JOIN %7 AS k ON %8")
        .arg(written.join(QStringLiteral(", ")), held, s.receiveDate, s.rows, movesOf(t),
             matchOf(t.key, QStringLiteral("r"), QStringLiteral("m")), keptOf(t),
             matchOf(t.key, QStringLiteral("r"), QStringLiteral("k")));
}

QString FoundServiceMarks(const ReceivedTable& t) {
    // A row found although new to its key when the marks were gathered (another
    // receipt wrote it meanwhile) is another service only by its card or date.
    const QString another =
        QStringLiteral(
            "EXCLUDED.ReceiveDate IS NOT NULL AND %3 AND (%1.IDCardNumber, %1.%2) IS DISTINCT "
            "FROM (EXCLUDED.IDCardNumber, EXCLUDED.%2)")
            .arg(t.name, t.dateColumn, ofNetwork(QStringLiteral("EXCLUDED")));
    QStringList marks;
    for (const QString& mark : {QStringLiteral("ReceiveDate"), QStringLiteral("OnTime")})
        marks << QStringLiteral("%1 = CASE WHEN %2 THEN EXCLUDED.%1 ELSE %3.%1 END")
                     .arg(mark, another, t.name);
    marks << QStringLiteral("ReceivedOnce = CASE WHEN %1 THEN EXCLUDED.ReceivedOnce ELSE 0 END")
                 .arg(another);
    return marks.join(QStringLiteral(", "));
}

void SetServiceMarksRight(const QSqlDatabase& central, const ReceivedTable& t, bool moved) {
    if (!moved || !any(central, QStringLiteral("SELECT 1 FROM ") + keptOf(t))) return;
    // A row held already takes its service's kept marks when earlier than its own.
    runWithoutNestedLoops(
        central,
        QStringLiteral("UPDATE %1 AS c SET ReceiveDate = k.ReceiveDate, OnTime = "
                       "k.OnTime, ReceivedOnce = 0 FROM %2 AS k WHERE k.held AND %3 AND "
                       "k.ReceiveDate < c.ReceiveDate")
            .arg(t.name, keptOf(t), matchOf(t.key, QStringLiteral("c"), QStringLiteral("k"))));
    // Kept marks a row took: a holder's row takes its own.
    runWithoutNestedLoops(
        central,
        QStringLiteral("WITH g AS (DELETE FROM %1 AS k USING %2 AS p WHERE %3 RETURNING "
                       "k.*) UPDATE %4 SET ReceiveDate = g.AltReceiveDate, OnTime = "
                       "g.AltOnTime, ReceivedOnce = g.AltOnce FROM g WHERE %5 AND "
                       "g.AltReceiveDate IS NOT NULL")
            .arg(storeOf(t), keptOf(t),
                 matchOf(serviceColumns(t), QStringLiteral("k"), QStringLiteral("p")), t.name,
                 underKey(t.name, QStringLiteral("g.HolderNumber"), QStringLiteral("g"))));
}

}  // namespace vx
