/*
 * A query window for the agency reports whose rows, size and title depend on its form key. The
 * constructor builds every row (month, hospital, transaction range, card number, ordering, region,
 * chronic options), and ArrangeForMode hides or moves rows for the current key. InitFieldIds binds
 * each box to a field id with an entry keyword and a leave handler that looks up names or refuses
 * bad input. Extra command 6 checks that a visible month box is filled; Print then passes the box
 * values to AgencyPrintRequest and runs the report, making the month view first for service
 * reports. The pick buttons open a month picker or pick list and fill a code box and its name
 * label.
 */
#include "reports/agency/frmquerykovreport.h"

#include "core/data/dataaccess.h"
#include "core/forms/controls.h"
#include "core/pickers/monthpickerdialog.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "core/values/datereading.h"
#include "reports/agency/monthview.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

namespace vx {

namespace {

// Every position and size in this file is in twips, converted to pixels by TwipsRect and
// TwipsToPixels; each row is kRowHeight tall.
constexpr int kRowHeight = 315;
constexpr int kLabelLeft = 120;
// The rows start at 900 twips, below the toolbar; the labels hold the longest
// Thai caption ("หมายเลขบัตรประชาชน :").
constexpr int kLabelWidth = 2100;
// The box column starts 30 twips after the label column ends (120 + 2100 = 2220).
constexpr int kBoxLeft = 2250;
// ArrangeForMode moves the chronic frame to the month row's top and the region frame to the
// hospital row's top, into the places of the rows it hides.
constexpr int kMonthRowTop = 900;
constexpr int kHospitalRowTop = 1250;
const QString kDesignCaption = QStringLiteral("Query Report Center");
const QString kMonthlyCaption = QStringLiteral("Query Report :: การใช้บริการทางการแพทย์ประจำเดือน");
const QString kStayCheckCaption = QStringLiteral("รายงานการตรวจสอบข้อมูลผู้ป่วยใน");
const QString kDataCheckCaption = QStringLiteral("รายงานการตรวจสอบข้อมูล");

// Frames span 6300 twips, the width ArrangeForMode gives the window; children are placed relative
// to the frame, so their tops are 0.
QWidget* makeFrame(QWidget* parent, const QString& name, int top, int height = kRowHeight) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(name);
    frame->setGeometry(TwipsRect(0, top, 6300, height));
    return frame;
}

QLineEdit* makeBox(QWidget* parent, const QString& name, int left, int top, int width) {
    QLineEdit* box = MakeTextBox(parent, name);
    box->setGeometry(TwipsRect(left, top, width, kRowHeight));
    return box;
}

// Autofill is required, or the Window colour is not painted; these labels show looked-up names
// rather than typed input.
QLabel* paleLabel(QWidget* parent, const QString& name, const QRect& place) {
    QLabel* label = MakeLabel(parent, name, place);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 224));
    label->setPalette(p);
    return label;
}

// Keeps the widget's x and sets only its top, given in twips.
void moveTop(QWidget* w, int twips) {
    w->move(w->x(), TwipsToPixels(twips));
}

// A NULL part drops out, because NULL || ' ' is NULL and COALESCE turns it into ''. For prefix
// "Mr", name "A" and no last name, the agency form yields "Mr A " and the other form yields the
// trimmed "Mr A".
QString displayNameSql() {
    if (state().isAgency())
        return QStringLiteral(
            "COALESCE(PrefixName || ' ', '') || COALESCE(Name || ' ', '') || "
            "COALESCE(LastName || ' ', '')");
    return QStringLiteral(
        "TRIM(COALESCE(PrefixName || ' ', '') || COALESCE(Name || ' ', '') || "
        "COALESCE(LastName, ''))");
}

}  // namespace

// loading_ is cleared last, so a WindowActivate during construction does not set captions; the
// toolbar buttons at indexes 2 and 3 are hidden.
FrmQueryKOVReport::FrmQueryKOVReport(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmQueryKOVReport"));
    setWindowTitle(kDesignCaption);
    resize(TwipsToPixels(6315), TwipsToPixels(4170));
    buildControls();
    loadWindow();
    for (int index : {2, 3})
        if (QAction* button = ToolbarButton(toolbarMenu(), index)) button->setVisible(false);
    PlaceChildWindow(this, QStringLiteral("Mid"));
    loading_ = false;
}

