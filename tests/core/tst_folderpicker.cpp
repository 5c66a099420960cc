/*
 * Drives the folder picker through a scripted prompt: each test registers a callback with
 * PromptScript, which receives the dialog once it is shown and clicks or types into it by child
 * object name. After ShowFolderPicker returns, the test reads the chosen path from exchange slot
 * 1. Before each test, init prepares a known tree in one temporary folder: folders alpha/inner and
 * beta, and a file notes.txt. Tests that expect message boxes queue their answers on the same
 * script. They check script.finished() so that no queued step goes unused. Two tests build
 * FolderPickerDialog directly, with an explicit drive list, to drive its combo box without
 * ShowFolderPicker.
 */
#include "core/pickers/folderpickerdialog.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "support/promptscript.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;

namespace {

QLineEdit* pathBox(QDialog* d) {
    return d->findChild<QLineEdit*>("editPath");
}
QListWidget* folderList(QDialog* d) {
    return d->findChild<QListWidget*>("Directory");
}

// QVERIFY2 returns only from this helper, so a missing button records a failure while the calling
// test carries on to its next step.
void press(QDialog* d, const char* name) {
    auto* button = d->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Requires exactly one item with that exact text. doItemsLayout forces a layout so that
// visualItemRect gives a real rectangle. The single click makes the item current before the
// double-click that opens it.
void openEntry(QDialog* d, const QString& name) {
    QListWidget* list = folderList(d);
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    list->doItemsLayout();
    const QPoint centre = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// keyClicks sends real key events rather than calling setText, so the line edit reacts to the
// typing as it would for a user.
void typePath(QDialog* d, const QString& text) {
    pathBox(d)->clear();
    QTest::keyClicks(pathBox(d), text);
}

}  // namespace

class FolderPickerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void openAFolderAndTakeIt();
    void parentEntryGoesUp();
    void cancelAndCloseGiveEmptyText_data();
    void cancelAndCloseGiveEmptyText();
    void typedPathThatIsNoFolderIsRefused_data();
    void typedPathThatIsNoFolderIsRefused();
    void typedRelativePathIsUnderTheList();
    void drivesAreMountPoints();
    void unreadableDriveFallsBackToTheRoot();
    void standsWhereTheCallerWouldBeCentred();

private:
    // One temporary folder is shared by every test of this object and is removed when the object
    // is destroyed.
    QTemporaryDir dir_;
};

// mkpath succeeds on folders that already exist, and opening notes.txt for writing creates or
// empties it, so every test starts on the same tree with empty slots.
void FolderPickerTest::init() {
    InitMessages();
    state().LanguageFlag = 1;
    ClearExchangeSlots();
    QDir(dir_.path()).mkpath("alpha/inner");
    QDir(dir_.path()).mkpath("beta");
    QFile file(dir_.filePath("notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void FolderPickerTest::openAFolderAndTakeIt() {
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        QCOMPARE(d->objectName(), QString("frmDirectoryList"));
        QCOMPARE(d->windowTitle(), QString("Select Directory"));
        QCOMPARE(pathBox(d)->text(), dir_.path());
        // Folders only, the way up first.
        QListWidget* list = folderList(d);
        // The three entries are "..", alpha and beta; notes.txt is not listed.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QString(".."));
        QCOMPARE(list->item(1)->text(), QString("alpha"));
        openEntry(d, "alpha");
        QCOMPARE(pathBox(d)->text(), dir_.filePath("alpha"));
        press(d, "btnOK");
        QVERIFY(!d->isVisible());
    });
    // The script's callback runs while the picker is shown; the result is read from slot 1 only
    // after this call returns.
    ShowFolderPicker(nullptr, dir_.path());
    QCOMPARE(ExchangeSlot(1).toString(), dir_.filePath("alpha"));
    // Without this check, a callback that never ran would skip every comparison inside it and the
    // test would still pass.
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void FolderPickerTest::parentEntryGoesUp() {
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        openEntry(d, "..");
        QCOMPARE(pathBox(d)->text(), dir_.path());
        press(d, "btnOK");
    });
    // Starting inside alpha, so ".." must lead back to the temporary folder itself.
    ShowFolderPicker(nullptr, dir_.filePath("alpha"));
    QCOMPARE(ExchangeSlot(1).toString(), dir_.path());
}

void FolderPickerTest::cancelAndCloseGiveEmptyText_data() {
    QTest::addColumn<bool>("pressCancel");
    QTest::newRow("Cancel") << true;
    QTest::newRow("close box") << false;
}

void FolderPickerTest::cancelAndCloseGiveEmptyText() {
    QFETCH(bool, pressCancel);
    // Slot 1 is filled in advance, so an empty result proves that the picker cleared it rather
    // than never writing it.
    ExchangeSlot(1) = QString("left over");
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        openEntry(d, "beta");
        if (pressCancel)
            press(d, "btnCancel");
        else
            d->close();
    });
    ShowFolderPicker(nullptr, dir_.path());
    QCOMPARE(ExchangeSlot(1), QVariant(QString()));
}

