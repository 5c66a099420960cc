/*
 * Builds the modal bilingual message box and runs one showing of it. The constructor creates every
 * control once at its design position, in twips converted to pixels, and shows the message in the
 * language that LanguageFlag picks. apply sets the texts, length limits and caption, then calls
 * layOut. layOut restores the design geometry, shows only the buttons and inputs of the requested
 * kind, and grows the box for long text. A button click stores its code in tag_ and accepts the
 * dialog, while closing the window clears both the tag and the inputs. RunMsgBox joins these steps
 * and reads back the answer and both inputs.
 */
#include "core/ui/frmmsgbox.h"

#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace vx {

namespace {

// Left edge, in twips, of the answer-button column on the box's right; all four answer buttons
// share it.
constexpr int kButtonLeft = 4500;
// lengthLimit maps 0, negative values and anything larger onto this value.
constexpr int kNoLimit = 32767;  // QLineEdit's own "unlimited"

QFont boxFont(bool bold) {
    QFont font;
    // The Thai faces come after the Western one so that Thai text always has glyphs.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Loma"),
                      QStringLiteral("Tlwg Typo"), QStringLiteral("Sans Serif")});
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

// Turns CRLF pairs into single newlines; a lone CR is left as it is.
QString plainLines(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Kinds that ask for an answer get the question picture and OK gets the information picture. Every
// other kind, including an unknown value, gets the warning picture.
QStyle::StandardPixmap pictureOfKind(int kind) {
    switch (kind) {
        case BoxOk:
            return QStyle::SP_MessageBoxInformation;
        case BoxYesNoCancel:
        case BoxYesNo:
        case BoxInput:
        case BoxTwoInputs:
        case BoxPassword:
        case BoxLogin:
            return QStyle::SP_MessageBoxQuestion;
        default:
            return QStyle::SP_MessageBoxWarning;
    }
}

// Examples: 0 gives 32767, 40000 gives 32767, 20 gives 20.
int lengthLimit(int maxLength) {
    return maxLength <= 0 || maxLength > kNoLimit ? kNoLimit : maxLength;
}

}  // namespace

FrmMsgBox::FrmMsgBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmMsgBox"));
    setWindowTitle(QStringLiteral("MESSAGE"));
    setModal(true);
    setFont(boxFont(true));
    // The design size is 5760 by 3030 twips. growToFitText later changes only the fixed height,
    // returning it to 3030 when the text fits.
    setFixedSize(TwipsToPixels(5760), TwipsToPixels(3030));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);
    setAutoFillBackground(true);
    buildControls();
    // placeAtDesign uses the controls directly, so it must run after buildControls.
    placeAtDesign();
    btnYes_->setDefault(true);

    // The language is read only when the box is built; a later change to LanguageFlag does not
    // affect a box that already exists.
    const bool thai = state().LanguageFlag == 1;
    thaiMsg_->setVisible(thai);
    englishMsg_->setVisible(!thai);
    showLanguagePicture();

    // Centres the box on the primary screen's full geometry, whatever its parent. With no screen,
    // the box stays where Qt puts it.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 2);
    }
}

void FrmMsgBox::buildControls() {
    const bool thai = state().LanguageFlag == 1;
    auto label = [this](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->setFont(boxFont(false));
        // Plain text format, so a message is never read as rich-text markup.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto input = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setFont(boxFont(false));
        edit->setFrame(false);
        // A masked box shows "*" for each character, whatever the platform's own mark is.
        edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        // The filter sends Enter pressed in either input to eventFilter.
        edit->installEventFilter(this);
        return edit;
    };
    auto button = [this, thai](const char* name, const QString& english, const QString& thaiTip,
                               QStyle::StandardPixmap picture, const QString& code) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(picture));
        b->setIconSize(QSize(24, 24));
        b->setAccessibleName(english);
        b->setToolTip(thai ? thaiTip : english);
        // Each button's lambda captures its own result code, which press stores.
        connect(b, &QPushButton::clicked, this, [this, code] { press(code); });
        return b;
    };

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Picture1"));
    picture_->setAlignment(Qt::AlignCenter);
    thaiMsg_ = label("ThaiMsg", QStringLiteral("Thai"));
    englishMsg_ = label("EngLishMsg", QStringLiteral("English"));
    value1_ = input("Value1");
    value2_ = input("Value2");
    btnYes_ = button("BtnYes", QStringLiteral("Yes"), QStringLiteral("ใช่"),
                     QStyle::SP_DialogYesButton, kResultYes);
    btnNo_ = button("BtnNo", QStringLiteral("No"), QStringLiteral("ไม่ใช่"),
                    QStyle::SP_DialogNoButton, kResultNo);
    btnOk_ = button("BtnOK", QStringLiteral("OK"), QStringLiteral("ตกลง"),
                    QStyle::SP_DialogOkButton, kResultOk);
    btnCancel_ = button("BtnCancel", QStringLiteral("Cancel"), QStringLiteral("ยกเลิก"),
                        QStyle::SP_DialogCancelButton, kResultCancel);
    btnLanguage_ = new QPushButton(this);
    btnLanguage_->setObjectName(QStringLiteral("BtnLanguage"));
    btnLanguage_->setAccessibleName(QStringLiteral("Language"));
    btnLanguage_->hide();
    connect(btnLanguage_, &QPushButton::clicked, this, &FrmMsgBox::swapLanguage);
    // Tab runs through the inputs first, then the buttons from top to bottom.
    setTabOrder(value1_, value2_);
    setTabOrder(value2_, btnYes_);
    setTabOrder(btnYes_, btnNo_);
    setTabOrder(btnNo_, btnOk_);
    setTabOrder(btnOk_, btnCancel_);
}

