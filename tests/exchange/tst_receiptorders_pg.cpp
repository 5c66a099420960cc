// Histories of a main hospital's chronic services, drawn from a seed: the main
// hospital saves its own services and some for its network hospital N1, N1
// saves its own, each moves, deletes and enters services again, the main
// hospital merges N1's months (answering the question on services of another
// date Yes or No, renumbering what a number of the file finds) and sends
// months to the agency, some more than once. Each file has its own receive
// date and Late choice, not in the order the files were made. The test
// receives each history's files in every order on the server and checks, for
// every live row held at the end:
// - its marks are no later than the earliest receipt that carried that very
//   row (number, card and day) live;
// - they are those of a receipt whose file carried the row's card, with the
//   on-time mark that receipt gave a row of that card;
// - a row live at the end of two orders has the same marks in both.
// After every receipt, every live row's marks are those the rule gives over
// the received rows the agency keeps as they stand, and its first-receipt
// mark is 1 only while one receipt carried its number and card and its marks
// are that receipt's.
// Named histories the generator once missed run in every order too, each with
// the marks its rows must end with.
//
// The central files hold the rows the main hospital's central export writes
// for a month (all its hospitals' services of the month, deleted ones
// included) in the transfer template's ChronicPayment table; the histories
// are kept by the test, as hundreds of them through the program's own windows
// would take far longer than a test may.

#include "core/data/connections.h"
#include "exchange/receipt/centralreceipt.h"
#include "exchange/receipt/servicejoin.h"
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
};

using CentralRows = std::vector<Row>;

struct Receipt {
    QDate date;
    bool late = false;
};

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
        // Receive dates a fortnight apart, given to the files in another order
        // than they were made, and each receipt's Late choice.
        std::vector<int> places(files.size());
        std::iota(places.begin(), places.end(), 0);
        std::shuffle(places.begin(), places.end(), rng_);
        for (const int place : places)
            receipts.push_back({QDate(2005, 6, 10).addDays(14 * place), rng_.bounded(2) == 0});
    }

    std::vector<CentralRows> files;
    std::vector<Receipt> receipts;  // of each file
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

    QRandomGenerator rng_;
    std::vector<QDate> months_;
    std::vector<Row> main_;
    std::vector<Row> network_;
    int mainCounter_ = 1;
    int mainForNetwork_ = 1;
    int networkCounter_ = 1;
};

int onTime(const Row& r, const Receipt& receipt) {
    const QDate cutoff = QDate(receipt.date.year(), receipt.date.month(), 1).addMonths(-2);
    return receipt.late && r.date < cutoff ? 0 : 1;
}

using RowKey = std::tuple<QString, int, int, QDate>;  // hospital, number, card, day

RowKey keyOf(const Row& r) {
    return {r.hospital, r.number, r.card, r.date};
}

struct Marks {
    QDate date;
    int onTime = 0;
    bool operator==(const Marks& o) const { return date == o.date && onTime == o.onTime; }
};

QString marksText(const Marks& m) {
    return QString("%1 on time %2").arg(m.date.toString(Qt::ISODate)).arg(m.onTime);
}