// Each row's widgets are also collected in a list, so ArrangeForMode can hide a whole row in one
// call.
void FrmQueryKOVReport::buildControls() {
    labelMonth_ = MakeLabel(this, QStringLiteral("LabelMonth"),
                            TwipsRect(kLabelLeft, kMonthRowTop, kLabelWidth, kRowHeight));
    QPalette blue = labelMonth_->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    labelMonth_->setPalette(blue);
    month_ = makeBox(this, QStringLiteral("editMonth"), kBoxLeft, kMonthRowTop, 1000);
    QToolButton* monthButton =
        MakePickButton(this, QStringLiteral("btnMonthList"),
                       TwipsRect(kBoxLeft + 1020, kMonthRowTop, 300, kRowHeight));
    onTime_ = new QCheckBox(this);
    onTime_->setObjectName(QStringLiteral("ChkOnTime"));
    onTime_->setGeometry(TwipsRect(3700, kMonthRowTop, 2500, kRowHeight));
    // Checked by default, which matches the default onTime in AgencyReportValues.
    onTime_->setChecked(true);
    // The on-time box is left out of monthRow_, so modes that keep the month hide it on its own.
    monthRow_ = {labelMonth_, month_, monthButton};

    QLabel* hospitalLabel =
        MakeLabel(this, QStringLiteral("LabelHospitalCode"),
                  TwipsRect(kLabelLeft, kHospitalRowTop, kLabelWidth, kRowHeight));
    hospitalCode_ =
        makeBox(this, QStringLiteral("editHospitalCode"), kBoxLeft, kHospitalRowTop, 1000);
    QToolButton* hospitalButton =
        MakePickButton(this, QStringLiteral("btnHospitalList"),
                       TwipsRect(kBoxLeft + 1020, kHospitalRowTop, 300, kRowHeight));
    hospitalName_ = paleLabel(this, QStringLiteral("editHospitalName"),
                              TwipsRect(kBoxLeft + 1400, kHospitalRowTop, 2500, kRowHeight));
    hospitalRow_ = {hospitalLabel, hospitalCode_, hospitalButton, hospitalName_};

    frameTr_ = makeFrame(this, QStringLiteral("FrameTr"), 1600);
    MakeLabel(frameTr_, QStringLiteral("LabelTr"),
              TwipsRect(kLabelLeft, 0, kLabelWidth, kRowHeight));
    fromTrNo_ = makeBox(frameTr_, QStringLiteral("editFromTrNo"), kBoxLeft, 0, 1000);
    MakeLabel(frameTr_, QStringLiteral("LabelTo"), TwipsRect(kBoxLeft + 1100, 0, 400, kRowHeight));
    toTrNo_ = makeBox(frameTr_, QStringLiteral("editToTrNo"), kBoxLeft + 1550, 0, 1000);

    QLabel* cardLabel = MakeLabel(this, QStringLiteral("LabelCardNo"),
                                  TwipsRect(kLabelLeft, 1950, kLabelWidth, kRowHeight));
    cardNo_ = makeBox(this, QStringLiteral("editCardNo"), kBoxLeft, 1950, 1800);
    QToolButton* patientButton = MakePickButton(this, QStringLiteral("btnPatientList"),
                                                TwipsRect(kBoxLeft + 1820, 1950, 300, kRowHeight));
    patientName_ = paleLabel(this, QStringLiteral("editInpatientName"),
                             TwipsRect(kBoxLeft, 2300, 3900, kRowHeight));
    cardRow_ = {cardLabel, cardNo_, patientButton, patientName_};

    frameOrder_ = makeFrame(this, QStringLiteral("FrameOrder"), 2700, 400);
    auto* order = new QButtonGroup(frameOrder_);
    QRadioButton* byDate = MakeOption(frameOrder_, QStringLiteral("optByDate"), QString(),
                                      TwipsRect(kBoxLeft, 0, 1500, kRowHeight));
    QRadioButton* byPatient = MakeOption(frameOrder_, QStringLiteral("optByPatient"), QString(),
                                         TwipsRect(kBoxLeft + 1600, 0, 1500, kRowHeight));
    order->addButton(byDate);
    order->addButton(byPatient);
    // By date is the initial choice; values() does not read the ordering.
    byDate->setChecked(true);

    frameRegion_ = makeFrame(this, QStringLiteral("FrameRegion"), 3150);
    MakeLabel(frameRegion_, QStringLiteral("LabelRegion"),
              TwipsRect(kLabelLeft, 0, kLabelWidth, kRowHeight));
    regionCode_ = makeBox(frameRegion_, QStringLiteral("editRegionCode"), kBoxLeft, 0, 1000);
    QToolButton* regionButton = MakePickButton(frameRegion_, QStringLiteral("btnRegionList"),
                                               TwipsRect(kBoxLeft + 1020, 0, 300, kRowHeight));
    regionName_ = paleLabel(frameRegion_, QStringLiteral("editRegionName"),
                            TwipsRect(kBoxLeft + 1400, 0, 2500, kRowHeight));
    // The region and chronic frames stay hidden unless ArrangeForMode shows them for their modes.
    frameRegion_->setVisible(false);

    frameChronic_ = makeFrame(this, QStringLiteral("FrameChronic"), 3550, 400);
    auto* chronic = new QButtonGroup(frameChronic_);
    // Both chronic options start unchecked, so the chronic check prints nothing until one is
    // chosen.
    chronic0_ = MakeOption(frameChronic_, QStringLiteral("OptChronic_0"),
                           QStringLiteral("การจ่ายเงินผู้ป่วยเรื้อรัง"),
                           TwipsRect(kLabelLeft, 0, 2800, kRowHeight));
    chronic1_ = MakeOption(frameChronic_, QStringLiteral("OptChronic_1"), QStringLiteral("วันที่รักษา"),
                           TwipsRect(3000, 0, 2800, kRowHeight));
    chronic->addButton(chronic0_);
    chronic->addButton(chronic1_);
    frameChronic_->setVisible(false);

    connect(monthButton, &QToolButton::clicked, this, &FrmQueryKOVReport::pickMonth);
    connect(hospitalButton, &QToolButton::clicked, this, [this, hospitalButton] {
        // PopupContext is set before the list opens, for the hospital list only.
        state().PopupContext = QStringLiteral("HospitalList");
        pickFromList(
            hospitalCode_, hospitalName_, hospitalButton,
            QStringLiteral("SELECT SubHospital.SubHospitalCode, SubHospital.FullName, "
                           "SubHospital.HospitalType, Regiment.Description FROM SubHospital "
                           "LEFT JOIN Regiment ON SubHospital.RegimentCode = "
                           "Regiment.RegimentCode ORDER BY SubHospital.SubHospitalCode"),
            {QStringLiteral("SubHospitalCode"), QStringLiteral("FullName"),
             QStringLiteral("HospitalType"), QStringLiteral("Description")},
            {{QStringLiteral("Hospital Code"), QStringLiteral("รหัส")},
             {QStringLiteral("Hospital Name"), QStringLiteral("ชื่อโรงพยาบาล")},
             {QStringLiteral("Hospital Type"), QStringLiteral("ประเภท")},
             {QStringLiteral("Regiment"), QStringLiteral("สังกัด")}});
    });
    connect(patientButton, &QToolButton::clicked, this, [this, patientButton] {
        // The patient list shows names built by displayNameSql, the same form as the card lookup
        // on leave.
        pickFromList(cardNo_, patientName_, patientButton,
                     QStringLiteral("SELECT IDCardNumber, ") + displayNameSql() +
                         QStringLiteral(" AS FullName, BirthDate, CardStartDate, CardExpiryDate "
                                        "FROM Patient"),
                     {QStringLiteral("IDCardNumber"), QStringLiteral("FullName"),
                      QStringLiteral("BirthDate"), QStringLiteral("CardStartDate"),
                      QStringLiteral("CardExpiryDate")},
                     {{QStringLiteral("ID Card Number"), QStringLiteral("เลขที่บัตรประชาชน")},
                      {QStringLiteral("Full Name"), QStringLiteral("ชื่อ-สกุล")},
                      {QStringLiteral("Birth Date"), QStringLiteral("วันเดือนปีเกิด")},
                      {QStringLiteral("Card Inspire Date"), QStringLiteral("วันที่ออกบัตร")},
                      {QStringLiteral("Card Expire Date"), QStringLiteral("วันที่หมดอายุบัตร")}});
    });
    connect(regionButton, &QToolButton::clicked, this, [this, regionButton] {
        pickFromList(
            regionCode_, regionName_, regionButton,
            QStringLiteral("SELECT RegionCode, RegionName FROM Region ORDER BY RegionCode"),
            {QStringLiteral("RegionCode"), QStringLiteral("RegionName")},
            {{QStringLiteral("Region Code"), QStringLiteral("รหัสภูมิภาค")},
             {QStringLiteral("Region Name"), QStringLiteral("ภูมิภาค")}});
    });
}

