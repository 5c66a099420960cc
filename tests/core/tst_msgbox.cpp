/*
 * Exercises the custom message box FrmMsgBox and the helpers around it through Qt Test data-driven
 * slots. Most tests build a box directly with makeBox, which applies a kind, English and Thai
 * texts, two length limits and a caption. They then check control placement, the default button,
 * masking, and the answer code left in tag() and answer() after a click or key. Other tests go
 * through RunMsgBox or ShowMessage with a vxtest::PromptScript, which either drives the real
 * dialog from a callback or replies with scripted answers in its place. init sets LanguageFlag to
 * 1 before every test, so the Thai label is the one shown unless a test changes it.
 */
#include "core/state/sharedstate.h"
#include "core/ui/frmmsgbox.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"
#include "support/promptscript.h"

#include <QApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <memory>

using namespace vx;

namespace {

// The six controls whose visibility layoutPerKind checks for every kind; BtnLanguage is checked on
// its own because it stays hidden in all kinds.
const QStringList kControls = {"BtnYes", "BtnNo", "BtnOK", "BtnCancel", "Value1", "Value2"};

// Looks up a named child by type and aborts the whole run with qFatal instead of returning null,
// so callers dereference the result without a check.
template <typename T>
T* control(QWidget* box, const char* name) {
    T* found = box->findChild<T*>(name);
    if (!found) qFatal("no control %s", name);
    return found;
}
QPushButton* button(QWidget* box, const char* name) {
    return control<QPushButton>(box, name);
}
QLineEdit* input(QWidget* box, const char* name) {
    return control<QLineEdit>(box, name);
}

// The limits default to 0, which is the value that leaves input unlimited in the "no limit" row of
// inputLengthLimit.
std::unique_ptr<FrmMsgBox> makeBox(int kind, int maxLength1 = 0, int maxLength2 = 0) {
    auto box = std::make_unique<FrmMsgBox>();
    box->apply(kind, "Save changes?", "บันทึกหรือไม่?", maxLength1, maxLength2, "MESSAGE");
    return box;
}

// Key and focus tests need the box to be the active window; this returns false if activation does
// not happen within qWaitForWindowActive's timeout, so callers wrap it in QVERIFY.
bool showActive(QWidget* box) {
    box->show();
    QApplication::setActiveWindow(box);
    return QTest::qWaitForWindowActive(box);
}

}  // namespace

class MsgBoxTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and resets the shared flag that languageFlagPicksTheText
    // changes; 1 selects the Thai text.
    void init() { state().LanguageFlag = 1; }

    void layoutPerKind_data();
    void layoutPerKind();
    void maxLengthFromInput_data();
    void maxLengthFromInput();
    void inputLengthLimit_data();
    void inputLengthLimit();
    void buttonsLeaveTheirCode_data();
    void buttonsLeaveTheirCode();
    void keysAnswer_data();
    void keysAnswer();
    void loginTypedWithEnter();
    void closingKeepsNoAnswer_data();
    void closingKeepsNoAnswer();
    void languageFlagPicksTheText_data();
    void languageFlagPicksTheText();
    void thaiTextHasGlyphs();
    void longTextGrowsTheBox_data();
    void longTextGrowsTheBox();
    void showMessageUnderScript();
    void platformBoxShowsItsIcon_data();
    void platformBoxShowsItsIcon();
    void unknownIconFailsUnderScript();
};

void MsgBoxTest::layoutPerKind_data() {
    QTest::addColumn<int>("kind");
    // Each shown control with its place in twips; every other one is hidden.
    QTest::addColumn<QStringList>("shown");
    // BtnYes stays the default button even in kinds where it is hidden, and only kind 5 makes
    // BtnOK the default.
    QTest::addColumn<QString>("defaultButton");
    // Names the one input shown in password echo mode, or is empty; kind 5 masks Value1 and kind 6
    // masks Value2.
    QTest::addColumn<QString>("masked");
    QTest::newRow("0 yes/no/cancel")
        << 0 << QStringList{"BtnYes 4500 480", "BtnNo 4500 1170", "BtnCancel 4500 1860"} << "BtnYes"
        << "";
    QTest::newRow("1 ok") << 1 << QStringList{"BtnOK 4575 1770"} << "BtnYes"
                          << "";
    QTest::newRow("2 yes/no") << 2 << QStringList{"BtnYes 4500 500", "BtnNo 4500 1380"} << "BtnYes"
                              << "";
    QTest::newRow("3 input") << 3
                             << QStringList{"BtnOK 4500 500", "BtnCancel 4500 1380",
                                            "Value1 1200 2100"}
                             << "BtnYes"
                             << "";
    QTest::newRow("4 two inputs") << 4
                                  << QStringList{"BtnOK 4500 500", "BtnCancel 4500 1380",
                                                 "Value1 1200 1800", "Value2 1200 2160"}
                                  << "BtnYes"
                                  << "";
    QTest::newRow("5 password") << 5
                                << QStringList{"BtnOK 4500 500", "BtnCancel 4500 1380",
                                               "Value1 1200 2100"}
                                << "BtnOK"
                                << "Value1";
    QTest::newRow("6 login") << 6
                             << QStringList{"BtnOK 4500 500", "BtnCancel 4500 1380",
                                            "Value1 1200 1800", "Value2 1200 2160"}
                             << "BtnYes"
                             << "Value2";
    // Kinds outside the listed ones, here 9 and -1, share a layout with only Cancel shown.
    QTest::newRow("9 other") << 9 << QStringList{"BtnCancel 4500 1860"} << "BtnYes"
                             << "";
    QTest::newRow("-1 other") << -1 << QStringList{"BtnCancel 4500 1860"} << "BtnYes"
                              << "";
}

