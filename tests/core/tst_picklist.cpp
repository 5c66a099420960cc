/*
 * Tests the pick list, the frmEditPopUp window that ShowPickList opens over a query, from three
 * sides. First, the search and filter rules (SearchValue, MakeFilterCondition, BuildPickStatement)
 * are tested without a window. Second, the window is driven through PromptScript, which runs each
 * queued dialog callback or prompt answer as the list shows it. Third, the row stores
 * PickRowsModel and PickCells are read page by page on SQLite and, when a server is at hand,
 * PostgreSQL. initTestCase opens the system and data connections; init resets the shared state
 * each test reads. Every script must end finished, so a prompt that never came fails the test.
 */
#include "core/data/columnfacts.h"
#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/files/reporthandoff.h"
#include "core/picklist/frmeditpopup.h"
#include "core/picklist/pickcells.h"
#include "core/picklist/picklist.h"
#include "core/picklist/pickquery.h"
#include "core/picklist/pickrows.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vx;
using namespace vx::picklist;

namespace {

// The statement most tests list. Its ORDER BY gives kAllCodes, the order an unfiltered or expanded
// list must show.
const QString kCodesSql = "SELECT Code, Name, Amount, Qty, Visit, Note FROM Codes ORDER BY Code";
const QStringList kAllCodes{"A01", "B123", "B2", "C9", "D'1"};
// Grid column indexes, in the order of the SELECT.
enum Column { ColCode, ColName, ColAmount, ColQty, ColVisit, ColNote };

// English caption first, Thai second. With LanguageFlag 1, which init sets, the window shows the
// Thai caption.
const QList<QStringList> kCaptions{{"Code", "รหัส"},  {"Name", "ชื่อ"},   {"Amount", "จำนวนเงิน"},
                                   {"Qty", "จำนวน"}, {"Visit", "วันที่"}, {"Note", "หมายเหตุ"}};

// ShowPickList's arguments as most tests pass them. Left and top are in twips, so 1500 is 100
// pixels. The key FormTemp maps to a privilege the clerk holds. An empty connection reads the data
// connection.
struct PickArgs {
    QString sql = kCodesSql;
    bool allowNewEdit = true;
    QList<QStringList> captions = kCaptions;
    int lastColumn = 5;
    double left = 1500;
    double top = 1500;
    QString key = "FormTemp";
    QString connection;
};

// Always passes the six field names of Codes, even for other statements. Returns ShowPickList's
// closing word and fills row when OK or EDIT chooses one.
QString pick(QVariantList& row, const PickArgs& args = {}) {
    QStringList fieldNames{"Code", "Name", "Amount", "Qty", "Visit", "Note"};
    return ShowPickList(args.allowNewEdit, args.sql, fieldNames, row, args.captions, true,
                        args.lastColumn, args.left, args.top, args.key, "typed", args.connection);
}

// Aborts the run when a named control is missing, so a renamed control shows up as one clear
// failure rather than a null pointer.
template <typename T>
T* control(QDialog* d, const QString& name) {
    T* widget = d->findChild<T*>(name);
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
}

// The window's controls are found by object name.
QTableView* grid(QDialog* d) {
    return control<QTableView>(d, "TableData");
}
QLineEdit* searchBox(QDialog* d) {
    return control<QLineEdit>(d, "TextSearch");
}
void press(QDialog* d, const QString& button) {
    control<QPushButton>(d, button)->click();
}
// -1 when no cell is current.
int currentRow(QDialog* d) {
    return grid(d)->currentIndex().row();
}

// Texts of one column over the rows the model holds now. For a paged list this can be fewer than
// the statement returns.
QStringList columnTexts(QDialog* d, int column) {
    QStringList texts;
    const QAbstractItemModel* model = grid(d)->model();
    for (int r = 0; r < model->rowCount(); ++r)
        texts.append(model->index(r, column).data().toString());
    return texts;
}

// Clicks the middle of the column's header section. That makes the column the search column: the
// caption label changes and the search box takes the current row's value.
void clickHeader(QDialog* d, int column) {
    QHeaderView* header = grid(d)->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The header click comes first because it refills the search box; the text set afterwards is what
// the search uses.
void setSearch(QDialog* d, int column, const QString& op, const QString& text,
               const QString& text2 = {}) {
    clickHeader(d, column);
    control<QComboBox>(d, "OperatorList")->setCurrentText(op);
    searchBox(d)->setText(text);
    control<QLineEdit>(d, "TextSearch2")->setText(text2);
}

// As the platform delivers it: a click, then the double click.
void doubleClick(QWidget* widget, const QPoint& at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

// Down in the search box moves the current row one down and stops at the last row.
void moveDown(QDialog* d, int times) {
    for (int i = 0; i < times; ++i) QTest::keyClick(searchBox(d), Qt::Key_Down);
}

// Twips to pixels at 15 twips a pixel, rounded: (45, 45, 5910, 2565) gives (3, 3, 394, 171).
QRect twipsRect(int left, int top, int width, int height) {
    return QRect(qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0),
                 qRound(height / 15.0));
}

// Prepares the statement and binds each value in order. Any failure aborts the run, since later
// checks on a half-built table would mislead.
void exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec()) qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

}  // namespace

class PickListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void searchValuesConvertByColumnKind_data();
    void searchValuesConvertByColumnKind();
    void filterStatementBindsEveryValue();
    void likeTreatsBackslashAlikeOnBothEngines();

    void refusedPrivilegeShowsNoWindow();
    void closingWordsAndChosenRow_data();
    void closingWordsAndChosenRow();
    void loadFillsControlsAndEmptiesSlots();
    void buttonsFollowRowsAndAllowNewEdit_data();
    void buttonsFollowRowsAndAllowNewEdit();
    void placementCorrectsForScreen_data();
    void placementCorrectsForScreen();
    void popupContextWidensOnce_data();
    void popupContextWidensOnce();
    void captionsShorterThanColumns_data();
    void captionsShorterThanColumns();
    void operatorListEnablesSecondValueForBetween();
    void storedDatesShowInTheUsersFormat_data();
    void storedDatesShowInTheUsersFormat();
    void columnsFitTheirCaptions();

    void findMovesToFirstMatch_data();
    void findMovesToFirstMatch();
    void filterKeepsOnlyMatchingRows_data();
    void filterKeepsOnlyMatchingRows();
    void filtersAccumulateUntilExpand();
    void sortOrdersBySearchColumn();

    void searchBoxKeys();
    void gridHeaderAndCells();
    void doubleClickChoosesOnlyDataRows();
    void printAsksFirst_data();
    void printAsksFirst();
    void otherConnectionsAndUnopenableQueries();
    void largeTableFindsAndFilters();
    void pagesListEveryRowOnce_data();
    void pagesListEveryRowOnce();
    void findReadsOnIntoLaterRows_data();
    void findReadsOnIntoLaterRows();
    void rowsChangedBetweenReadsListOnce_data();
    void rowsChangedBetweenReadsListOnce();
    void scrollingPastTheFirstPageShowsEveryRow();
    void restOfTheListUnread_data();
    void restOfTheListUnread();
    void cellsGiveBackWhatTheyWereGiven_data();
    void cellsGiveBackWhatTheyWereGiven();
    void listKeepsEachValueAsTheDatabaseGivesIt_data();
    void listKeepsEachValueAsTheDatabaseGivesIt();

private:
    QSqlDatabase pagedRows(const QString& engine, const QString& keys);
    void onBothEngines(const char* column, const QStringList& cases);

    // Held for the whole run so the program folder and the database files behind the shared
    // connections outlive every test.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    QTemporaryDir files_;
};

void PickListTest::initTestCase() {
    // The program folder is created first, before the connections that the tests share.
    folder_ = std::make_unique<vxtest::TestProgramFolder>();
    QSqlDatabase system = QSqlDatabase::addDatabase("QSQLITE", kSystemConnection);
    system.setDatabaseName(files_.filePath("system.db"));
    QVERIFY(system.open());
    // FormProperties maps a privilege key to a UserPrivilege column: FormTemp to Form1, which
    // CLERK holds (1), and FormPhysician to Form2, which CLERK lacks (0).
    exec(system, "CREATE TABLE FormProperties (Name TEXT, FldName TEXT)");
    exec(system,
         "INSERT INTO FormProperties VALUES ('FormTemp', 'Form1'), ('FormPhysician', 'Form2')");

    QSqlDatabase data = QSqlDatabase::addDatabase("QSQLITE", kDataConnection);
    data.setDatabaseName(files_.filePath("data.db"));
    QVERIFY(data.open());
    exec(data, "CREATE TABLE Users (UserName TEXT, Password TEXT)");
    exec(data, "INSERT INTO Users VALUES ('CLERK', 'PW')");
    exec(data, "CREATE TABLE UserPrivilege (UserName TEXT, Form1 INTEGER, Form2 INTEGER)");
    exec(data, "INSERT INTO UserPrivilege VALUES ('CLERK', 1, 0)");
    // Codes is declared with CURRENCY and DATE types, which the list reads as number and date
    // kinds.
    exec(data,
         "CREATE TABLE Codes (Code VARCHAR(10), Name VARCHAR(60), Amount CURRENCY, Qty INTEGER, "
         "Visit DATE, Note TEXT)");
    // Rows chosen for edge cases: a null Note (A01), a null Visit (C9), a null Qty (D'1), quotes
    // in a code and a note, a percent sign in a name, and Thai text.
    const QList<QVariantList> rows{
        {"A01", "Alpha", 10.5, 3, "2024-01-05", QVariant()},
        {"B123", "Bravo", 20, 123, "2024-02-10", "x"},
        {"B2", "Charlie", 5, 12, "2023-12-31", "y"},
        {"C9", "ทดสอบ ไทย", 100, 7, QVariant(), "it's"},
        {"D'1", "Del%ta", 0, QVariant(), "2024-03-01", "z"},
    };
    for (const QVariantList& row : rows)
        exec(data, "INSERT INTO Codes VALUES (?, ?, ?, ?, ?, ?)", row);
    // A table with no rows, for the empty-list tests.
    exec(data, "CREATE TABLE Empty (Code VARCHAR(10), Name VARCHAR(60))");
    // A year file's dates: ISO text in TEXT columns, known as dates by the schema.
    exec(data, "CREATE TABLE Stays (Code VARCHAR(10), AdmitDate TEXT, OutDate TEXT)");
    // S2's AdmitDate is exactly midnight and its OutDate is null.
    exec(data,
         "INSERT INTO Stays VALUES ('S1', '2024-03-28 08:05:00', '2024-03-30'), "
         "('S2', '2024-03-29 00:00:00', NULL)");
}