void FolderPickerTest::typedPathThatIsNoFolderIsRefused_data() {
    QTest::addColumn<QString>("typed");
    // The rows are an absolute path that does not exist, the relative name of a file in the listed
    // folder, and empty text.
    QTest::newRow("missing folder") << "/no/such/folder/here";
    QTest::newRow("a file") << "notes.txt";
    QTest::newRow("empty") << "";
}

void FolderPickerTest::typedPathThatIsNoFolderIsRefused() {
    QFETCH(QString, typed);
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        typePath(d, typed);
        press(d, "btnOK");
        // Refused: the window stays and nothing is handed back.
        QVERIFY(d->isVisible());
        QCOMPARE(ExchangeSlot(1), QVariant(QString()));
        typePath(d, dir_.filePath("beta"));
        press(d, "btnOK");
    });
    // The script answers the refusal box with OK so that the dialog callback can go on to its
    // second press.
    script.message(kResultOk);  // shown between the two presses
    ShowFolderPicker(nullptr, dir_.path());
    QCOMPARE(ExchangeSlot(1).toString(), dir_.filePath("beta"));
    // Entry 0 is the picker itself and entry 1 is the one refusal message.
    QCOMPARE(script.shown().size(), 2);
    const PromptRequest& refusal = script.shown().at(1);
    QCOMPARE(refusal.kind, PromptKind::ShowMessage);
    QCOMPARE(refusal.boxKind, int(BoxOk));
    QVERIFY(refusal.englishText.contains("is not a folder"));
    QVERIFY(refusal.thaiText.contains("ไม่ใช่โฟลเดอร์"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void FolderPickerTest::typedRelativePathIsUnderTheList() {
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        // The relative text is resolved against the listed folder, and the trailing slash is
        // dropped in the result.
        typePath(d, "alpha/inner/");
        press(d, "btnOK");
    });
    ShowFolderPicker(nullptr, dir_.path());
    QCOMPARE(ExchangeSlot(1).toString(), dir_.filePath("alpha/inner"));
}

void FolderPickerTest::drivesAreMountPoints() {
    // Root comes first, no mount point repeats, and each one is an existing folder.
    const QStringList drives = MountPoints();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first(), QString("/"));
    QCOMPARE(QSet<QString>(drives.begin(), drives.end()).size(), drives.size());
    for (const QString& drive : drives) QVERIFY2(QFileInfo(drive).isDir(), qPrintable(drive));

    // The drive list shows the volume that holds the folder shown.
    FolderPickerDialog picker(dir_.path(), {"/", dir_.path(), dir_.filePath("alpha")});
    auto* drive = picker.findChild<QComboBox*>("Drive");
    QCOMPARE(drive->currentText(), dir_.path());
    drive->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the test emits it by hand to run the picker's
    // drive handler.
    emit drive->activated(2);
    QCOMPARE(picker.folderListPath(), dir_.filePath("alpha"));
    QCOMPARE(pathBox(&picker)->text(), dir_.filePath("alpha"));
}

void FolderPickerTest::unreadableDriveFallsBackToTheRoot() {
    vxtest::PromptScript script;
    script.box("Ok");
    // The folder "gone" is never created, so switching to it fails; the queued "Ok" answers the
    // error box, and the picker goes back to "/" in both the list and the combo box.
    FolderPickerDialog picker(dir_.path(), {"/", dir_.filePath("gone")});
    auto* drive = picker.findChild<QComboBox*>("Drive");
    drive->setCurrentIndex(1);
    emit drive->activated(1);
    QCOMPARE(script.last().text, QString("Device error ...."));
    QCOMPARE(picker.folderListPath(), QString("/"));
    QCOMPARE(drive->currentText(), QString("/"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Expected: centred on the primary screen using the caller's frame size, not the dialog's. With a
// 1024 by 768 screen at the origin and a 400 by 300 frame, that is (312, 234).
void FolderPickerTest::standsWhereTheCallerWouldBeCentred() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget caller;
    // The caller sits near the corner, so a match shows that the caller's own place is ignored.
    caller.setGeometry(10, 10, 400, 300);
    vxtest::PromptScript script;
    QPoint placed;
    script.dialog([&](QDialog* d) { placed = d->pos(); });
    ShowFolderPicker(&caller, dir_.path());
    QCOMPARE(placed, QPoint(screen.x() + (screen.width() - caller.frameGeometry().width()) / 2,
                            screen.y() + (screen.height() - caller.frameGeometry().height()) / 2));
}

QTEST_MAIN(FolderPickerTest)
#include "tst_folderpicker.moc"
