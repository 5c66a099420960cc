#pragma once

// One installation of the program on the month's road: its program folder and
// its main window, started and stopped as a clerk starts and quits the
// program, with the clerk's steps of the File menu. Only one installation runs
// at a time, since the program's state is one.

#include "app/mainwindow/frmmain.h"
#include "core/data/connections.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/forms/recordwindow.h"
#include "core/state/sharedstate.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace roadtest {

inline const QStringList kSupervisorLogin = {QStringLiteral("supervisor"),
                                             QStringLiteral("SUPERVISOR")};

class Installation {
public:
    // The edition's program folder; for the network hospital its own
    // installation, which holds no year template.
    explicit Installation(const QString& edition) : edition_(edition) {
        if (edition == vx::kEditionNetwork) {
            QVERIFY2(QDir(vxtest::builtNetworkFolder()).exists(),
                     qPrintable(vxtest::builtNetworkFolder()));
            own_ = std::make_unique<QTemporaryDir>();
            vxtest::copyBuiltNetworkFiles(own_->path());
        } else {
            folder_ = std::make_unique<vxtest::TestProgramFolder>(edition);
        }
    }
    ~Installation() { stop(); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    QString path() const { return folder_ ? folder_->path() : own_->path(); }
    QString file(const QString& name) const { return path() + QLatin1Char('/') + name; }
    vx::FrmMain& window() { return *window_; }

    // The agency edition's settings: the test server, in a database of the road's own.
    void pointAtServer(const QString& database) {
        const vxtest::PgServer pg = vxtest::pgServer();
        QSettings settings(file(QStringLiteral("Vexmir.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Server/Name"), pg.host);
        settings.setValue(QStringLiteral("Server/Port"), pg.port);
        settings.setValue(QStringLiteral("Server/User"), pg.user);
        settings.setValue(QStringLiteral("Server/Password"), pg.password);
        settings.setValue(QStringLiteral("Server/Database"), database);
    }

    void start() {
        window_ = std::make_unique<vx::FrmMain>(edition_, path());
        window_->Start();
        QApplication::setActiveWindow(window_.get());
    }
    void stop() {
        if (!window_) return;
        for (QWidget* w : vx::WindowHost::loadedWindows()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window_->close();  // File > Exit: the year is let go
        window_.reset();
        vx::CloseConnection(vx::kDataConnection);
        vx::CloseConnection(vx::kSystemConnection);
    }

    // File > New Database with the year typed into its box.
    void createYear(vxtest::PromptScript& script, const QString& year) {
        script.message(QStringLiteral("1"), {year}).message(QStringLiteral("1"));
        window_->menuClicked(QStringLiteral("mnuFileItem"), 1);
    }
    // File > Open Service Year: the year chosen, the supervisor's login typed.
    // firstTime, when given, answers the own-hospital choice that follows, and
    // the message of a choice saved when chosen is true.
    void openYear(vxtest::PromptScript& script, const QString& year,
                  const std::function<void(QDialog*)>& firstTime = {}, bool chosen = true) {
        script.dialog([year](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("GroupList"));
            const QList<QListWidgetItem*> found = list->findItems(year, Qt::MatchExactly);
            QVERIFY2(!found.isEmpty(), qPrintable(year));
            list->setCurrentItem(found.first());
            d->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        });
        script.message(QStringLiteral("1"), kSupervisorLogin);
        if (firstTime) script.dialog(firstTime);
        if (firstTime && chosen) script.box(QStringLiteral("Ok"));
        window_->menuClicked(QStringLiteral("mnuFileItem"), 2);
    }

    // The window a menu command opened under key, made the active one.
    template <typename Window>
    Window* opened(const QString& key) {
        const int index = vx::FindOpenFormByKey(key);
        if (index < 0) qWarning("no window is open under %s", qPrintable(key));
        if (index < 0) return nullptr;
        auto* w = qobject_cast<Window*>(vx::WindowHost::loadedForms().at(index));
        QApplication::setActiveWindow(window_.get());
        if (w) w->activateWindow();
        QCoreApplication::processEvents();
        return w;
    }

private:
    QString edition_;
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    std::unique_ptr<QTemporaryDir> own_;
    std::unique_ptr<vx::FrmMain> window_;
};

// The rows of a query on db, each row's columns joined by "|" (Null as "-").
inline QStringList rowsOf(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    QStringList out;
    if (!q.exec(sql)) return {QStringLiteral("<error> ") + q.lastError().text()};
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

inline QString valueOf(const QSqlDatabase& db, const QString& sql) {
    return rowsOf(db, sql).value(0, QStringLiteral("<none>"));
}

}  // namespace roadtest