// Every test starts as CLERK, in Thai, in the Christian era, with no popup context and empty
// exchange slots, whatever the test before it changed.
void PickListTest::init() {
    state().CurrentUser = "CLERK";
    state().LanguageFlag = 1;
    state().BuddhistEra = false;
    state().PopupContext.clear();
    ClearExchangeSlots();
}

// ---- search rules without a window -------------------------------------------------

void PickListTest::searchValuesConvertByColumnKind_data() {
    // Each row: typed text, column kind, era, and the converted value. A Buddhist-era year is 543
    // more than the Christian one, so 2567 becomes 2024.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QVariant>("expected");  // invalid: does not convert
    const int text = int(ColumnKind::Text), real = int(ColumnKind::Real),
              integer = int(ColumnKind::Integer), date = int(ColumnKind::Date),
              flag = int(ColumnKind::Boolean);
    QTest::newRow("text keeps leading, drops trailing blanks")
        << " a'b  " << text << false << QVariant(" a'b");
    QTest::newRow("number") << "12.5 " << real << false << QVariant(12.5);
    QTest::newRow("whole number") << "12" << integer << false << QVariant(qint64(12));
    QTest::newRow("not a number") << "12a" << real << false << QVariant();
    QTest::newRow("empty number") << "" << integer << false << QVariant();
    // Dates are typed day first, so 5/1/2024 is 5 January.
    QTest::newRow("date in Christian era")
        << "5/1/2024" << date << false << QVariant(QDate(2024, 1, 5));
    QTest::newRow("date in Buddhist era")
        << "05/01/2567" << date << true << QVariant(QDate(2024, 1, 5));
    QTest::newRow("ISO date in either era")
        << "2024-01-05" << date << true << QVariant(QDate(2024, 1, 5));
    // 31 February does not exist, so it converts to nothing rather than rolling over into March.
    QTest::newRow("impossible date") << "31/02/2024" << date << false << QVariant();
    QTest::newRow("date with words") << "today" << date << false << QVariant();
    QTest::newRow("yes") << "Yes" << flag << false << QVariant(true);
    QTest::newRow("not a flag") << "maybe" << flag << false << QVariant();
}

void PickListTest::searchValuesConvertByColumnKind() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(bool, buddhist);
    QFETCH(QVariant, expected);
    // SearchValue reads the era from the shared state, so the row's flag is set before the call.
    state().BuddhistEra = buddhist;
    const std::optional<QVariant> value = SearchValue(text, ColumnKind(kind));
    QCOMPARE(value.has_value(), expected.isValid());
    if (value) QCOMPARE(*value, expected);
}

// A backslash typed into Like is a plain character on both engines.
void PickListTest::likeTreatsBackslashAlikeOnBothEngines() {
    // Runs on an in-memory SQLite database and, when a server is at hand, on PostgreSQL; both must
    // give the same counts.
    QList<QSqlDatabase> engines;
    QSqlDatabase lite = QSqlDatabase::addDatabase("QSQLITE", "like-lite");
    lite.setDatabaseName(":memory:");
    QVERIFY(lite.open());
    engines << lite;
    if (vxtest::pgAvailable()) {
        const vxtest::PgServer server = vxtest::pgServer();
        QSqlDatabase pg = QSqlDatabase::addDatabase("QPSQL", "like-pg");
        pg.setHostName(server.host);
        pg.setPort(server.port);
        pg.setUserName(server.user);
        pg.setPassword(server.password);
        pg.setDatabaseName(server.database);
        QVERIFY2(pg.open(), qPrintable(pg.lastError().text()));
        engines << pg;
    }
    // A backslash counts as itself and only % and _ are wildcards. C:\dir% and C:\d_r both match
    // the one value C:\dir, while a pattern with two backslashes, or with none, matches nothing.
    const QList<QPair<QString, int>> cases{
        {"C:\\dir%", 1}, {"C:\\d_r", 1}, {"C:dir", 0}, {"%\\\\%", 0}, {"C:\\\\dir", 0}};
    for (const QSqlDatabase& db : engines) {
        for (const auto& [pattern, expected] : cases) {
            // The condition carries its own SQL and bound values. It is tested against a one-row
            // derived table holding C:\dir.
            const FilterResult like = MakeFilterCondition({"Code"}, 0, ColumnKind::Text,
                                                          SearchOperator::Like, pattern, {});
            QSqlQuery query(db);
            QVERIFY(
                query.prepare("SELECT count(*) FROM (SELECT 'C:\\dir' AS \"Code\") AS t WHERE " +
                              like.condition.sql));
            for (const QVariant& value : like.condition.values) query.addBindValue(value);
            QVERIFY2(query.exec() && query.next(), qPrintable(query.lastError().text()));
            QVERIFY2(query.value(0).toInt() == expected,
                     qPrintable(db.driverName() + " " + pattern));
        }
    }
    // Every handle is dropped before removeDatabase, so Qt does not report the connections as
    // still in use.
    engines.clear();
    lite = QSqlDatabase();
    QSqlDatabase::removeDatabase("like-lite");
    QSqlDatabase::removeDatabase("like-pg");
}

void PickListTest::filterStatementBindsEveryValue() {
    // The second column's name holds a double quote, to check quoting.
    const QStringList columns{"Code", "We\"ird"};
    const FilterResult first = MakeFilterCondition(columns, 0, ColumnKind::Text,
                                                   SearchOperator::Equal, "x' OR '1'='1", {});
    QCOMPARE(int(first.outcome), int(FilterOutcome::Added));
    // The typed value never appears in the SQL. It is bound, so the quote inside it cannot end a
    // literal.
    QCOMPARE(first.condition.sql, QString("\"Code\" = ?"));
    const FilterResult second =
        MakeFilterCondition(columns, 1, ColumnKind::Real, SearchOperator::Between, "1", "9");
    // Between gives two bound bounds, both inclusive, and the quote in the column name is doubled.
    QCOMPARE(second.condition.sql, QString("(\"We\"\"ird\" >= ? AND \"We\"\"ird\" <= ?)"));
    const FilterResult like =
        MakeFilterCondition(columns, 1, ColumnKind::Integer, SearchOperator::Like, "1%", {});
    // Like on a number column casts the column to text, and ESCAPE names the backslash as the
    // escape character.
    QCOMPARE(like.condition.sql, QString("CAST(\"We\"\"ird\" AS VARCHAR(255)) LIKE ? ESCAPE '\\'"));

    // The caller's statement becomes a subquery: its trailing semicolon is dropped, and a line
    // break ends the -- comment before the closing parenthesis. Conditions are joined with AND,
    // and the sort column's quoted name gives the ORDER BY.
    const PickStatement statement = BuildPickStatement(
        "SELECT Code FROM T -- note\n;", {first.condition, second.condition}, columns, 1);
    QCOMPARE(statement.sql, QString("SELECT * FROM (\nSELECT Code FROM T -- note\n) AS pick WHERE "
                                    "\"Code\" = ? AND (\"We\"\"ird\" >= ? AND \"We\"\"ird\" <= ?) "
                                    "ORDER BY \"We\"\"ird\""));
    // Values bind in condition order; the Real kind turned "1" and "9" into doubles.
    QCOMPARE(statement.values, (QVariantList{"x' OR '1'='1", 1.0, 9.0}));
    // With no conditions and sort column -1, the statement is returned unchanged.
    QCOMPARE(BuildPickStatement("SELECT 1", {}, columns, -1).sql, QString("SELECT 1"));

    // Column 2 is past the two names and is refused; empty text adds nothing.
    QCOMPARE(int(MakeFilterCondition(columns, 2, ColumnKind::Text, SearchOperator::Equal, "a", {})
                     .outcome),
             int(FilterOutcome::UnknownColumn));
    QCOMPARE(int(MakeFilterCondition(columns, 0, ColumnKind::Text, SearchOperator::Equal, "", {})
                     .outcome),
             int(FilterOutcome::NothingToDo));
}

// ---- calling the list --------------------------------------------------------------