void MsgBoxTest::layoutPerKind() {
    QFETCH(int, kind);
    QFETCH(QStringList, shown);
    QFETCH(QString, defaultButton);
    QFETCH(QString, masked);
    auto box = makeBox(kind);
    // The scripted tests recognize the dialog by this same object name.
    QCOMPARE(box->objectName(), QString("frmMsgBox"));
    QStringList expectedNames;
    for (const QString& entry : shown) {
        // Each entry is "name x y" in twips; "BtnYes 4500 480" expects pos() to equal
        // QPoint(TwipsToPixels(4500), TwipsToPixels(480)).
        const QStringList parts = entry.split(' ');
        expectedNames << parts[0];
        auto* w = box->findChild<QWidget*>(parts[0]);
        QVERIFY(w);
        QCOMPARE(w->pos(),
                 QPoint(TwipsToPixels(parts[1].toInt()), TwipsToPixels(parts[2].toInt())));
    }
    // Hidden must be exactly the opposite of being listed, so an extra visible control fails as
    // surely as a missing one. isHidden is used because the box is never shown here, and isVisible
    // would be false for every control.
    for (const QString& name : kControls)
        QVERIFY2(box->findChild<QWidget*>(name)->isHidden() != expectedNames.contains(name),
                 qPrintable(name));
    QVERIFY(box->findChild<QWidget*>("BtnLanguage")->isHidden());
    QVERIFY(button(box.get(), qPrintable(defaultButton))->isDefault());
    // Comparing booleans checks both inputs: the one named in masked must be in Password mode and
    // the other must not be.
    for (const char* name : {"Value1", "Value2"})
        QCOMPARE(input(box.get(), name)->echoMode() == QLineEdit::Password, masked == name);
}

// Leading numbers are read from text and rounded, while empty, null, non-numeric or negative input
// gives 0; " 12kg" gives 12 and "3.6" gives 4.
void MsgBoxTest::maxLengthFromInput_data() {
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<int>("length");
    QTest::newRow("text number") << QVariant("4") << 4;
    QTest::newRow("empty") << QVariant("") << 0;
    QTest::newRow("null") << QVariant() << 0;
    QTest::newRow("not a number") << QVariant("abc") << 0;
    QTest::newRow("leading number") << QVariant(" 12kg") << 12;
    QTest::newRow("rounded") << QVariant("3.6") << 4;
    QTest::newRow("integer") << QVariant(15) << 15;
    QTest::newRow("negative is no limit") << QVariant("-3") << 0;
}

void MsgBoxTest::maxLengthFromInput() {
    QFETCH(QVariant, in);
    QFETCH(int, length);
    QCOMPARE(MaxLengthFromInput(in), length);
}

void MsgBoxTest::inputLengthLimit_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("kept");
    QTest::newRow("four") << "4"
                          << "2567";
    QTest::newRow("no limit") << ""
                              << "2567abcdef";
}