// The enter handler calls FieldEnter with the keyword and a Thai-only prompt and returns true. The
// leave handler captures the text before FieldLeave, which can change or empty the box, so after()
// receives what was actually typed.
void FrmQueryKOVReport::bindBox(QLineEdit* box, int id, const QString& keyword,
                                const QString& thaiPrompt,
                                std::function<void(const QString& typed)> after) {
    bindField(
        box, id,
        [this, box, id, keyword, thaiPrompt] {
            FieldEnter(box, id, keyword, {QString(), thaiPrompt});
            return true;
        },
        [this, box, keyword, after] {
            const QString typed = box->text();
            FieldLeave(box, keyword);
            if (after) after(typed);
        });
}

// One id from NextControlNumber(0) and five from NextControlNumber(1). Their order must match the
// bindings below: 0 month, 1 hospital, 2 and 3 transaction range, 4 card, 5 region.
// CheckRequiredFields relies on index 0.
void FrmQueryKOVReport::InitFieldIds() {
    fieldIds_.clear();
    fieldIds_ << NextControlNumber(0);
    for (int i = 1; i < 6; ++i) fieldIds_ << NextControlNumber(1);
    bindBox(month_, fieldIds_.at(0), QStringLiteral("MONTH"), QString(),
            [this](const QString& typed) {
                // A rejected month is reported first; the service year is checked only when the
                // box still holds text.
                if (refuseNoMonth(typed)) return;
                checkServiceYear();
            });
    bindBox(hospitalCode_, fieldIds_.at(1), QStringLiteral("TRIMCAPS"), QString(),
            [this](const QString&) {
                // The hospital lookup uses the box text as FieldLeave left it, while the card and
                // region lookups use the typed text.
                lookUp(hospitalCode_, hospitalName_,
                       QStringLiteral("SELECT FullName FROM SubHospital WHERE SubHospitalCode = ?"),
                       hospitalCode_->text());
            });
    bindBox(fromTrNo_, fieldIds_.at(2), QStringLiteral("NUMBERIC"), QString(), {});
    bindBox(toTrNo_, fieldIds_.at(3), QStringLiteral("NUMBERIC"), QString(), {});
    bindBox(cardNo_, fieldIds_.at(4), QStringLiteral("TRIMCAPS"), QString(),
            [this](const QString& typed) {
                lookUp(cardNo_, patientName_,
                       QStringLiteral("SELECT ") + displayNameSql() +
                           QStringLiteral(" FROM Patient WHERE IDCardNumber = ?"),
                       typed);
            });
    bindBox(regionCode_, fieldIds_.at(5), QStringLiteral("TRIM"), QStringLiteral("ป้อน รหัสภูมิภาค"),
            [this](const QString& typed) {
                lookUp(regionCode_, regionName_,
                       QStringLiteral("SELECT RegionName FROM Region WHERE RegionCode = ?"), typed);
                // lookUp empties the box when the code is not found, so typed text with an empty
                // box means an unknown region code.
                if (!typed.isEmpty() && regionCode_->text().isEmpty())
                    tellRefused(QStringLiteral("Region code \"%1\" does not exist.").arg(typed),
                                QStringLiteral("ไม่พบรหัสภูมิภาค \"%1\"").arg(typed));
            });
}