void PickListTest::refusedPrivilegeShowsNoWindow() {
    QWidget mainWindow;
    mainWindow.show();
    PickListSql = "previous";
    // Set so the test can see that a refused call clears it too.
    state().PopupContext = "HospitalList";
    vxtest::PromptScript script;
    script.message("2");  // the login offered on the refusal is cancelled
    QVariantList row{"kept"};
    PickArgs args;
    args.key = "FormPhysician";
    QCOMPARE(pick(row, args), QString("CANCEL"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Only the refusal box is shown, never the list window.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.last().boxKind, 6);
    QCOMPARE(row, QVariantList{"kept"});
    // A refused call leaves PickListSql as it was, while a shown list would set it.
    QCOMPARE(PickListSql, QString("previous"));
    // The main window's cursor is an arrow again after the refusal.
    QCOMPARE(mainWindow.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(state().PopupContext.isEmpty());

    // A key the system database does not know is a fault for the caller's handler.
    args.key = "FormNobodyKnows";
    // The error is thrown, not shown, and the cursor is still restored on the way out.
    QVERIFY_THROWS_EXCEPTION(PrivilegeError, pick(row, args));
    QCOMPARE(mainWindow.cursor().shape(), Qt::ArrowCursor);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::closingWordsAndChosenRow_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("rowFilled");
    // OK and EDIT return the chosen row; NEW, Cancel and Escape leave the row untouched.
    QTest::newRow("ok") << "BtnOk"
                        << "OK" << true;
    QTest::newRow("edit") << "BtnEdit"
                          << "EDIT" << true;
    QTest::newRow("new") << "BtnNew"
                         << "NEW" << false;
    QTest::newRow("cancel") << "BtnCancel"
                            << "CANCEL" << false;
    QTest::newRow("escape") << ""
                            << "CANCEL" << false;
}

void PickListTest::closingWordsAndChosenRow() {
    QFETCH(QString, button);
    QFETCH(QString, result);
    QFETCH(bool, rowFilled);
    QWidget mainWindow;
    mainWindow.show();
    // Read inside the callback, while the list is up: the main window then shows the wait cursor,
    // and the list's own cursor is an arrow.
    Qt::CursorShape shapeMeanwhile = Qt::ArrowCursor;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        shapeMeanwhile = mainWindow.cursor().shape();
        QCOMPARE(d->cursor().shape(), Qt::ArrowCursor);
        if (button.isEmpty())
            QTest::keyClick(grid(d), Qt::Key_Escape);
        else
            press(d, button);
        // The window closes as soon as the button is pressed or Escape is typed.
        QVERIFY(!d->isVisible());
    });
    QVariantList row{"kept"};
    QCOMPARE(pick(row), result);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(shapeMeanwhile, Qt::WaitCursor);
    QCOMPARE(mainWindow.cursor().shape(), Qt::ArrowCursor);
    // The first row as chosen: Visit comes back as its stored ISO text, not the shown date, and
    // the null Note comes back as an empty string.
    if (rowFilled)
        QCOMPARE(row, (QVariantList{"A01", "Alpha", 10.5, 3, "2024-01-05", ""}));
    else
        QCOMPARE(row, QVariantList{"kept"});
}

void PickListTest::loadFillsControlsAndEmptiesSlots() {
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        QCOMPARE(d->objectName(), QString("frmEditPopUp"));
        // While the list is up, exchange slots 1 and 2 hold nothing.
        QVERIFY(ExchangeSlot(1).toString().isEmpty());
        QVERIFY(ExchangeSlot(2).toString().isEmpty());
        // 401 by 247 pixels; the geometry checks below give the layout in twips.
        QCOMPARE(d->size(), QSize(401, 247));
        QCOMPARE(grid(d)->geometry(), twipsRect(45, 45, 5910, 2565));
        QCOMPARE(searchBox(d)->geometry(), twipsRect(2460, 2655, 1695, 315));
        QCOMPARE(control<QLabel>(d, "CellName")->geometry(), twipsRect(30, 2655, 1260, 315));
        QCOMPARE(control<QPushButton>(d, "BtnExpand")->geometry(), twipsRect(5190, 3045, 690, 510));
        QVERIFY(control<QPushButton>(d, "BtnOk")->isDefault());
        auto* operators = control<QComboBox>(d, "OperatorList");
        QStringList items;
        for (int i = 0; i < operators->count(); ++i) items.append(operators->itemText(i));
        QCOMPARE(items, (QStringList{"=", ">", "<", ">=", "<=", "<>", "Like", "Between"}));
        QCOMPARE(operators->currentText(), QString("="));
        // The second value box stays disabled unless the operator is Between.
        QVERIFY(!control<QLineEdit>(d, "TextSearch2")->isEnabled());
        // The search box starts with the first row's value in the search column, column 0.
        QCOMPARE(searchBox(d)->text(), QString("A01"));
        QCOMPARE(control<QLabel>(d, "CellName")->text(), QString("รหัส"));
        QCOMPARE(grid(d)->model()->headerData(4, Qt::Horizontal).toString(), QString("วันที่"));
        QCOMPARE(currentRow(d), 0);
        // Dates are shown in the short date format; stored ISO text is returned as stored.
        QCOMPARE(grid(d)->model()->index(0, ColVisit).data().toString(), QString("05/01/2024"));
        press(d, "BtnCancel");
    });
    QVariantList row;
    pick(row);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // After the call the module's globals hold the statement, the field names and the captions in
    // the shown language.
    QCOMPARE(PickListSql, kCodesSql);
    QCOMPARE(PickListFieldNames, (QStringList{"Code", "Name", "Amount", "Qty", "Visit", "Note"}));
    QCOMPARE(PickListCaptions.first(), QString("รหัส"));

    // With LanguageFlag 0 the English captions are shown and stored.
    state().LanguageFlag = 0;
    script.dialog([](QDialog* d) {
        QCOMPARE(control<QLabel>(d, "CellName")->text(), QString("Code"));
        press(d, "BtnCancel");
    });
    pick(row);
    QCOMPARE(PickListCaptions.last(), QString("Note"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::buttonsFollowRowsAndAllowNewEdit_data() {
    QTest::addColumn<bool>("hasRows");
    QTest::addColumn<bool>("allowNewEdit");
    QTest::newRow("rows, new and edit") << true << true;
    QTest::newRow("rows only") << true << false;
    QTest::newRow("empty, new allowed") << false << true;
    QTest::newRow("empty") << false << false;
}

void PickListTest::buttonsFollowRowsAndAllowNewEdit() {
    QFETCH(bool, hasRows);
    QFETCH(bool, allowNewEdit);
    PickArgs args;
    args.allowNewEdit = allowNewEdit;
    if (!hasRows) args.sql = "SELECT Code, Name FROM Empty";
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        // Buttons that need a row follow hasRows. New follows allowNewEdit alone, and Edit needs
        // both.
        for (const char* name : {"BtnOk", "BtnSort", "BtnFind", "BtnPrint"})
            QCOMPARE(control<QPushButton>(d, name)->isEnabled(), hasRows);
        QCOMPARE(control<QPushButton>(d, "BtnNew")->isEnabled(), allowNewEdit);
        QCOMPARE(control<QPushButton>(d, "BtnEdit")->isEnabled(), allowNewEdit && hasRows);
        for (const char* name : {"BtnFilter", "BtnExpand", "BtnClear"})
            QVERIFY(control<QPushButton>(d, name)->isEnabled());
        if (!hasRows) {
            QVERIFY(searchBox(d)->text().isEmpty());
            // With no rows, the first column's width is worked out from the letter A in twips. For
            // a 7-pixel A, letter is 105, the larger of 1050 and 460 is 1050 twips, and the width
            // is 70 pixels.
            const int letter = d->fontMetrics().horizontalAdvance('A') * 15;
            QCOMPARE(grid(d)->columnWidth(0), qRound(qMax(10 * letter, 4 * (letter + 10)) / 15.0));
            // Up and Find on an empty list change nothing and do not fail.
            QTest::keyClick(searchBox(d), Qt::Key_Up);
            // Space starts a Find, which finds nothing on an empty list.
            QTest::keyClick(searchBox(d), Qt::Key_Space);
        }
        // Return in the search box gives OK when there is a row and Cancel otherwise.
        QTest::keyClick(searchBox(d), Qt::Key_Return);
    });
    QVariantList row{"kept"};
    QCOMPARE(pick(row, args), QString(hasRows ? "OK" : "CANCEL"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::placementCorrectsForScreen_data() {
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<QPoint>("expected");  // twips
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The primary screen in twips, so the expected positions below are in the same unit as left
    // and top.
    const double width = screen.width() * 15.0, height = screen.height() * 15.0;
    QTest::newRow("room below and right") << 1500.0 << 1500.0 << QPoint(1500, 1500);
    // Near the bottom edge the window opens above the given top, 3700 plus 345 twips higher.
    QTest::newRow("near the bottom opens above")
        << 1500.0 << height - 1000 << QPoint(1500, int(height - 1000 - 3700 - 345));
    // Near the right edge the window moves in, so its 6015-twip width (401 pixels) ends 100 twips
    // inside the screen.
    QTest::newRow("near the right edge moves in")
        << width - 1000 << 1500.0 << QPoint(int(width - 6015 - 100), 1500);
}

void PickListTest::placementCorrectsForScreen() {
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(QPoint, expected);
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        // Compared in pixels, after the same rounding the window uses.
        QCOMPARE(d->pos(), QPoint(qRound(expected.x() / 15.0), qRound(expected.y() / 15.0)));
        press(d, "BtnCancel");
    });
    QVariantList row;
    PickArgs args;
    args.left = left;
    args.top = top;
    pick(row, args);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::popupContextWidensOnce_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<int>("windowTwips");
    QTest::addColumn<int>("gridTwips");
    QTest::addColumn<bool>("fixedColumns");
    // HospitalList widens the window and grid; EditOutpatient widens them further and sets fixed
    // column widths; any other context leaves the defaults of 6015 and 5910 twips.
    QTest::newRow("hospital list") << "HospitalList" << 9100 << 8900 << false;
    QTest::newRow("outpatient edit") << "EditOutpatient" << 11500 << 11200 << true;
    QTest::newRow("other") << "Something" << 6015 << 5910 << false;
}

void PickListTest::popupContextWidensOnce() {
    QFETCH(QString, context);
    QFETCH(int, windowTwips);
    QFETCH(int, gridTwips);
    QFETCH(bool, fixedColumns);
    state().PopupContext = context;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        QCOMPARE(d->width(), qRound(windowTwips / 15.0));
        QCOMPARE(grid(d)->width(), qRound(gridTwips / 15.0));
        QCOMPARE(grid(d)->height(), qRound(2565 / 15.0));
        // A known context is used once: it is already cleared while the window is open.
        if (context != "Something") QVERIFY(state().PopupContext.isEmpty());
        const QList<int> fixed{450, 1400, 3000, 1500, 2000, 750};
        QList<int> widths;
        // Widths are turned back into twips, and the fixed twips go through the same pixel
        // rounding so both sides match. For example, 1400 twips rounds to 93 pixels and compares
        // as 1395.
        for (int i = 0; i < 6; ++i) widths.append(grid(d)->columnWidth(i) * 15);
        QList<int> fixedPixels;
        for (int twips : fixed) fixedPixels.append(qRound(twips / 15.0) * 15);
        QCOMPARE(widths == fixedPixels, fixedColumns);
        press(d, "BtnExpand");
        QList<int> afterExpand;
        for (int i = 0; i < 6; ++i) afterExpand.append(grid(d)->columnWidth(i) * 15);
        // Expand refits the columns, so they leave the fixed widths.
        QVERIFY(afterExpand != fixedPixels);
        press(d, "BtnCancel");
    });
    // Captions that fit the narrowest fixed column, which a caption would widen.
    PickArgs args;
    args.captions = QList<QStringList>(6, QStringList{"#", "#"});
    QVariantList row;
    pick(row, args);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (context != "Something") QVERIFY(state().PopupContext.isEmpty());
}