void MsgBoxTest::inputLengthLimit() {
    QFETCH(QString, in);
    QFETCH(QString, kept);
    // Through the whole interactive path: request, real box, typed text, answer.
    vxtest::PromptScript script;
    // The callback runs once the dialog is open. It types ten characters and clicks OK, so with a
    // limit of 4 only "2567" is kept.
    script.dialog([](QDialog* d) {
        QCOMPARE(d->objectName(), QString("frmMsgBox"));
        QTest::keyClicks(input(d, "Value1"), "2567abcdef");
        QTest::mouseClick(button(d, "BtnOK"), Qt::LeftButton);
    });
    const PromptAnswer answer = RunMsgBox(MessageRequest(BoxInput, "Year?", "ปี?", in, "", "NEW"));
    // finished() is false while scripted steps remain unused; report() explains which ones on
    // failure.
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // OK answers "1", and inputs holds both fields, with the unused Value2 empty.
    QCOMPARE(answer.button, QString("1"));
    QCOMPARE(answer.inputs, (QStringList{kept, ""}));
}

// Whatever the kind, Yes leaves 6, No 7, Cancel 2 and OK 1.
void MsgBoxTest::buttonsLeaveTheirCode_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("0 yes") << 0 << "BtnYes"
                           << "6";
    QTest::newRow("0 no") << 0 << "BtnNo"
                          << "7";
    QTest::newRow("0 cancel") << 0 << "BtnCancel"
                              << "2";
    QTest::newRow("1 ok") << 1 << "BtnOK"
                          << "1";
    QTest::newRow("2 no") << 2 << "BtnNo"
                          << "7";
    QTest::newRow("3 cancel") << 3 << "BtnCancel"
                              << "2";
    QTest::newRow("9 cancel") << 9 << "BtnCancel"
                              << "2";
}

void MsgBoxTest::buttonsLeaveTheirCode() {
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, code);
    auto box = makeBox(kind);
    // The box is shown so that isVisible can turn false when the click closes it.
    box->show();
    QPushButton* b = button(box.get(), qPrintable(name));
    // Every button must carry an icon and an accessible name, checked before it is clicked.
    QVERIFY(!b->icon().isNull());
    QVERIFY(!b->accessibleName().isEmpty());
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(!box->isVisible());
    // After a click, tag() and answer() must agree on the code.
    QCOMPARE(box->tag(), code);
    QCOMPARE(box->answer(), code);
}

// Escape answers Cancel (2) only where a Cancel button exists; in kinds 1 and 2 it does nothing
// and the box stays open. Return in Value1 answers OK (1) in kinds 3 and 5, although kind 3's
// default is the hidden BtnYes.
void MsgBoxTest::keysAnswer_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("code");  // empty: the box stays open
    QTest::newRow("0 escape on Yes") << 0 << "BtnYes" << int(Qt::Key_Escape) << "2";
    QTest::newRow("0 escape on No") << 0 << "BtnNo" << int(Qt::Key_Escape) << "2";
    QTest::newRow("0 escape on Cancel") << 0 << "BtnCancel" << int(Qt::Key_Escape) << "2";
    QTest::newRow("0 enter on Yes") << 0 << "BtnYes" << int(Qt::Key_Return) << "6";
    QTest::newRow("2 enter") << 2 << "BtnYes" << int(Qt::Key_Enter) << "6";
    QTest::newRow("1 escape without Cancel") << 1 << "BtnOK" << int(Qt::Key_Escape) << "";
    QTest::newRow("2 escape without Cancel") << 2 << "BtnNo" << int(Qt::Key_Escape) << "";
    QTest::newRow("3 enter in Value1") << 3 << "Value1" << int(Qt::Key_Return) << "1";
    QTest::newRow("5 enter in Value1") << 5 << "Value1" << int(Qt::Key_Return) << "1";
    QTest::newRow("4 escape in Value1") << 4 << "Value1" << int(Qt::Key_Escape) << "2";
}

void MsgBoxTest::keysAnswer() {
    QFETCH(int, kind);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, code);
    auto box = makeBox(kind);
    // Without an active window, setFocus would not make the target the application's focus widget,
    // and keys would go astray.
    QVERIFY(showActive(box.get()));
    auto* target = box->findChild<QWidget*>(focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(box->tag(), code);
    // An empty code means the box must still be visible; any other code means it closed.
    QCOMPARE(box->isVisible(), code.isEmpty());
    // Keys sent to an input must not leak into its text.
    if (auto* edit = qobject_cast<QLineEdit*>(target)) QVERIFY(edit->text().isEmpty());
}

