#include "core/dispatch/dispatcher.h"

#include "core/dispatch/formregistry.h"
#include "core/dispatch/privileges.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <memory>

namespace vx {

namespace {

void pressNew(QWidget* window) {
    if (auto* button = window->findChild<QAbstractButton*>(QStringLiteral("btnNew"))) button->click();
}

void tellNotAvailable() {
    ShowMessage(BoxOk, QStringLiteral("This part of the program is not available yet."),
                QStringLiteral("ส่วนนี้ของโปรแกรมยังไม่พร้อมใช้งาน"));
}

// A worker key runs its whole job while a small wait window is shown; nothing
// stays open afterwards, so dispatching the key again runs the job again.
void runWorker(const QString& key) {
    const FormRegistry::WorkerJob job = FormRegistry::workerJob(key);
    if (!job) return tellNotAvailable();
    auto wait = std::make_unique<QLabel>(QStringLiteral("กรุณารอสักครู่..."));
    wait->setObjectName(QStringLiteral("frmImportPatient"));
    WindowHost::setTag(wait.get(), key);
    wait->show();
    QApplication::processEvents();
    job();
}

void openNewWindow(const QString& key) {
    switch (FormRegistry::kindOf(key)) {
        case FormRegistry::KeyKind::Unknown: return;
        case FormRegistry::KeyKind::Worker: return runWorker(key);
        case FormRegistry::KeyKind::Window: break;
    }
    QWidget* window = FormRegistry::makeWindow(key);
    if (!window) return tellNotAvailable();
    WindowHost::setTag(window, key);
    WindowHost::addWindow(window);
}

void dispatch(const QString& key, const QVariant& argument, bool pressNewCommand) {
    if (!CheckPrivilege(key, LevelOpen)) return;
    const int open = FindOpenFormByKey(key);
    state().LastFormKey = key;
    ExchangeSlot(1) = argument;
    if (open >= 0) {
        QWidget* window = WindowHost::loadedWindows().at(open);
        WindowHost::bringForward(window);
        if (pressNewCommand) pressNew(window);
    } else {
        openNewWindow(key);
    }
    ExchangeSlot(1) = QString();
}

}  // namespace

int FindOpenFormByKey(const QString& key) {
    const QList<QWidget*> windows = WindowHost::loadedWindows();
    for (int i = 0; i < windows.size(); ++i)
        if (WindowHost::tagOf(windows.at(i)).compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void OpenFormByKey(const QString& key, const QVariant& argument, bool pressNewCommand) {
    try {
        dispatch(key, argument, pressNewCommand);
    } catch (const PrivilegeError& error) {
        const QString text = QString::number(error.number) + QLatin1Char(' ') + error.text;
        ShowMessage(BoxOk, text, text);
        ExchangeSlot(1) = QString();
    }
}

}  // namespace vx