void PickListTest::storedDatesShowInTheUsersFormat_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    // AdmitDate is a date-time, shown with hours and minutes, or as the date alone at midnight.
    // OutDate is a date, and a null shows empty. Buddhist years add 543.
    QTest::newRow("Buddhist") << true << QStringList{"S1", "28/03/2567 08:05", "30/03/2567"}
                              << QStringList{"S2", "29/03/2567", ""};
    QTest::newRow("Gregorian") << false << QStringList{"S1", "28/03/2024 08:05", "30/03/2024"}
                               << QStringList{"S2", "29/03/2024", ""};
}

void PickListTest::storedDatesShowInTheUsersFormat() {
    QFETCH(bool, buddhist);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    state().BuddhistEra = buddhist;
    // Column facts exist only for table Stays, matched without regard to case. The query reaches
    // AdmitDate through a table alias and an AS name, so the list must trace Admitted back to its
    // column.
    SetColumnFactsProvider(
        [](const QString& table, const QString& column) -> std::optional<ColumnFacts> {
            if (table.compare("Stays", Qt::CaseInsensitive) != 0) return std::nullopt;
            ColumnFacts facts;
            facts.known = true;
            facts.kind = column == "AdmitDate" ? ColumnClass::DateTime
                         : column == "OutDate" ? ColumnClass::Date
                                               : ColumnClass::Text;
            return facts;
        });
    // Cleared so that facts cached by earlier tests are not used.
    ClearColumnFactsCache();
    QStringList shown[2];
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        QAbstractItemModel* model = grid(d)->model();
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) shown[r] << model->index(r, c).data().toString();
        press(d, "BtnCancel");
    });
    QVariantList row;
    ShowPickList(false, "SELECT S.Code, S.AdmitDate AS Admitted, OutDate FROM Stays S ORDER BY 1",
                 {"Code", "Admitted", "OutDate"}, row, {}, true, 2, 1500, 1500, "FormTemp", "");
    // Provider and cache are reset before the checks below run, so later tests never see these
    // facts.
    SetColumnFactsProvider({});
    ClearColumnFactsCache();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(shown[0], first);
    QCOMPARE(shown[1], second);
}

// A column reckoned from a short field name still shows its whole caption.
void PickListTest::columnsFitTheirCaptions() {
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        QHeaderView* header = grid(d)->horizontalHeader();
        for (int c = 0; c < 2; ++c) {
            const QString caption = grid(d)->model()->headerData(c, Qt::Horizontal).toString();
            // The width in pixels must be at least the caption's text width in the header's font.
            QVERIFY2(
                grid(d)->columnWidth(c) >= QFontMetrics(header->font()).horizontalAdvance(caption),
                qPrintable(caption));
        }
        press(d, "BtnCancel");
    });
    PickArgs args;
    args.captions = {{"Code", "รหัสหน่วยบริการที่รับการรักษา"}, {"Name", "ชื่อ"}};
    args.lastColumn = 1;
    QVariantList row;
    pick(row, args);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::captionsShorterThanColumns_data() {
    QTest::addColumn<int>("lastColumn");
    QTest::addColumn<QStringList>("headers");
    // Columns beyond lastColumn have empty captions; missing captions up to it take the field name.
    QTest::newRow("lastColumn within the table")
        << 1 << QStringList{"Code", "Name", "", "", "", ""};
    QTest::newRow("lastColumn beyond the table")
        << 3 << QStringList{"Code", "Name", "Amount", "Qty", "", ""};
}

void PickListTest::captionsShorterThanColumns() {
    QFETCH(int, lastColumn);
    QFETCH(QStringList, headers);
    state().LanguageFlag = 0;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        QStringList shown;
        for (int i = 0; i < 6; ++i)
            shown.append(grid(d)->model()->headerData(i, Qt::Horizontal).toString());
        QCOMPARE(shown, headers);
        // Column 5 has no caption, so the caption label shows nothing rather than the field name.
        clickHeader(d, 5);
        QCOMPARE(control<QLabel>(d, "CellName")->text(), QString());
        press(d, "BtnOk");
    });
    QVariantList row;
    PickArgs args;
    args.captions = {{"Code", "รหัส"}, {"Name", "ชื่อ"}};
    args.lastColumn = lastColumn;
    QCOMPARE(pick(row, args), QString("OK"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Between enables the second box. Any other operator disables it and empties it, so a stale second
// value cannot reach a later search.
void PickListTest::operatorListEnablesSecondValueForBetween() {
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        auto* operators = control<QComboBox>(d, "OperatorList");
        auto* second = control<QLineEdit>(d, "TextSearch2");
        operators->setCurrentText("Between");
        QVERIFY(second->isEnabled());
        second->setText("9");
        operators->setCurrentText("Like");
        QVERIFY(!second->isEnabled());
        QVERIFY(second->text().isEmpty());
        press(d, "BtnCancel");
    });
    QVariantList row;
    pick(row);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// ---- find, filter, sort ------------------------------------------------------------

void PickListTest::findMovesToFirstMatch_data() {
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<int>("expected");
    // Rows in the list's order: A01, B123, B2, C9, D'1.
    QTest::newRow("= finds the first value starting with the text") << 0 << 0 << "="
                                                                    << "B"
                                                                    << "" << false << 1;
    // Find trims the typed text and ignores case, so "b2 " finds B2.
    QTest::newRow("Like means the same, case aside") << 0 << 0 << "Like"
                                                     << "b2 "
                                                     << "" << false << 2;
    // = compares the value's text as a prefix: 123 starts with 12, so B123 at row 1 comes before
    // B2's 12.
    QTest::newRow("= on numbers: 12 finds 123") << 0 << 3 << "="
                                                << "12"
                                                << "" << false << 1;
    // Amounts are 10.5, 20, 5, 100 and 0; the first above 15 is B123's 20.
    QTest::newRow("> compares numbers") << 0 << 2 << ">"
                                        << "15"
                                        << "" << false << 1;
    // The only amount below 5 is D'1's 0, at row 4.
    QTest::newRow("< compares numbers") << 0 << 2 << "<"
                                        << "5"
                                        << "" << false << 4;
    // B123's 2024-02-10 is the first date on or after 1 February.
    QTest::newRow(">= compares dates") << 0 << 4 << ">="
                                       << "01/02/2024"
                                       << "" << false << 1;
    QTest::newRow("Buddhist era dates") << 0 << 4 << ">="
                                        << "01/02/2567"
                                        << "" << true << 1;
    QTest::newRow("<> skips the equal row") << 0 << 0 << "<>"
                                            << "A01"
                                            << "" << false << 1;
    // Find starts at the first row, not the current one, so from row 3 it finds A01's 10.5.
    QTest::newRow("between both values") << 3 << 2 << "Between"
                                         << "6"
                                         << "50" << false << 0;
    // With the first value empty, the search is less than the second value: 0 < 5 at row 4.
    QTest::newRow("between only the second: less than") << 0 << 2 << "Between"
                                                        << ""
                                                        << "5" << false << 4;
    // With the second value empty, the search is greater than the first: only C9's 100.
    QTest::newRow("between only the first: greater than") << 0 << 2 << "Between"
                                                          << "50"
                                                          << "" << false << 3;
    QTest::newRow("between without values: first row") << 2 << 2 << "Between"
                                                       << ""
                                                       << "" << false << 0;
    // With no match, the current row stays where it was.
    QTest::newRow("nothing found keeps the row") << 2 << 0 << "="
                                                 << "ZZ"
                                                 << "" << false << 2;
    // A value of the wrong type moves to the first row.
    QTest::newRow("wrong type: first row") << 2 << 2 << ">"
                                           << "abc"
                                           << "" << false << 0;
    QTest::newRow("Thai text") << 0 << 1 << "="
                               << "ทดสอบ"
                               << "" << false << 3;
    QTest::newRow("quote in the text") << 0 << 0 << "="
                                       << "D'"
                                       << "" << false << 4;
    // In Find, % is a plain character, and Del%ta starts with Del%.
    QTest::newRow("percent is an ordinary character") << 0 << 1 << "Like"
                                                      << "Del%"
                                                      << "" << false << 4;
    // A01's null note is skipped, although any text would compare below zzz; B123's x is found.
    QTest::newRow("null values never match") << 0 << 5 << "<"
                                             << "zzz"
                                             << "" << false << 1;
}

void PickListTest::findMovesToFirstMatch() {
    QFETCH(int, startRow);
    QFETCH(int, column);
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(QString, text2);
    QFETCH(bool, buddhist);
    QFETCH(int, expected);
    state().BuddhistEra = buddhist;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        moveDown(d, startRow);
        setSearch(d, column, op, text, text2);
        // Setting the search does not move the current row.
        QCOMPARE(currentRow(d), startRow);
        press(d, "BtnFind");
        QCOMPARE(currentRow(d), expected);
        // The found cell is in the search column.
        QCOMPARE(grid(d)->currentIndex().column(), column);
        QCOMPARE(searchBox(d)->text(), text);  // Find leaves the search text alone
        press(d, "BtnCancel");
    });
    QVariantList row;
    pick(row);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::filterKeepsOnlyMatchingRows_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QStringList>("codes");  // rows left; empty list with wrongType: unchanged
    QTest::addColumn<bool>("wrongType");
    const QStringList none;
    // Filter compares whole values, unlike Find: 12 keeps B2 but not B123's 123.
    QTest::newRow("= keeps only equal values") << 3 << "="
                                               << "12"
                                               << "" << QStringList{"B2"} << false;
    QTest::newRow("= on text") << 0 << "="
                               << "B2"
                               << "" << QStringList{"B2"} << false;
    // Amounts above 10: A01's 10.5, B123's 20 and C9's 100.
    QTest::newRow("> on amounts") << 2 << ">"
                                  << "10"
                                  << "" << QStringList{"A01", "B123", "C9"} << false;
    QTest::newRow("<> on text") << 0 << "<>"
                                << "B2"
                                << "" << QStringList{"A01", "B123", "C9", "D'1"} << false;
    // Filter's Like is a real pattern: B% matches Bravo only.
    QTest::newRow("Like pattern as typed") << 1 << "Like"
                                           << "B%"
                                           << "" << QStringList{"B123"} << false;
    // Del% matches Del%ta, with % acting as a wildcard.
    QTest::newRow("Like with a percent sign") << 1 << "Like"
                                              << "Del%"
                                              << "" << QStringList{"D'1"} << false;
    // The number column is matched as text: 123 and 12 both start with 12.
    QTest::newRow("Like on a number column") << 3 << "Like"
                                             << "12%"
                                             << "" << QStringList{"B123", "B2"} << false;
    QTest::newRow("Thai text") << 1 << "="
                               << "ทดสอบ ไทย"
                               << "" << QStringList{"C9"} << false;
    QTest::newRow("quote in the value") << 0 << "="
                                        << "D'1"
                                        << "" << QStringList{"D'1"} << false;
    QTest::newRow("date typed day/month/year") << 4 << "="
                                               << "05/01/2024"
                                               << "" << QStringList{"A01"} << false;
    // C9's null date matches nothing, so only B2's 2023-12-31 is earlier.
    QTest::newRow("date typed ISO") << 4 << "<"
                                    << "2024-01-01"
                                    << "" << QStringList{"B2"} << false;
    // Inclusive bounds keep 5 and 20 along with 10.5; D'1's 0 falls outside.
    QTest::newRow("between both, inclusive") << 2 << "Between"
                                             << "5"
                                             << "20" << QStringList{"A01", "B123", "B2"} << false;
    // With only the first value the test is strictly greater, so B123's 20 is dropped.
    QTest::newRow("between the first only") << 2 << "Between"
                                            << "20"
                                            << "" << QStringList{"C9"} << false;
    // The injection text is only a value, and no code equals it.
    QTest::newRow("quote injection keeps nothing") << 0 << "="
                                                   << "x' OR '1'='1"
                                                   << "" << none << false;
    QTest::newRow("Like injection keeps nothing") << 1 << "Like"
                                                  << "%' OR 1=1 --"
                                                  << "" << none << false;
    // Every code sorts after the apostrophe the typed text starts with, so all five rows are kept
    // and the table is untouched.
    QTest::newRow("statement injection is only a value")
        << 0 << ">="
        << "'; DROP TABLE Codes; --"
        << "" << QStringList{"A01", "B123", "B2", "C9", "D'1"} << false;
    // A wrong type shows a message and leaves the list unchanged.
    QTest::newRow("number of wrong type") << 2 << ">"
                                          << "abc"
                                          << "" << none << true;
    QTest::newRow("blanks for a number") << 2 << "="
                                         << "   "
                                         << "" << none << true;
    QTest::newRow("impossible date") << 4 << "="
                                     << "31/02/2024"
                                     << "" << none << true;
    QTest::newRow("between second of wrong type") << 2 << "Between"
                                                  << "1"
                                                  << "x" << none << true;
    QTest::newRow("empty text does nothing") << 0 << "="
                                             << ""
                                             << "" << kAllCodes << false;
}

