#pragma once
// Small helpers shared by the year administration tests.

#include "core/state/sharedstate.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>

namespace yeartest {

// A private connection to one file for the length of a scope.
class Db {
public:
    explicit Db(const QString& path) : name_("test-" + QString::number(++counter())) {
        auto db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path);
        db.open();
    }
    ~Db() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    bool exec(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery q(db());
        if (!q.prepare(sql)) return fail(q, sql);
        for (const QVariant& v : values) q.addBindValue(v);
        return q.exec() || fail(q, sql);
    }
    QVariant value(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery q(db());
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec() || !q.next()) return {};
        return q.value(0);
    }
    QStringList column(const QString& sql) const {
        QSqlQuery q(db());
        QStringList out;
        q.exec(sql);
        while (q.next()) out << q.value(0).toString();
        return out;
    }

private:
    static bool fail(const QSqlQuery& q, const QString& sql) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    static int& counter() {
        static int n = 0;
        return n;
    }
    QString name_;
};

// A new year file: a copy of the built year template.
inline bool makeYearFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    return QFile::copy(vxtest::builtTemplate(QStringLiteral("ZRN_Data.MDB")), path) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Every row of every table, one line per row, sorted: two files with the same
// data give the same list whatever their page layout.
inline QStringList dataDump(const QString& path) {
    Db file(path);
    QStringList lines;
    for (const QString& table :
         file.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        QSqlQuery q(file.db());
        q.exec("SELECT * FROM \"" + table + "\"");
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            lines << table + ": " + values.join('|');
        }
    }
    lines.sort();
    return lines;
}

// Every table, index and view definition of a file, sorted by name.
inline QStringList schemaDump(const QString& path) {
    Db file(path);
    return file.column(
        "SELECT type || ' ' || lower(name) || ': ' || coalesce(sql, '') FROM sqlite_master "
        "ORDER BY type, lower(name)");
}

// The layout of a file as the engine reports it: per table its columns (name,
// type, not-null, default, key position) and unique column sets, then every
// view with its definition. Independent of how the statements were spelt.
inline QStringList structureDump(const QString& path) {
    Db file(path);
    QStringList lines;
    for (const QString& table : file.column("SELECT name FROM sqlite_master WHERE type = 'table' "
                                            "AND name NOT LIKE 'sqlite_%' ORDER BY lower(name)")) {
        QSqlQuery info(file.db());
        info.exec("PRAGMA table_info(\"" + table + "\")");
        while (info.next())
            lines << table.toLower() + "." + info.value(1).toString() + " " +
                         info.value(2).toString() + " notnull=" + info.value(3).toString() +
                         " default=" + info.value(4).toString() + " pk=" + info.value(5).toString();
        for (const QString& index : file.column("SELECT name FROM pragma_index_list('" + table +
                                                "') WHERE \"unique\" = 1 ORDER BY name"))
            lines
                << table.toLower() + " unique " +
                       file.column("SELECT name FROM pragma_index_info('" + index + "')").join(',');
    }
    lines << file.column(
        "SELECT 'view ' || name || ': ' || sql FROM sqlite_master "
        "WHERE type = 'view' ORDER BY lower(name)");
    return lines;
}

inline QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Adds a user with a plain (old-style) password and a level for the year
// removal key to a year file.
inline bool addUser(const QString& yearFile, const QString& name, const QString& password,
                    int deleteLevel) {
    Db file(yearFile);
    return file.exec("INSERT INTO Users (UserName, Password, FullName) VALUES (?, ?, ?)",
                     {name, password, name}) &&
           file.exec("INSERT INTO UserPrivilege (UserName, Form0, Form65) VALUES (?, 3, ?)",
                     {name, deleteLevel});
}

// Opens the shared system connection on the program folder's system database.
inline bool openSystem(const vxtest::TestProgramFolder& folder) {
    auto db = QSqlDatabase::addDatabase("QSQLITE", vx::kSystemConnection);
    db.setDatabaseName(folder.file("ZRN_System.MDB"));
    return db.open();
}

inline bool addYear(int id, int buddhistYear) {
    QSqlQuery q(vx::SystemConnection());
    q.prepare("INSERT INTO GroupList (ID, GroupName, DBName) VALUES (?, ?, ?)");
    q.addBindValue(id);
    q.addBindValue(QStringLiteral("%1-01-01").arg(buddhistYear - 543));
    q.addBindValue(QString::number(buddhistYear));
    return q.exec();
}

}  // namespace yeartest
