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
QString builtTemplate(const QString& name) {
    return QStringLiteral(VEXMIR_TEST_TEMPLATE_DIR "/") + name;
}
QString fixturesFolder() {
    return QStringLiteral(VEXMIR_FIXTURES_DIR);
}

void copyBuiltProgramFiles(const QString& folder) {
    const QDir built(builtProgramFolder());
    const QDir target(folder);
    for (const QFileInfo& info : built.entryInfoList(QDir::Files)) {
        if (info.isExecutable()) continue;
        const QString pristine = builtTemplate(info.fileName());
        QFile::copy(QFileInfo::exists(pristine) ? pristine : info.filePath(),
                    target.filePath(info.fileName()));
    }
    if (QFileInfo(built.filePath(QStringLiteral("Report"))).isDir()) {
        QDir().mkpath(target.filePath(QStringLiteral("Report")));
        const QDir reports(built.filePath(QStringLiteral("Report")));
        for (const QFileInfo& info : reports.entryInfoList(QDir::Files))
            QFile::copy(info.filePath(),
                        target.filePath(QStringLiteral("Report/") + info.fileName()));
    }
}

QString builtNetworkFolder() {
    return QDir(builtProgramFolder() + QStringLiteral("/../bin-network")).absolutePath();
}

void copyBuiltNetworkFiles(const QString& folder) {
    const QDir built(builtNetworkFolder());
    const QDir target(folder);
    for (const QFileInfo& info : built.entryInfoList(QDir::Files)) {
        if (info.isExecutable() ||
            info.completeBaseName().compare(QStringLiteral("ZRN_Data"), Qt::CaseInsensitive) == 0)
            continue;
        const QString pristine = builtTemplate(info.fileName());
        const bool own = info.fileName() == QLatin1String("ZRN_System.MDB") ||
                         info.fileName() == QLatin1String("System.ini");
        QFile::copy(own && QFileInfo::exists(pristine) ? pristine : info.filePath(),
                    target.filePath(info.fileName()));
    }
    QDir().mkpath(target.filePath(QStringLiteral("Report")));
    const QDir reports(built.filePath(QStringLiteral("Report")));
    for (const QFileInfo& info : reports.entryInfoList(QDir::Files))
        QFile::copy(info.filePath(), target.filePath(QStringLiteral("Report/") + info.fileName()));
}

TestProgramFolder::TestProgramFolder(const QString& editionCode) {
    copyBuiltProgramFiles(dir_.path());
    vx::InitMessages();
    vx::InitGlobals(editionCode, dir_.path());
    vx::schema::InstallSchemaColumnFacts();
}

bool runningInCi() {
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

bool pgAvailable() {
    return !qEnvironmentVariable("VEXMIR_PG_PORT").isEmpty();
}

PgServer pgServer() {
    PgServer server;
    server.host = qEnvironmentVariable("VEXMIR_PG_HOST", QStringLiteral("127.0.0.1"));
    server.port = qEnvironmentVariableIntValue("VEXMIR_PG_PORT");
    server.user = qEnvironmentVariable("VEXMIR_PG_USER", QStringLiteral("vexmir"));
    server.password = qEnvironmentVariable("VEXMIR_PG_PASSWORD");
    server.database = qEnvironmentVariable("VEXMIR_PG_DATABASE", QStringLiteral("vexmir"));
    return server;
}

}  // namespace vxtest
