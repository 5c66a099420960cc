#pragma once

// A service year opened for the tests of the administration windows: a program
// folder in the chosen edition, the year's database 2567 copied from the
// template, SystemConnection and DataConnection opened on them, and a separate
// connection, check(), that reads the year file as it is on disk. Closing it
// deletes the windows still loaded and closes the connections.

#include "core/data/connections.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/forms/recordwindow.h"
#include "core/state/sharedstate.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QTest>
#include <QToolBar>
#include <QWidget>

#include <memory>

namespace admintest {

inline const QString kCheck = QStringLiteral("YearCheck");

class TestYear {
public:
    // An empty edition keeps the program folder's default one.
    explicit TestYear(const QString& edition = QString()) {
        folder_ = edition.isEmpty() ? std::make_unique<vxtest::TestProgramFolder>()
                                    : std::make_unique<vxtest::TestProgramFolder>(edition);
        vx::state().LanguageFlag = 1;
        QVERIFY(QDir(folder_->path()).mkpath(QStringLiteral("2567")));
        QVERIFY(QFile::copy(file(QStringLiteral("ZRN_Data.MDB")), yearFile()));
        vx::OpenSqliteConnection(vx::kSystemConnection, file(QStringLiteral("ZRN_System.MDB")));
        vx::OpenSqliteConnection(vx::kDataConnection, yearFile());
        auto checker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kCheck);
        checker.setDatabaseName(yearFile());
        QVERIFY(checker.open());
    }
    ~TestYear() {
        for (QWidget* w : vx::WindowHost::loadedWindows()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSqlDatabase::database(kCheck).close();
        QSqlDatabase::removeDatabase(kCheck);
        vx::CloseConnection(vx::kDataConnection);
        vx::CloseConnection(vx::kSystemConnection);
    }
    TestYear(const TestYear&) = delete;
    TestYear& operator=(const TestYear&) = delete;

    QString folder() const { return folder_->path(); }
    QString file(const QString& name) const { return folder_->file(name); }
    QString yearFile() const { return file(QStringLiteral("2567/ZRN_Data.mdb")); }
    static QSqlDatabase check() { return QSqlDatabase::database(kCheck); }

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

// The window opened by key through the dispatcher, made the active window;
// nullptr when it did not open.
template <typename Window>
Window* openWindow(const QString& key, const QVariant& argument = QString()) {
    vx::OpenFormByKey(key, argument);
    const int index = vx::FindOpenFormByKey(key);
    if (index < 0) return nullptr;
    auto* w = qobject_cast<Window*>(vx::WindowHost::loadedForms().at(index));
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
}

inline void press(vx::RecordWindow* w, int index) {
    vx::ToolbarButton(w->toolbarMenu(), index)->trigger();
}

inline void typeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    box->insert(text);
}

}  // namespace admintest
