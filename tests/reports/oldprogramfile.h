#pragma once

// The data file of the old program for the register report: its CheckChronic
// table, made as a SQLite file (the reader of other programs' files has its own
// tests of the Access form). An outside file, so its rows are typed here.

#include "reportfixture.h"

#include <QDir>
#include <QFileInfo>

namespace reporttest {

inline const QString kOld = QStringLiteral("OldRegisterFile");

class OldProgramFile {
public:
    explicit OldProgramFile(const QString& path, const QString& dropColumn = QString())
        : path_(path) {
        QDir().mkpath(QFileInfo(path).path());
        auto db = QSqlDatabase::addDatabase("QSQLITE", kOld);
        db.setDatabaseName(path_);
        db.open();
        QStringList columns{"NatID TEXT", "HOSPMAIN TEXT", "HN TEXT"};
        for (const char* d : {"Diabetes", "Hypertension", "Hepatitis", "Heart", "CVA", "Malignancy",
                              "Aids", "Pulmonary"})
            columns.append(QString(d) + " INTEGER");
        for (int n = 1; n <= 8; ++n) columns.append(QString("Doctor%1 TEXT").arg(n));
        for (int n = 1; n <= 8; ++n) columns.append(QString("DiagDate%1 TEXT").arg(n));
        columns.removeIf([&](const QString& c) { return c.section(' ', 0, 0) == dropColumn; });
        exec(db, "CREATE TABLE CheckChronic (" + columns.join(", ") + ")");
    }
    ~OldProgramFile() {
        QSqlDatabase::database(kOld).close();
        QSqlDatabase::removeDatabase(kOld);
    }
    const QString& path() const { return path_; }
    // A row with the given disease flags (1 to 8) set to flag, physician Dn and date 2020-01-0n.
    void person(const QString& card, const QString& hospital, const QString& hn,
                const QList<int>& diseases, const QVariant& flag = 1) const {
        QVariantList values{card, hospital, hn};
        for (int n = 1; n <= 8; ++n) values.append(diseases.contains(n) ? flag : QVariant(0));
        for (int n = 1; n <= 8; ++n) values.append(QString("D%1").arg(n));
        for (int n = 1; n <= 8; ++n) values.append(QString("2020-01-0%1").arg(n));
        exec(QSqlDatabase::database(kOld),
             "INSERT INTO CheckChronic VALUES (" + QStringList(values.size(), "?").join(", ") + ")",
             values);
    }
    // Two main hospitals; an apostrophe and Thai text in the HN; a flag kept as text.
    void fill() const {
        person("3100000000001", "110000001", "HN-01", {1, 2});
        person("3100000000002", "110000001", "O'Neil", {2});
        person("3100000000003", "220000002", "เอชเอ็น", {1, 8});
        exec(QSqlDatabase::database(kOld),
             "UPDATE CheckChronic SET Hepatitis = 'Yes' WHERE NatID = '3100000000003'");
        person("3100000000004", "220000002", "HN-04", {});
    }

private:
    QString path_;
};

}  // namespace reporttest
