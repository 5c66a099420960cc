// Writes the database templates of the program folder: the year template, the
// system database's template, the monthly transfer template and the exchange
// summary's report data template, all made from the schema definition. The
// folder's own system database, which lists its years, is never written here.
// Usage: mktemplates <program folder>

#include "core/state/sharedstate.h"
#include "yeardata/schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <cstdio>
#include <functional>

namespace {

using Maker = std::function<bool(QSqlDatabase, QString*)>;

// Builds the file under a temporary name and puts it in place only when complete.
bool writeTemplate(const QString& path, const Maker& make) {
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    QString error;
    bool made = false;
    {
        const QString connection = QStringLiteral("mktemplates");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(building);
        made = db.open() && make(db, &error);
        if (!db.isOpen()) error = QStringLiteral("cannot create ") + building;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    }
    if (made && (!QFile::exists(path) || QFile::remove(path)) && QFile::rename(building, path))
        return true;
    QFile::remove(building);
    std::fprintf(stderr, "mktemplates: %s: %s\n", qPrintable(path), qPrintable(error));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mktemplates <program folder>\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);
    // The installation's settings (the supervisor's first password) live in that folder.
    vx::InitMessages();
    vx::InitGlobals(vx::kEditionNetwork, folder);
    const auto year = [](QSqlDatabase db, QString* error) {
        return vx::schema::createYearSchemaSqlite(db, error);
    };
    const bool ok = writeTemplate(folder + QStringLiteral("/ZRN_Data.MDB"), year) &&
                    writeTemplate(folder + QStringLiteral("/ZRN_SystemTemplate.MDB"),
                                  vx::schema::createSystemSchemaSqlite) &&
                    writeTemplate(folder + QStringLiteral("/ZRN_Transfer.mdb"),
                                  vx::schema::createTransferSchemaSqlite) &&
                    writeTemplate(folder + QStringLiteral("/TempRpt.mdb"),
                                  vx::schema::createReportDataSchemaSqlite);
    return ok ? 0 : 1;
}
