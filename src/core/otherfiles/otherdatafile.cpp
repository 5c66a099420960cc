/*
 * Opens a data file from another program for reading and presents it as SQLite. The constructor
 * checks that the file exists, recognizes its format, and holds either a SqliteCatalog or a
 * JetReader. State routes table and column lookups to whichever one is present, matching names
 * without regard to case. requireTables checks the requested tables and columns and, for Jet,
 * copies tables not yet copied into a SQLite file in a work folder made on first need. sqlitePath
 * names that copy or the SQLite file itself, which attachTo and openConnection use, and the
 * destructor closes the connections handed out.
 */
#include "core/otherfiles/otherdatafile.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/heldworkfolder.h"
#include "core/otherfiles/jetcopy.h"
#include "core/otherfiles/jetreader.h"
#include "core/state/sharedstate.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace vx {

namespace {

// What the clerk is told: first what is wrong with the file and what to do,
// in the clerk's words.
QString told(const QString& english, const QString& thai) {
    return BilingualText{english, thai}.pick();
}

// The advice for a file that is not the data file asked for.
const QString kChooseAgainEnglish =
    QStringLiteral("Check that the right file was chosen, or ask its sender for it again.");
const QString kChooseAgainThai = QStringLiteral("กรุณาตรวจสอบว่าเลือกไฟล์ถูกต้อง หรือขอไฟล์ใหม่จากผู้ส่ง");

// A read-only look at a SQLite file's tables and columns, on a handle of its own;
// its messages name the file as shownPath.
class SqliteCatalog {
public:
    // db_ is set before the result is checked so that damaged() can quote the engine's message for
    // the failed open.
    SqliteCatalog(const QString& path, const QString& shownPath) : shownPath_(shownPath) {
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                           SQLITE_OPEN_READONLY, nullptr);
        db_ = raw;
        if (opened != SQLITE_OK) damaged();
        // Lists tables and views in schema row order and leaves out SQLite's own sqlite_ objects.
        // The escape makes the underscore literal, since in LIKE it matches any single character.
        tables_ = strings(
            "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
            nullptr);
    }
    ~SqliteCatalog() { sqlite3_close_v2(db_); }
    SqliteCatalog(const SqliteCatalog&) = delete;
    SqliteCatalog& operator=(const SqliteCatalog&) = delete;

    const QStringList& tables() const { return tables_; }
    QStringList columns(const QString& table) const {
        const QByteArray name = table.toUtf8();
        // The table-valued form lets the table name be bound as a parameter rather than spliced
        // into the text. A name with no such table yields no rows, so the list is empty.
        return strings("SELECT name FROM pragma_table_info(?1)", &name);
    }

private:
    [[noreturn]] void damaged() const {
        const QString engine = QString::fromUtf8(sqlite3_errmsg(db_));
        RaiseDataError(
            DataErrorNumber::Damaged,
            told(QStringLiteral("The file '%1' is damaged or is not a readable database. %2 (%3)")
                     .arg(shownPath_, kChooseAgainEnglish, engine),
                 QStringLiteral("ไฟล์ '%1' เสียหายหรือไม่ใช่ฐานข้อมูลที่อ่านได้ %2 (%3)")
                     .arg(shownPath_, kChooseAgainThai, engine)));
    }
    QStringList strings(const char* sql, const QByteArray* argument) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) damaged();
        if (argument)
            sqlite3_bind_text(statement, 1, argument->constData(), int(argument->size()),
                              SQLITE_TRANSIENT);
        QStringList result;
        // Stepping stops at the first result other than a row. Anything but DONE means the read
        // failed partway, and the partial list is dropped by damaged().
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            result.append(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE) damaged();
        return result;
    }

    QString shownPath_;
    sqlite3* db_ = nullptr;
    QStringList tables_;
};

// Matches without regard to case and returns the name as the list spells it; when names differ
// only in case, the earlier one wins.
std::optional<QString> findName(const QStringList& names, const QString& wanted) {
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
    return std::nullopt;
}

}  // namespace

