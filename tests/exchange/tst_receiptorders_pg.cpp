// Histories of a main hospital's chronic services, drawn from a seed: the main
// hospital saves its own services and some for its network hospital N1, N1
// saves its own, each moves, deletes and enters services again, the main
// hospital merges N1's months (answering the question on services of another
// date Yes or No, renumbering what a number of the file finds) and sends
// months to the agency. The test knows which service each row of each central
// file is, receives each history's files in every order on the server, and
// checks that every live service carries the marks of the first receipt that
// carried it, under whatever number: the service as the files can show it
// (History::see), which is the history's own service but in the README's
// cases the files cannot tell apart; none of them touches the main hospital's
// own services.
//
// The central files hold the rows the main hospital's central export writes
// for a month (all its hospitals' services of the month, deleted ones
// included) in the transfer template's ChronicPayment table; the histories
// are kept by the test, as hundreds of them through the program's own windows
// would take far longer than a test may.

#include "core/data/connections.h"
#include "exchange/receipt/centralreceipt.h"
#include "receiptkit.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>

using namespace vx;
using namespace receipttest;

namespace {

const QString kMain = "M1";
const QString kNetwork = "N1";

// A row of a year database or of a central file: a service under a number.
struct Row {
    int number = 0;
    QString hospital;
    int card = 0;
    QDate date;
    bool deleted = false;
    int service = 0;      // which service it is, as the history knows it
    bool ownSave = true;  // saved where it is held (not merged from N1)
    int seen = 0;         // which service it is, as the files can show it (History::see)
};

using CentralRows = std::vector<Row>;

QString cardText(int card) {
    return QString("31001001234%1").arg(card, 2, 10, QChar('0'));
}

QString rowText(const Row& r) {
    return QString("%1/%2 card%3 %4%5 (service %6)")
        .arg(r.hospital)
        .arg(r.number)
        .arg(r.card)
        .arg(r.date.toString("MM-dd"), r.deleted ? " deleted" : "")
        .arg(r.service);
}

// Which services the history called one: the merge takes a file's service as
// the held one it replaces (the same number and card, on the same day or
// called moved).
class Services {
public:
    int make() {
        parent_.push_back(int(parent_.size()));
        return parent_.back();
    }
    int find(int s) {
        while (parent_[s] != s) s = parent_[s] = parent_[parent_[s]];
        return s;
    }
    void join(int a, int b) { parent_[find(a)] = find(b); }

private:
    std::vector<int> parent_;
};

// One history: the year databases of the main hospital and of N1, and the
// central files the main hospital sent.
class History {
public:
    explicit History(quint32 seed) : rng_(seed) {
        const int sends = 3;
        months_ = {QDate(2005, 3, 1), QDate(2005, 4, 1)};
        if (rng_.bounded(3) == 0) months_.push_back(QDate(2005, 5, 1));
        while (int(files.size()) < sends) {
            if (rng_.bounded(5) == 0) {
                send(anyMonth());
                continue;
            }
            step();
        }
        see();
    }

    std::vector<CentralRows> files;
    Services services;
    QStringList log;

private:
    QDate anyMonth() { return months_[rng_.bounded(int(months_.size()))]; }
    QDate anyDate() {
        static const int days[] = {5, 20};
        const QDate month = anyMonth();
        return QDate(month.year(), month.month(), days[rng_.bounded(2)]);
    }
    int anyCard() { return rng_.bounded(3); }

    static int freeNumber(const std::vector<Row>& rows, const QString& hospital, int from) {
        int number = from;
        while (std::any_of(rows.begin(), rows.end(), [&](const Row& r) {
            return r.hospital == hospital && r.number == number;
        }))
            ++number;
        return number;
    }

    void save(std::vector<Row>& rows, int& counter, const QString& hospital, int card,
              const QDate& date) {
        Row r{freeNumber(rows, hospital, counter), hospital, card, date, false, services.make()};
        counter = r.number + 1;
        rows.push_back(r);
        log << QString("%1 saves %2").arg(&rows == &main_ ? "main" : "N1", rowText(r));
    }

    // A live row saved here: the main hospital changes only what it saved.
    Row* anyLive(std::vector<Row>& rows) {
        std::vector<Row*> live;
        for (Row& r : rows)
            if (!r.deleted && r.ownSave) live.push_back(&r);
        return live.empty() ? nullptr : live[rng_.bounded(int(live.size()))];
    }

