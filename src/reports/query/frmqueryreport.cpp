/*
 * Runs one query-report window for many report kinds, chosen by formKey(). buildControls lays out
 * every row once in twips, ArrangeForMode then hides, moves and resizes rows for the current key,
 * and SetCaptions switches the label text between English and Thai. InitFieldIds and bindBoxes tie
 * each box to a field id with enter and leave handlers that tidy the input and look up hospital
 * and patient names, while the pick buttons open date, month and list pickers. values() gathers
 * the boxes, and Print passes them with the key to QueryReportRequest and RunReport. The loading_
 * flag, cleared only at the end of the constructor, holds back captions and default amounts during
 * setup.
 */
#include "reports/query/frmqueryreport.h"

#include "core/data/dataaccess.h"
#include "core/forms/controls.h"
#include "core/pickers/calendardialog.h"
#include "core/pickers/monthpickerdialog.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/state/sharedstate.h"
#include "core/ui/windowhelpers.h"
#include "core/values/amounts.h"
#include "core/values/datereading.h"
#include "core/values/multifunction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

namespace vx {

namespace {

// Several report keys share one caption; captionOf maps each key to its caption.
const QString kInpatients = QStringLiteral("Query Report :: ผู้ป่วยใน");
const QString kOutpatients2 = QStringLiteral("Query Report :: ผู้ป่วยนอก รายบุคคล");
const QString kSterilize = QStringLiteral("Query Report :: ผู้ป่วยทำหมัน");
const QString kChronic = QStringLiteral("Query Report :: ผู้ป่วยเรื้อรัง");

// All geometry here is in twips, converted through TwipsRect and TwipsToPixels; kRowHeight is the
// height of every text row.
constexpr int kRowHeight = 315;
constexpr int kWidth = 6300;
constexpr int kLabelLeft = 120;
constexpr int kBoxLeft = 2100;  // the Thai labels need the room
const QColor kPaleYellow(255, 255, 224);

// A key that is not listed yields an empty QString, the QHash::value default, which would give a
// blank title.
QString captionOf(const QString& key) {
    static const QHash<QString, QString> captions{
        {QStringLiteral("FormInpatientPerTransaction"), kInpatients},
        {QStringLiteral("FormSummarizeInpatient"), kInpatients},
        {QStringLiteral("FormRptInpatientFee"), QStringLiteral("Query Report :: ค่าใช้จ่ายผู้ป่วยใน")},
        {QStringLiteral("FormOutpatient2PerTransaction"), kOutpatients2},
        {QStringLiteral("FormSummarizeOutpatient2"), kOutpatients2},
        {QStringLiteral("FormRptOutpatientFee"), QStringLiteral("Query Report :: ค่าใช้จ่ายผู้ป่วยนอก")},
        {QStringLiteral("FormSterilizePerTransaction"), kSterilize},
        {QStringLiteral("FormSummarizeSterilize"), kSterilize},
        {QStringLiteral("FormRptSterilizeFee"), QStringLiteral("Query Report :: ค่าใช้จ่ายผู้ป่วยทำหมัน")},
        {QStringLiteral("FormOutpatientPerMonth"),
         QStringLiteral("Query Report :: ผู้ป่วยนอก รายเดือน")},
        {QStringLiteral("FormChronicPatientRegister"), kChronic},
        {QStringLiteral("FormChronicService"), kChronic},
        {QStringLiteral("FormSummarizeChronicDisease"), kChronic}};
    return captions.value(key);
}

// Without autoFillBackground a QLabel does not paint its palette's Window colour, so the pale
// yellow would not show.
void paintPale(QLabel* label) {
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, kPaleYellow);
    label->setPalette(p);
}

// Each frame spans the full 8130-twip width, and its children are placed relative to it, so hiding
// or moving the frame hides or moves the whole row.
QWidget* makeFrame(QWidget* parent, const QString& name, int top, int height = kRowHeight) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(name);
    frame->setGeometry(TwipsRect(0, top, 8130, height));
    return frame;
}

// geometry().bottom() is the last pixel row, so adding one gives the edge below. Converting back
// to twips lets ArrangeForMode size the window in twips. For example, frameOrder_ at 2730 with
// height 360 gives about 3090.
int bottomTwips(const QWidget* w) {
    return PixelsToTwips(w->geometry().bottom() + 1);
}

}  // namespace

