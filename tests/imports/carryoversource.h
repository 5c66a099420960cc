#pragma once

// Another data file for the carry-over tests: a copy of the year template in
// a folder of the program folder, written through a connection of its own.

#include "imports/importyear.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

namespace carryovertest {

inline const QString kSourceConnection = QStringLiteral("CarryOverTestSource");

class SourceYear {
public:
    SourceYear(const importtest::ImportYear& year, const QString& dbName) {
        QDir(year.folder()).mkpath(dbName);
        path_ = year.file(dbName + "/ZRN_Data.mdb");
        QFile::remove(path_);
        QFile::copy(year.file("ZRN_Data.MDB"), path_);
        QFile(path_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        auto db = QSqlDatabase::addDatabase("QSQLITE", kSourceConnection);
        db.setDatabaseName(path_);
        db.open();
    }
    ~SourceYear() {
        QSqlDatabase::database(kSourceConnection).close();
        QSqlDatabase::removeDatabase(kSourceConnection);
    }
    SourceYear(const SourceYear&) = delete;
    SourceYear& operator=(const SourceYear&) = delete;

    const QString& path() const { return path_; }
    void exec(const QString& sql, const QVariantList& values = {}) const {
        hospitaltest::exec(QSqlDatabase::database(kSourceConnection), sql, values);
    }

private:
    QString path_;
};

inline void insured(const QStringList& cards) {
    for (const QString& card : cards)
        hospitaltest::exec(vx::DataConnection(),
                           "INSERT INTO Patient (IDCardNumber, Name) VALUES (?, 'x')", {card});
}

}  // namespace carryovertest
