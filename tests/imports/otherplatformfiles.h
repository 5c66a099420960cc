#pragma once

// Files of other hospital software for the import tests: a SQLite file of the
// mode's table (every column untyped, as the sending software fills it), zipped
// as the exchange window expects, and the log compared with a fixture.

#include "core/dispatch/dispatcher.h"
#include "core/files/thaitext.h"
#include "exchange/exchangeregistration.h"
#include "exchange/exchangesites.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/window/frmimportexport.h"
#include "imports/otherplatform/otherplatformmodes.h"
#include "support/promptscript.h"

#include <QApplication>
#include <QCheckBox>
#include <QMap>
#include <QPushButton>

namespace otherplatformtest {

using Row = QMap<QString, QVariant>;

// Writes rows into table of a new SQLite file at path; columns not given in a
// row are Null.
inline void writeFile(const QString& path, const QString& table, const QStringList& columns,
                      const QList<Row>& rows) {
    QFile::remove(path);
    exchangetest::FileDb file(path);
    QStringList quoted;
    for (const QString& c : columns) quoted << '"' + c + '"';
    exchangetest::exec(file.db(), "CREATE TABLE \"" + table + "\" (" + quoted.join(", ") + ")");
    const QString marks = QStringList(columns.size(), "?").join(", ");
    file.db().transaction();
    for (const Row& row : rows) {
        QVariantList values;
        for (const QString& c : columns) values << row.value(c);
        exchangetest::exec(
            file.db(),
            "INSERT INTO \"" + table + "\" (" + quoted.join(", ") + ") VALUES (" + marks + ")",
            values);
    }
    file.db().commit();
}

// The zip the window takes: <folder>/<zipName> holding <base>.mdb.
inline QString zipFile(const QString& folder, const QString& table, const QStringList& columns,
                       const QList<Row>& rows, const QString& zipName = "ZRN_ImportFromOther.zip") {
    const QString inner = folder + "/" + zipName.left(zipName.size() - 4) + ".mdb";
    writeFile(inner, table, columns, rows);
    const QString zip = folder + "/" + zipName;
    QFile::remove(zip);
    if (!vx::ZipTransferDatabase(inner, zip)) return QString();
    QFile::remove(inner);
    return zip;
}

// The exchange window with the modes of other platforms.
inline void registerWindows() {
    vx::RegisterExchangeWindows();
    vx::RegisterOtherPlatformModes();
}

inline vx::FrmImportExport* openMode(const QString& key) {
    vx::OpenFormByKey(key);
    const int index = vx::FindOpenFormByKey(key);
    if (index < 0) return nullptr;
    auto* w = qobject_cast<vx::FrmImportExport*>(vx::WindowHost::loadedForms().at(index));
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
}

inline void chooseFile(vxtest::PromptScript& script, vx::FrmImportExport* w, const QString& zip) {
    script.openFile(zip);
    w->findChild<QPushButton*>("btnFileList")->click();
}

inline bool okEnabled(vx::FrmImportExport* w) {
    return w->findChild<QPushButton*>("btnOk")->isEnabled();
}

inline void closeWindow(vx::FrmImportExport* w) {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (vx::WindowHost::loadedWindows().contains(w)) delete w;
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares the log with its fixture byte for byte; on a mismatch the log is kept
// beside the build for review.
inline bool logMatches(const QString& log, const QString& fixture) {
    const QByteArray actual = readBytes(log);
    const QByteArray expected = readBytes(vxtest::fixturesFolder() + "/otherplatform/" + fixture);
    if (actual == expected) return true;
    QFile out(QDir::tempPath() + "/actual_" + fixture);
    if (out.open(QIODevice::WriteOnly)) out.write(actual);
    qWarning() << "log differs from" << fixture << "; written to" << out.fileName();
    return false;
}

// A stay every check passes, numbered transaction, of the given card and dates.
inline Row goodStay(const QString& transaction, const QString& card, const QString& admit,
                    const QString& out) {
    return {{"TransactionNumber", transaction},
            {"MainHospitalCode", "M1"},
            {"ServiceHospitalCode", "N1"},
            {"IDCardNumber", card},
            {"HN", "HN-" + transaction},
            {"AN", "AN-" + transaction},
            {"BirthDate", "1980-05-01"},
            {"AdmitDate", admit},
            {"OutDate", out},
            {"DoctorPatientCode", "D1"},
            {"WardCode", "W1"},
            {"DistributionStatusCode", "1"},
            {"DistributionTypeCode", "1"},
            {"DiagnosisCode1", "J00"},
            {"NumberOfDays15", 3},
            {"BahtPerDay15", 500},
            {"SocialPaid15", 1500},
            {"TotalSocialPaid", 1500},
            {"GrandTotal", 1500}};
}

// The row with the given columns changed.
inline Row with(Row row, const Row& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) row[it.key()] = it.value();
    return row;
}

}  // namespace otherplatformtest