// Controls must exist before loadWindow runs. loading_ is cleared last, so that during loading
// event() skips SetCaptions and ResetForm skips the default amounts.
FrmQueryReport::FrmQueryReport(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmQueryReport"));
    setWindowTitle(QStringLiteral("Query Report"));
    buildControls();
    loadWindow();
    ToolbarButton(toolbarMenu(), 2)->setVisible(false);
    loading_ = false;
}

QLabel* FrmQueryReport::addLabel(QWidget* parent, const QString& name, int left, int width,
                                 int top) {
    return MakeLabel(parent, name, TwipsRect(left, top, width, kRowHeight));
}

// The top is 0 because the box sits inside a frame whose own top sets the row's height on the
// window.
QLineEdit* FrmQueryReport::addBox(QWidget* parent, const QString& name, int left, int width) {
    QLineEdit* box = MakeTextBox(parent, name);
    box->setGeometry(TwipsRect(left, 0, width, kRowHeight));
    box->setFrame(false);
    return box;
}

QToolButton* FrmQueryReport::addPickButton(QWidget* parent, const QString& name, int left,
                                           int top) {
    return MakePickButton(parent, name, TwipsRect(left, top, 300, kRowHeight));
}

// The month, date, transaction, order and amount rows are built inside frames, while the hospital
// and card rows sit directly on the window. This decides whether ArrangeForMode can hide or move a
// row as one widget or must handle each control.
void FrmQueryReport::buildControls() {
    frameMonth_ = makeFrame(this, QStringLiteral("FrameMonth"), 650);
    labelMonth_ = addLabel(frameMonth_, QStringLiteral("LabelMonth"), kLabelLeft, 1800);
    month_ = addBox(frameMonth_, QStringLiteral("editMonth"), kBoxLeft, 1000);
    QToolButton* monthButton =
        addPickButton(frameMonth_, QStringLiteral("btnMonthList"), kBoxLeft + 1020);
    // The month row starts hidden; only FormOutpatientPerMonth shows it, in place of the date row.
    frameMonth_->setVisible(false);

    frameDate_ = makeFrame(this, QStringLiteral("FrameDate"), 990);
    addLabel(frameDate_, QStringLiteral("LabelFromDate"), kLabelLeft, 700)
        ->setText(QStringLiteral("วันที่ :"));
    fromDate_ = addBox(frameDate_, QStringLiteral("editFromDate"), 850, 1200);
    QToolButton* fromButton = addPickButton(frameDate_, QStringLiteral("BtnFromDate"), 2070);
    addLabel(frameDate_, QStringLiteral("LabelToDate"), 2500, 900)
        ->setText(QStringLiteral("ถึงวันที่ :"));
    toDate_ = addBox(frameDate_, QStringLiteral("editToDate"), 3400, 1200);
    QToolButton* toButton = addPickButton(frameDate_, QStringLiteral("BtnToDate"), 4620);

    labelHospitalCode_ =
        addLabel(this, QStringLiteral("LabelHospitalCode"), kLabelLeft, 1500, 1335);
    hospitalCode_ = MakeTextBox(this, QStringLiteral("editHospitalCode"));
    hospitalCode_->setGeometry(TwipsRect(kBoxLeft, 1335, 1000, kRowHeight));
    hospitalCode_->setFrame(false);
    btnHospitalList_ =
        addPickButton(this, QStringLiteral("btnHospitalList"), kBoxLeft + 1020, 1335);
    hospitalName_ = addLabel(this, QStringLiteral("editHospitalName"), kBoxLeft + 1400, 2650, 1335);
    paintPale(hospitalName_);

    frameTr_ = makeFrame(this, QStringLiteral("FrameTr"), 1680);
    labelTr_ = addLabel(frameTr_, QStringLiteral("LabelTr"), kLabelLeft, 1800);
    fromTrNo_ = addBox(frameTr_, QStringLiteral("editFromTrNo"), kBoxLeft, 1000);
    labelTo_ = addLabel(frameTr_, QStringLiteral("LabelTo"), kBoxLeft + 1100, 400);
    toTrNo_ = addBox(frameTr_, QStringLiteral("editToTrNo"), kBoxLeft + 1550, 1000);

    labelCardNo_ = addLabel(this, QStringLiteral("LabelCardNo"), kLabelLeft, 1960, 2025);
    cardNo_ = MakeTextBox(this, QStringLiteral("editCardNo"));
    cardNo_->setGeometry(TwipsRect(kBoxLeft, 2025, 1800, kRowHeight));
    cardNo_->setFrame(false);
    btnPatientList_ = addPickButton(this, QStringLiteral("btnPatientList"), kBoxLeft + 1820, 2025);
    patientName_ = addLabel(this, QStringLiteral("editInpatientName"), kBoxLeft, 4000, 2370);
    paintPale(patientName_);

    frameOrder_ = makeFrame(this, QStringLiteral("FrameOrder"), 2730, 360);
    optByDate_ = MakeOption(frameOrder_, QStringLiteral("optByDate"), QStringLiteral("โดยวันที่"),
                            TwipsRect(kBoxLeft, 0, 1400, 360));
    optByPatient_ = MakeOption(frameOrder_, QStringLiteral("optByPatient"),
                               QStringLiteral("โดยผู้ป่วย"), TwipsRect(kBoxLeft + 1500, 0, 1600, 360));
    // The group is exclusive, so exactly one option stays checked. By date is the default, and
    // values().byDate reads it.
    auto* order = new QButtonGroup(this);
    order->addButton(optByDate_);
    order->addButton(optByPatient_);
    optByDate_->setChecked(true);

    frameSocialPaid_ = makeFrame(this, QStringLiteral("FrameSocialPaid"), 3120, 320);
    labelSocialPaid_ =
        addLabel(frameSocialPaid_, QStringLiteral("LabelSocialPaid"), kLabelLeft, 1900);
    socialPaid_ = addBox(frameSocialPaid_, QStringLiteral("EdtSocialPaid"), 2050, 1100);
    labelTotalPaid_ = addLabel(frameSocialPaid_, QStringLiteral("LabelTotalPaid"), 3250, 1400);
    totalPaid_ = addBox(frameSocialPaid_, QStringLiteral("EdtTotalPaid"), 4700, 1200);
    for (QLineEdit* amount : {socialPaid_, totalPaid_}) amount->setAlignment(Qt::AlignRight);
    // The amount row is shown only in fee mode, by ArrangeForMode.
    frameSocialPaid_->setVisible(false);

    // Tab order: the boxes first, then the buttons and options, the amounts last.
    const QList<QWidget*> order2{month_,     fromDate_,     toDate_,         hospitalCode_,
                                 fromTrNo_,  toTrNo_,       cardNo_,         btnHospitalList_,
                                 optByDate_, optByPatient_, btnPatientList_, toButton,
                                 fromButton, monthButton,   socialPaid_,     totalPaid_};
    // Each widget is linked to the one after it, so the whole list forms a single chain.
    for (int i = 1; i < order2.size(); ++i) setTabOrder(order2.at(i - 1), order2.at(i));

    // Each lambda captures which box its button fills, so one pickDate serves both date boxes.
    connect(fromButton, &QToolButton::clicked, this,
            [this, fromButton] { pickDate(fromDate_, fromButton); });
    connect(toButton, &QToolButton::clicked, this,
            [this, toButton] { pickDate(toDate_, toButton); });
    connect(monthButton, &QToolButton::clicked, this, &FrmQueryReport::pickMonth);
    connect(btnHospitalList_, &QToolButton::clicked, this, &FrmQueryReport::pickHospital);
    connect(btnPatientList_, &QToolButton::clicked, this, &FrmQueryReport::pickPatient);
}

