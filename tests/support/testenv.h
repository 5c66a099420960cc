#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vxtest {

// A throwaway program folder with the built templates copied in, and the shared
// state started in the chosen edition against it.
class TestProgramFolder {
public:
    explicit TestProgramFolder(const QString& editionCode = QStringLiteral("ZRN44HN"));
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// The folder where the build writes the executables. Its other files are an
// installation's, which using the programs changes: tests read the folders
// below instead.
QString builtProgramFolder();
// The main hospital's and the agency's program folder and the network
// hospital's installation as the build lays them out, made anew for the tests
// by the build's own rules and opened by no program.
QString builtMainFolder();
QString builtNetworkFolder();
// A file of the built main program folder: a database template (ZRN_Data.MDB,
// ZRN_SystemTemplate.MDB, ZRN_Transfer.mdb, TempRpt.mdb), or the system
// database (ZRN_System.MDB) and System.ini a fresh program folder starts with.
QString builtTemplate(const QString& name);
// Copies the built main program folder's files, with its Report folder, into
// folder.
void copyBuiltProgramFiles(const QString& folder);
// Copies the built network hospital's installation, with its Report folder
// and without its executable, into folder.
void copyBuiltNetworkFiles(const QString& folder);
QString fixturesFolder();

// The PostgreSQL test server started by the test script. In CI its absence is a
// failure, never a skip; elsewhere pgAvailable() lets a developer run without it.
struct PgServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
};
bool pgAvailable();
PgServer pgServer();
bool runningInCi();

}  // namespace vxtest