// In the login kind, Return in the first field only moves focus to the password field. Only Return
// in the password field closes the box with OK.
void MsgBoxTest::loginTypedWithEnter() {
    auto box = makeBox(BoxLogin);
    QVERIFY(showActive(box.get()));
    QLineEdit* name = input(box.get(), "Value1");
    QLineEdit* password = input(box.get(), "Value2");
    // Value1 holds focus as soon as the login box is active.
    QCOMPARE(QApplication::focusWidget(), name);
    QTest::keyClicks(QApplication::focusWidget(), "somchai");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), password);
    // An empty tag confirms that the first Return did not answer.
    QVERIFY(box->tag().isEmpty());
    QTest::keyClicks(QApplication::focusWidget(), "secret");
    // Six masked characters for six typed ones, since Value2 is the password field of kind 6.
    QCOMPARE(password->displayText(), QString("******"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!box->isVisible());
    QCOMPARE(box->answer(), QString("1"));
    QCOMPARE(box->input1(), QString("somchai"));
    QCOMPARE(box->input2(), QString("secret"));
    // The field keeps its text after the box closes, besides the copy in input1.
    QCOMPARE(name->text(), QString("somchai"));
}

// Closing the window leaves no answer, except in the login kind, which answers Cancel (2).
void MsgBoxTest::closingKeepsNoAnswer_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::newRow("ok box") << 1 << "";
    QTest::newRow("yes/no/cancel") << 0 << "";
    QTest::newRow("input") << 3 << "";
    QTest::newRow("login") << 6 << "2";
}

