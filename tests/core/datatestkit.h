#pragma once

// Fixtures shared by the data-access and record-lock tests: year databases on
// both engines, fresh connections to look at what was stored, and a saver that
// follows the save pattern of the record windows.

#include "core/data/connections.h"
#include "core/data/dataaccess.h"
#include "core/data/fieldconvert.h"
#include "core/data/recordlocks.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/statusbar.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>

namespace datatest {

inline const char* kSavedText = "Saving.......Completed.";
inline const QString kSaveQuestionThai =
    "เรคคอร์ดมีผู้อื่นใช้งานอยู่. ไม่สมารถแก้ไขได้. ท่านต้องการทำอีกครั้งหรือไม่?";

// Runs statements on a connection of its own that is closed right after.
inline QList<QVariantList> peek(const QSqlDatabase& like, const QString& sql,
                                const QVariantList& values = {}) {
    const QString name = QStringLiteral("peek-") + QUuid::createUuid().toString();
    QList<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(like, name);
        if (!db.open()) qFatal("peek: cannot open: %s", qPrintable(db.lastError().text()));
        if (db.driverName() == "QPSQL") {
            QSqlQuery path(db);
            QSqlQuery current(like);
            current.exec("SHOW search_path");
            current.next();
            path.exec("SET search_path TO " + current.value(0).toString());
        }
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant& v : values) query.addBindValue(v);
        if (!query.exec())
            qFatal("peek: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row.append(query.value(i).isNull() ? QVariant() : query.value(i));
            rows.append(row);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

inline QVariant peekOne(const QSqlDatabase& like, const QString& sql,
                        const QVariantList& values = {}) {
    const QList<QVariantList> rows = peek(like, sql, values);
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

inline void run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        qFatal("run: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// A year database file made from statements, opened as DataConnection.
class SqliteYear {
public:
    explicit SqliteYear(const QStringList& schema, int busyTimeoutMs = 300) : busy_(busyTimeoutMs) {
        path_ = dir_.filePath("ZRN_Data.mdb");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
            db.setDatabaseName(path_);
            db.open();
            for (const QString& sql : schema) run(db, sql);
            db.close();
        }
        QSqlDatabase::removeDatabase("make");
        open();
    }
    ~SqliteYear() { vx::CloseConnection(vx::kDataConnection); }
    void open() {
        vx::SqliteOpenOptions options;
        options.busyTimeoutMs = busy_;
        vx::OpenSqliteConnection(vx::kDataConnection, path_, options);
    }
    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString path_;
    int busy_;
};

// A schema of its own on the test server, first on DataConnection's search path.
class PgYear {
public:
    explicit PgYear(const QStringList& schema) {
        const vxtest::PgServer server = vxtest::pgServer();
        target_.host = server.host;
        target_.port = server.port;
        target_.user = server.user;
        target_.password = server.password;
        target_.database = server.database;
        target_.schema = QStringLiteral("y") +
                         QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
        target_.lockWaitMs = 300;
        vx::PgTarget plain = target_;
        plain.schema.clear();
        QSqlDatabase admin = vx::OpenPgConnection("pgadmin", plain);
        run(admin, "SET client_min_messages = warning");
        run(admin, "CREATE SCHEMA \"" + target_.schema + "\"");
        run(admin, "SET search_path TO \"" + target_.schema + "\"");
        for (const QString& sql : schema) run(admin, sql);
        admin = QSqlDatabase();
        vx::CloseConnection("pgadmin");
        vx::OpenPgConnection(vx::kDataConnection, target_);
    }
    ~PgYear() {
        vx::CloseConnection(vx::kDataConnection);
        vx::PgTarget plain = target_;
        plain.schema.clear();
        {
            QSqlDatabase admin = vx::OpenPgConnection("pgadmin", plain);
            run(admin, "SET client_min_messages = warning");
            run(admin, "DROP SCHEMA \"" + target_.schema + "\" CASCADE");
        }
        vx::CloseConnection("pgadmin");
    }
    const vx::PgTarget& target() const { return target_; }

private:
    vx::PgTarget target_;
};

// Another workstation's connection to the same database.
class OtherUser {
public:
    explicit OtherUser(const QString& name = "other") : name_(name) {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(vx::DataConnection(), name_);
        db.open();
        if (db.driverName() == "QPSQL") {
            QSqlQuery current(vx::DataConnection());
            current.exec("SHOW search_path");
            current.next();
            run(db, "SET search_path TO " + current.value(0).toString());
        }
    }
    ~OtherUser() {
        release();
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    void exec(const QString& sql) { run(db(), sql); }
    void release() {
        if (!held_) return;
        held_ = false;
        QSqlQuery query(db());
        query.exec("COMMIT");
    }
    // Holds the write lock of an SQLite file.
    void holdFile() {
        exec("BEGIN IMMEDIATE");
        held_ = true;
    }
    // Holds rows on the server, or a read lock on an SQLite file.
    void holdWith(const QStringList& statements) {
        exec("BEGIN");
        for (const QString& sql : statements) exec(sql);
        held_ = true;
    }

private:
    QString name_;
    bool held_ = false;
};

// Calls action when the status bar says the system waits for a lock, the moment
// before the user is asked to retry.
class OnLocking {
public:
    explicit OnLocking(std::function<void()> action) {
        vx::StatusPanels::attach([action](int panel, const QString& text) {
            if (panel == 2 && text == vx::state().MsgLocking.pick()) action();
        });
    }
    ~OnLocking() { vx::StatusPanels::attach({}); }
};

inline const QStringList kNumberingSchema{
    "CREATE TABLE GenerateTransaction (TableName VARCHAR(50), MainHospitalCode VARCHAR(10), "
    "SubHospitalCode VARCHAR(10), TransactionNumber INTEGER, PRIMARY KEY (TableName, "
    "MainHospitalCode))",
    "CREATE TABLE Visit (TransactionNumber INTEGER NOT NULL, MainHospitalCode VARCHAR(10) NOT "
    "NULL, "
    "SubHospitalCode VARCHAR(10) NOT NULL, IDCardNumber VARCHAR(13) NOT NULL, Payload VARCHAR(100) "
    "CHECK (length(Payload) <= 100), "
    "PRIMARY KEY (TransactionNumber, MainHospitalCode, SubHospitalCode, IDCardNumber))"};

// The last number given to the outpatient visits of the hospital.
inline int numbering(const QString& code) {
    return peekOne(vx::DataConnection(),
                   "SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = "
                   "'Outpatient' AND MainHospitalCode = ?",
                   {code})
        .toInt();
}

inline int visits() {
    return peekOne(vx::DataConnection(), "SELECT count(*) FROM Visit").toInt();
}

// Saves a new visit as the record windows do: one transaction; a step that fails
// goes to HandleDataError, whose 0 repeats the step. afterStep runs after each
// step that succeeded. The new number, or -1 when the save failed.
inline int saveNewVisit(const QString& code, const QString& idCard, const QString& payload,
                        const std::function<void(int step)>& afterStep = {}) {
    enum { Begin, Read, AddNew, Number, Write, Commit, Done };
    vx::Recordset visit;
    int number = 0;
    int step = Begin;
    while (step != Done) {
        try {
            const QSqlDatabase db = vx::DataConnection();
            switch (step) {
                case Begin:
                    vx::BeginWriteTransaction(db);
                    break;
                case Read:
                    vx::OpenRecordset(
                        db, visit,
                        "SELECT * FROM Visit WHERE TransactionNumber = ? AND MainHospitalCode = ? "
                        "AND SubHospitalCode = ? AND IDCardNumber = ?",
                        {0, code, code, idCard});
                    break;
                case AddNew:
                    if (!vx::AddNewWithRetry(visit)) return -1;
                    break;
                case Number:
                    number = vx::NextTransactionNumber("Outpatient", code);
                    break;
                case Write:
                    vx::SetFieldValue(visit, "TransactionNumber", number);
                    vx::SetFieldValue(visit, "MainHospitalCode", code);
                    vx::SetFieldValue(visit, "SubHospitalCode", code);
                    vx::SetFieldValue(visit, "IDCardNumber", idCard);
                    vx::SetFieldValue(visit, "Payload", payload);
                    visit.update();
                    break;
                case Commit:
                    vx::CommitWriteTransaction(db);
                    break;
            }
            if (afterStep) afterStep(step);
            ++step;
        } catch (const vx::DataError& error) {
            if (vx::HandleDataError(error) != 0) return -1;
        }
    }
    vx::ShowStatusMessage(QString::fromLatin1(kSavedText));
    return number;
}

// The first save of the hospital creates its numbering row with number 1; the
// next save takes 2.
inline void checkFirstNumbers(const QString& code) {
    QCOMPARE(saveNewVisit(code, "A", "first"), 1);
    QCOMPARE(peek(vx::DataConnection(),
                  "SELECT TableName, MainHospitalCode, SubHospitalCode, TransactionNumber "
                  "FROM GenerateTransaction"),
             (QList<QVariantList>{{"Outpatient", code, code, 1}}));
    QCOMPARE(saveNewVisit(code, "A", "second"), 2);
}

// Writes new visits of the hospital in batch mode in one transaction, numbered
// from firstNumber; a step that fails goes to HandleDataError, whose 0 repeats
// it. True when the transaction was committed.
inline bool saveBatch(const QString& code, const QStringList& idCards, int firstNumber) {
    enum { Begin, Stage, Write, Commit, Done };
    vx::Recordset visit;
    int step = Begin;
    while (step != Done) {
        try {
            const QSqlDatabase db = vx::DataConnection();
            switch (step) {
                case Begin:
                    vx::BeginWriteTransaction(db);
                    break;
                case Stage:
                    vx::OpenRecordset(db, visit, "SELECT * FROM Visit WHERE 1=2");
                    visit.setBatchMode(true);
                    for (int i = 0; i < idCards.size(); ++i) {
                        visit.addNew();
                        vx::SetFieldValue(visit, "TransactionNumber", firstNumber + i);
                        vx::SetFieldValue(visit, "MainHospitalCode", code);
                        vx::SetFieldValue(visit, "SubHospitalCode", code);
                        vx::SetFieldValue(visit, "IDCardNumber", idCards[i]);
                        vx::SetFieldValue(visit, "Payload", "batch");
                        visit.update();
                    }
                    break;
                case Write:
                    visit.updateBatch();
                    break;
                case Commit:
                    vx::CommitWriteTransaction(db);
                    break;
            }
            ++step;
        } catch (const vx::DataError& error) {
            if (vx::HandleDataError(error) != 0) return false;
        }
    }
    return visit.pendingRows() == 0;
}

// The expressions the views are written with give the same answers on DataConnection's engine.
inline void checkDialectExpressions() {
    const QSqlDatabase db = vx::DataConnection();
    const vx::SqlDialect dialect(db);
    const QString codes =
        "(SELECT '10' AS Code UNION ALL SELECT '9' UNION ALL SELECT '035' UNION ALL SELECT 'A1' "
        "UNION ALL SELECT '') AS T";
    QCOMPARE(peek(db, "SELECT Code FROM " + codes + " WHERE " + dialect.numericValue("Code") +
                          " IS NOT NULL ORDER BY " + dialect.numericValue("Code")),
             (QList<QVariantList>{{"9"}, {"10"}, {"035"}}));
    QCOMPARE(peekOne(db, "SELECT count(*) FROM " + codes + " WHERE " +
                             dialect.numericValue("Code") + " IS NULL")
                 .toInt(),
             2);
    QCOMPARE(peekOne(db, "SELECT " + dialect.monthOf(dialect.isSqlite()
                                                         ? "'2024-11-05 10:30:00'"
                                                         : "TIMESTAMP '2024-11-05 10:30:00'"))
                 .toInt(),
             11);
    QCOMPARE(peekOne(db, "SELECT " + dialect.sumAmount("A") +
                             " FROM (SELECT 0.1 AS A UNION ALL SELECT 0.2) AS T")
                 .toString(),
             QString("0.3"));
}

// Cases of the data-access helpers that both engines run, on a table Patient
// (IDCardNumber text key of 13, FullName, Note, Visits) that holds one row,
// '1000000000001'.
namespace patient {

inline const QString kHostile[] = {
    "O'Brien",     "say \"hi\"",   "100% sure_", "สมชาย ใจดี", "'; DROP TABLE Patient; --",
    "back\\slash", "x' OR '1'='1", "$1 $$ ?"};

inline void writeNew(const QString& id, const QString& column, const QVariant& value) {
    vx::Recordset patient;
    vx::OpenRecordset(vx::DataConnection(), patient, "SELECT * FROM Patient WHERE IDCardNumber = ?",
                      {id});
    patient.addNew();
    vx::SetFieldValue(patient, "IDCardNumber", id);
    if (!column.isEmpty()) vx::SetFieldValue(patient, column, value);
    patient.update();
}

inline void checkNullReadsAs(const QString& column, const QVariant& expected) {
    vx::Recordset patient;
    QCOMPARE(vx::OpenRecordset(vx::DataConnection(), patient, "SELECT * FROM Patient"), 1);
    const QVariant value = vx::GetFieldValue(patient, column);
    QCOMPARE(value.metaType(), expected.metaType());
    QCOMPARE(value, expected);
}

inline void checkHostileValuesRoundTrip() {
    const QSqlDatabase db = vx::DataConnection();
    for (const QString& value : kHostile) {
        const QString id = value.left(13);
        writeNew(id, "FullName", value);
        QVERIFY2(vx::RecordExists("Patient", "FullName", value), qPrintable(value));
        QVERIFY(vx::RecordExists("Patient", "IDCardNumber", id, "FullName = ?", {value}));
        QVERIFY(!vx::RecordExists("Patient", "FullName", value + "%"));

        QVERIFY(vx::LoadCurrentRow("SELECT FullName FROM Patient WHERE IDCardNumber = ?", {id}));
        QCOMPARE(vx::state().CurrentRow.value(0).toString(), value);

        vx::Recordset patient;
        vx::OpenRecordset(db, patient, "SELECT * FROM Patient WHERE FullName = ?", {value});
        QCOMPARE(patient.recordCount(), 1);
        vx::SetFieldValue(patient, "Note", value + value);
        patient.update();
        QCOMPARE(peekOne(db, "SELECT Note FROM Patient WHERE IDCardNumber = ?", {id}).toString(),
                 value + value);
    }
    for (const QString& value : kHostile)
        vx::DeleteQueryRows("SELECT * FROM Patient WHERE FullName = ?", {value});
    QCOMPARE(peekOne(db, "SELECT count(*) FROM Patient").toInt(), 1);
}

// Text keeps to its column's declared size the same on both engines, counted
// in characters (Thai letters and marks one each, a pair of surrogates one): a
// text beyond it is refused before the engine sees it, naming the column and
// the value, and nothing is cut; a text of the full size is stored whole. A
// code (a key here) holding a control character is refused too; other text
// loses its NUL characters.
inline void checkTextKeepsToItsColumn() {
    const QSqlDatabase db = vx::DataConnection();
    const int before = peekOne(db, "SELECT count(*) FROM Patient").toInt();
    const auto stored = [&](const QString& id) {
        return peekOne(db, "SELECT FullName FROM Patient WHERE IDCardNumber = ?", {id}).toString();
    };
    const QString thai = QString("น้ำ").repeated(20);  // 60 characters: letters and marks
    const QString emoji = QString(58, 'e') + QString::fromUtf8("\U0001F600\U0001F600");
    writeNew("1000000000002", "FullName", thai);
    QCOMPARE(stored("1000000000002"), thai);
    writeNew("1000000000003", "FullName", emoji);
    QCOMPARE(stored("1000000000003"), emoji);
    writeNew("1000000000004", "FullName", QString("a") + QChar(0) + "b");
    QCOMPARE(stored("1000000000004"), QString("ab"));
    for (const QString& text : {QString(5000, 'n'), thai + "x", emoji + "x"}) {
        vx::state().LanguageFlag = 1;
        try {
            writeNew("1000000000005", "FullName", text);
            QFAIL("an over-long text was stored");
        } catch (const vx::DataError& error) {
            QCOMPARE(error.number(), 3163);
            QVERIFY2(error.description().contains("'" + vx::ShownValue(text) + "'"),
                     qPrintable(error.description()));
            QVERIFY2(error.description().contains("ยาวเกิน 60 ตัวอักษร"),
                     qPrintable(error.description()));
            // The server names its columns in lower case.
            QVERIFY2(error.description().contains("FullName", Qt::CaseInsensitive),
                     qPrintable(error.description()));
        }
    }
    const QString refused[] = {QString(200, '1'), QString("12345") + QChar(0), QString("1234\t5"),
                               QString("99\n")};
    for (const QString& code : refused) {
        qint32 number = 0;
        try {
            writeNew(code, "FullName", "x");
        } catch (const vx::DataError& error) {
            number = error.number();
        }
        QCOMPARE(number, vx::DataErrorNumber::ProviderFailed);
    }
    QCOMPARE(peekOne(db, "SELECT count(*) FROM Patient").toInt(), before + 3);
    vx::DeleteQueryRows("SELECT * FROM Patient WHERE IDCardNumber IN (?, ?, ?)",
                        {"1000000000002", "1000000000003", "1000000000004"});
}

inline void checkFieldTextLength(const QString& field, int length) {
    vx::Recordset patient;
    vx::OpenRecordset(vx::DataConnection(), patient, "SELECT * FROM Patient WHERE 1=2");
    QCOMPARE(vx::FieldTextLength(patient, field), length);
}

// A view is made once; a second one of the name is refused with a warning.
// A new row under a key the table holds already: the clerk reads first, in
// the program's language, that the key repeats and what to do; the engine's
// own text follows, and the number the save paths act on is kept.
// thaiFirst/englishFirst: the first line in each language.
inline void checkRepeatedKeyIsToldFirst(const QString& thaiFirst, const QString& englishFirst,
                                        const QString& engineWords) {
    for (const int language : {1, 0}) {
        vx::state().LanguageFlag = language;
        try {
            writeNew("1000000000001", "FullName", "again");
            QFAIL("a repeated key was stored");
        } catch (const vx::DataError& error) {
            const QString text = error.description();
            QCOMPARE(text.section('\n', 0, 0), language == 1 ? thaiFirst : englishFirst);
            QVERIFY2(text.section('\n', 1).contains(engineWords), qPrintable(text));
            QCOMPARE(error.number(), vx::DataErrorNumber::ProviderFailed);
        }
    }
    vx::state().LanguageFlag = 1;
    QCOMPARE(peekOne(vx::DataConnection(), "SELECT count(*) FROM Patient").toInt(), 1);
}

inline void checkViews(vxtest::PromptScript& script) {
    const QSqlDatabase db = vx::DataConnection();
    script.box("Ok");
    QVERIFY(!vx::ViewExists(db, "vwNames"));
    QVERIFY(vx::CreateView(db, "vwNames", "SELECT FullName FROM Patient WHERE Visits > 0"));
    QVERIFY(vx::ViewExists(db, "VWNAMES"));
    QVERIFY(!vx::CreateView(db, "vwNames", "SELECT 1"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("vwNames"));
    QVERIFY2(script.last().text.startsWith("Unexpected error - -2147217900\r\n\r\n"),
             qPrintable(script.last().text));
}

}  // namespace patient

}  // namespace datatest
