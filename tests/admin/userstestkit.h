#pragma once

// What the tests of the user windows share: a program folder with a year
// database copied from the template, the two connections opened on them, and a
// separate connection that reads the year file as it is on disk.

#include "core/data/connections.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/security/passwordhash.h"
#include "core/state/sharedstate.h"
#include "shell/windowregistration.h"
#include "support/testenv.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

#include <memory>

namespace userskit {

inline const QString kCheck = QStringLiteral("UsersCheck");

inline bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) return false;
    for (const QVariant& v : values) q.addBindValue(v);
    return q.exec();
}

class YearFixture {
public:
    YearFixture() {
        folder_ = std::make_unique<vxtest::TestProgramFolder>();
        vx::state().LanguageFlag = 1;
        QDir(folder_->path()).mkpath(QStringLiteral("2567"));
        QFile::copy(folder_->file(QStringLiteral("ZRN_Data.MDB")), yearFile());
        vx::OpenSqliteConnection(vx::kSystemConnection,
                                 folder_->file(QStringLiteral("ZRN_System.MDB")));
        vx::OpenSqliteConnection(vx::kDataConnection, yearFile());
        vx::state().CurrentUser = QStringLiteral("SUPERVISOR");
        auto checker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kCheck);
        checker.setDatabaseName(yearFile());
        checker.open();
    }
    ~YearFixture() {
        for (QWidget* w : vx::WindowHost::loadedWindows()) delete w;
        QSqlDatabase::database(kCheck).close();
        QSqlDatabase::removeDatabase(kCheck);
        vx::CloseConnection(vx::kDataConnection);
        vx::CloseConnection(vx::kSystemConnection);
    }

    QString yearFile() const { return folder_->file(QStringLiteral("2567/ZRN_Data.mdb")); }
    static QSqlDatabase check() { return QSqlDatabase::database(kCheck); }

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

    template <typename Window>
    static Window* open(const QString& key) {
        vx::OpenFormByKey(key);
        const int index = vx::FindOpenFormByKey(key);
        if (index < 0) return nullptr;
        auto* w = qobject_cast<Window*>(vx::WindowHost::loadedWindows().at(index));
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w) ? w : nullptr;
    }

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

inline void typeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    box->insert(text);
}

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