// Builds nine ids. The first comes from NextControlNumber(0) and the other eight from
// NextControlNumber(1). bindBoxes relies on this order: month, from date, to date, hospital, from
// and to transaction number, card, then the two amounts.
void FrmQueryReport::InitFieldIds() {
    fieldIds_.clear();
    fieldIds_ << NextControlNumber(0);
    for (int i = 1; i < 9; ++i) fieldIds_ << NextControlNumber(1);
    bindBoxes();
}

// The enter handler always returns true. The leave handler runs FieldLeave before `after`, so
// `after` sees text that has already been tidied for its keyword.
void FrmQueryReport::bindBox(QLineEdit* box, int id, const QString& keyword,
                             std::function<void()> after) {
    bindField(
        box, id,
        [this, box, id, keyword] {
            FieldEnter(box, id, keyword, {});
            return true;
        },
        [this, box, keyword, after] {
            FieldLeave(box, keyword);
            if (after) after();
        });
}

void FrmQueryReport::bindBoxes() {
    bindBox(month_, fieldIds_.at(0), QStringLiteral("MONTH"));
    // checkServiceYear runs on the date after FieldLeave has tidied it.
    bindBox(fromDate_, fieldIds_.at(1), QStringLiteral("DATE"),
            [this] { checkServiceYear(fromDate_); });
    bindBox(toDate_, fieldIds_.at(2), QStringLiteral("DATE"),
            [this] { checkServiceYear(toDate_); });
    // The code is tidied with TRIMCAPS and then looked up; if the lookup fails, both the code and
    // the name are cleared.
    bindBox(hospitalCode_, fieldIds_.at(3), QStringLiteral("TRIMCAPS"),
            [this] { lookUpHospital(); });
    // A number box left empty stays empty: it limits nothing.
    for (auto [box, id] :
         {std::pair{fromTrNo_, fieldIds_.at(4)}, std::pair{toTrNo_, fieldIds_.at(5)}})
        bindField(
            box, id,
            [this, box = box, id = id] {
                FieldEnter(box, id, QStringLiteral("NUMBERIC"), {});
                return true;
            },
            [this, box = box] {
                // Whitespace-only text counts as empty and is cleared without FieldLeave being
                // called.
                if (box->text().trimmed().isEmpty())
                    box->clear();
                else
                    FieldLeave(box, QStringLiteral("NUMBERIC"));
            });
    // The patient is looked up by the card number as typed, before it is tidied.
    bindField(
        cardNo_, fieldIds_.at(6),
        [this] {
            FieldEnter(cardNo_, fieldIds_.at(6), QStringLiteral("TRIMCAPS"), {});
            return true;
        },
        [this] {
            const QString typed = cardNo_->text();
            FieldLeave(cardNo_, QStringLiteral("TRIMCAPS"));
            lookUpPatient(typed);
        });
    bindBox(socialPaid_, fieldIds_.at(7), QStringLiteral("CURRENCY"));
    bindBox(totalPaid_, fieldIds_.at(8), QStringLiteral("CURRENCY"));
}

