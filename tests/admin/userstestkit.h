#pragma once

// What the tests of the user windows share: the test year with SUPERVISOR
// logged in, and the accounts and levels written into it.

#include "admin/testyear.h"
#include "app/windowregistration.h"
#include "core/security/passwordhash.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

namespace userskit {

inline bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) return false;
    for (const QVariant& v : values) q.addBindValue(v);
    return q.exec();
}

class YearFixture : public admintest::TestYear {
public:
    YearFixture() { vx::state().CurrentUser = QStringLiteral("SUPERVISOR"); }

    // A user with a password and, when levels are given, a privilege row with
    // Form0 = 3 and every other column at level.
    static void addUser(const QString& name, const QString& password, int level = -1,
                        const QString& fullName = QStringLiteral("Someone")) {
        exec(vx::DataConnection(),
             QStringLiteral("INSERT INTO Users (UserName, Password, FullName) VALUES (?, ?, ?)"),
             {name, password, fullName});
        if (level >= 0) setLevels(name, level);
    }
    static void setLevels(const QString& name, int level) {
        exec(vx::DataConnection(), QStringLiteral("DELETE FROM UserPrivilege WHERE UserName = ?"),
             {name});
        const QSqlRecord columns = vx::DataConnection().record(QStringLiteral("UserPrivilege"));
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < columns.count(); ++i) {
            names << columns.fieldName(i);
            marks << QStringLiteral("?");
            if (columns.fieldName(i) == QLatin1String("UserName"))
                values << name;
            else
                values << (columns.fieldName(i) == QLatin1String("Form0") ? 3 : level);
        }
        exec(vx::DataConnection(),
             QStringLiteral("INSERT INTO UserPrivilege (%1) VALUES (%2)")
                 .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
             values);
    }
    static void setLevel(const QString& name, const QString& column, int level) {
        exec(vx::DataConnection(),
             QStringLiteral("UPDATE UserPrivilege SET %1 = ? WHERE UserName = ?").arg(column),
             {level, name});
    }

    // What the year file holds, read on the separate connection.
    static QVariant stored(const QString& table, const QString& column, const QString& userName) {
        QSqlQuery q(check());
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE UserName = ?").arg(column, table));
        q.addBindValue(userName);
        q.exec();
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<none>"));
    }
    static int count(const QString& table, const QString& userName) {
        QSqlQuery q(check());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UserName = ?").arg(table));
        q.addBindValue(userName);
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    }
};

using admintest::typeInto;

// The pick list answered with the row whose first column is value.
inline std::function<void(QDialog*)> chooseRow(const QString& value) {
    return [value](QDialog* d) {
        auto* grid = d->findChild<QTableView*>(QStringLiteral("TableData"));
        QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == value)
                grid->setCurrentIndex(model->index(r, 0));
        d->findChild<QPushButton*>(QStringLiteral("BtnOk"))->click();
    };
}

}  // namespace userskit