// Holds a successfully constructed file with exactly one of sqlite or jet set, chosen by its
// format.
struct OtherDataFile::State {
    QString path;
    QString shownPath;  // the file the clerk chose, which messages name
    OtherFileFormat format = OtherFileFormat::Sqlite;
    std::unique_ptr<SqliteCatalog> sqlite;
    std::unique_ptr<JetReader> jet;
    HeldWorkFolder copyFolder;
    // Empty until makeCopyFile runs; set only once, and reused by each later copy.
    QString copyPath;
    // The tables already in the copy, by their exact names, so that requireTables never runs a
    // second CREATE TABLE for one.
    QStringList copiedTables;
    // Each name passed to openConnection, once, so that the destructor can close them all.
    QStringList connections;

    // Maps a request to the file's own spelling of a table name, as the Jet lookups need the exact
    // name. Otherwise it raises TableNotFound.
    QString tableName(const QString& wanted) const {
        const std::optional<QString> name = findName(tables(), wanted);
        if (!name)
            RaiseDataError(OtherFileErrorNumber::TableNotFound,
                           told(QStringLiteral("There is no table '%1' in the file '%2'. %3")
                                    .arg(wanted, shownPath, kChooseAgainEnglish),
                                QStringLiteral("ไฟล์ '%1' ไม่มีตาราง '%2' %3")
                                    .arg(shownPath, wanted, kChooseAgainThai)));
        return *name;
    }
    QStringList tables() const { return jet ? jet->tableNames() : sqlite->tables(); }
    QStringList columns(const QString& table) const {
        if (!jet) return sqlite->columns(table);
        QStringList names;
        for (const JetColumn& column : jet->columns(table)) names.append(column.name);
        return names;
    }
    // The copy lies in a work folder of this clerk's alone under Temp, held
    // by its descriptor until the file is closed: no other clerk reaches it,
    // and its removal follows no name another clerk could swap.
    void makeCopyFile() {
        const QString folder = OtherDataTempFolder();
        QString problem;
        copyFolder = HeldWorkFolder::make(folder, QStringLiteral("otherdata"), &problem);
        // Uses the reason that make gives when there is one; otherwise a general message names the
        // folder.
        if (!copyFolder.isValid())
            RaiseDataError(DataErrorNumber::Unspecified,
                           problem.isEmpty()
                               ? QStringLiteral("Could not make a temporary file in '") + folder +
                                     QStringLiteral("'.")
                               : problem);
        copyPath = copyFolder.filePath(QStringLiteral("OtherData.db"));
    }
};

OtherDataFile::OtherDataFile(const QString& filePath, const QString& chosenPath)
    : d_(std::make_unique<State>()) {
    d_->path = filePath;
    d_->shownPath = chosenPath.isEmpty() ? filePath : chosenPath;
    // Checked first so that a missing path or a folder raises FileNotFoundError rather than the
    // unrecognized-format error that RecognizeDataFile's empty result would bring.
    if (!QFileInfo(filePath).isFile()) throw FileNotFoundError(d_->shownPath);
    const std::optional<OtherFileFormat> format = RecognizeDataFile(filePath);
    if (!format)
        RaiseDataError(
            OtherFileErrorNumber::UnrecognizedFormat,
            told(QStringLiteral("Unrecognized database format '%1': it is neither an Access (Jet) "
                                "nor a SQLite file, or it is damaged. %2")
                     .arg(d_->shownPath, kChooseAgainEnglish),
                 QStringLiteral("ไฟล์ '%1' ไม่ใช่ฐานข้อมูล Access หรือ SQLite หรือไฟล์เสียหาย %2")
                     .arg(d_->shownPath, kChooseAgainThai)));
    d_->format = *format;
    if (*format == OtherFileFormat::Sqlite)
        d_->sqlite = std::make_unique<SqliteCatalog>(filePath, d_->shownPath);
    else
        d_->jet = std::make_unique<JetReader>(filePath, *format, d_->shownPath);
}

OtherDataFile::~OtherDataFile() {
    // The copy's folder goes with the state, once no connection has the copy open.
    for (const QString& name : std::as_const(d_->connections)) CloseConnection(name);
}