// The marks the rule gives each entry of the received rows the agency keeps,
// by hospital, number, card and day.
std::map<RowKey, Marks> marksByRule() {
    struct Entry {
        QString main, hospital, card;
        vx::ServiceEntry entry;
    };
    std::vector<Entry> entries;
    QSqlQuery q(central());
    q.exec(
        "SELECT MainHospitalCode, SubHospitalCode, TransactionNumber, IDCardNumber, ServiceDate, "
        "EverLive, EverDeleted, Shared, ReceiveDate, OnTime FROM ChronicPaymentReceipts");
    while (q.next()) {
        Entry e{q.value(0).toString(), q.value(1).toString(), q.value(3).toString(), {}};
        e.entry.hasNumber = !q.value(2).isNull();
        e.entry.number = q.value(2).toLongLong();
        e.entry.date = q.value(4).toDate();
        e.entry.ownService = e.main == e.hospital;
        e.entry.everLive = q.value(5).toBool();
        e.entry.everDeleted = q.value(6).toBool();
        e.entry.shared = q.value(7).toBool();
        e.entry.marks = {q.value(8).toDate(), q.value(9).toInt()};
        entries.push_back(e);
    }
    std::map<std::tuple<QString, QString, QString>, std::vector<size_t>> cards;
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        for (const Entry& o : entries)
            if (e.entry.hasNumber && o.entry.hasNumber && o.main == e.main &&
                o.hospital == e.hospital && o.entry.number == e.entry.number && o.entry.everLive &&
                (o.card != e.card || o.entry.date != e.entry.date))
                e.entry.numberElsewhere = true;
        cards[{e.main, e.hospital, e.card}].push_back(i);
    }
    std::map<RowKey, Marks> out;
    for (const auto& [card, at] : cards) {
        std::vector<vx::ServiceEntry> services;
        for (const size_t i : at) services.push_back(entries[i].entry);
        const std::vector<vx::ServiceMarks> marks = vx::MarksOfServices(services);
        for (size_t j = 0; j < at.size(); ++j) {
            const Entry& e = entries[at[j]];
            if (!e.entry.hasNumber) continue;
            out[{e.hospital, int(e.entry.number), e.card.right(2).toInt(), e.entry.date}] = {
                marks[j].receiveDate, marks[j].onTime};
        }
    }
    return out;
}

// A history's files, their receipts, and the marks of the rows live at the end
// of each order received so far.
struct Received {
    const std::vector<CentralRows>& files;
    const std::vector<Receipt>& receipts;
    std::map<RowKey, std::pair<Marks, QString>> settled;  // and the order that gave them
    int rows = 0;
};

QString orderText(const std::vector<int>& order) {
    QStringList out;
    for (int file : order) out << QString::number(file);
    return out.join(' ');
}

// The faults of the live row r with marks m, received in order.
QStringList faultsOf(Received& h, const Row& r, const Marks& m, const std::vector<int>& order) {
    QStringList faults;
    std::optional<QDate> own;
    QSet<int> lentOnTime;
    bool lent = false;
    for (int f = 0; f < int(h.files.size()); ++f)
        for (const Row& v : h.files[f]) {
            if (v.hospital != r.hospital || v.card != r.card) continue;
            if (keyOf(v) == keyOf(r) && !v.deleted && (!own || h.receipts[f].date < *own))
                own = h.receipts[f].date;
            if (h.receipts[f].date == m.date) {
                lent = true;
                lentOnTime.insert(onTime(v, h.receipts[f]));
            }
        }
    if (!own || m.date > *own)
        faults << QString("%1: marks %2, later than its own receipt %3")
                      .arg(rowText(r), marksText(m),
                           own ? own->toString(Qt::ISODate) : QString("(none)"));
    if (!lent || !lentOnTime.contains(m.onTime))
        faults << QString("%1: marks %2 from no receipt of its card").arg(rowText(r), marksText(m));
    const auto [at, first] = h.settled.try_emplace(keyOf(r), m, orderText(order));
    if (!first && !(at->second.first == m))
        faults << QString("%1: marks %2, but %3 in the order %4")
                      .arg(rowText(r), marksText(m), marksText(at->second.first),
                           at->second.second);
    return faults;
}

}  // namespace

class ReceiptOrdersPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyOrderKeepsEachRowsEarliestReceipt();
    void namedHistories_data();
    void namedHistories();

private:
    void makeFile(const QString& name, const CentralRows& rows);
    bool makeFiles(const std::vector<CentralRows>& files);
    QStringList receiveInOrder(Received& h, const std::vector<int>& order,
                               std::map<RowKey, QString>* held = nullptr);
    QStringList faultsAfterReceipt(const Received& h, const std::vector<int>& received);
    QStringList receiveInEveryOrder(Received& h);

    std::unique_ptr<CentralYear> year_;
    int checked_ = 0;  // live rows checked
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

bool ReceiptOrdersPgTest::makeFiles(const std::vector<CentralRows>& files) {
    try {
        for (int i = 0; i < int(files.size()); ++i) makeFile(QString("orders%1").arg(i), files[i]);
    } catch (const std::exception& e) {
        qWarning("the files were not made: %s", e.what());
        return false;
    }
    return true;
}