// pickPatient uses this to choose between the ChronicPatient and Patient tables.
bool FrmQueryReport::chronicMode() const {
    return formKey() == QLatin1String("FormChronicPatientRegister") ||
           formKey() == QLatin1String("FormChronicService");
}

bool FrmQueryReport::feeMode() const {
    return formKey() == QLatin1String("FormRptInpatientFee") ||
           formKey() == QLatin1String("FormRptOutpatientFee") ||
           formKey() == QLatin1String("FormRptSterilizeFee");
}

void FrmQueryReport::setHeightTwips(int twips) {
    resize(TwipsToPixels(kWidth), TwipsToPixels(twips));
}

// Each branch hides the rows its key does not use, then sets the height from the bottom of the
// lowest visible control plus a 600-twip margin. Finally the title is set from captionOf and the
// window is placed.
void FrmQueryReport::ArrangeForMode() {
    const QString key = formKey();
    auto hideCardRow = [this] {
        for (QWidget* w : QList<QWidget*>{labelCardNo_, cardNo_, btnPatientList_, patientName_})
            w->setVisible(false);
    };
    auto hideHospitalRow = [this] {
        for (QWidget* w :
             QList<QWidget*>{labelHospitalCode_, hospitalCode_, btnHospitalList_, hospitalName_})
            w->setVisible(false);
    };
    // This key gets a fixed 8130 by 3540 size with no rows hidden and returns before the title is
    // set, so the window keeps its current title.
    if (key == QLatin1String("FormOutpatientSummarizeMonth")) {
        resize(TwipsToPixels(8130), TwipsToPixels(3540));
        PlaceChildWindow(this, QStringLiteral("Mid"));
        return;
    }
    if (key == QLatin1String("FormChronicService")) {
        frameOrder_->setVisible(false);
        // patientName_ at 2370 plus 315 gives 2685, so the height is about 3285 twips.
        setHeightTwips(bottomTwips(patientName_) + 600);
    } else if (key == QLatin1String("FormOutpatientPerMonth")) {
        // The month row takes over the date row's position at 990 twips.
        frameMonth_->move(frameMonth_->x(), frameDate_->y());
        frameMonth_->setVisible(true);
        frameDate_->setVisible(false);
        hideCardRow();
        frameTr_->setVisible(false);
        frameOrder_->setVisible(false);
        // The hospital row, 1335 plus 315, ends at 1650, giving a height of about 2250 twips.
        setHeightTwips(bottomTwips(labelHospitalCode_) + 600);
    } else if (key == QLatin1String("FormChronicPatientRegister")) {
        frameMonth_->setVisible(false);
        frameDate_->setVisible(false);
        frameTr_->setVisible(false);
        frameOrder_->setVisible(false);
        hideHospitalRow();
        for (QWidget* w : QList<QWidget*>{labelCardNo_, cardNo_, btnPatientList_})
            w->move(w->x(), TwipsToPixels(900));
        patientName_->move(patientName_->x(), TwipsToPixels(900 + kRowHeight + 30));
        setHeightTwips(bottomTwips(patientName_) + 600);
    } else if (key == QLatin1String("FormSummarizeChronicDisease")) {
        frameDate_->setVisible(false);
        frameMonth_->setVisible(false);
        frameTr_->setVisible(false);
        frameOrder_->setVisible(false);
        hideCardRow();
        // A fixed height is used here; the hospital row stays at 1335 twips.
        setHeightTwips(2500);
    } else if (feeMode()) {
        frameSocialPaid_->setVisible(true);
        // 3120 plus 320 plus 600 gives a height of about 4040 twips.
        setHeightTwips(bottomTwips(frameSocialPaid_) + 600);
    } else {
        // Every row above the amounts stays visible: 2730 plus 360 plus 600 gives about 3690
        // twips.
        setHeightTwips(bottomTwips(frameOrder_) + 600);
    }
    setWindowTitle(captionOf(key));
    PlaceChildWindow(this, QStringLiteral("Mid"));
}