void PickListTest::filterKeepsOnlyMatchingRows() {
    QFETCH(int, column);
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(QString, text2);
    QFETCH(QStringList, codes);
    QFETCH(bool, wrongType);
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        setSearch(d, column, op, text, text2);
        press(d, "BtnFilter");
        // With a wrong type the list keeps every row.
        QCOMPARE(columnTexts(d, ColCode), wrongType ? kAllCodes : codes);
        // OK is enabled only while a row is left.
        QCOMPARE(control<QPushButton>(d, "BtnOk")->isEnabled(), !columnTexts(d, ColCode).isEmpty());
        // Filtering leaves the typed text in the search box.
        QCOMPARE(searchBox(d)->text(), text);
        press(d, "BtnCancel");
    });
    // The wrong-type box is answered with 1; the script fails if it never appears.
    if (wrongType) script.message("1");
    QVariantList row;
    pick(row);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (wrongType) {
        QCOMPARE(script.last().englishText, QString("Search data wrong type."));
        QCOMPARE(script.last().thaiText, QString("ชนิดข้อมูลที่ใช้ค้นหาผิด"));
        QCOMPARE(script.last().boxKind, 1);
        QCOMPARE(script.last().caption, QString("MESSAGE"));
    }
    // The table still has five rows, so nothing typed was run as SQL.
    QSqlQuery count(DataConnection());
    QVERIFY(count.exec("SELECT COUNT(*) FROM Codes") && count.next());
    QCOMPARE(count.value(0).toInt(), 5);
}

void PickListTest::filtersAccumulateUntilExpand() {
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        setSearch(d, ColAmount, ">", "5");
        press(d, "BtnFilter");
        // Amounts above 5 drop B2's 5 and D'1's 0.
        QCOMPARE(columnTexts(d, ColCode), (QStringList{"A01", "B123", "C9"}));
        setSearch(d, ColCode, "<", "C");
        press(d, "BtnFilter");
        // The second filter is ANDed with the first, leaving only codes below C.
        QCOMPARE(columnTexts(d, ColCode), (QStringList{"A01", "B123"}));
        control<QComboBox>(d, "OperatorList")->setCurrentText("=");
        searchBox(d)->setText("B");
        // Expand drops every filter, lists all rows again, and then runs Find with the search
        // text: B finds B123 at row 1 and selects the text.
        press(d, "BtnExpand");
        QCOMPARE(columnTexts(d, ColCode), kAllCodes);
        QCOMPARE(currentRow(d), 1);  // Expand runs Find again
        QCOMPARE(searchBox(d)->selectedText(), QString("B"));
        setSearch(d, ColCode, "=", "C9");
        press(d, "BtnFilter");
        QCOMPARE(columnTexts(d, ColCode), QStringList{"C9"});  // the earlier filters are gone
        press(d, "BtnOk");
    });
    QVariantList row;
    QCOMPARE(pick(row), QString("OK"));
    QCOMPARE(row.first().toString(), QString("C9"));
    // C9's null Visit comes back as empty text.
    QCOMPARE(row.at(ColVisit).toString(), QString(""));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::sortOrdersBySearchColumn() {
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        // Sort orders by the search column's values, ascending: 0, 5, 10.5, 20, 100.
        setSearch(d, ColAmount, "=", "2", "");
        press(d, "BtnSort");
        QCOMPARE(columnTexts(d, ColCode), (QStringList{"D'1", "B2", "A01", "B123", "C9"}));
        QCOMPARE(currentRow(d), 3);  // Find after sorting: 20 is the first amount starting with 2
        QCOMPARE(searchBox(d)->text(), QString("2"));
        QCOMPARE(control<QLabel>(d, "CellName")->text(), QString("จำนวนเงิน"));
        setSearch(d, ColQty, ">", "10");
        press(d, "BtnFilter");
        QCOMPARE(columnTexts(d, ColCode), (QStringList{"B2", "B123"}));  // still sorted by amount
        press(d, "BtnExpand");
        // Expand also drops the sort.
        QCOMPARE(columnTexts(d, ColCode), kAllCodes);
        press(d, "BtnCancel");
    });
    QVariantList row;
    pick(row);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// ---- keys and mouse ----------------------------------------------------------------

