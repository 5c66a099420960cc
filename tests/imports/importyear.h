#pragma once

// The test year of the import jobs: a clerk allowed every job, this
// installation's main hospital 110000001 (7-digit 1100001), another hospital
// 220000002 (2200002) in the code conversions, service year 2567.

#include "admin/hospitalyear.h"
#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/files/filewait.h"
#include "core/files/ziptool.h"
#include "support/waits.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QProcess>

namespace importtest {

using hospitaltest::exec;

inline const QString kOwnCode = QStringLiteral("110000001");
inline const QString kOwnCode7 = QStringLiteral("1100001");
inline const QString kOtherCode7 = QStringLiteral("2200002");

// In a test program started again as another workstation: opens the year
// 2567 of the program folder as the clerk CLERK, with the windows registered.
inline void OpenYearAsAnotherWorkstation(const QString& folder) {
    vx::InitMessages();
    vx::InitGlobals(vx::kEditionNetwork, folder);
    vx::schema::InstallSchemaColumnFacts();
    vx::OpenSqliteConnection(vx::kSystemConnection, folder + "/ZRN_System.MDB");
    vx::OpenSqliteConnection(vx::kDataConnection, folder + "/2567/ZRN_Data.mdb");
    vx::state().LanguageFlag = 1;
    vx::state().CurrentUser = "CLERK";
    vx::state().HospitalIsSet = false;
    vx::state().CurrentServiceYear = "2567";
    vx::state().BuddhistEra = true;
    vx::SetFileWaitPauses(std::chrono::milliseconds(0));
    vx::RegisterSystemWindows();
}

class ImportYear : public hospitaltest::HospitalYear {
public:
    explicit ImportYear(const QString& edition = vx::kEditionNetwork) : HospitalYear(edition) {
        QStringList forms;
        for (int n = 54; n <= 63; ++n) forms.append(QStringLiteral("Form%1 = 3").arg(n));
        exec(vx::DataConnection(),
             "UPDATE UserPrivilege SET " + forms.join(", ") + " WHERE UserName = 'CLERK'");
        exec(vx::DataConnection(),
             "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
             "ThisHospital) VALUES (?, ?, 'SUB', 1)",
             {"110000009", kOwnCode});
        exec(
            vx::DataConnection(),
            "INSERT INTO HospitalCodeTrans (HospitalCode9Digit, HospitalCode7Digit) VALUES (?, ?), "
            "(?, ?)",
            {kOwnCode, kOwnCode7, "220000002", kOtherCode7});
        vx::state().CurrentServiceYear = "2567";
        vx::state().BuddhistEra = true;
        vx::SetFileWaitPauses(std::chrono::milliseconds(0));
    }
    ~ImportYear() {
        vx::ResetFileWaitPauses();
        vx::state().BuddhistEra = false;
    }

    // Writes bytes to a file of the program folder (or any path given whole).
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString path = name.startsWith('/') ? name : file(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) return QString();
        out.write(bytes);
        return path;
    }
};

// Thai text in Windows-874, converted by iconv.
inline QByteArray toWindows874(const QString& text) {
    QProcess iconv;
    iconv.start("iconv", {"-f", "UTF-8", "-t", "CP874"});
    iconv.write(text.toUtf8());
    iconv.closeWriteChannel();
    iconv.waitForFinished(vxtest::kHangMs);
    return iconv.readAllStandardOutput();
}

// A zip at zipPath holding the files of folder (by their bare names), made by Info-ZIP.
inline bool zipFiles(const QString& zipPath, const QStringList& files) {
    QProcess zip;
    zip.start("zip", QStringList{"-q", "-j", zipPath} + files);
    return zip.waitForFinished(vxtest::kHangMs) && zip.exitCode() == 0;
}

}  // namespace importtest