void FrmQueryReport::SetCaptions() {
    RecordWindow::SetCaptions();
    // Any non-zero LanguageFlag selects the Thai text.
    const bool thai = state().LanguageFlag != 0;
    // Widgets that are neither labels nor radio buttons are left unchanged.
    auto set = [thai](QWidget* w, const char* english, const QString& thaiText) {
        const QString text = thai ? thaiText : QString::fromLatin1(english);
        if (auto* label = qobject_cast<QLabel*>(w)) label->setText(text);
        if (auto* option = qobject_cast<QRadioButton*>(w)) option->setText(text);
    };
    set(labelMonth_, "Month :", QStringLiteral("เดือน :"));
    set(labelHospitalCode_, "Hospital Code :", QStringLiteral("โรงพยาบาล :"));
    set(labelTr_, "Transaction Number :", QStringLiteral("เลขที่เอกสาร :"));
    set(labelTo_, "to", QStringLiteral("ถึง"));
    set(labelCardNo_, "ID Card Number :", QStringLiteral("หมายเลขบัตรประชาชน :"));
    set(labelSocialPaid_, "From Social Paid :", QStringLiteral("ค่าใช้จ่ายประกันสังคม >="));
    set(labelTotalPaid_, "From Total Paid :", QStringLiteral("ค่าใช้จ่ายรวม >="));
    set(optByDate_, "By Date", QStringLiteral("โดยวันที่"));
    set(optByPatient_, "By Patient", QStringLiteral("โดยผู้ป่วย"));
}

bool FrmQueryReport::event(QEvent* e) {
    // Captions are refreshed each time the window activates, so a language change takes effect,
    // but not while the window is loading.
    if (e->type() == QEvent::WindowActivate && !loading_) SetCaptions();
    return RecordWindow::event(e);
}

