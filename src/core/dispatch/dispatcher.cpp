/*
 * Opens the part of the program named by a key. OpenFormByKey first checks the user's right to
 * open it. A window already tagged with that key is brought forward, with its New button pressed
 * when asked; otherwise the registry's kind for the key decides whether a new window is built or a
 * worker job is run. The argument is handed over in ExchangeSlot(1) only while the key is
 * dispatched. Any failure on the way is shown as its number and text, and the program goes on.
 */
#include "core/dispatch/dispatcher.h"

#include "core/data/dataerror.h"
#include "core/dispatch/formregistry.h"
#include "core/dispatch/privileges.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QWidget>

#include <memory>

namespace vx {

namespace {

void pressNew(QWidget* window) {
    // A window without a child named btnNew is only brought forward; nothing is pressed.
    if (auto* button = window->findChild<QAbstractButton*>(QStringLiteral("btnNew")))
        button->click();
}

void tellNotAvailable() {
    ShowMessage(BoxOk, QStringLiteral("This part of the program is not available yet."),
                QStringLiteral("ส่วนนี้ของโปรแกรมยังไม่พร้อมใช้งาน"));
}

QString waitText() {
    return state().LanguageFlag == 1 ? QStringLiteral("กรุณารอสักครู่ ....")
                                     : QStringLiteral("Please wait ....");
}

// The worker window: it only says that the job is running.
std::unique_ptr<QLabel> showWaitWindow(const QString& key) {
    // Without an MDI area the wait window has no owner and is not centred over anything.
    QWidget* owner = WindowHost::area() ? WindowHost::area()->window() : nullptr;
    auto wait = std::make_unique<QLabel>(waitText(), owner, Qt::Dialog | Qt::CustomizeWindowHint);
    wait->setObjectName(QStringLiteral("frmImportPatient"));
    wait->setAlignment(Qt::AlignCenter);
    wait->setMargin(TwipsToPixels(300));
    WindowHost::setTag(wait.get(), key);
    wait->adjustSize();
    if (owner) wait->move(owner->geometry().center() - wait->rect().center());
    wait->show();
    // Paints the wait window before the job holds the event loop; user input is not handled in
    // this pass, so no other action starts meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return wait;
}

// A worker key runs its whole job while its wait window is shown; nothing stays
// open afterwards, so dispatching the key again runs the job again.
void runWorker(const QString& key) {
    const FormRegistry::WorkerJob job = FormRegistry::workerJob(key);
    if (!job) return tellNotAvailable();
    // A registered worker host takes the job over, so no wait window is made here.
    if (const FormRegistry::WorkerHost host = FormRegistry::workerHost()) return host(key, job);
    // The wait window lives only in this scope and goes away when the job returns or throws.
    const std::unique_ptr<QLabel> wait = showWaitWindow(key);
    job();
}

void openNewWindow(const QString& key) {
    switch (FormRegistry::kindOf(key)) {
        case FormRegistry::KeyKind::Unknown:
            return;
        case FormRegistry::KeyKind::Worker:
            return runWorker(key);
        case FormRegistry::KeyKind::Window:
            break;
    }
    QWidget* window = FormRegistry::makeWindow(key);
    if (!window) return tellNotAvailable();
    WindowHost::setTag(window, key);
    WindowHost::addWindow(window);
}

void reportFailure(qint32 number, const QString& message) {
    const QString text = QString::number(number) + QLatin1Char(' ') + message;
    ShowMessage(BoxOk, text, text, QStringLiteral("MESSAGE"));
    // Emptied here as well, because a throw skips the clearing at the end of dispatch.
    ExchangeSlot(1) = QString();
}

void dispatch(const QString& key, const QVariant& argument, bool pressNewCommand) {
    if (!CheckPrivilege(key, LevelOpen)) return;
    const int open = FindOpenFormByKey(key);
    state().LastFormKey = key;
    ExchangeSlot(1) = argument;
    // open is an index into loadedForms, or -1 when no window carries the key.
    if (open >= 0) {
        QWidget* window = WindowHost::loadedForms().at(open);
        WindowHost::bringForward(window);
        if (pressNewCommand) pressNew(window);
    } else {
        openNewWindow(key);
    }
    // Emptied for every kind of key, so the argument never reaches a later dispatch.
    ExchangeSlot(1) = QString();
}

}  // namespace

int FindOpenFormByKey(const QString& key) {
    const QList<QWidget*> windows = WindowHost::loadedForms();
    for (int i = 0; i < windows.size(); ++i)
        if (WindowHost::tagOf(windows.at(i)).compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void OpenFormByKey(const QString& key, const QVariant& argument, bool pressNewCommand) {
    // Whatever fails while the key is checked and its window loads is told the
    // same way; the program goes on.
    try {
        dispatch(key, argument, pressNewCommand);
    } catch (const PrivilegeError& error) {
        reportFailure(error.number, error.text);
    } catch (const DataError& error) {
        reportFailure(error.number(),
                      error.description().isEmpty() ? error.messageText() : error.description());
    } catch (const std::exception& error) {
        reportFailure(DataErrorNumber::Unspecified, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        reportFailure(DataErrorNumber::Unspecified, QStringLiteral("Unexpected failure."));
    }
}

}  // namespace vx