// Receives the files in the order given, each with its own receipt, into an
// empty central year; the faults found. held: the live rows' marks and
// first-receipt marks at the end.
QStringList ReceiptOrdersPgTest::receiveInOrder(Received& h, const std::vector<int>& order,
                                                std::map<RowKey, QString>* held) {
    year_->empty();
    std::vector<int> received;
    for (const int file : order) {
        const QString name = QString("orders%1").arg(file);
        SqliteOpenOptions readOnly;
        readOnly.readOnly = true;
        ReceiptOptions options;
        options.receiveDate = h.receipts[file].date;
        options.late = h.receipts[file].late;
        try {
            ReceiveCentralFile(
                central(),
                OpenSqliteConnection(name, year_->folder() + "/Temp/" + name + ".mdb", readOnly),
                options);
        } catch (const std::exception& e) {
            CloseConnection(name);
            return {QString("receipt of file %1 failed: %2").arg(file).arg(e.what())};
        }
        CloseConnection(name);
        received.push_back(file);
        const QStringList faults = faultsAfterReceipt(h, received);
        if (!faults.isEmpty())
            return QStringList{"after the receipt of file " + QString::number(file) + ":"} + faults;
    }
    // Each number's row as the last file carrying it left it.
    std::map<std::pair<QString, int>, Row> last;
    for (const int file : order)
        for (const Row& r : h.files[file]) last[{r.hospital, r.number}] = r;
    QStringList faults;
    QSqlQuery q(central());
    q.exec(
        "SELECT SubHospitalCode, TransactionNumber, ReceiveDate, OnTime, ReceivedOnce FROM "
        "ChronicPayment");
    int found = 0;
    while (q.next()) {
        ++found;
        const auto it = last.find({q.value(0).toString(), q.value(1).toInt()});
        if (it == last.end()) {
            faults << "a row no file carried: " + q.value(1).toString();
            continue;
        }
        const Row& r = it->second;
        if (r.deleted) continue;
        const Marks m{q.value(2).toDate(), q.value(3).toInt()};
        faults << faultsOf(h, r, m, order);
        if (held) (*held)[keyOf(r)] = marksText(m) + " once " + q.value(4).toString();
        ++h.rows;
    }
    if (found != int(last.size()))
        faults << QString("%1 rows held, %2 expected").arg(found).arg(last.size());
    return faults;
}

// The faults of the live rows held after the files received so far: marks
// other than the rule gives over the received rows the agency keeps, and a
// first-receipt mark other than 1 exactly while one receipt carried the row's
// number and card and its marks are that receipt's.
QStringList ReceiptOrdersPgTest::faultsAfterReceipt(const Received& h,
                                                    const std::vector<int>& received) {
    std::map<std::pair<QString, int>, Row> last;
    for (const int file : received)
        for (const Row& r : h.files[file]) last[{r.hospital, r.number}] = r;
    const std::map<RowKey, Marks> rule = marksByRule();
    QStringList faults;
    QSqlQuery q(central());
    q.exec(
        "SELECT SubHospitalCode, TransactionNumber, ReceiveDate, OnTime, ReceivedOnce FROM "
        "ChronicPayment");
    while (q.next()) {
        const auto it = last.find({q.value(0).toString(), q.value(1).toInt()});
        if (it == last.end() || it->second.deleted) continue;
        const Row& r = it->second;
        const Marks m{q.value(2).toDate(), q.value(3).toInt()};
        const auto byRule = rule.find(keyOf(r));
        if (byRule == rule.end())
            faults << rowText(r) + ": no received row kept for it";
        else if (!(byRule->second == m))
            faults << QString("%1: marks %2, the rule gives %3")
                          .arg(rowText(r), marksText(m), marksText(byRule->second));
        int carried = 0;
        Marks own;
        for (const int file : received)
            for (const Row& v : h.files[file])
                if (v.hospital == r.hospital && v.number == r.number && v.card == r.card) {
                    ++carried;
                    own = {h.receipts[file].date, onTime(v, h.receipts[file])};
                }
        const int once = carried == 1 && own == m ? 1 : 0;
        if (q.value(4).toInt() != once)
            faults << QString("%1: received once %2, carried by %3 receipts, marks %4")
                          .arg(rowText(r))
                          .arg(q.value(4).toInt())
                          .arg(carried)
                          .arg(marksText(m));
    }
    return faults;
}