    void step() {
        const bool atMain = rng_.bounded(2) == 0;
        std::vector<Row>& rows = atMain ? main_ : network_;
        const QString who = atMain ? "main" : "N1";
        switch (rng_.bounded(atMain ? 6 : 5)) {
            case 0:
            case 1: {
                const bool own = atMain && rng_.bounded(2) == 0;
                const QString hospital = own ? kMain : kNetwork;
                int& counter = !atMain ? networkCounter_ : own ? mainCounter_ : mainForNetwork_;
                save(rows, counter, hospital, anyCard(), anyDate());
                break;
            }
            case 2:
                if (Row* r = anyLive(rows)) {
                    r->date = anyDate();
                    log << who + " moves " + rowText(*r);
                }
                break;
            case 3:
                if (Row* r = anyLive(rows)) {
                    r->deleted = true;
                    log << who + " deletes " + rowText(*r);
                }
                break;
            case 4:
                if (Row* r = anyLive(rows)) {
                    r->deleted = true;
                    log << who + " deletes " + rowText(*r) + " to enter it again";
                    const Row was = *r;
                    int& counter = !atMain                 ? networkCounter_
                                   : was.hospital == kMain ? mainCounter_
                                                           : mainForNetwork_;
                    save(rows, counter, was.hospital, was.card, was.date);
                }
                break;
            case 5:
                merge(anyMonth(), rng_.bounded(2) == 0);
                break;
        }
    }

    static bool inMonth(const QDate& date, const QDate& month) {
        return date.year() == month.year() && date.month() == month.month();
    }

    // The main hospital's merge of N1's month, as the merge does it: the
    // month's services of the file's patients and the same services (number
    // and card) on the same day, or on another day outside the month when the
    // clerk answers Yes, are replaced; another service held under a number of
    // the file takes a new number; the file's numbering becomes the main
    // hospital's for N1.
    void merge(const QDate& month, bool yes) {
        std::vector<Row> file;
        for (const Row& r : network_)
            if (inMonth(r.date, month)) file.push_back(r);
        std::set<int> cards;
        for (const Row& f : file) cards.insert(f.card);
        const auto sameKeyAndCard = [&](const Row& p) -> const Row* {
            for (const Row& f : file)
                if (f.number == p.number && f.card == p.card) return &f;
            return nullptr;
        };
        log << QString("main merges N1's month %1, answering %2")
                   .arg(month.month())
                   .arg(yes ? "Yes" : "No");
        std::vector<Row> kept;
        for (const Row& p : main_) {
            const Row* f = p.hospital == kNetwork ? sameKeyAndCard(p) : nullptr;
            const bool ofMonth =
                p.hospital == kNetwork && inMonth(p.date, month) && cards.count(p.card);
            const bool replaced = ofMonth || (f && (f->date == p.date || yes));
            if (!replaced) {
                kept.push_back(p);
                continue;
            }
            if (f) services.join(p.service, f->service);
        }
        main_ = kept;
        int next = 0;
        for (const Row& r : main_)
            if (r.hospital == kNetwork) next = std::max(next, r.number + 1);
        for (const Row& f : file) next = std::max(next, f.number + 1);
        for (Row& p : main_) {
            if (p.hospital != kNetwork) continue;
            if (std::none_of(file.begin(), file.end(),
                             [&](const Row& f) { return f.number == p.number; }))
                continue;
            log << QString("  No. %1 is now %2: %3").arg(p.number).arg(next).arg(rowText(p));
            p.number = next++;
        }
        for (Row f : file) {
            f.ownSave = false;
            main_.push_back(f);
        }
        mainForNetwork_ = networkCounter_;
    }

    void send(const QDate& month) {
        CentralRows file;
        for (const Row& r : main_)
            if (inMonth(r.date, month)) file.push_back(r);
        log << QString("main sends month %1 as file %2").arg(month.month()).arg(files.size());
        files.push_back(file);
    }