OtherFileFormat OtherDataFile::format() const {
    return d_->format;
}

const QString& OtherDataFile::filePath() const {
    return d_->path;
}

QStringList OtherDataFile::tableNames() const {
    return d_->tables();
}

QStringList OtherDataFile::columnNames(const QString& table) const {
    return d_->columns(d_->tableName(table));
}

void OtherDataFile::requireTables(const QList<TableRequest>& tables) {
    QStringList names;
    for (const TableRequest& request : tables) {
        const QString name = d_->tableName(request.table);
        const QStringList columns = d_->columns(name);
        for (const QString& column : request.columns)
            if (!findName(columns, column))
                RaiseDataError(
                    DataErrorNumber::ItemNotFound,
                    told(QStringLiteral("There is no column '%1' in the table '%2' in the file "
                                        "'%3'. %4")
                             .arg(column, name, d_->shownPath, kChooseAgainEnglish),
                         QStringLiteral("ตาราง '%1' ในไฟล์ '%2' ไม่มีคอลัมน์ '%3' %4")
                             .arg(name, d_->shownPath, column, kChooseAgainThai)));
        // Each table is collected once, even when requested twice or spelled differently, and
        // tables copied by an earlier call are skipped.
        if (!names.contains(name) && !d_->copiedTables.contains(name)) names.append(name);
    }
    // Every request is checked before anything is copied, so a bad table or column copies nothing.
    // A SQLite file is used in place, and with nothing new to copy no work folder is made.
    if (!d_->jet || names.isEmpty()) return;
    if (d_->copyPath.isEmpty()) d_->makeCopyFile();
    CopyJetTables(*d_->jet, names, d_->copyPath);
    // Recorded only after CopyJetTables returns; a failed copy is rolled back, so those tables can
    // be asked for again.
    d_->copiedTables.append(names);
}

QString OtherDataFile::sqlitePath() const {
    // For a Jet file this is empty until requireTables has made the copy.
    return d_->jet ? d_->copyPath : d_->path;
}

void OtherDataFile::attachTo(const QSqlDatabase& db, const QString& alias) const {
    // The alias is spliced into the ATTACH text, so only a non-empty run of ASCII letters, digits
    // and underscores is accepted.
    const bool plainName = !alias.isEmpty() && std::all_of(alias.begin(), alias.end(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_');
    });
    if (!plainName)
        RaiseDataError(DataErrorNumber::ProviderFailed,
                       QStringLiteral("Not a valid database alias: ") + alias);
    // A file: name with mode=ro keeps the attached file read-only; SQLite reads
    // such names only when it was built to.
    const QString absolute = QFileInfo(sqlitePath()).absoluteFilePath();
    // For example, /data/my file.db becomes file:/data/my%20file.db?mode=ro, with slashes left
    // unencoded. Without URI support the plain path is attached, with no read-only mode.
    const QString name = sqlite3_compileoption_used("USE_URI")
                             ? QStringLiteral("file:") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(absolute, "/")) +
                                   QStringLiteral("?mode=ro")
                             : absolute;
    // The file name goes in as a bound value, so its characters need no quoting.
    ExecuteSql(db, QStringLiteral("ATTACH DATABASE ? AS ") + alias, {name});
}

QSqlDatabase OtherDataFile::openConnection(const QString& connectionName) {
    SqliteOpenOptions options;
    options.readOnly = true;
    options.foreignKeys = false;
    // The connection is recorded before it is opened and is opened read-only with foreign keys
    // off.
    if (!d_->connections.contains(connectionName)) d_->connections.append(connectionName);
    return OpenSqliteConnection(connectionName, sqlitePath(), options);
}

// Temp under the program folder, or under the system temp path when no program folder is set.
QString OtherDataTempFolder() {
    const QString programFolder = state().AppFolder;
    return programFolder.isEmpty() ? QDir(QDir::tempPath()).filePath(QStringLiteral("Temp"))
                                   : QDir(programFolder).filePath(QStringLiteral("Temp"));
}

}  // namespace vx