// Only hides, shows and moves rows; a key not listed keeps the full layout and the design caption.
void FrmQueryKOVReport::ArrangeForMode() {
    const QString key = formKey();
    auto hide = [](const QList<QWidget*>& widgets) {
        for (QWidget* w : widgets) w->setVisible(false);
    };
    auto hideRecordRows = [&] {
        hide(cardRow_);
        hide({frameTr_, frameOrder_});
    };
    const QStringList stayChecks{
        QStringLiteral("FormCheckInpatient180Day"), QStringLiteral("FormCheckInpatientRoomDay"),
        QStringLiteral("FormCheckInpatientSocialPaid"), QStringLiteral("FormCheckInpatientAdmit")};
    // These two modes have no filter field, so the hospital row is hidden and the month label is
    // right-aligned; the window is 2250 twips tall, and 2400 for the other modes.
    if (key == QLatin1String("FormRptPatientServicePerMonth") ||
        key == QLatin1String("FormRptPaymentServiceMonth")) {
        labelMonth_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        hide(hospitalRow_);
        hideRecordRows();
        resize(TwipsToPixels(6300), TwipsToPixels(2250));
        setWindowTitle(kMonthlyCaption);
    } else if (stayChecks.contains(key)) {
        onTime_->setVisible(false);
        hideRecordRows();
        resize(TwipsToPixels(6300), TwipsToPixels(2400));
        setWindowTitle(kStayCheckCaption);
    } else if (key == QLatin1String("FormCheckInpatientHNAN") ||
               key == QLatin1String("FormCheckOutpatient")) {
        onTime_->setVisible(false);
        hide(monthRow_);
        hideRecordRows();
        resize(TwipsToPixels(6300), TwipsToPixels(2400));
        setWindowTitle(kDataCheckCaption);
    } else if (key == QLatin1String("FormCheckChronicpayment")) {
        onTime_->setVisible(false);
        frameChronic_->setVisible(true);
        moveTop(frameChronic_, kMonthRowTop);
        hide(monthRow_);
        hide(hospitalRow_);
        hideRecordRows();
        resize(TwipsToPixels(6300), TwipsToPixels(2400));
        setWindowTitle(QStringLiteral("รายงานการตรวจสอบข้อมูลผู้ป่วยเรื้อรัง"));
    } else if (key == QLatin1String("FormRptServiceHospitalRegion")) {
        hide(hospitalRow_);
        hideRecordRows();
        frameRegion_->setVisible(true);
        moveTop(frameRegion_, kHospitalRowTop);
        resize(TwipsToPixels(6300), TwipsToPixels(2400));
        setWindowTitle(QStringLiteral("รายงานสรุป :: แยกตามสถานพยาบาลและภูมิภาค"));
    }
}