void PickListTest::searchBoxKeys() {
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        QLineEdit* box = searchBox(d);
        // Up at the first row stays there.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(currentRow(d), 0);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(currentRow(d), 1);
        // The search box follows the current row's cell in the search column.
        QCOMPARE(box->text(), QString("B123"));
        clickHeader(d, ColNote);
        // Five Downs from row 0 stop at the last row, row 4.
        moveDown(d, 5);
        QCOMPARE(currentRow(d), 4);
        QCOMPARE(box->text(), QString("z"));
        for (int i = 0; i < 4; ++i) QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), QString(""));  // A01's note is null
        clickHeader(d, ColCode);
        box->setText("C");
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(currentRow(d), 3);  // found with "C", then the blank is typed
        QCOMPARE(box->text(), QString("C "));
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(currentRow(d), 3);  // "C " still starts C9 after trimming
        // PageUp goes to the first row.
        QTest::keyClick(box, Qt::Key_PageUp);
        QCOMPARE(currentRow(d), 0);
        QCOMPARE(box->text(), QString("A01"));
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        // Clear empties the box but keeps the row, so Enter chooses B2 at row 2.
        control<QPushButton>(d, "BtnClear")->click();
        QVERIFY(box->text().isEmpty());
        QTest::keyClick(box, Qt::Key_Enter);
    });
    QVariantList row;
    QCOMPARE(pick(row), QString("OK"));
    QCOMPARE(row.first().toString(), QString("B2"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::gridHeaderAndCells() {
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        clickHeader(d, ColName);
        QCOMPARE(control<QLabel>(d, "CellName")->text(), QString("ชื่อ"));
        QCOMPARE(searchBox(d)->text(), QString("Alpha"));
        QCOMPARE(grid(d)->currentIndex().column(), int(ColName));
        QTableView* view = grid(d);
        // Clicking a cell makes its column the search column and its value the search text.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(3, ColAmount)).center());
        QCOMPARE(searchBox(d)->text(), QString("100"));
        QCOMPARE(control<QLabel>(d, "CellName")->text(), QString("จำนวนเงิน"));
        // A letter typed in the grid goes to the search box and replaces its text.
        QTest::keyClick(view, Qt::Key_Q);
        QCOMPARE(searchBox(d)->text(), QString("q"));
        press(d, "BtnFind");  // no amount starts with "q": the row stays
        QCOMPARE(currentRow(d), 3);
        QVERIFY(d->isVisible());
        press(d, "BtnCancel");
    });
    QVariantList row;
    pick(row);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::doubleClickChoosesOnlyDataRows() {
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        QTableView* view = grid(d);
        QHeaderView* header = view->horizontalHeader();
        // A double click on a header section selects a column but chooses no row.
        doubleClick(header->viewport(),
                    QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                           header->height() / 2));
        QVERIFY(d->isVisible());
        QTest::keyClick(view, Qt::Key_Return);  // the last release was on the header
        QVERIFY(d->isVisible());
        // A spot just below the last row, tried only when the viewport leaves room for it.
        const QRect below(0, view->rowViewportPosition(4) + view->rowHeight(4) + 5, 10, 2);
        if (below.bottom() < view->viewport()->height()) {
            doubleClick(view->viewport(), below.center());
            QVERIFY(d->isVisible());
        }
        // A double click on a data row chooses it and closes the window.
        doubleClick(view->viewport(), view->visualRect(view->model()->index(2, 0)).center());
        QVERIFY(!d->isVisible());
    });
    QVariantList row;
    QCOMPARE(pick(row), QString("OK"));
    // Amount and Qty come back as the numbers stored.
    QCOMPARE(row, (QVariantList{"B2", "Charlie", 5, 12, "2023-12-31", "y"}));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::printAsksFirst_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("ok prints") << "Ok";
    QTest::newRow("cancel prints nothing") << "Cancel";
}

void PickListTest::printAsksFirst() {
    QFETCH(QString, answer);
    const QString printed = files_.filePath("printer.pdf");
    QFile::remove(printed);
    // The default printer of the test writes what it is sent into a file.
    vx::SetPrinterFactory([printed] {
        return std::unique_ptr<QPagedPaintDevice>(std::make_unique<QPdfWriter>(printed));
    });
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        // Moves to the second row before printing.
        QTest::keyClick(searchBox(d), Qt::Key_Down);
        press(d, "BtnPrint");
        // Printing leaves the window open.
        QVERIFY(d->isVisible());
        press(d, "BtnCancel");
    });
    script.box(answer);
    QVariantList row;
    pick(row);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The print question is the second entry the script records.
    const vx::PromptRequest& asked = script.shown().at(1);
    QCOMPARE(asked.text, QString("Do you wish to print this record ?"));
    QCOMPARE(asked.caption, QString("Print"));
    QCOMPARE(asked.icon, QString("information"));
    QCOMPARE(asked.buttons, (QStringList{"Ok", "Cancel"}));
    // Reset before the file checks below, so later tests get the normal printer again.
    vx::SetPrinterFactory({});
    QFile pdf(printed);
    // Only Ok prints: the file exists and starts as a PDF.
    QCOMPARE(pdf.exists(), answer == "Ok");
    if (pdf.exists()) {
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
    }
}

void PickListTest::otherConnectionsAndUnopenableQueries() {
    {
        // Only the local handle goes at the end of the scope; the connection stays registered as
        // OtherYear.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "OtherYear");
        other.setDatabaseName(files_.filePath("other.db"));
        QVERIFY(other.open());
        exec(other, "CREATE TABLE Codes (Code TEXT, Name TEXT)");
        exec(other, "INSERT INTO Codes VALUES ('Z1', 'Other')");
    }
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        QCOMPARE(columnTexts(d, 0), QStringList{"Z1"});
        press(d, "BtnOk");
    });
    QVariantList row;
    PickArgs args;
    args.sql = "SELECT Code, Name FROM Codes";
    args.connection = "OtherYear";
    // The statement ran on the named connection, so OK returns the other database's row.
    QCOMPARE(pick(row, args), QString("OK"));
    QCOMPARE(row, (QVariantList{"Z1", "Other"}));

    // Two failures, each shown as one box answered with 1: an unknown connection name, and a table
    // that does not exist. Both return CANCEL, and no list window is shown.
    script.message("1").message("1");
    args.connection = "NoSuchConnection";
    QCOMPARE(pick(row, args), QString("CANCEL"));
    args.connection.clear();
    args.sql = "SELECT * FROM NoSuchTable";
    QCOMPARE(pick(row, args), QString("CANCEL"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().boxKind, 1);
    // A failed call fills no exchange slot.
    QVERIFY(ExchangeSlot(1).toString().isEmpty());
}