void MsgBoxTest::closingKeepsNoAnswer() {
    QFETCH(int, kind);
    QFETCH(QString, code);
    vxtest::PromptScript script;
    // Both inputs are filled before closing, so the empty inputs in the answer show that closing
    // discards typed text.
    script.dialog([](QDialog* d) {
        input(d, "Value1")->setText("typed");
        input(d, "Value2")->setText("typed");
        QVERIFY(d->close());
    });
    // Limits of 10 are long enough to hold the five typed characters.
    QVariant in1 = "10";
    QVariant in2 = "10";
    const PromptAnswer answer =
        RunMsgBox(MessageRequest(kind, "Message", "ข้อความ", in1, in2, "MESSAGE"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(answer.button, code);
    QCOMPARE(answer.inputs, (QStringList{"", ""}));
}

// Rows pair long and short texts both ways, so the flag alone picks the label and the length of
// the text plays no part.
void MsgBoxTest::languageFlagPicksTheText_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("thai");
    QTest::newRow("english, long text") << 0 << "A much longer English message\r\nover two lines"
                                        << "ไทย";
    QTest::newRow("english, short text") << 0 << "E"
                                         << "ข้อความภาษาไทยที่ยาวกว่ามาก";
    QTest::newRow("thai") << 1 << "English"
                          << "ภาษาไทย";
}

void MsgBoxTest::languageFlagPicksTheText() {
    QFETCH(int, flag);
    QFETCH(QString, english);
    QFETCH(QString, thai);
    // Set after init, so the row's flag replaces the default of 1.
    state().LanguageFlag = flag;
    FrmMsgBox box;
    box.apply(BoxOk, english, thai, 0, 0, "Caption");
    auto* englishMsg = control<QLabel>(&box, "EngLishMsg");
    auto* thaiMsg = control<QLabel>(&box, "ThaiMsg");
    QCOMPARE(box.windowTitle(), QString("Caption"));
    QCOMPARE(englishMsg->isHidden(), flag == 1);
    QCOMPARE(thaiMsg->isHidden(), flag != 1);
    // The English label gets CRLF turned into LF, while the Thai text is compared unchanged.
    QCOMPARE(englishMsg->text(), QString(english).replace("\r\n", "\n"));
    QCOMPARE(thaiMsg->text(), thai);
    // The hidden language button swaps the two texts.
    button(&box, "BtnLanguage")->click();
    QCOMPARE(englishMsg->isHidden(), flag != 1);
    QCOMPARE(thaiMsg->isHidden(), flag == 1);
}

// Lays out a Thai sentence in the font of the ThaiMsg label and requires every glyph index to be
// nonzero, since glyph 0 is a font's missing-character glyph.
void MsgBoxTest::thaiTextHasGlyphs() {
    FrmMsgBox box;
    const QString text = "คุณต้องการบันทึกข้อมูลก่อนทำงานต่อหรือไม่?";
    QTextLayout layout(text, control<QLabel>(&box, "ThaiMsg")->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // An empty run list would let the loop pass with nothing checked, so it is rejected first.
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun& run : runs)
        for (quint32 glyph : run.glyphIndexes()) QVERIFY2(glyph != 0, "a character has no glyph");
}

// ShowMessage takes in1 and in2 by reference, and the first scripted input is written back into
// in1.
void MsgBoxTest::showMessageUnderScript() {
    vxtest::PromptScript script;
    // Two scripted replies, used in order: OK with "2568" in the first field, then an empty reply
    // for the login call.
    script.message("1", {"2568", ""}).message("");
    QVariant in1 = "4";
    QVariant in2 = "";
    QCOMPARE(ShowMessage(BoxInput, "Year?", "ปีการใช้บริการ?", in1, in2, "NEW"), QString("1"));
    QCOMPARE(in1.toString(), QString("2568"));
    // details records the limits the request carried: the text "4" read as 4, and the empty second
    // limit as 0.
    QCOMPARE(script.last().details.value("maxLength1").toInt(), 4);
    QCOMPARE(script.last().details.value("maxLength2").toInt(), 0);
    // With LanguageFlag 1 from init, the recorded text is the Thai one.
    QCOMPARE(script.last().text, QString("ปีการใช้บริการ?"));
    // The empty scripted reply comes back as "2" for the login kind.
    QCOMPARE(ShowMessage(BoxLogin, "Login", "เข้าระบบ"), QString("2"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void MsgBoxTest::longTextGrowsTheBox_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("OK") << int(BoxOk);
    QTest::newRow("Yes/No") << int(BoxYesNo);
    QTest::newRow("login") << int(BoxLogin);
}

// A long message is shown whole: the box grows, nothing overlaps the text.
void MsgBoxTest::longTextGrowsTheBox() {
    QFETCH(int, kind);
    // Eight repeats make the text far wider than one line, so the label has to wrap.
    const QString longText =
        QString("ไม่สามารถติดต่อเครื่องแม่ข่ายฐานข้อมูลได้ กรุณาตรวจสอบค่าที่ตั้ง ").repeated(8);
    FrmMsgBox box;
    box.apply(kind, longText, longText, 0, 0, "MESSAGE");
    auto* message = box.findChild<QLabel*>("ThaiMsg");
    // The label must be at least as tall as its wrapped text needs at its current width.
    QVERIFY(message->height() >= message->heightForWidth(message->width()));
    QVERIFY(box.rect().contains(message->geometry()));
    for (QWidget* w : box.findChildren<QWidget*>()) {
        if (w == message || w->isHidden() || w->parentWidget() != &box) continue;
        // EngLishMsg and Picture1 are exempt from the overlap and containment checks.
        if (w->objectName() == "EngLishMsg" || w->objectName() == "Picture1") continue;
        if (w->x() >= message->geometry().right()) continue;  // the buttons beside it
        QVERIFY2(!w->geometry().intersects(message->geometry()), qPrintable(w->objectName()));
        QVERIFY2(box.rect().contains(w->geometry()), qPrintable(w->objectName()));
    }
    // Applying a short text afterwards must bring the height back to 3030 twips, so growth does
    // not carry over between apply calls.
    box.apply(kind, "Save?", "บันทึก?", 0, 0, "MESSAGE");
    QCOMPARE(box.height(), TwipsToPixels(3030));
}

// Exclamation and warning both map to QMessageBox::Warning, and an empty name gives NoIcon.
void MsgBoxTest::platformBoxShowsItsIcon_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("icon");
    QTest::newRow("none") << "" << int(QMessageBox::NoIcon);
    QTest::newRow("exclamation") << "exclamation" << int(QMessageBox::Warning);
    QTest::newRow("warning") << "warning" << int(QMessageBox::Warning);
    QTest::newRow("information") << "information" << int(QMessageBox::Information);
    QTest::newRow("critical") << "critical" << int(QMessageBox::Critical);
    QTest::newRow("question") << "question" << int(QMessageBox::Question);
}

// The real box, not the script: what the clerk would see.
void MsgBoxTest::platformBoxShowsItsIcon() {
    QFETCH(QString, name);
    QFETCH(int, icon);
    // Stays -1 if no QMessageBox is found, so a box that never appears fails the compare.
    int shown = -1;
    // The zero timer fires once the modal box's event loop runs, after PlatformMessageBox has
    // opened it. It records the icon and accepts the box so that the call returns.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = box->icon();
        box->accept();
    });
    PlatformMessageBox("text", "caption", name);
    QCOMPARE(shown, icon);
}

// A misspelled icon name is not a known icon; under a script the scripted Ok box is left unused,
// and the report names the bad icon.
void MsgBoxTest::unknownIconFailsUnderScript() {
    QVERIFY(!IsMessageBoxIcon("exclamatoin"));
    vxtest::PromptScript script;
    script.box("Ok");
    PlatformMessageBox("text", "caption", "exclamatoin");
    QVERIFY(!script.finished());
    QVERIFY(script.report().contains("exclamatoin"));
}

QTEST_MAIN(MsgBoxTest)
#include "tst_msgbox.moc"
