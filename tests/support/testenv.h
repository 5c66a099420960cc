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

// The folder where the build writes the executables and templates.
QString builtProgramFolder();
// A database template (ZRN_Data.MDB, ZRN_SystemTemplate.MDB, ZRN_Transfer.mdb,
// TempRpt.mdb) as the build wrote it, or the system database (ZRN_System.MDB)
// and System.ini a fresh program folder starts with, untouched by any program
// started from the program folder.
QString builtTemplate(const QString& name);
// Copies the built program folder's settings and report templates and the
// database templates as built (not the executables) into folder.
void copyBuiltProgramFiles(const QString& folder);
// The network hospital's installation as the build lays it out, beside the
// built program folder.
QString builtNetworkFolder();
// Copies what the build puts in the network hospital's installation (templates
// and report templates, not the executable) into folder. The built folder is
// an installation too: what using it added (a year template from a start
// package, years) is left out, and its system database and settings are
// copied as built.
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