// Captions are set by object name after the base class's; a nonzero LanguageFlag selects Thai. A
// name with no child yields null, which neither cast accepts.
void FrmQueryKOVReport::SetCaptions() {
    RecordWindow::SetCaptions();
    const bool thai = state().LanguageFlag != 0;
    const QList<std::tuple<const char*, const char*, QString>> captions{
        {"ChkOnTime", "OnTime", QStringLiteral("ข้อมูลที่ส่งตามกำหนด")},
        {"LabelMonth", "Month :", QStringLiteral("เดือน :")},
        {"LabelHospitalCode", "Hospital Code :", QStringLiteral("โรงพยาบาล :")},
        {"LabelTr", "Transaction Number :", QStringLiteral("เลขที่เอกสาร :")},
        {"LabelTo", "to", QStringLiteral("ถึง")},
        {"LabelCardNo", "ID Card Number :", QStringLiteral("หมายเลขบัตรประชาชน :")},
        {"optByDate", "By Date", QStringLiteral("โดยวันที่")},
        {"optByPatient", "By Patient", QStringLiteral("โดยผู้ป่วย")},
        {"LabelRegion", "Region", QStringLiteral("ภูมิภาค")}};
    for (const auto& [name, english, thaiText] : captions) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(name));
        const QString text = thai ? thaiText : QString::fromLatin1(english);
        if (auto* label = qobject_cast<QLabel*>(w)) label->setText(text);
        if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(text);
    }
}

// Captions are re-applied on each activation after construction, so a language change made
// elsewhere shows when the window is reactivated.
bool FrmQueryKOVReport::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && !loading_) SetCaptions();
    return RecordWindow::event(e);
}

// The window has nothing to save and always refuses.
bool FrmQueryKOVReport::SaveRecord(int& fieldId) {
    Q_UNUSED(fieldId);
    return false;
}

// Only extra command 6 prints, and only after the required-field check passes.
void FrmQueryKOVReport::ExtraCommand(int index) {
    if (index != 6) return;
    int fieldId = 0;
    if (CheckRequiredFields(fieldId)) Print();
}

bool FrmQueryKOVReport::CheckRequiredFields(int& fieldId) {
    // The month is required only while its box is visible, so modes that hide the month row pass.
    // Otherwise fieldId is set to the month's id.
    if (!month_->isVisibleTo(this) || !month_->text().isEmpty()) return true;
    fieldId = fieldIds_.at(0);
    ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai,
                QStringLiteral("MESSAGE"));
    return false;
}

