/*
 * Runs a QtTest suite over the SQLite year and system templates. Before each test, init makes a
 * fresh TestProgramFolder and opens its copy of the year template. cleanup closes that connection
 * before the folder goes away. Tests that only inspect structure open the built templates
 * directly. Tests that write use the folder's copies, so each test starts from unchanged files.
 * The shared schemacheck routines run against the year copy. Other tests cover the column-fact
 * lookups, the agency flavour built in memory, and a repeated schema creation.
 */
#include "core/security/passwordhash.h"
#include "core/state/sharedstate.h"
#include "schemachecks.h"
#include "support/testenv.h"
#include "yeardata/schema/schema.h"

#include <QFileInfo>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace vx::schema;

namespace {

// One open SQLite connection, closed and removed with the object.
class Connection {
public:
    // The counter gives every connection a distinct name. QSqlDatabase needs this, because a test
    // holds the year connection and may open a second one at the same time. The result of open is
    // not checked here. init verifies isOpen for the year connection.
    explicit Connection(const QString& path) : name_(QStringLiteral("schema%1").arg(++count_)) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        db_.open();
    }
    ~Connection() {
        db_.close();
        // The handle is dropped before removeDatabase, so no QSqlDatabase still refers to the
        // connection when it is removed.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return db_; }

private:
    static inline int count_ = 0;
    QString name_;
    QSqlDatabase db_;
};

// Resolves to the build's template, not to the test folder's copy, so it is used only where
// nothing is written.
QString builtFile(const QString& name) {
    return vxtest::builtTemplate(name);
}

// Gives a literal for each column type. Every type other than text, date and date-time gets 99.
QString valueFor(const ColumnDef& column) {
    switch (column.type) {
        case ColumnType::Text:
            return QStringLiteral("'ZZ'");
        case ColumnType::Date:
            return QStringLiteral("'2099-01-01'");
        case ColumnType::DateTime:
            return QStringLiteral("'2099-01-01 08:00:00'");
        default:
            return QStringLiteral("99");
    }
}

// Inserts a row holding only the key columns; the last one may be varied.
bool insertKey(QSqlDatabase db, const TableDef& table, const QStringList& key, bool varyLast) {
    QStringList values;
    // Every key name must exist in the table, because findColumn's result is dereferenced without
    // a check.
    for (const QString& name : key) values << valueFor(*table.findColumn(name));
    // The varied value is 'ZY' for text, '2099-01-02' for any quoted date or date-time, and 98
    // otherwise. For example, a one-column numeric key is inserted as 99 and varied to 98.
    if (varyLast)
        values.last() =
            table.findColumn(key.last())->type == ColumnType::Text ? QStringLiteral("'ZY'")
            : values.last().startsWith(QLatin1Char('\''))          ? QStringLiteral("'2099-01-02'")
                                                                   : QStringLiteral("98");
    return schemacheck::run(
        db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table.name, key.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
}

// Names come from sqlite_master sorted by name, so callers compare them with sorted lists.
QStringList namesOf(QSqlDatabase db, const QString& type) {
    QStringList names;
    for (const QVariantList& row : schemacheck::rows(
             db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1' ORDER BY name")
                     .arg(type)))
        names << row.first().toString();
    return names;
}

}  // namespace

class TestSchema : public QObject {
    Q_OBJECT

private:
    // cleanup resets year_ before folder_, so the file is closed before its temporary folder is
    // removed.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    std::unique_ptr<Connection> year_;

    QSqlDatabase year() const { return year_->db(); }

private slots:
    // Runs before every test. A new folder means rows inserted by one test never reach the next.
    void init() {
        folder_ = std::make_unique<vxtest::TestProgramFolder>();
        year_ = std::make_unique<Connection>(folder_->file(QStringLiteral("ZRN_Data.MDB")));
        QVERIFY(year().isOpen());
    }
    void cleanup() {
        year_.reset();
        folder_.reset();
    }

    void templatesLieBesideTheExecutables_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("year") << "ZRN_Data.MDB";
        QTest::newRow("system") << "ZRN_System.MDB";
    }
    void templatesLieBesideTheExecutables() {
        QFETCH(QString, file);
        QVERIFY(QFileInfo(builtFile(file)).isFile());
        Connection connection(builtFile(file));
        // The built file must report the delete journal mode.
        QCOMPARE(schemacheck::rows(connection.db(), QStringLiteral("PRAGMA journal_mode"))
                     .first()
                     .first()
                     .toString(),
                 QStringLiteral("delete"));
    }