void PickListTest::largeTableFindsAndFilters() {
    QSqlDatabase data = DataConnection();
    exec(data,
         "CREATE TABLE ICD10 (ICD10Code VARCHAR(8), Description VARCHAR(255), IsLocked INTEGER)");
    // One transaction for all 14000 inserts.
    data.transaction();
    QSqlQuery insert(data);
    insert.prepare("INSERT INTO ICD10 VALUES (?, ?, ?)");
    for (int i = 0; i < 14000; ++i) {
        // Codes A000 to N999: the letter comes from i / 1000 and three digits from i % 1000, so i
        // = 13999 gives N999.
        insert.addBindValue(
            QString("%1%2").arg(QChar('A' + i / 1000)).arg(i % 1000, 3, 10, QChar('0')));
        insert.addBindValue(QString("Diagnosis number %1").arg(i));
        insert.addBindValue(i % 2);
        QVERIFY(insert.exec());
    }
    data.commit();
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        // A page is read at first; Find reads on until it finds.
        QCOMPARE(grid(d)->model()->rowCount(), vx::picklist::PickRowsModel::kPageRows);
        searchBox(d)->setText("N999");
        press(d, "BtnFind");
        // N999 is the last row, reached only because Find reads past the first page.
        QCOMPARE(currentRow(d), 13999);
        QCOMPARE(grid(d)->model()->rowCount(), 14000);
        control<QComboBox>(d, "OperatorList")->setCurrentText("Like");
        searchBox(d)->setText("M%");
        press(d, "BtnFilter");
        // Filter reruns the statement, and 1000 codes start with M.
        QCOMPARE(grid(d)->model()->rowCount(), 1000);
        press(d, "BtnOk");
    });
    QVariantList row;
    PickArgs args;
    args.sql = "SELECT ICD10Code, Description FROM ICD10 ORDER BY ICD10Code";
    QCOMPARE(pick(row, args), QString("OK"));
    QCOMPARE(row.first().toString(), QString("M000"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// ---- rows beyond the first page ---------------------------------------------------

namespace {

// More rows than two pages, so that the first page ends inside a run of tied keys.
constexpr int kPagedRows = 2 * PickRowsModel::kPageRows + 500;

// The sort key of row id for each kind of keys: every one different, three
// values only (each page boundary inside a tie), or a null in every fourth row.
QVariant pagedKey(const QString& keys, int id) {
    // Descending keys: id 0 gets the largest, so the sorted list reverses the ids.
    if (keys == "unique") return kPagedRows - id;
    // Keys 0, 1 and 2 repeating.
    if (keys == "ties") return id % 3;
    // A typed Int null for every id divisible by 4, and id % 5 otherwise.
    return id % 4 == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(id % 5);
}

// The statement Sort gives the list: ordered by the key column.
PickStatement sortedByKey() {
    // Sort column 1, Sortkey, with no filter.
    return BuildPickStatement("SELECT Id, Sortkey, Label FROM PagedRows", {},
                              {"id", "sortkey", "label"}, 1);
}

// Reads every row and checks that each id comes once, in the key's order,
// nulls where the engine puts them (first in SQLite, last in PostgreSQL).
void checkEveryRowOnceInOrder(PickRowsModel& model, const QString& engine, int rows) {
    while (model.canFetchMore()) model.fetchMore();
    // The whole table was read, every row of it.
    QCOMPARE(model.rowCount(), rows);
    QSet<int> seen;
    for (int row = 0; row < model.rowCount(); ++row) {
        const int id = model.value(row, 0).toInt();
        QVERIFY2(!seen.contains(id), qPrintable(QString("id %1 listed twice").arg(id)));
        seen.insert(id);
        if (row == 0) continue;
        const QVariant before = model.value(row - 1, 1);
        const QVariant key = model.value(row, 1);
        // Checks where nulls sit. Before a null key, a non-null one is out of place on SQLite.
        // After a null key, a non-null one is out of place on PostgreSQL. Two nulls in a row
        // always pass.
        const bool nullsFirst = engine == "sqlite";
        if (before.isNull() || key.isNull()) {
            QVERIFY2(before.isNull() == key.isNull() || key.isNull() != nullsFirst,
                     qPrintable(QString("null out of place at row %1").arg(row)));
        } else {
            QVERIFY2(before.toInt() <= key.toInt(),
                     qPrintable(QString("row %1 out of order").arg(row)));
        }
    }
}

}  // namespace

// A table of kPagedRows rows on engine (ids 0 up), keys as pagedKey makes them.
QSqlDatabase PickListTest::pagedRows(const QString& engine, const QString& keys) {
    QSqlDatabase db;
    if (engine == "sqlite") {
        db = QSqlDatabase::database(kDataConnection);
    } else {
        // The PostgreSQL connection is made once and reused across rows.
        db = QSqlDatabase::contains("paged-pg") ? QSqlDatabase::database("paged-pg")
                                                : QSqlDatabase::addDatabase("QPSQL", "paged-pg");
        const vxtest::PgServer server = vxtest::pgServer();
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(server.database);
        // Opens only when not already open; failure aborts the run.
        if (!db.isOpen() && !db.open()) qFatal("%s", qPrintable(db.lastError().text()));
    }
    // A server does not prepare a table's definition: run as it is.
    for (const char* sql :
         {"DROP TABLE IF EXISTS PagedRows",
          "CREATE TABLE PagedRows (Id INTEGER, Sortkey INTEGER, Label VARCHAR(20))"}) {
        QSqlQuery query(db);
        if (!query.exec(sql)) qFatal("%s: %s", sql, qPrintable(query.lastError().text()));
    }
    // One transaction for all the inserts.
    db.transaction();
    for (int id = 0; id < kPagedRows; ++id)
        exec(db, "INSERT INTO PagedRows VALUES (?, ?, ?)",
             {id, pagedKey(keys, id), QString("row %1").arg(id)});
    db.commit();
    // Returned open; the SQLite case is the shared data connection.
    return db;
}

// Rows of a data table: each case on SQLite and, when a server is at hand, on PostgreSQL.
void PickListTest::onBothEngines(const char* column, const QStringList& cases) {
    QTest::addColumn<QString>("engine");
    // The caller names the second column, which each test fetches under that name.
    QTest::addColumn<QString>(column);
    QStringList engines{"sqlite"};
    // PostgreSQL rows are added only when a server is at hand.
    if (vxtest::pgAvailable()) engines << "postgresql";
    for (const QString& engine : engines)
        for (const QString& name : cases)
            QTest::newRow(qPrintable(engine + " " + name)) << engine << name;
}

void PickListTest::pagesListEveryRowOnce_data() {
    onBothEngines("keys", {"unique", "ties", "nulls"});
}

// The first page, then the rest: each row once, in the sorted order, whether
// the keys are unique, tie across the page boundary or are null.
void PickListTest::pagesListEveryRowOnce() {
    QFETCH(QString, engine);
    QFETCH(QString, keys);
    const QSqlDatabase db = pagedRows(engine, keys);
    PickRowsModel model;
    QString error;
    // load reads only the first page; the rest waits for fetchMore.
    QVERIFY2(model.load(db, sortedByKey(), &error), qPrintable(error));
    QCOMPARE(model.rowCount(), PickRowsModel::kPageRows);
    QVERIFY(model.canFetchMore());
    checkEveryRowOnceInOrder(model, engine, kPagedRows);
    QVERIFY(!model.canFetchMore());
}

void PickListTest::findReadsOnIntoLaterRows_data() {
    onBothEngines("keys", {"unique", "ties", "nulls"});
}

// Find reads on when the first page does not hold the row, and stops at the
// first match in the list's order; a criterion nothing matches reads every row.
void PickListTest::findReadsOnIntoLaterRows() {
    QFETCH(QString, engine);
    QFETCH(QString, keys);
    const QSqlDatabase db = pagedRows(engine, keys);
    PickRowsModel model;
    QVERIFY(model.load(db, sortedByKey(), nullptr));
    // Builds a Text-kind criterion; the optional is used directly.
    const auto criterion = [](const QString& op, const QString& text) {
        return *FindCriterion::make(ColumnKind::Text, *OperatorFromText(op), text, {});
    };
    const int label = 2;

    // The one row labelled so, which each order puts beyond the first page.
    const int wanted = keys == "unique" ? 250 : (keys == "ties" ? 2000 : 1999);
    // Find reads every remaining row, not just the next page, so the row count afterwards is the
    // whole table.
    const int found = model.findFirst(label, criterion("=", QString("row %1").arg(wanted)));
    QVERIFY(found >= PickRowsModel::kPageRows);
    QCOMPARE(model.value(found, 0).toInt(), wanted);
    QCOMPARE(model.rowCount(), kPagedRows);

    // The first row in the list's order whose key matches: all before it differ.
    QVERIFY(model.load(db, sortedByKey(), nullptr));
    const int last =
        model.findFirst(1, *FindCriterion::make(ColumnKind::Integer, SearchOperator::GreaterOrEqual,
                                                keys == "unique" ? "2000" : "2", {}));
    QVERIFY(last >= 0);
    for (int row = 0; row < last; ++row) {
        const QVariant key = model.value(row, 1);
        QVERIFY(key.isNull() || key.toInt() < (keys == "unique" ? 2000 : 2));
    }

    QVERIFY(model.load(db, sortedByKey(), nullptr));
    // A criterion nothing matches gives -1, after reading every row.
    QCOMPARE(model.findFirst(label, criterion("=", "no such row")), -1);
    QCOMPARE(model.rowCount(), kPagedRows);
}

void PickListTest::rowsChangedBetweenReadsListOnce_data() {
    onBothEngines("change", {"deleted", "added", "all but ten deleted"});
}

// Another workstation changes the table while the first page is shown: the
// rest's read lists the table as it then is, each row once.
void PickListTest::rowsChangedBetweenReadsListOnce() {
    QFETCH(QString, engine);
    QFETCH(QString, change);
    const QSqlDatabase db = pagedRows(engine, "ties");
    PickRowsModel model;
    QVERIFY(model.load(db, sortedByKey(), nullptr));
    int rows = kPagedRows;
    if (change == "deleted") {
        // Deletes rows that the first page may already show.
        exec(db, "DELETE FROM PagedRows WHERE Id < 30");
        rows -= 30;
    } else if (change == "added") {
        // Added rows get key -1, which sorts before every existing row, into the part already
        // shown.
        for (int id = kPagedRows; id < kPagedRows + 40; ++id)
            exec(db, "INSERT INTO PagedRows VALUES (?, ?, ?)", {id, -1, QString("new %1").arg(id)});
        rows += 40;
    } else {
        // Leaves fewer rows than the first page held, so the list must shrink to 10.
        exec(db, "DELETE FROM PagedRows WHERE Id >= 10");
        rows = 10;
    }
    // The list afterwards equals the table as it now is, with each row once.
    checkEveryRowOnceInOrder(model, engine, rows);
}

// Through the window: scrolling to the end of the first page brings the rest,
// and a sorted list with tied keys shows each row once.
void PickListTest::scrollingPastTheFirstPageShowsEveryRow() {
    // Builds PagedRows in the shared data connection the window reads.
    pagedRows("sqlite", "ties");
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        QCOMPARE(grid(d)->model()->rowCount(), PickRowsModel::kPageRows);
        clickHeader(d, 1);
        // Sorts by Sortkey, whose tied keys run across the page boundary.
        press(d, "BtnSort");
        // Scrolling to the bottom makes the view fetch the rest.
        grid(d)->scrollToBottom();
        QCOMPARE(grid(d)->model()->rowCount(), kPagedRows);
        const QStringList ids = columnTexts(d, 0);
        // Every id is distinct, so no row is shown twice.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), kPagedRows);
        press(d, "BtnOk");
    });
    QVariantList row;
    PickArgs args;
    args.sql = "SELECT Id, Sortkey, Label FROM PagedRows";
    QCOMPARE(pick(row, args), QString("OK"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void PickListTest::restOfTheListUnread_data() {
    QTest::addColumn<QString>("meets");
    QTest::addColumn<QString>("answer");
    QTest::newRow("lock, Yes once it is gone") << "lock" << kResultYes;
    QTest::newRow("lock, No") << "lock" << kResultNo;
    QTest::newRow("another error") << "renamed table" << QString();
}

// The rest of a long list cannot be read: another workstation holds the whole
// file, or the table is gone. A lock is asked about as a save asks, and Yes
// once it is gone lists every row, so that Find finds a row past the first
// page. Otherwise the list keeps what it read and says that it is short, and
// the next Find reads the rest again.
void PickListTest::restOfTheListUnread() {
    QFETCH(QString, meets);
    QFETCH(QString, answer);
    // A fresh file for each row, so no lock or rename lingers from an earlier run.
    const QString file = files_.filePath("locked.db");
    QFile::remove(file);
    // The other workstation makes the table and later holds the file or renames it.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "PickLockedOther");
    other.setDatabaseName(file);
    QVERIFY(other.open());
    exec(other, "CREATE TABLE Codes (Code VARCHAR(10), Name VARCHAR(60))");
    other.transaction();
    const int rows = PickRowsModel::kPageRows + 500;
    for (int i = 0; i < rows; ++i)
        exec(other, "INSERT INTO Codes VALUES (?, ?)",
             {QString("R%1").arg(i, 4, 10, QChar('0')), QString("Row %1").arg(i)});
    other.commit();
    vx::SqliteOpenOptions options;
    // A short busy timeout, so a held lock is met within 100 ms instead of waiting.
    options.busyTimeoutMs = 100;
    vx::OpenSqliteConnection("PickLocked", file, options);

    vxtest::PromptScript script;
    qsizetype asked = -1;
    script.dialog([&](QDialog* d) {
        QCOMPARE(grid(d)->model()->rowCount(), PickRowsModel::kPageRows);
        // Only after the first page is shown does the other workstation lock the file or rename
        // the table.
        exec(other, meets == "lock" ? "BEGIN EXCLUSIVE" : "ALTER TABLE Codes RENAME TO Gone");
        // Prompt count so far, so the checks below see only what Find raised.
        asked = script.shown().size();
        // The codes are R and four digits, so R1400 is row 1400 in code order.
        searchBox(d)->setText("R1400");
        press(d, "BtnFind");
        if (answer == kResultYes) {
            QCOMPARE(grid(d)->model()->rowCount(), rows);
            QCOMPARE(currentRow(d), 1400);
            press(d, "BtnOk");
            return;
        }
        // The rows read stay, the first current, and nothing claims the rest is not there.
        QCOMPARE(grid(d)->model()->rowCount(), PickRowsModel::kPageRows);
        // The first row stays current: the list does not move to a partial answer.
        QCOMPARE(currentRow(d), 0);
        // The other workstation lets go, so the next Find can read the rest.
        exec(other, meets == "lock" ? "COMMIT" : "ALTER TABLE Gone RENAME TO Codes");
        press(d, "BtnFind");
        QCOMPARE(grid(d)->model()->rowCount(), rows);
        QCOMPARE(currentRow(d), 1400);
        press(d, "BtnOk");
    });
    if (meets == "lock") {
        // The lock question is answered with the row's answer. For Yes, the other workstation's
        // commit runs as the question appears, so the retry succeeds.
        script.message(answer);
        if (answer == kResultYes) script.whenShown([&] { exec(other, "COMMIT"); });
    }
    // Any path but Yes ends with a notice, answered OK, that the list is short.
    if (answer != kResultYes) script.message(kResultOk);

    QVariantList row;
    PickArgs args;
    args.sql = "SELECT Code, Name FROM Codes ORDER BY Code";
    args.connection = "PickLocked";
    QCOMPARE(pick(row, args), QString("OK"));
    QCOMPARE(row.first().toString(), QString("R1400"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QList<PromptRequest> shown = script.shown().mid(asked);
    if (meets == "lock")
        QCOMPARE(shown.first().englishText,
                 QString("Record  is in use by another user. Cannot Lock. Retry?"));
    if (answer != kResultYes) {
        // Only the first line of the notice is fixed text.
        QCOMPARE(shown.last().thaiText.section('\n', 0, 0),
                 QString("แสดงเพียง 1,000 รายการแรก เพราะขณะนี้อ่านรายการที่เหลือไม่ได้"));
        QCOMPARE(shown.last().englishText.section('\n', 0, 0),
                 QString("Only the first 1,000 rows are listed: the rest of the list cannot be "
                         "read now."));
        // What the database said follows for anything but a lock.
        QCOMPARE(shown.last().thaiText.contains("no such table"), meets != "lock");
    }
    // Every handle is released before the connections are removed.
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("PickLockedOther");
    vx::CloseConnection("PickLocked");
}

// ---- the rows' compact store -------------------------------------------------------

namespace {

// The same value: same type, null alike, equal, and a text null alike.
bool identical(const QVariant& a, const QVariant& b) {
    // QVariant's == treats a null QString and an empty one as equal, so strings also compare
    // whether each is null.
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull() || a != b) return false;
    if (a.metaType() == QMetaType::fromType<QString>() && !a.isNull())
        return a.toString().isNull() == b.toString().isNull() && a.toString() == b.toString();
    return true;
}

// Type name, nullness and text, for failure messages.
QString described(const QVariant& value) {
    return QString("%1 %2 %3")
        .arg(value.metaType().name(), value.isNull() ? "null" : "not null", value.toString());
}

}  // namespace

void PickListTest::cellsGiveBackWhatTheyWereGiven_data() {
    QTest::addColumn<QVariant>("value");
    // Typed nulls of three kinds, an empty string and a null QString held as a value must each
    // come back as they went in.
    QTest::newRow("null text") << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("null integer") << QVariant(QMetaType::fromType<int>());
    QTest::newRow("null date") << QVariant(QMetaType::fromType<QDate>());
    QTest::newRow("empty text") << QVariant(QString(""));
    QTest::newRow("null string as a value") << QVariant::fromValue(QString());
    QTest::newRow("code") << QVariant(QString("A00.0"));
    QTest::newRow("accented") << QVariant(QString("café ÿ"));
    QTest::newRow("thai") << QVariant(QString("โรคลำดับที่ 1"));
    QTest::newRow("latin and thai") << QVariant(QString("A ก"));
    // A nul in the middle of text, and later one in bytes, must not cut the value.
    QTest::newRow("text with a nul") << QVariant(QString("a") + QChar(0) + "b");
    QTest::newRow("number as text") << QVariant(QString("12"));
    QTest::newRow("long long") << QVariant(qlonglong(-5));
    QTest::newRow("large long long") << QVariant(qlonglong(1) << 40);
    QTest::newRow("int") << QVariant(7);
    QTest::newRow("real") << QVariant(2.5);
    QTest::newRow("boolean") << QVariant(true);
    QTest::newRow("date") << QVariant(QDate(2024, 2, 29));
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 5)));
    QTest::newRow("bytes") << QVariant(QByteArray("a\0b", 3));
}

// Each value comes back as it went in, whatever sits beside it, and rows
// compare as their values do.
void PickListTest::cellsGiveBackWhatTheyWereGiven() {
    QFETCH(QVariant, value);
    const QVariant other(QString("ก"));
    const auto filled = [&](const QVariant& cell) {
        // Two columns and four values give rows (value, ก) and (3, value), so the value sits at
        // both (0,0) and (1,1).
        PickCells cells(2);
        for (const QVariant& v : {cell, other, QVariant(qlonglong(3)), cell}) cells.append(v);
        return cells;
    };
    const PickCells cells = filled(value);
    QCOMPARE(cells.rowCount(), 2);
    QVERIFY2(identical(cells.value(0, 0), value), qPrintable(described(cells.value(0, 0))));
    QVERIFY2(identical(cells.value(1, 1), value), qPrintable(described(cells.value(1, 1))));
    QVERIFY(identical(cells.value(0, 1), other));
    QVERIFY(identical(cells.row(1).first(), QVariant(qlonglong(3))));
    // A column past the end gives an invalid QVariant.
    QVERIFY(!cells.value(0, 2).isValid());
    // A row past the end gives an empty list.
    QVERIFY(cells.row(2).isEmpty());
    // firstRow searches column 1 and finds row 1, where the value sits.
    QCOMPARE(cells.firstRow(1, [&](const QVariant& v) { return identical(v, value); }), 1);

    // sameRow compares row 0 of each store value by value.
    QVERIFY(cells.sameRow(0, filled(value), 0));
    QVERIFY(!cells.sameRow(0, filled(QString("another")), 0));
}

void PickListTest::listKeepsEachValueAsTheDatabaseGivesIt_data() {
    onBothEngines("read", {"first page", "whole read", "whole read again"});
}

// The list gives each value as a plain read of the database gives it: nulls,
// empty texts, numbers, Thai and Latin texts, dates; on the first page and
// after the whole read, also when the whole read reuses the memory of an
// earlier one.
void PickListTest::listKeepsEachValueAsTheDatabaseGivesIt() {
    QFETCH(QString, engine);
    QFETCH(QString, read);
    // Used for its open connection on the engine; the table read here is CellKinds.
    QSqlDatabase db = pagedRows(engine, "unique");
    for (const char* sql : {"DROP TABLE IF EXISTS CellKinds",
                            "CREATE TABLE CellKinds (Id INTEGER, Amount DOUBLE PRECISION, "
                            "Label VARCHAR(40), Visit DATE)"}) {
        QSqlQuery query(db);
        if (!query.exec(sql)) qFatal("%s: %s", sql, qPrintable(query.lastError().text()));
    }
    // Typed nulls, so the check also covers the type of a null.
    const QVariant noNumber(QMetaType::fromType<double>());
    const QVariant noText(QMetaType::fromType<QString>());
    const QVariant noDate(QMetaType::fromType<QDate>());
    // Six kinds of row, repeated by id, so every kind appears on the first page and after it.
    const QList<QVariantList> kinds{{2.5, QString("A00.0"), QDate(2024, 2, 29)},
                                    {noNumber, QString(""), noDate},
                                    {-0.125, noText, QDate(2023, 1, 1)},
                                    {1e10, QString("โรคลำดับที่ ก"), QDate(2020, 12, 31)},
                                    {0.0, QString("café"), QDate(1999, 1, 1)},
                                    {7.0, QString("x ก"), QDate(2024, 1, 1)}};
    // Twelve rows past the first page, so every kind also appears in the rest.
    const int rows = PickRowsModel::kPageRows + 2 * int(kinds.size());
    db.transaction();
    for (int id = 0; id < rows; ++id)
        exec(db, "INSERT INTO CellKinds VALUES (?, ?, ?, ?)",
             QVariantList{id} + kinds.at(id % kinds.size()));
    db.commit();

    const PickStatement statement{"SELECT Id, Amount, Label, Visit FROM CellKinds ORDER BY Id", {}};
    // The values as a plain read of the database gives them, used as the reference.
    LookupStatement plain;
    const QList<QVariantList> expected = plain.run(db, statement.sql, {});
    QCOMPARE(expected.size(), rows);
    PickRowsModel model;
    QVERIFY(model.load(db, statement, nullptr));
    if (read != "first page") {
        // A Find that nothing matches reads the whole list.
        const auto nothing =
            *FindCriterion::make(ColumnKind::Text, SearchOperator::Equal, "zz", {});
        QCOMPARE(model.findFirst(2, nothing), -1);
    }
    // A new load followed by fetchMore: the second whole read reuses the store of the first.
    if (read == "whole read again") {
        QVERIFY(model.load(db, statement, nullptr));
        QVERIFY(model.canFetchMore());
        model.fetchMore();
    }
    QCOMPARE(model.rowCount(), read == "first page" ? PickRowsModel::kPageRows : rows);
    for (int row = 0; row < model.rowCount(); ++row) {
        // rowValues and value agree with each other and with the plain read.
        QCOMPARE(model.rowValues(row).size(), expected.at(row).size());
        for (int column = 0; column < expected.at(row).size(); ++column) {
            const QVariant value = model.value(row, column);
            QVERIFY2(
                identical(value, expected.at(row).at(column)),
                qPrintable(QString("row %1 column %2: %3 against %4")
                               .arg(row)
                               .arg(column)
                               .arg(described(value), described(expected.at(row).at(column)))));
            QVERIFY(identical(model.rowValues(row).at(column), value));
        }
    }
}

QTEST_MAIN(PickListTest)
#include "tst_picklist.moc"