    // Which rows of the files the agency can take for one service (the
    // README's rule): the main hospital's own by number; a network hospital's
    // under one number on one day; under one number, live, on two days of one
    // card (moved) unless either day's service is live under another number in
    // a file (then the number went to another service); under two numbers,
    // live, on one day of one card when either number carries another live
    // service in a file (renumbered), unless either's card and day are
    // deleted under its own number.
    void see() {
        std::vector<Row*> all;
        for (CentralRows& file : files)
            for (Row& r : file) all.push_back(&r);
        Services seen;
        for (Row* r : all) r->seen = seen.make();
        // a's number carries another live service in b, and a's card and day
        // are not deleted under another number (then that row is a's service,
        // deleted, and a live one a re-entry).
        const auto other = [&](const Row& a, const Row& b) {
            return a.hospital == b.hospital && a.number == b.number && !b.deleted &&
                   (a.card != b.card || a.date != b.date) &&
                   std::none_of(all.begin(), all.end(), [&](const Row* d) {
                       return d->hospital == a.hospital && d->number != a.number &&
                              d->card == a.card && d->date == a.date && d->deleted;
                   });
        };
        const auto copied = [&](const Row& a) {
            return std::any_of(all.begin(), all.end(), [&](const Row* c) {
                return c->hospital == a.hospital && c->number != a.number && c->card == a.card &&
                       c->date == a.date && !c->deleted;
            });
        };
        // a's card and day deleted under a's number: that service is deleted
        // there, and a live row of them under another number a re-entry.
        const auto deletedUnderOwn = [&](const Row& a) {
            return std::any_of(all.begin(), all.end(), [&](const Row* d) {
                return d->hospital == a.hospital && d->number == a.number && d->card == a.card &&
                       d->date == a.date && d->deleted;
            });
        };
        for (Row* a : all)
            for (Row* b : all) {
                if (a->hospital != b->hospital) continue;
                const bool sameNumber = a->number == b->number;
                bool one = false;
                if (a->hospital == kMain)
                    one = sameNumber;
                else if (a->card != b->card)
                    one = false;
                else if (sameNumber && a->date == b->date)
                    one = true;
                else if (sameNumber)
                    one = !a->deleted && !b->deleted && !copied(*a) && !copied(*b);
                else if (a->date == b->date && !a->deleted && !b->deleted && !deletedUnderOwn(*a) &&
                         !deletedUnderOwn(*b))
                    one = std::any_of(all.begin(), all.end(),
                                      [&](const Row* c) { return other(*a, *c) || other(*b, *c); });
                if (one) seen.join(a->seen, b->seen);
            }
        for (Row* r : all) r->seen = seen.find(r->seen);
    }

    QRandomGenerator rng_;
    std::vector<QDate> months_;
    std::vector<Row> main_;
    std::vector<Row> network_;
    int mainCounter_ = 1;
    int mainForNetwork_ = 1;
    int networkCounter_ = 1;
};

// The receipt of the position-th file of an order: a month apart, Late.
QDate receiveDate(int position) {
    return QDate(2005, 6, 20).addMonths(position);
}

int onTime(const Row& r, int position) {
    const QDate received = receiveDate(position);
    const QDate cutoff = QDate(received.year(), received.month(), 1).addMonths(-2);
    return r.date < cutoff ? 0 : 1;
}

// The central row r's service is carried by its version v: a main hospital's
// own in any state; a network hospital's live, or deleted under r's number,
// card and day (a deleted row gives its marks to no other live row).
bool carries(const Row& v, const Row& r) {
    if (v.hospital == kMain || !v.deleted) return true;
    return v.hospital == r.hospital && v.number == r.number && v.card == r.card && v.date == r.date;
}

// The README's three kinds of history whose marks can depend on the order of
// the files, for the network hospital's live row r: its number and card live
// on one date and deleted on another; its card and day deleted under another
// number while its number carried another card; or its card and day live
// under another number that another card's deleted row took.
bool orderDependent(const std::vector<CentralRows>& files, const Row& r) {
    if (r.hospital == kMain) return false;
    std::vector<const Row*> all;
    for (const CentralRows& file : files)
        for (const Row& v : file)
            if (v.hospital == r.hospital) all.push_back(&v);
    const auto anyRow = [&](const std::function<bool(const Row&)>& test) {
        return std::any_of(all.begin(), all.end(), [&](const Row* v) { return test(*v); });
    };
    const auto ofNumberAndCard = [&](const Row& v) {
        return v.number == r.number && v.card == r.card;
    };
    for (const Row* x : all)
        if (ofNumberAndCard(*x) && !x->deleted && anyRow([&](const Row& y) {
                return ofNumberAndCard(y) && y.deleted && y.date != x->date;
            }))
            return true;
    if (anyRow([&](const Row& d) {
            return d.deleted && d.number != r.number && d.card == r.card && d.date == r.date;
        }) &&
        anyRow([&](const Row& o) { return o.number == r.number && o.card != r.card; }))
        return true;
    // r's card and day live under another number that another card's deleted
    // row took.
    return anyRow([&](const Row& o) {
        return !o.deleted && o.number != r.number && o.card == r.card && o.date == r.date &&
               anyRow([&](const Row& d) {
                   return d.deleted && d.number == o.number && d.card != o.card;
               });
    });
}

}  // namespace

class ReceiptOrdersPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyOrderGivesEachServiceItsFirstReceipt();

private:
    void makeFile(const QString& name, const CentralRows& rows);
    QStringList checkOrder(History& history, const std::vector<int>& order);

    std::unique_ptr<CentralYear> year_;
    int checked_ = 0;         // live services checked
    int untold_ = 0;          // of them, in a case the files cannot tell
    int orderDependent_ = 0;  // left unchecked: their marks may depend on the order
};

void ReceiptOrdersPgTest::initTestCase() {
    if (!vxtest::pgAvailable()) {
        if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
        QSKIP("no PostgreSQL test server");
    }
    year_ = std::make_unique<CentralYear>("2520");
    QVERIFY(year_->ready());
}

void ReceiptOrdersPgTest::cleanupTestCase() {
    year_.reset();
}

void ReceiptOrdersPgTest::makeFile(const QString& name, const CentralRows& rows) {
    CentralFile file(year_->folder() + "/Temp", name);
    file.exec("BEGIN");
    for (const Row& r : rows)
        file.exec(
            "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
            "HospitalType, IDCardNumber, ServiceDate, TotalFee, Deleted) VALUES (?, ?, ?, ?, ?, "
            "?, 50, ?)",
            {r.number, kMain, r.hospital, r.hospital == kMain ? "MAIN" : "SUB", cardText(r.card),
             r.date.toString(Qt::ISODate), r.deleted ? 1 : 0});
    file.exec("COMMIT");
}

// Receives the history's files in the order given; the faults found.
QStringList ReceiptOrdersPgTest::checkOrder(History& history, const std::vector<int>& order) {
    // The kept marks' table, once the first receipt made it.
    for (const char* table : {"ChronicPayment", "ChronicPaymentKeptMarks"})
        QSqlQuery(central()).exec(QString("DELETE FROM ") + table);
    for (int position = 0; position < int(order.size()); ++position) {
        const QString name = QString("orders%1").arg(order[position]);
        SqliteOpenOptions readOnly;
        readOnly.readOnly = true;
        ReceiptOptions options;
        options.receiveDate = receiveDate(position);
        options.late = true;
        try {
            ReceiveCentralFile(
                central(),
                OpenSqliteConnection(name, year_->folder() + "/Temp/" + name + ".mdb", readOnly),
                options);
        } catch (const std::exception& e) {
            CloseConnection(name);
            return {QString("receipt of file %1 failed: %2").arg(order[position]).arg(e.what())};
        }
        CloseConnection(name);
    }
    // Each number's row as the last file carrying it left it.
    std::map<std::pair<QString, int>, Row> held;
    for (int file : order)
        for (const Row& r : history.files[file]) held[{r.hospital, r.number}] = r;
    QStringList faults;
    QSqlQuery q(central());
    q.exec(
        "SELECT SubHospitalCode, TransactionNumber, CAST(ReceiveDate AS text), OnTime FROM "
        "ChronicPayment");
    int found = 0;
    while (q.next()) {
        ++found;
        const auto it = held.find({q.value(0).toString(), q.value(1).toInt()});
        if (it == held.end()) {
            faults << "a row no file carried: " + q.value(1).toString();
            continue;
        }
        const Row& r = it->second;
        if (r.deleted) continue;
        if (orderDependent(history.files, r)) {
            ++orderDependent_;
            continue;
        }
        // The first receipt of the row's service as the files show it, and
        // as the history knows it.
        const auto firstOf = [&](const std::function<bool(const Row&)>& same) {
            for (int position = 0; position < int(order.size()); ++position) {
                QSet<int> marks;
                for (const Row& v : history.files[order[position]])
                    if (same(v) && carries(v, r)) marks.insert(onTime(v, position));
                if (!marks.isEmpty()) return std::make_pair(position, marks);
            }
            return std::make_pair(-1, QSet<int>());
        };
        const auto [first, marks] = firstOf([&](const Row& v) { return v.seen == r.seen; });
        const int truly =
            firstOf([&](const Row& v) {
                return history.services.find(v.service) == history.services.find(r.service);
            }).first;
        const QString date = receiveDate(first).toString(Qt::ISODate);
        if (q.value(2).toString() != date || !marks.contains(q.value(3).toInt()))
            faults << QString("%1: marks %2 on time %3, expected %4 (file %5)")
                          .arg(rowText(r), q.value(2).toString(), q.value(3).toString(), date)
                          .arg(order[first]);
        // Only a network hospital's service may meet a case the files cannot tell.
        if (truly != first && r.hospital == kMain)
            faults << QString("%1: expected the first receipt of file %2, its own")
                          .arg(rowText(r))
                          .arg(order[truly]);
        ++checked_;
        if (truly != first) ++untold_;
    }
    if (found != int(held.size()))
        faults << QString("%1 rows held, %2 expected").arg(found).arg(held.size());
    return faults;
}