// Every layOut starts again from these positions, so moves made for an earlier kind do not carry
// over.
void FrmMsgBox::placeAtDesign() {
    picture_->setGeometry(TwipsRect(300, 300, 510, 510));
    thaiMsg_->setGeometry(TwipsRect(990, 300, 3200, 1200));
    englishMsg_->setGeometry(TwipsRect(990, 300, 3200, 1200));
    value1_->setGeometry(TwipsRect(1200, 1800, 3200, 300));
    value2_->setGeometry(TwipsRect(1200, 2160, 3200, 300));
    btnYes_->setGeometry(TwipsRect(kButtonLeft, 480, 900, 600));
    btnNo_->setGeometry(TwipsRect(kButtonLeft, 1170, 900, 600));
    btnOk_->setGeometry(TwipsRect(kButtonLeft, 480, 900, 600));
    btnCancel_->setGeometry(TwipsRect(kButtonLeft, 1860, 900, 600));
    btnLanguage_->setGeometry(TwipsRect(90, 1905, 1035, 555));
}

void FrmMsgBox::apply(int kind, const QString& englishText, const QString& thaiText, int maxLength1,
                      int maxLength2, const QString& caption) {
    // The texts are set before layOut because growToFitText measures the labels' wrapped height.
    englishMsg_->setText(plainLines(englishText));
    thaiMsg_->setText(plainLines(thaiText));
    value1_->setMaxLength(lengthLimit(maxLength1));
    value2_->setMaxLength(lengthLimit(maxLength2));
    setWindowTitle(caption);
    layOut(kind);
}

void FrmMsgBox::layOut(int kind) {
    kind_ = kind;
    placeAtDesign();
    btnYes_->setDefault(true);
    // Echo modes and the default button are reset first, so masking or a default left by an
    // earlier password or login kind does not carry over.
    value1_->setEchoMode(QLineEdit::Normal);
    value2_->setEchoMode(QLineEdit::Normal);
    const int icon = TwipsToPixels(510);
    picture_->setPixmap(style()->standardIcon(pictureOfKind(kind)).pixmap(icon, icon));

    // Keeps the widget's left edge and moves its top to a value given in twips.
    auto moveTop = [](QWidget* w, int top) { w->move(w->x(), TwipsToPixels(top)); };
    bool yes = false, no = false, ok = false, cancel = false, in1 = false, in2 = false;
    switch (kind) {
        case BoxYesNoCancel:
            yes = no = cancel = true;
            break;
        case BoxOk:
            ok = true;
            // When OK is alone it moves lower and slightly to the right of the button column (4575
            // against 4500).
            btnOk_->move(TwipsToPixels(4575), TwipsToPixels(1770));
            break;
        case BoxYesNo:
            yes = no = true;
            moveTop(btnYes_, 500);
            moveTop(btnNo_, 1380);
            break;
        case BoxInput:
        case BoxTwoInputs:
        case BoxPassword:
        case BoxLogin:
            ok = cancel = in1 = true;
            // Example: BoxLogin shows OK, Cancel and two inputs. BoxPassword shows one input,
            // which moves down to 2100 twips because there is no second input.
            in2 = kind == BoxTwoInputs || kind == BoxLogin;
            moveTop(btnOk_, 500);
            moveTop(btnCancel_, 1380);
            if (!in2) moveTop(value1_, 2100);
            break;
        default:
            // An unknown kind offers only Cancel.
            cancel = true;
            break;
    }
    if (kind == BoxPassword) {
        value1_->setEchoMode(QLineEdit::Password);
        btnOk_->setDefault(true);
    }
    // In a login box the first input shows its text and only the second is masked.
    if (kind == BoxLogin) value2_->setEchoMode(QLineEdit::Password);

    btnYes_->setVisible(yes);
    btnNo_->setVisible(no);
    btnOk_->setVisible(ok);
    btnCancel_->setVisible(cancel);
    value1_->setVisible(in1);
    value2_->setVisible(in2);
    // Runs last, so it measures and moves widgets whose visibility and position are already final.
    growToFitText();
}

