/*
 * Opens the read-only database connection a report runs on, after working out where each of the
 * template's tables lives. The constructor takes location 0 and picks one of three ways to open
 * it. A template that lists tables of another program's file is opened through OtherDataFile. A
 * location without a "." is opened as a server schema. Any other location is opened as a SQLite
 * file, and the later file locations are attached to it as source1, source2 and so on. Each source
 * gets its own connection name, and the destructor closes that connection before it releases the
 * other-file reader.
 */
#include "reports/layer/reportsource.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/otherfiles/otherdatafile.h"
#include "core/state/sharedstate.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vx {

namespace {

// The counter is atomic, so sources made on different threads still get distinct names:
// ReportSource0, ReportSource1, and so on.
QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("ReportSource%1").arg(counter.fetchAndAddRelaxed(1));
}

// Turns every backslash into a forward slash, so dir\sub\x.db becomes dir/sub/x.db and paths
// compare with one separator.
QString nativePath(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

}  // namespace

QString LocationOfTable(const QStringList& locations, int table) {
    if (locations.isEmpty()) return QString();
    // A table beyond the list uses the last entry: with locations {A, B}, table 3 reads index
    // min(3, 1) = 1, which is B. An empty list gives an empty string, which the constructor
    // rejects.
    const QString location = locations.value(qMin<qsizetype>(table, locations.size() - 1));
    return state().isAgency() ? location : LocalDataFileOf(location);
}

QString LocalDataFileOf(const QString& location) {
    const QString folder = state().AppFolder;
    // An empty location, or an empty program folder, comes back unchanged.
    if (location.isEmpty() || folder.isEmpty()) return location;
    if (!location.contains(QLatin1Char('.')) && IsPlainIdentifier(QStringLiteral("y") + location))
        return folder + QLatin1Char('/') + location + QStringLiteral("/ZRN_Data.MDB");
    const QString system = nativePath(state().SystemDbFileName);
    // Both sides have their slashes normalised and compare without case. The system file name is
    // appended to the folder as it stands, with no separator added here.
    if (!system.isEmpty() && nativePath(location).compare(system, Qt::CaseInsensitive) == 0)
        return folder + system;
    return location;
}

// When the folder itself is missing, the folder is resolved first by recursion, for example
// /d/Year/X.DB becomes /d/year/x.db. If that recursion finds nothing, path is returned as given.
// The first entry in the listing that matches without case wins.
QString ExistingFileIgnoringCase(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) return path;
    QDir folder = info.dir();
    if (!folder.exists()) {
        const QString found = ExistingFileIgnoringCase(folder.path());
        if (found == folder.path()) return path;
        folder = QDir(found);
    }
    for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0) return folder.filePath(entry);
    return path;
}

ReportSource::ReportSource(const ReportTemplate& report, const ReportRequest& request)
    : name_(nextConnectionName()) {
    // At least one table, so with zero or one listed tables only location 0 is opened.
    const int tables = qMax<int>(1, report.tables.size());
    const QString first = LocationOfTable(request.locations, 0);
    if (first.isEmpty())
        throw ReportTemplateError(QStringLiteral("No data location was given for the report."));
    if (!report.otherFileTables.isEmpty()) {
        openOtherFile(first, report.otherFileTables);
        return;
    }
    if (!first.contains(QLatin1Char('.'))) {
        openSchema(first);
        return;
    }
    openFile(ExistingFileIgnoringCase(nativePath(first)));
    // Starts with the first file's absolute path, so a later location that names the same file (in
    // another case or with backslashes) is not attached again.
    QStringList attached{QFileInfo(ExistingFileIgnoringCase(nativePath(first))).absoluteFilePath()};
    for (int k = 1; k < tables; ++k) {
        const QString location = LocationOfTable(request.locations, k);
        // Locations without a "." name schemas, which cannot be attached to a file, so they are
        // skipped.
        if (!location.contains(QLatin1Char('.'))) continue;
        const QString path =
            QFileInfo(ExistingFileIgnoringCase(nativePath(location))).absoluteFilePath();
        if (attached.contains(path)) continue;
        attach(path, attached.size());
        attached << path;
    }
}

ReportSource::~ReportSource() {
    CloseConnection(name_);
    otherFile_.reset();
}

QSqlDatabase ReportSource::database() const {
    // Passing false only fetches the connection registered under name_; it does not open it again.
    return QSqlDatabase::database(name_, false);
}

void ReportSource::openFile(const QString& path) {
    // Checking the file first lets the message name the missing path rather than a driver error.
    if (!QFileInfo(path).isFile())
        throw ReportTemplateError(QStringLiteral("The data file ") + path +
                                  QStringLiteral(" cannot be found."));
    try {
        SqliteOpenOptions options;
        options.readOnly = true;
        options.foreignKeys = false;
        OpenSqliteConnection(name_, path, options);
    } catch (const DataError& error) {
        throw ReportTemplateError(QStringLiteral("The data file ") + path +
                                  QStringLiteral(" cannot be opened: ") + error.description());
    }
}

void ReportSource::openOtherFile(const QString& path, const QList<TableRequest>& tables) {
    try {
        otherFile_ = std::make_unique<OtherDataFile>(path);
        otherFile_->requireTables(tables);
        otherFile_->openConnection(name_);
    } catch (const DataError& error) {
        // Prefers the error's description and falls back to its message text when the description
        // is empty.
        throw ReportTemplateError(error.description().isEmpty() ? error.messageText()
                                                                : error.description());
    }
}

void ReportSource::openSchema(const QString& schema) {
    // A schema is accepted only in the agency edition, and only when the name with a "y" in front
    // passes IsPlainIdentifier.
    if (!state().isAgency() || !IsPlainIdentifier(QStringLiteral("y") + schema))
        throw ReportTemplateError(QStringLiteral("The data location ") + schema +
                                  QStringLiteral(" is not a data file."));
    try {
        OpenPgConnection(name_, PgTargetFromState(state().SqlDatabaseName, schema));
    } catch (const DataError& error) {
        throw ReportTemplateError(QStringLiteral("The service year ") + schema +
                                  QStringLiteral(" cannot be opened: ") + error.description());
    }
}

void ReportSource::attach(const QString& path, int index) {
    if (!QFileInfo(path).isFile())
        throw ReportTemplateError(QStringLiteral("The data file ") + path +
                                  QStringLiteral(" cannot be found."));
    // Attached files share the read-only opening of the first one, and are
    // reached through their folders held, as the first one is.
    try {
        // index is the count of files already attached, so the first extra file is source1.
        AttachSqliteFile(database(), path, QStringLiteral("source%1").arg(index));
    } catch (const DataError& error) {
        throw ReportTemplateError(QStringLiteral("The data file ") + path +
                                  QStringLiteral(" cannot be opened: ") + error.description());
    }
}

}  // namespace vx