QStringList ReceiptOrdersPgTest::receiveInEveryOrder(Received& h) {
    std::vector<int> order(h.files.size());
    std::iota(order.begin(), order.end(), 0);
    do {
        const QStringList faults = receiveInOrder(h, order);
        if (!faults.isEmpty())
            return QStringList{"files received in the order " + orderText(order) + ":"} + faults;
    } while (std::next_permutation(order.begin(), order.end()));
    return {};
}

// Histories beyond the first 200 that showed a fault under earlier rules of
// this receipt: a number's service on the day it left under another number
// in a file whose row there is gone from the held rows, or in the same file,
// or in a later one; a deleted service moved and brought back live; a
// renumbered service whose day is deleted under a third number.
const quint32 kOnceFailing[] = {724, 900, 1278, 1799, 1836, 5610, 5840};

// VEXMIR_RECEIPT_SEED runs the history of one seed (VEXMIR_RECEIPT_SEEDS: as
// many histories from it).
void ReceiptOrdersPgTest::everyOrderKeepsEachRowsEarliestReceipt() {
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
        QVERIFY2(makeFiles(history.files), qPrintable(QString("seed %1").arg(seed)));
        Received h{history.files, history.receipts, {}, 0};
        const QStringList faults = receiveInEveryOrder(h);
        checked_ += h.rows;
        if (faults.isEmpty()) continue;
        failed << QString::number(seed);
        QStringList receipts;
        for (int f = 0; f < int(history.receipts.size()); ++f)
            receipts << QString("file %1 received %2%3")
                            .arg(f)
                            .arg(history.receipts[f].date.toString(Qt::ISODate),
                                 history.receipts[f].late ? ", Late" : "");
        qWarning("seed %u: %s\n  %s\n  history:\n  %s", seed, qPrintable(faults.join("\n  ")),
                 qPrintable(receipts.join("\n  ")), qPrintable(history.log.join("\n  ")));
    }
    qInfo("%d live rows checked", checked_);
    QVERIFY2(failed.isEmpty(), qPrintable("failing seeds: " + failed.join(' ')));
}

// A file of a named history: its rows ("N1/11 card3 03-23", " deleted" after a
// deleted one) in March 2005, and its receipt.
struct NamedFile {
    QStringList rows;
    Receipt receipt;
};
Q_DECLARE_METATYPE(NamedFile)

Row rowOf(const QString& text) {
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    const QStringList number = parts.at(0).split('/');
    Row r;
    r.hospital = number.at(0);
    r.number = number.at(1).toInt();
    r.card = parts.at(1).mid(4).toInt();
    r.date = QDate::fromString("2005-" + parts.at(2), Qt::ISODate);
    r.deleted = parts.size() > 3 && parts.at(3) == "deleted";
    return r;
}