void FrmQueryReport::ResetForm() {
    // This clears every QLineEdit child, the amounts included. The name fields are QLabels, so
    // they are cleared separately.
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->clear();
    hospitalName_->clear();
    patientName_->clear();
    // The amounts stay empty until the first New after the window opened.
    if (loading_) return;
    const QString key = formKey();
    QString amount;
    // Outpatient and sterilize fees default to 10000 and inpatient fees to 50000; other keys get
    // empty amounts.
    if (key == QLatin1String("FormRptOutpatientFee") || key == QLatin1String("FormRptSterilizeFee"))
        amount = FormatAmount(10000);
    else if (key == QLatin1String("FormRptInpatientFee"))
        amount = FormatAmount(50000);
    socialPaid_->setText(amount);
    totalPaid_->setText(amount);
}

// This window never saves a record: the method always returns false and leaves fieldId untouched.
bool FrmQueryReport::SaveRecord(int& fieldId) {
    Q_UNUSED(fieldId);
    return false;
}

void FrmQueryReport::ExtraCommand(int index) {
    // Only command index 6 does anything here; every other index is ignored.
    if (index == 6) Print();
}

// The text is taken as shown, with no parsing; byDate false means ordering by patient.
QueryReportValues FrmQueryReport::values() const {
    QueryReportValues v;
    v.month = month_->text();
    v.fromDate = fromDate_->text();
    v.toDate = toDate_->text();
    v.hospitalCode = hospitalCode_->text();
    v.fromTrNo = fromTrNo_->text();
    v.toTrNo = toTrNo_->text();
    v.cardNo = cardNo_->text();
    v.socialPaid = socialPaid_->text();
    v.totalPaid = totalPaid_->text();
    v.byDate = optByDate_->isChecked();
    return v;
}

ReportRequest FrmQueryReport::printRequest() const {
    return QueryReportRequest(formKey(), values());
}

void FrmQueryReport::Print() {
    const ReportRequest request = printRequest();
    // An empty template name means nothing is printed.
    if (request.templateName.isEmpty()) return;
    RunReport(request);
}

void FrmQueryReport::checkServiceYear(QLineEdit* box) {
    // Beyond an empty box, the box is cleared if its date cannot be read, if the first day of the
    // service year cannot be read, or if the two years differ.
    if (box->text().isEmpty()) return;
    const std::optional<QDateTime> date = ReadDate(box->text());
    const std::optional<QDateTime> yearStart =
        ReadDate(QStringLiteral("1/1/") + state().CurrentServiceYear);
    if (!date || !yearStart || date->date().year() != yearStart->date().year()) box->clear();
}

void FrmQueryReport::lookUpHospital() {
    const QString code = hospitalCode_->text();
    // When the code is empty or no row is found, both the code and the name are cleared, so a name
    // is never shown beside a code that does not match it.
    if (!code.isEmpty() &&
        LoadCurrentRow(QStringLiteral("SELECT FullName FROM SubHospital WHERE SubHospitalCode = ?"),
                       {code})) {
        // This reads the first column of the row that LoadCurrentRow left in state().CurrentRow.
        hospitalName_->setText(state().CurrentRow.value(0).toString());
        return;
    }
    hospitalCode_->clear();
    hospitalName_->clear();
}

namespace {

// The display name of a patient: the parts present, joined by blanks; on the
// agency's server each present part is followed by a blank, untrimmed.
QString displayNameSql() {
    // For example, with a prefix and a name but a null last name, the agency form gives the two
    // parts each followed by a blank, with the trailing blank kept. The other form trims it,
    // because a null concatenated with a blank is null and COALESCE turns it into an empty string.
    if (state().isAgency())
        return QStringLiteral(
            "COALESCE(PrefixName || ' ', '') || COALESCE(Name || ' ', '') || "
            "COALESCE(LastName || ' ', '')");
    return QStringLiteral(
        "TRIM(COALESCE(PrefixName || ' ', '') || COALESCE(Name || ' ', '') || "
        "COALESCE(LastName, ''))");
}

}  // namespace

void FrmQueryReport::lookUpPatient(const QString& typed) {
    // A failed lookup clears both the card number and the patient name.
    if (!typed.isEmpty() &&
        LoadCurrentRow(QStringLiteral("SELECT ") + displayNameSql() +
                           QStringLiteral(" FROM Patient WHERE IDCardNumber = ?"),
                       {typed})) {
        patientName_->setText(state().CurrentRow.value(0).toString());
        return;
    }
    cardNo_->clear();
    patientName_->clear();
}