// A text longer than the design's space makes the box taller: the message
// wraps whole, and what stood below it moves down with the box's bottom.
void FrmMsgBox::growToFitText() {
    // Growth is added to the design height rather than the current height, so calling this again
    // does not add up.
    const int designHeight = TwipsToPixels(3030);
    int grow = 0;
    for (QLabel* message : {thaiMsg_, englishMsg_})
        grow = std::max(grow, message->heightForWidth(message->width()) - message->height());
    if (grow <= 0) {
        setFixedSize(width(), designHeight);
        return;
    }
    const int messageBottom = thaiMsg_->geometry().bottom();
    for (QWidget* below :
         std::initializer_list<QWidget*>{value1_, value2_, btnOk_, btnCancel_, btnLanguage_})
        if (below->y() >= messageBottom - TwipsToPixels(300))
            below->move(below->x(), below->y() + grow);
    for (QLabel* message : {thaiMsg_, englishMsg_})
        message->resize(message->width(), message->height() + grow);
    setFixedSize(width(), designHeight + grow);
}

QString FrmMsgBox::answer() const {
    // A login box closed without pressing a button answers Cancel; any other kind closed this way
    // answers empty.
    return tag_.isEmpty() && kind_ == BoxLogin ? kResultCancel : tag_;
}

QString FrmMsgBox::input1() const {
    return value1_->text();
}
QString FrmMsgBox::input2() const {
    return value2_->text();
}

void FrmMsgBox::press(const QString& code) {
    tag_ = code;
    // The code is also kept in the dynamic property "Tag", so code that reads the object's
    // properties sees the same value.
    setProperty("Tag", code);
    // Every button accepts the dialog, Cancel included; only the stored code tells which button
    // was pressed.
    done(QDialog::Accepted);
}

void FrmMsgBox::reject() {
    tag_.clear();
    setProperty("Tag", QString());
    // Clearing the inputs here means input1 and input2 read empty after the window is closed.
    value1_->clear();
    value2_->clear();
    QDialog::reject();
}

void FrmMsgBox::swapLanguage() {
    // isHidden reports the explicitly set state, so the flip works even before the box is shown.
    const bool thaiNow = thaiMsg_->isHidden();
    thaiMsg_->setVisible(thaiNow);
    englishMsg_->setVisible(!thaiNow);
    showLanguagePicture();
}

void FrmMsgBox::showLanguagePicture() {
    // The caption names the language now on show: "EN" while the Thai label is hidden.
    btnLanguage_->setText(thaiMsg_->isHidden() ? QStringLiteral("EN") : QStringLiteral("ไทย"));
}

bool FrmMsgBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == value1_ || watched == value2_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the first input moves to the second input when it is shown. Otherwise Enter
            // clicks OK. Returning true keeps the line edit from handling the key as well.
            if (watched == value1_ && !value2_->isHidden())
                value2_->setFocus(Qt::TabFocusReason);
            else
                btnOk_->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmMsgBox::keyPressEvent(QKeyEvent* event) {
    // Escape answers Cancel only while Cancel is offered; otherwise it does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!btnCancel_->isHidden()) btnCancel_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmMsgBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus goes to the first input if it is shown, or else to the first visible button among Yes,
    // OK and Cancel; No never gets first focus.
    if (QWidget* first = firstFocus()) first->setFocus(Qt::ActiveWindowFocusReason);
}

QWidget* FrmMsgBox::firstFocus() const {
    if (!value1_->isHidden()) return value1_;
    for (QPushButton* b : {btnYes_, btnOk_, btnCancel_})
        if (!b->isHidden()) return b;
    return nullptr;
}

PromptAnswer RunMsgBox(const PromptRequest& request) {
    // The box is parented to the active window. With no active window, the parent is null and the
    // box is top-level.
    FrmMsgBox box(QApplication::activeWindow());
    // A missing maxLength entry converts to 0, which means no limit.
    box.apply(request.boxKind, request.englishText, request.thaiText,
              request.details.value(QStringLiteral("maxLength1")).toInt(),
              request.details.value(QStringLiteral("maxLength2")).toInt(), request.caption);
    Prompt::execDialog(&box);
    PromptAnswer answer;
    answer.button = box.answer();
    // Both inputs are always returned, even for kinds that hide them.
    answer.inputs = QStringList{box.input1(), box.input2()};
    return answer;
}

}  // namespace vx