void ReceiptOrdersPgTest::namedHistories_data() {
    QTest::addColumn<QList<NamedFile>>("files");
    // The marks of rows live after the files are received in the order given,
    // and whether each is first received.
    QTest::addColumn<QStringList>("expected");
    const auto on = [](int day, int month, bool late = false) {
        return Receipt{QDate(2005, month, day), late};
    };
    // One month of N1 sent four times, the newer files first, the last sent
    // again and received Late: the row of 03-23 came on time on 01/07.
    QTest::newRow("a month's files, newest first")
        << QList<NamedFile>{{{"N1/11 card3 03-23", "N1/15 card3 03-25"}, on(1, 7)},
                            {{"N1/11 card3 03-18", "N1/13 card3 03-25"}, on(4, 7)},
                            {{"N1/11 card3 03-25"}, on(7, 7)},
                            {{"N1/11 card3 03-23", "N1/15 card3 03-25"}, on(10, 7, true)}}
        << QStringList{"N1/11 card3 03-23: 2005-07-01 on time 1 once 0",
                       "N1/15 card3 03-25: 2005-07-01 on time 1 once 0"};
    // N1's service 1 moved to the day of its service 2, entered there before:
    // service 1 keeps its first receipt.
    QTest::newRow("a service moved to the day of a second service")
        << QList<NamedFile>{{{"N1/1 card1 03-05"}, on(15, 4)},
                            {{"N1/1 card1 03-20", "N1/2 card1 03-20"}, on(20, 6, true)}}
        << QStringList{"N1/1 card1 03-20: 2005-04-15 on time 1 once 0"};
    QTest::newRow("the main hospital's own service moved to the day of another")
        << QList<NamedFile>{{{"M1/1 card1 03-05"}, on(15, 4)},
                            {{"M1/1 card1 03-20", "M1/2 card1 03-20"}, on(20, 6, true)}}
        << QStringList{"M1/1 card1 03-20: 2005-04-15 on time 1 once 0"};
    // Another patient under a number: it takes nothing of the first, whose
    // service is the row of its card and day under another number.
    QTest::newRow("a number given to another card")
        << QList<NamedFile>{{{"N1/1 card1 03-05"}, on(15, 4)},
                            {{"N1/1 card2 03-05", "N1/2 card1 03-05"}, on(20, 6, true)}}
        << QStringList{"N1/1 card2 03-05: 2005-06-20 on time 0 once 1",
                       "N1/2 card1 03-05: 2005-04-15 on time 1 once 0"};
    // The merge moved a service to a new number; a later month gave its old
    // number to another patient, which tells the first service was renumbered,
    // though no file carried that patient beside it.
    QTest::newRow("an old number given to another card in a later file")
        << QList<NamedFile>{{{"N1/1 card1 03-05"}, on(15, 4)},
                            {{"N1/2 card1 03-05"}, on(20, 5)},
                            {{"N1/1 card2 03-20"}, on(20, 6, true)}}
        << QStringList{"N1/2 card1 03-05: 2005-04-15 on time 1 once 0",
                       "N1/1 card2 03-20: 2005-06-20 on time 0 once 1"};
    // An older file entered after a newer one with an earlier receive date:
    // the earliest dated receipt gives the marks.
    QTest::newRow("an older file received later, dated earlier")
        << QList<NamedFile>{{{"N1/1 card1 03-05"}, on(20, 6, true)},
                            {{"N1/1 card1 03-05"}, on(15, 4)}}
        << QStringList{"N1/1 card1 03-05: 2005-04-15 on time 1 once 0"};
    // A service deleted, then entered again under a new number: a service new
    // to the agency.
    QTest::newRow("deleted and entered again")
        << QList<NamedFile>{{{"N1/1 card1 03-05"}, on(15, 4)},
                            {{"N1/1 card1 03-05 deleted", "N1/2 card1 03-05"}, on(20, 6, true)}}
        << QStringList{"N1/2 card1 03-05: 2005-06-20 on time 0 once 1"};
    // The merge gave a service a new number and its old one to another
    // service of the same patient, then sent the first month again.
    QTest::newRow("renumbered, and the old number on another date")
        << QList<NamedFile>{{{"N1/2 card1 02-15"}, on(20, 3)},
                            {{"N1/2 card1 03-10"}, on(20, 5, true)},
                            {{"N1/4 card1 02-15"}, on(20, 5, true)}}
        << QStringList{"N1/2 card1 03-10: 2005-05-20 on time 1 once 0",
                       "N1/4 card1 02-15: 2005-03-20 on time 1 once 0"};
    // A number and card two files carried are no longer first received, even
    // where the row's own marks turn out to be its service's again.
    QTest::newRow("a second service of the day under a number two files carried")
        << QList<NamedFile>{{{"N1/10 card1 03-05"}, on(1, 7)},
                            {{"N1/10 card1 03-19", "N1/13 card1 03-05"}, on(4, 7, true)},
                            {{"N1/10 card1 03-19", "N1/12 card1 03-05", "N1/13 card1 03-05"},
                             on(7, 7)}}
        << QStringList{"N1/10 card1 03-19: 2005-07-01 on time 1 once 0",
                       "N1/12 card1 03-05: 2005-07-07 on time 1 once 1",
                       "N1/13 card1 03-05: 2005-07-04 on time 0 once 0"};
    // The older file, dated earlier, received last gives the entry of 11 its
    // own earlier marks while its row keeps those of number 10's service.
    QTest::newRow("a second service of the day in an older file received last")
        << QList<NamedFile>{{{"N1/10 card1 03-05"}, on(1, 7)},
                            {{"N1/10 card1 03-08", "N1/11 card1 03-05", "N1/12 card1 03-05",
                              "N1/13 card2 03-18"},
                             on(7, 7, true)},
                            {{"N1/10 card1 03-08", "N1/11 card1 03-05", "N1/12 card1 03-20",
                              "N1/13 card2 03-18"},
                             on(10, 7)}}
        << QStringList{"N1/10 card1 03-08: 2005-07-01 on time 1 once 0",
                       "N1/11 card1 03-05: 2005-07-07 on time 0 once 0",
                       "N1/12 card1 03-20: 2005-07-07 on time 0 once 0",
                       "N1/13 card2 03-18: 2005-07-07 on time 0 once 0"};
    QTest::newRow("a moved service sent again, its day then under a new number")
        << QList<NamedFile>{{{"N1/1 card1 03-05"}, on(15, 4)},
                            {{"N1/1 card1 03-20"}, on(20, 5)},
                            {{"N1/1 card1 03-20"}, on(20, 6)},
                            {{"N1/2 card1 03-05"}, on(20, 7)}}
        << QStringList{"N1/1 card1 03-20: 2005-05-20 on time 1 once 0",
                       "N1/2 card1 03-05: 2005-04-15 on time 1 once 0"};
    QTest::newRow("an older file of a moved service received after the newer")
        << QList<NamedFile>{{{"N1/1 card1 03-20"}, on(20, 6)}, {{"N1/1 card1 03-05"}, on(15, 4)}}
        << QStringList{"N1/1 card1 03-05: 2005-04-15 on time 1 once 0"};
    QTest::newRow("the same file received twice")
        << QList<NamedFile>{{{"N1/1 card1 03-05"}, on(15, 4)}, {{"N1/1 card1 03-05"}, on(20, 5)}}
        << QStringList{"N1/1 card1 03-05: 2005-04-15 on time 1 once 0"};
    // A number's other card first came deleted, then live: that tells the
    // number went to another patient, and its first service to a new number.
    QTest::newRow("a number's other card carried live after it came deleted")
        << QList<NamedFile>{{{"N1/11 card1 03-10"}, on(1, 7)},
                            {{"N1/11 card2 03-20 deleted", "N1/13 card1 03-10"}, on(4, 7)},
                            {{"N1/11 card2 03-20", "N1/13 card1 03-10"}, on(7, 7)}}
        << QStringList{"N1/11 card2 03-20: 2005-07-04 on time 1 once 0",
                       "N1/13 card1 03-10: 2005-07-01 on time 1 once 0"};
}