    void tablesMatchTheDefinition_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        // Each defined table becomes one data row, paired with the template that holds it: year
        // tables with ZRN_Data.MDB and system tables with ZRN_System.MDB.
        for (const TableDef& t : yearTables())
            QTest::newRow(qPrintable(t.name)) << "ZRN_Data.MDB" << t.name;
        for (const TableDef& t : systemTables())
            QTest::newRow(qPrintable(t.name)) << "ZRN_System.MDB" << t.name;
    }
    void tablesMatchTheDefinition() {
        QFETCH(QString, file);
        QFETCH(QString, table);
        const TableDef* def = findTable(table);
        QVERIFY(def);
        Connection connection(builtFile(file));
        // table_info gives, per column, its index, name, type, not-null flag, default and key
        // position. The loop reads the name, the type, the default and the key position.
        const auto info =
            schemacheck::rows(connection.db(), QStringLiteral("PRAGMA table_info(%1)").arg(table));
        const auto columns = def->columnsFor(Flavour::Access);
        QCOMPARE(info.size(), static_cast<qsizetype>(columns.size()));
        for (size_t i = 0; i < columns.size(); ++i) {
            const QVariantList& row = info.at(static_cast<qsizetype>(i));
            const ColumnDef& column = *columns[i];
            QCOMPARE(row.at(1).toString(), column.name);
            if (column.type == ColumnType::Text)
                QCOMPARE(row.at(2).toString(), QStringLiteral("VARCHAR(%1)").arg(column.length));
            // A column without a default reads back as NULL, which converts to the empty string
            // expected here.
            QCOMPARE(row.at(4).toString(),
                     column.defaultValue ? QString::number(*column.defaultValue) : QString());
            // The primary key position, 0 outside the key.
            QCOMPARE(row.at(5).toInt(), static_cast<int>(def->key.indexOf(column.name) + 1));
        }
    }

    // Each template holds exactly its defined tables. The year file has exactly 15 views, and the
    // system file has none.
    void filesHoldNothingElse() {
        Connection system(builtFile(QStringLiteral("ZRN_System.MDB")));
        QStringList expected;
        for (const TableDef& t : yearTables()) expected << t.name;
        expected.sort();
        QCOMPARE(namesOf(year(), QStringLiteral("table")), expected);
        QStringList views = yearViewNames();
        views.sort();
        QCOMPARE(namesOf(year(), QStringLiteral("view")), views);
        QCOMPARE(views.size(), 15);
        expected.clear();
        for (const TableDef& t : systemTables()) expected << t.name;
        expected.sort();
        QCOMPARE(namesOf(system.db(), QStringLiteral("table")), expected);
        QVERIFY(namesOf(system.db(), QStringLiteral("view")).isEmpty());
    }

    void headerRowsDefaultToLive() { schemacheck::headerRowsDefaultToLive(year()); }

    void keysRejectDuplicates_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        for (const TableDef& t : yearTables())
            if (!t.key.isEmpty()) QTest::newRow(qPrintable(t.name)) << "ZRN_Data.MDB" << t.name;
        for (const TableDef& t : systemTables())
            if (!t.key.isEmpty()) QTest::newRow(qPrintable(t.name)) << "ZRN_System.MDB" << t.name;
    }
    // The first insert must succeed and an identical one must fail. A row that differs only in the
    // last column must succeed.
    void keysRejectDuplicates() {
        QFETCH(QString, file);
        QFETCH(QString, table);
        const TableDef& def = *findTable(table);
        Connection connection(folder_->file(file));
        QStringList key = def.key;
        for (const QStringList& unique : def.uniques)
            key += unique;  // FormProperties needs its Name
        QVERIFY(insertKey(connection.db(), def, key, false));
        QVERIFY(!insertKey(connection.db(), def, key, false));
        // With unique sets appended, the last column belongs to a unique set and the primary key
        // stays the same. A varied row would still collide, so this step runs only for tables
        // without unique sets.
        if (def.uniques.isEmpty()) QVERIFY(insertKey(connection.db(), def, key, true));
    }

    void privilegeNamesAreUnique() {
        Connection system(folder_->file(QStringLiteral("ZRN_System.MDB")));
        // Name must be unique, and the seeded FormUsers row already exists, so a new ID with that
        // Name is refused.
        QVERIFY(!schemacheck::run(system.db(),
                                  QStringLiteral("INSERT INTO FormProperties (ID, Name, FldName) "
                                                 "VALUES (999, 'FormUsers', 'Form1')")));
    }

    void keyColumnsRefuseNull() {
        QVERIFY(!schemacheck::run(year(),
                                  QStringLiteral("INSERT INTO Users (UserName) VALUES (NULL)")));
        // IDCardNumber is left out of the key, so it is NULL, and the insert must be refused.
        QVERIFY(!schemacheck::run(
            year(), QStringLiteral("INSERT INTO InpatientHdr (TransactionNumber, "
                                   "MainHospitalCode, SubHospitalCode) VALUES (1, 'M', 'S')")));
    }

    void everyViewRuns() { schemacheck::everyViewRuns(year()); }
    void outpatientDuplicateView() { schemacheck::outpatientDuplicateView(year()); }
    void topListKeepsTies() { schemacheck::topListKeepsTies(year()); }
    void chronicViews() { schemacheck::chronicViews(year()); }
    void monthlySummary() { schemacheck::monthlySummary(year()); }

    void supervisorStartsWithHashedSetting() {
        schemacheck::supervisorRows(year());
        const QString stored =
            schemacheck::rows(year(), QStringLiteral("SELECT Password FROM Users"))
                .first()
                .first()
                .toString();
        // The stored value must be a hash that the initial password verifies.
        QVERIFY(vx::IsPasswordHash(stored));
        QCOMPARE(vx::state().SupervisorInitialPassword, QStringLiteral("SUPERVISOR"));
        QVERIFY(vx::VerifyPassword(vx::state().SupervisorInitialPassword, stored));
        // This hash is also verified by the lower-case password, while an extra character fails.
        QVERIFY(vx::VerifyPassword(QStringLiteral("supervisor"), stored));
        QVERIFY(!vx::VerifyPassword(QStringLiteral("SUPERVISOR1"), stored));
    }

    void privilegeColumnsMatchTheCatalogue() {
        Connection system(folder_->file(QStringLiteral("ZRN_System.MDB")));
        QSet<QString> userColumns;
        for (const QVariantList& row :
             schemacheck::rows(year(), QStringLiteral("PRAGMA table_info(UserPrivilege)")))
            userColumns << row.at(1).toString().toLower();
        QSet<QString> listed;
        for (const QVariantList& row : schemacheck::rows(
                 system.db(), QStringLiteral("SELECT ID, FldName FROM FormProperties"))) {
            // FldName values are lowered to match the lowered table_info names. Each one must name
            // a real UserPrivilege column.
            const QString column = row.at(1).toString().toLower();
            QVERIFY2(userColumns.contains(column), qPrintable(column));
            // Only rows with a positive ID count as listed on the privilege screen.
            if (row.at(0).toInt() > 0) listed << column;
        }
        // Every level column but Form0 can be set on the privilege screen.
        userColumns.remove(QStringLiteral("username"));
        userColumns.remove(QStringLiteral("form0"));
        QCOMPARE(listed, userColumns);
        const auto edits = schemacheck::rows(
            system.db(),
            QStringLiteral("SELECT Name, FldName FROM FormProperties WHERE Name IN "
                           "('FormEditICD10', 'FormEditICD9CM', "
                           "'FormEditCauseCode', 'FormEditSubCodeInvalid') ORDER BY Name"));
        QCOMPARE(edits.size(), 4);
        QCOMPARE(edits.at(0).at(1).toString(), QStringLiteral("Form14"));
        QCOMPARE(edits.at(1).at(1).toString(), QStringLiteral("Form14"));
        QCOMPARE(edits.at(2).at(1).toString(), QStringLiteral("Form15"));
        // Sorted by Name, the order is CauseCode, ICD10, ICD9CM, SubCodeInvalid, so only the
        // ICD9CM screen uses Form15.
        QCOMPARE(edits.at(3).at(1).toString(), QStringLiteral("Form14"));
        // Each of these forms must have exactly one row with a positive ID.
        for (const char* key :
             {"FormTemp", "FormDeleteGroup", "FormUsers", "FormUpdateMainHospital"})
            QCOMPARE(
                schemacheck::rows(system.db(), QStringLiteral("SELECT ID FROM FormProperties WHERE "
                                                              "Name = '%1' AND ID > 0")
                                                   .arg(QLatin1String(key)))
                    .size(),
                1);
    }

    void systemStartingRows() {
        Connection system(folder_->file(QStringLiteral("ZRN_System.MDB")));
        const auto levels = schemacheck::rows(
            system.db(),
            QStringLiteral("SELECT ReturnVal, English, Thai FROM SysPop WHERE PopName = "
                           "'Security' ORDER BY ReturnVal"));
        QCOMPARE(levels.size(), 4);
        // The four Security levels carry ReturnVal 0 to 3, each with both text columns filled.
        for (int level = 0; level < 4; ++level) {
            QCOMPARE(levels.at(level).at(0).toInt(), level);
            QVERIFY(!levels.at(level).at(1).toString().isEmpty());
            QVERIFY(!levels.at(level).at(2).toString().isEmpty());
        }
        const auto running =
            schemacheck::rows(system.db(), QStringLiteral("SELECT Numbers FROM Running"));
        // Running starts as a single row holding 0, and GroupList starts empty.
        QCOMPARE(running.size(), 1);
        QCOMPARE(running.first().first().toInt(), 0);
        QVERIFY(
            schemacheck::rows(system.db(), QStringLiteral("SELECT * FROM GroupList")).isEmpty());
    }

    void codeTablesComeNumbered_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("count");
        QTest::newRow("inpatient fees") << "MedicalServiceFee"
                                        << "MedicalServiceFeeCode" << 17;
        QTest::newRow("outpatient fees") << "MedicalOutpatientServiceFee"
                                         << "MedicalOutpatientServiceFeeCode" << 18;
        QTest::newRow("laboratories") << "Laboratory"
                                      << "LabCode" << 11;
        QTest::newRow("services") << "Services"
                                  << "ServiceCode" << 13;
    }
    void codeTablesComeNumbered() {
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(int, count);
        // Casting to INTEGER sorts "10" after "9". For example, the 17 inpatient fees must read
        // "1" to "17" in order, each with a description.
        const auto found = schemacheck::rows(
            year(), QStringLiteral("SELECT %2, Description FROM %1 ORDER BY CAST(%2 AS INTEGER)")
                        .arg(table, code));
        QCOMPARE(found.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(found.at(i).at(0).toString(), QString::number(i + 1));
            QVERIFY(!found.at(i).at(1).toString().isEmpty());
        }
    }

    void referenceRowsFit() {
        // Seeded values never exceed their columns' sizes.
        for (const SeedRows& seed : yearSeedRows(QStringLiteral("x"))) {
            const TableDef* def = findTable(seed.table);
            QVERIFY(def);
            const auto columns = def->columnsFor(Flavour::Access);
            // Row values line up with the Access-flavour column order, and only text columns are
            // measured against their length.
            for (const QVariantList& row : seed.rows)
                for (qsizetype i = 0; i < row.size(); ++i)
                    if (columns[size_t(i)]->type == ColumnType::Text)
                        QVERIFY2(
                            row.at(i).toString().size() <= columns[size_t(i)]->length,
                            qPrintable(seed.table + QLatin1Char('.') + columns[size_t(i)]->name));
        }
        QCOMPARE(schemacheck::rows(year(), QStringLiteral("SELECT * FROM DistributionType WHERE "
                                                          "DistributionTypeCode = '4'"))
                     .size(),
                 1);
        // The LEFT JOIN finds any province whose region is missing, and there must be none.
        QCOMPARE(schemacheck::rows(year(),
                                   QStringLiteral("SELECT p.ProvinceCode FROM Province p LEFT JOIN "
                                                  "Region r ON p.RegionCode = r.RegionCode WHERE "
                                                  "r.RegionCode IS NULL"))
                     .size(),
                 0);
    }

    void columnFacts_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("typeClass");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("ado");
        // Table and column names are given in mixed letter case, such as "icd10" and
        // "IDCardnumber", so the lookups are exercised with names that differ from the defined
        // case.
        QTest::newRow("chronic code of ICD10")
            << "icd10"
            << "CHRONICDISEASECODE" << int(TypeClass::Text) << 12 << 202;
        QTest::newRow("card number") << "ChronicPatient"
                                     << "IDCardnumber" << int(TypeClass::Text) << 13 << 202;
        QTest::newRow("visit moment") << "OutPatientHdr2"
                                      << "AdmitDate" << int(TypeClass::Date) << 0 << 7;
        QTest::newRow("date") << "InPatientHdr"
                              << "Outdate" << int(TypeClass::Date) << 0 << 7;
        QTest::newRow("amount") << "InpatientHdr"
                                << "GrandTotal" << int(TypeClass::Other) << 0 << 6;
        QTest::newRow("flag") << "InpatientHdr"
                              << "Deleted" << int(TypeClass::SmallInteger) << 0 << 2;
        QTest::newRow("byte") << "ICD10"
                              << "IsLocked" << int(TypeClass::TinyInteger) << 0 << 17;
        QTest::newRow("integer") << "OutpatientHdr2"
                                 << "NumofService" << int(TypeClass::Integer) << 0 << 3;
        QTest::newRow("single") << "ChronicDisease"
                                << "Point" << int(TypeClass::Other) << 0 << 4;
        QTest::newRow("system table") << "GroupList"
                                      << "DBName" << int(TypeClass::Text) << 10 << 202;
        QTest::newRow("agency code") << "Laboratory"
                                     << "LaboratoryCode" << int(TypeClass::Text) << 5 << 202;
        QTest::newRow("level") << "UserPrivilege"
                               << "Form14" << int(TypeClass::Integer) << 0 << 3;
        // An unknown table, an unknown column or an empty column name gives Missing, with 0 for
        // both length and ADO type.
        QTest::newRow("no table") << "NoSuch"
                                  << "Name" << int(TypeClass::Missing) << 0 << 0;
        QTest::newRow("no column") << "Users"
                                   << "NoSuch" << int(TypeClass::Missing) << 0 << 0;
        QTest::newRow("empty column") << "Users"
                                      << "" << int(TypeClass::Missing) << 0 << 0;
    }
    void columnFacts() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, typeClass);
        QFETCH(int, length);
        QFETCH(int, ado);
        QCOMPARE(int(columnTypeClass(table, column)), typeClass);
        QCOMPARE(columnTextLength(table, column), length);
        QCOMPARE(columnAdoType(table, column), ado);
    }

    void passwordColumnHoldsAHash() {
        // Password must be long enough to hold a hash, measured on a one-character password.
        QVERIFY(columnTextLength(QStringLiteral("Users"), QStringLiteral("Password")) >=
                vx::HashPassword(QStringLiteral("A")).size());
        QCOMPARE(columnTextLength(QStringLiteral("Users"), QStringLiteral("UserName")), 15);
    }

    void agencyFlavour() {
        // Each Connection builds a fresh in-memory database, so the agency schema is created on an
        // empty file.
        Connection memory(QStringLiteral(":memory:"));
        QString error;
        QVERIFY2(createYearSchemaSqlite(memory.db(), &error, Flavour::Agency), qPrintable(error));
        QStringList lab;
        for (const QVariantList& row :
             schemacheck::rows(memory.db(), QStringLiteral("PRAGMA table_info(Laboratory)")))
            lab << row.at(1).toString();
        QCOMPARE(lab, (QStringList{"LaboratoryCode", "Description"}));
        for (const char* table : {"ChronicPayment", "InpatientHdr", "OutpatientHdr"}) {
            QStringList columns;
            for (const QVariantList& row : schemacheck::rows(
                     memory.db(),
                     QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))))
                columns << row.at(1).toString();
            // In the agency flavour, each of these tables has the Access columns unchanged,
            // followed by exactly three added columns.
            QCOMPARE(columns.mid(columns.size() - 3),
                     (QStringList{"ReceiveDate", "ReceivedOnce", "OnTime"}));
            QCOMPARE(columns.mid(0, columns.size() - 3),
                     findTable(QLatin1String(table))->columnNames(Flavour::Access));
        }
        QVERIFY(schemacheck::run(memory.db(),
                                 QStringLiteral("INSERT INTO Laboratory VALUES ('X', 'a')")));
        // Laboratory's key rejects a second 'X' even when the description differs.
        QVERIFY(!schemacheck::run(memory.db(),
                                  QStringLiteral("INSERT INTO Laboratory VALUES ('X', 'b')")));
        schemacheck::everyViewRuns(memory.db());
    }

    void creatingOverAnExistingSchemaChangesNothing() {
        QString error;
        // Creating over an existing schema fails and reports an error. The seeded rows stay
        // unchanged: one user and 17 fees.
        QVERIFY(!createYearSchemaSqlite(year(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(schemacheck::rows(year(), QStringLiteral("SELECT * FROM Users")).size(), 1);
        QCOMPARE(
            schemacheck::rows(year(), QStringLiteral("SELECT * FROM MedicalServiceFee")).size(),
            17);
    }
};

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