AgencyReportValues FrmQueryKOVReport::values() const {
    AgencyReportValues v;
    v.formKey = formKey();
    v.month = month_->text();
    v.hospitalCode = hospitalCode_->text();
    v.regionCode = regionCode_->text();
    v.onTime = onTime_->isChecked();
    v.chronicPayment = chronic0_->isChecked();
    v.chronicServiceDate = chronic1_->isChecked();
    return v;
}

void FrmQueryKOVReport::Print() {
    const ReportRequest request = AgencyPrintRequest(values());
    // An empty template name means the mode prints nothing, as AgencyPrintRequest reports it.
    if (request.templateName.isEmpty()) return;
    // The service reports read the month view; it is made on the first print.
    if (AgencyReportReadsMonthView(formKey()) && !EnsureMonthView(DataConnection())) return;
    RunReport(request);
}

// True when text was typed but FieldLeave left the box empty, meaning it was no month. An empty
// entry is not refused here; CheckRequiredFields catches it at print.
bool FrmQueryKOVReport::refuseNoMonth(const QString& typed) {
    if (typed.trimmed().isEmpty() || !month_->text().isEmpty()) return false;
    tellRefused(QStringLiteral("\"%1\" is not a month: type it as mm/yyyy.").arg(typed),
                QStringLiteral("\"%1\" ไม่ใช่เดือนที่ถูกต้อง กรุณาป้อนเดือนเป็น ดด/ปปปป").arg(typed));
    return true;
}

void FrmQueryKOVReport::tellRefused(const QString& english, const QString& thai) {
    PlatformMessageBox(state().LanguageFlag == 0 ? english : thai, QStringLiteral("ZRN"),
                       QStringLiteral("information"));
}

// Any month outside the service year, or one that cannot be read, is cleared with a message. With
// ServiceYearNumber 2024, "05/2023" is cleared.
void FrmQueryKOVReport::checkServiceYear() {
    if (month_->text().isEmpty()) return;
    const std::optional<QDateTime> month = ReadDate(month_->text());
    if (month && month->date().year() == state().ServiceYearNumber) return;
    month_->clear();
    PlatformMessageBox(QStringLiteral("ต้องเลือกข้อมูลในปีการใช้บริการ  ") + state().CurrentServiceYear,
                       QStringLiteral("ZRN"), QStringLiteral("information"));
}

// The first column of the found row becomes the name. An empty code or no row clears both the box
// and the label, which the region check relies on.
void FrmQueryKOVReport::lookUp(QLineEdit* box, QLabel* name, const QString& sql,
                               const QString& code) {
    if (!code.isEmpty() && LoadCurrentRow(sql, {code})) {
        name->setText(state().CurrentRow.value(0).toString());
        return;
    }
    box->clear();
    name->clear();
}

void FrmQueryKOVReport::pickMonth() {
    QWidget* button = findChild<QWidget*>(QStringLiteral("btnMonthList"));
    int month = 0;
    int year = 0;
    // The picker starts from the box's current text; the month and year it also returns are not
    // used here.
    const QString chosen =
        PickMonth(PopupTop(button), PopupLeft(button), month_->text(), month, year);
    month_->setText(chosen);
    // A picked month of another year would print another year's figures: it is
    // refused like a typed one.
    checkServiceYear();
}

// The list is placed at the button, with its position converted from pixels to twips. The card box
// is re-entered, and pending events are processed after the box is focused. Only an answer that
// equals kPickOk once upper-cased copies row columns 0 and 1 into the code box and the name label.
void FrmQueryKOVReport::pickFromList(QLineEdit* box, QLabel* name, QToolButton* button,
                                     const QString& sql, const QStringList& fields,
                                     const QList<QStringList>& captions) {
    QVariantList row;
    const QString answer = ShowPickList(
        false, sql, fields, row, captions, true, int(fields.size()) - 1,
        double(PopupLeft(button)) * kTwipsPerPixel, double(PopupTop(button)) * kTwipsPerPixel,
        QStringLiteral("FormTemp"), QString());
    if (box == cardNo_) enterField(cardNo_);
    box->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    if (answer.toUpper() != kPickOk) return;
    box->setText(row.value(0).toString());
    name->setText(row.value(1).toString());
}

}  // namespace vx