void ReceiptOrdersPgTest::namedHistories() {
    QFETCH(QList<NamedFile>, files);
    QFETCH(QStringList, expected);
    std::vector<CentralRows> rows;
    std::vector<Receipt> receipts;
    for (const NamedFile& f : files) {
        rows.emplace_back();
        for (const QString& text : f.rows) rows.back().push_back(rowOf(text));
        receipts.push_back(f.receipt);
    }
    QVERIFY(makeFiles(rows));
    Received h{rows, receipts, {}, 0};
    std::vector<int> given(rows.size());
    std::iota(given.begin(), given.end(), 0);
    std::map<RowKey, QString> held;
    const QStringList faults = receiveInOrder(h, given, &held);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    for (const QString& line : expected) {
        const Row r = rowOf(line.section(':', 0, 0));
        const auto it = held.find(keyOf(r));
        QVERIFY2(it != held.end(), qPrintable(line + ": not held live"));
        QCOMPARE(QString("%1: %2").arg(line.section(':', 0, 0), it->second), line);
    }
    const QStringList everyOrder = receiveInEveryOrder(h);
    QVERIFY2(everyOrder.isEmpty(), qPrintable(everyOrder.join('\n')));
}

QTEST_MAIN(ReceiptOrdersPgTest)
#include "tst_receiptorders_pg.moc"
