// Prints how fast saves draw transaction numbers and how fast RecordExists
// looks rows up, on an SQLite year file with the rollback journal.

#include "core/data/connections.h"
#include "core/data/dataaccess.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace vx;

namespace {

void createSchema(const QString& path) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(
            QStringLiteral("CREATE TABLE GenerateTransaction (TableName VARCHAR(50), "
                           "MainHospitalCode VARCHAR(10), "
                           "SubHospitalCode VARCHAR(10), TransactionNumber INTEGER, "
                           "PRIMARY KEY (TableName, MainHospitalCode))"));
        q.exec(QStringLiteral(
            "CREATE TABLE Visit (TransactionNumber INTEGER, MainHospitalCode VARCHAR(10), "
            "SubHospitalCode VARCHAR(10), IDCardNumber VARCHAR(13), Amount CURRENCY, "
            "PRIMARY KEY (TransactionNumber, MainHospitalCode, SubHospitalCode, IDCardNumber))"));
        q.exec(QStringLiteral(
            "CREATE TABLE Patient (IDCardNumber VARCHAR(13) PRIMARY KEY, FullName VARCHAR(60))"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
}

void report(const char* what, int count, qint64 ms) {
    std::printf("%-52s %8d in %6lld ms  %10.0f per second\n", what, count,
                static_cast<long long>(ms), ms > 0 ? count * 1000.0 / ms : 0.0);
}

void benchSaves(int count) {
    const QString code = QStringLiteral("111111111");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const QSqlDatabase db = DataConnection();
        BeginWriteTransaction(db);
        Recordset visit;
        OpenRecordset(db, visit, QStringLiteral("SELECT * FROM Visit WHERE 1=2"));
        AddNewWithRetry(visit);
        const qint32 number = NextTransactionNumber(QStringLiteral("Outpatient"), code);
        SetFieldValue(visit, QStringLiteral("TransactionNumber"), number);
        SetFieldValue(visit, QStringLiteral("MainHospitalCode"), code);
        SetFieldValue(visit, QStringLiteral("SubHospitalCode"), code);
        SetFieldValue(visit, QStringLiteral("IDCardNumber"), QString::number(i));
        SetFieldValue(visit, QStringLiteral("Amount"), 123.456);
        visit.update();
        CommitWriteTransaction(db);
    }
    report("saves (numbered, one transaction each, synced)", count, timer.elapsed());
}

void benchRecordExists(int rows, int lookups) {
    const QSqlDatabase db = DataConnection();
    BeginWriteTransaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Patient VALUES (?, ?)"));
    for (int i = 0; i < rows; ++i) {
        insert.addBindValue(QString::number(1000000000000LL + i));
        insert.addBindValue(QStringLiteral("ผู้ป่วย ") + QString::number(i));
        insert.exec();
    }
    CommitWriteTransaction(db);
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int i = 0; i < lookups; ++i) {
        const qint64 id = 1000000000000LL + QRandomGenerator::global()->bounded(rows * 2);
        if (RecordExists(QStringLiteral("Patient"), QStringLiteral("IDCardNumber"),
                         QString::number(id)))
            ++found;
    }
    char label[96];
    std::snprintf(label, sizeof label, "RecordExists on %d rows (%d%% found)", rows,
                  found * 100 / lookups);
    report(label, lookups, timer.elapsed());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    InitMessages();
    InitGlobals(kEditionNetwork, dir.path());
    const QString path = dir.filePath(QStringLiteral("ZRN_Data.mdb"));
    createSchema(path);
    OpenSqliteConnection(kDataConnection, path);
    benchSaves(500);
    benchRecordExists(100000, 20000);
    CloseConnection(kDataConnection);
    return 0;
}
