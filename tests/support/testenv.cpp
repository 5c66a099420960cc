/*
 * Supplies the test suite's fixed folders, copies of the built program folders, a ready program
 * folder, and the PostgreSQL settings. Folder locations come from build-time macros. The copy
 * helpers fill a target folder from a built folder and its Report subfolder. TestProgramFolder
 * copies the main folder's files into its temporary directory before it starts the shared state
 * there. The PostgreSQL settings and the CI flag are read from environment variables on each call.
 */
#include "support/testenv.h"

#include "core/state/sharedstate.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vxtest {

QString builtProgramFolder() {
    return QStringLiteral(VEXMIR_PROGRAM_DIR);
}
QString builtMainFolder() {
    return QStringLiteral(VEXMIR_TEST_FOLDERS "/bin");
}
QString builtNetworkFolder() {
    return QStringLiteral(VEXMIR_TEST_FOLDERS "/bin-network");
}
QString builtTemplate(const QString& name) {
    return builtMainFolder() + QLatin1Char('/') + name;
}
QString fixturesFolder() {
    return QStringLiteral(VEXMIR_FIXTURES_DIR);
}

namespace {

// Creates the target first, because QFile::copy makes no folders. It copies only the top level and
// skips executables. QFile::copy leaves a file that already exists in place and returns false, and
// that result is ignored here.
void copyFolderFiles(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir built(from);
    for (const QFileInfo& info : built.entryInfoList(QDir::Files))
        if (!info.isExecutable())
            QFile::copy(info.filePath(), to + QLatin1Char('/') + info.fileName());
}

void copyBuiltFolder(const QString& built, const QString& folder) {
    copyFolderFiles(built, folder);
    copyFolderFiles(built + QStringLiteral("/Report"), folder + QStringLiteral("/Report"));
}

}  // namespace

void copyBuiltProgramFiles(const QString& folder) {
    copyBuiltFolder(builtMainFolder(), folder);
}

void copyBuiltNetworkFiles(const QString& folder) {
    copyBuiltFolder(builtNetworkFolder(), folder);
}

// The files are copied before InitGlobals receives the folder, so the folder already holds the
// templates when the shared state starts against it.
TestProgramFolder::TestProgramFolder(const QString& editionCode) {
    copyBuiltProgramFiles(dir_.path());
    vx::InitMessages();
    vx::InitGlobals(editionCode, dir_.path());
    vx::schema::InstallSchemaColumnFacts();
}

bool runningInCi() {
    // Only the exact text "true" counts; "1" or "TRUE" do not.
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

bool pgAvailable() {
    // Only the port variable decides availability. Host, user and database fall back to the
    // defaults in pgServer.
    return !qEnvironmentVariable("VEXMIR_PG_PORT").isEmpty();
}

PgServer pgServer() {
    PgServer server;
    server.host = qEnvironmentVariable("VEXMIR_PG_HOST", QStringLiteral("127.0.0.1"));
    // This is 0 when the variable is unset or not a number.
    server.port = qEnvironmentVariableIntValue("VEXMIR_PG_PORT");
    server.user = qEnvironmentVariable("VEXMIR_PG_USER", QStringLiteral("vexmir"));
    server.password = qEnvironmentVariable("VEXMIR_PG_PASSWORD");
    server.database = qEnvironmentVariable("VEXMIR_PG_DATABASE", QStringLiteral("vexmir"));
    return server;
}

}  // namespace vxtest