void FrmQueryReport::pickDate(QLineEdit* box, QWidget* button) {
    const QString chosen = PickDate(box->text(), PopupTop(button), PopupLeft(button));
    box->setFocus(Qt::OtherFocusReason);
    // Pending events, including the focus change, are handled before the chosen text is written
    // into the box.
    QApplication::processEvents();
    box->setText(chosen);
}

void FrmQueryReport::pickMonth() {
    QWidget* button = findChild<QWidget*>(QStringLiteral("btnMonthList"));
    // The picker's month and year outputs are discarded; only its returned text is used.
    int month = 0;
    int year = 0;
    month_->setText(PickMonth(PopupTop(button), PopupLeft(button), month_->text(), month, year));
}

void FrmQueryReport::pickHospital() {
    state().PopupContext = QStringLiteral("HospitalList");
    QVariantList row;
    // PopupLeft and PopupTop give pixels, which are multiplied by kTwipsPerPixel because the list
    // takes its position in twips.
    const QString answer = ShowPickList(
        false,
        QStringLiteral(
            "SELECT SubHospital.SubHospitalCode, SubHospital.FullName, SubHospital.HospitalType, "
            "Regiment.Description FROM SubHospital LEFT JOIN Regiment ON "
            "SubHospital.RegimentCode = Regiment.RegimentCode"),
        {QStringLiteral("SubHospitalCode"), QStringLiteral("FullName"),
         QStringLiteral("HospitalType"), QStringLiteral("Description")},
        row,
        {{QStringLiteral("Hospital Code"), QStringLiteral("รหัส")},
         {QStringLiteral("Hospital Name"), QStringLiteral("ชื่อโรงพยาบาล")},
         {QStringLiteral("Hospital Type"), QStringLiteral("ประเภท")},
         {QStringLiteral("Regiment"), QStringLiteral("สังกัด")}},
        true, 3, double(PopupLeft(btnHospitalList_)) * kTwipsPerPixel,
        double(PopupTop(btnHospitalList_)) * kTwipsPerPixel, QStringLiteral("FormTemp"), QString());
    hospitalCode_->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // Any answer other than OK leaves the code and name as they were. Row values follow the column
    // list, so index 0 is the code and index 1 is the name.
    if (answer.toUpper() != kPickOk) return;
    hospitalCode_->setText(row.value(0).toString());
    hospitalName_->setText(row.value(1).toString());
}

void FrmQueryReport::pickPatient() {
    // The chronic query takes Name as it stands, while the other builds the display name. Both
    // alias it as FullName, so one column list serves either query.
    const QString sql =
        chronicMode()
            ? QStringLiteral(
                  "SELECT IDCardNumber, Name AS FullName, BirthDate, CardStartDate, CardExpiryDate "
                  "FROM ChronicPatient")
            : QStringLiteral("SELECT IDCardNumber, ") + displayNameSql() +
                  QStringLiteral(
                      " AS FullName, BirthDate, CardStartDate, CardExpiryDate FROM Patient");
    QVariantList row;
    const QString answer = ShowPickList(
        false, sql,
        {QStringLiteral("IDCardNumber"), QStringLiteral("FullName"), QStringLiteral("BirthDate"),
         QStringLiteral("CardStartDate"), QStringLiteral("CardExpiryDate")},
        row,
        {{QStringLiteral("ID Card Number"), QStringLiteral("เลขที่บัตรประชาชน")},
         {QStringLiteral("Full Name"), QStringLiteral("ชื่อ-สกุล")},
         {QStringLiteral("Birth Date"), QStringLiteral("วันเดือนปีเกิด")},
         {QStringLiteral("Card Inspire Date"), QStringLiteral("วันที่ออกบัตร")},
         {QStringLiteral("Card Expire Date"), QStringLiteral("วันที่หมดอายุบัตร")}},
        true, 4, double(PopupLeft(btnPatientList_)) * kTwipsPerPixel,
        double(PopupTop(btnPatientList_)) * kTwipsPerPixel, QStringLiteral("FormTemp"), QString());
    enterField(cardNo_);
    cardNo_->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // Row index 0 is the card number and index 1 is the name, following the column list.
    if (answer.toUpper() != kPickOk) return;
    cardNo_->setText(row.value(0).toString());
    patientName_->setText(row.value(1).toString());
}

}  // namespace vx