// Histories beyond the first 200 that once showed a fault: a number's service
// on the day it left under another number in a file whose row there is gone
// from the held rows, or in the same file, or in a later one; a deleted
// service moved and brought back live; a renumbered service whose day is
// deleted under a third number.
const quint32 kOnceFailing[] = {724, 900, 1278, 1799, 1836, 5610, 5840};

// VEXMIR_RECEIPT_SEED runs the history of one seed (VEXMIR_RECEIPT_SEEDS: as
// many histories from it).
void ReceiptOrdersPgTest::everyOrderGivesEachServiceItsFirstReceipt() {
    const QByteArray chosen = qgetenv("VEXMIR_RECEIPT_SEED");
    const quint32 from = chosen.isEmpty() ? 1 : chosen.toUInt();
    const quint32 count = qEnvironmentVariableIsSet("VEXMIR_RECEIPT_SEEDS")
                              ? qEnvironmentVariableIntValue("VEXMIR_RECEIPT_SEEDS")
                          : chosen.isEmpty() ? 200
                                             : 1;
    std::vector<quint32> seeds(count);
    std::iota(seeds.begin(), seeds.end(), from);
    if (chosen.isEmpty())
        seeds.insert(seeds.end(), std::begin(kOnceFailing), std::end(kOnceFailing));
    QStringList failed;
    for (const quint32 seed : seeds) {
        History history(seed);
        try {
            for (int i = 0; i < int(history.files.size()); ++i)
                makeFile(QString("orders%1").arg(i), history.files[i]);
        } catch (const std::exception& e) {
            QFAIL(qPrintable(
                QString("seed %1: the files were not made: %2").arg(seed).arg(e.what())));
        }
        std::vector<int> order(history.files.size());
        std::iota(order.begin(), order.end(), 0);
        do {
            const QStringList faults = checkOrder(history, order);
            if (faults.isEmpty()) continue;
            QStringList orderText;
            for (int file : order) orderText << QString::number(file);
            failed << QString::number(seed);
            qWarning("seed %u, files received in the order %s:\n  %s\n  history:\n  %s", seed,
                     qPrintable(orderText.join(' ')), qPrintable(faults.join("\n  ")),
                     qPrintable(history.log.join("\n  ")));
            break;
        } while (std::next_permutation(order.begin(), order.end()));
    }
    qInfo(
        "%d live services checked, %d of them in a case the files cannot tell; %d left "
        "unchecked, their marks depending on the order of the files",
        checked_, untold_, orderDependent_);
    QVERIFY2(failed.isEmpty(), qPrintable("failing seeds: " + failed.join(' ')));
}

QTEST_MAIN(ReceiptOrdersPgTest)
#include "tst_receiptorders_pg.moc"
