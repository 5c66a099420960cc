/*
 * Shows a hospital's monthly outpatient summary. It has a header with the month, the main and
 * network hospitals and the hospital type; visitor counts; lab rows with patient counts; and
 * service rows with patients, fee and amount paid, plus totals. Each row box shares one field id
 * per column, and a row index (currentLab_ or currentService_) picks the box that id stands for.
 * Totals are kept in satang and recomputed when a fee or paid box is left. A month plus the
 * hospital codes forms the key used to check, load, save and delete a stored month, and the window
 * is left read-only after every reset.
 */
#include "outpatient/monthly/frmoutpatient1.h"

#include "core/data/connections.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/dispatch/privileges.h"
#include "core/forms/captiontext.h"
#include "core/forms/controls.h"
#include "core/forms/fieldkeywords.h"
#include "core/forms/keywordfields.h"
#include "core/forms/picklistplaces.h"
#include "core/forms/recordprompts.h"
#include "core/pickers/monthpickerdialog.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"
#include "core/values/datereading.h"
#include "core/values/multifunction.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace vx {

using namespace monthly;

namespace {

// Row captions used until showCodeRows gives the row a description. Rows beyond the codes read
// from the tables get these back.
const QString kLabDesignCaption = QStringLiteral("Lab :");
const QString kServiceDesignCaption = QStringLiteral("Service");
// Twips. Lab rows start 300 apart and service rows 315 apart, all 285 high. For example, service
// row 2 has its top at 520 + 2 * 315 = 1150.
constexpr int kRowHeight = 285;
constexpr int kLabStep = 300;
constexpr int kServiceStep = 315;

// Rounds to a whole number with qRound64, so a count box never yields a fraction.
qint64 countOf(const QString& text) {
    return qRound64(RoundAmount(text));
}

// Formats a count with the same keyword the count boxes use. showRecord and showRows rely on this.
QString countText(qint64 value) {
    return MultiFunction(kKeywordNumber, value).toString();
}

// Converts satang back to an amount before formatting it as currency.
QString amountText(qint64 satang) {
    return MultiFunction(kKeywordCurrency, SatangToAmount(satang)).toString();
}

void reportDataError(const DataError& error) {
    HandleDataError(error);
}

}  // namespace

FrmOutpatient1::FrmOutpatient1(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmOutpatient1"));
    buildControls();
    loadWindow();
}

// ---- controls ----

QLineEdit* FrmOutpatient1::addBox(QWidget* parent, const QString& name, const QRect& place,
                                  bool number) {
    // Number boxes are right-aligned so their digits line up with the totals below.
    QLineEdit* box = MakeTextBox(parent, name);
    box->setGeometry(place);
    if (number) box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

QLabel* FrmOutpatient1::addPanel(QWidget* parent, const QString& name, const QRect& place) {
    // Panels show computed values, so they are always right-aligned like the number boxes.
    QLabel* panel = MakeValuePanel(parent, name, place);
    panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return panel;
}

void FrmOutpatient1::buildControls() {
    buildHeader();
    buildVisitorFrame();
    buildLaboratoryFrame();
    buildServiceFrame();
}

// The three header lines sit 360 twips apart (720, 1080, 1440). Each code box is followed by its
// pick button and then a name panel.
void FrmOutpatient1::buildHeader() {
    labelMonth_ = MakeLabel(this, QStringLiteral("LabelMonth"), TwipsRect(120, 720, 2200, 285));
    editMonth_ = addBox(this, QStringLiteral("editMonth"), TwipsRect(2340, 720, 1000, 285), false);
    btnMonthList_ =
        MakePickButton(this, QStringLiteral("btnMonthList"), TwipsRect(3360, 720, 285, 285));
    connect(btnMonthList_, &QToolButton::clicked, this, &FrmOutpatient1::pickMonth);
    labelHospitalType_ =
        MakeLabel(this, QStringLiteral("LabelHospitalType"), TwipsRect(3900, 720, 2700, 285));
    editHospitalType_ =
        MakeValuePanel(this, QStringLiteral("editHospitalType"), TwipsRect(6660, 720, 1200, 285));

    labelMainHospital_ =
        MakeLabel(this, QStringLiteral("LabelMainHospitalCode"), TwipsRect(120, 1080, 2200, 285));
    editMainHospitalCode_ = addBox(this, QStringLiteral("editMainHospitalCode"),
                                   TwipsRect(2340, 1080, 1500, 285), false);
    btnMainHospitalList_ = MakePickButton(this, QStringLiteral("btnMainHospitalList"),
                                          TwipsRect(3860, 1080, 285, 285));
    connect(btnMainHospitalList_, &QToolButton::clicked, this, &FrmOutpatient1::pickMainHospital);
    editMainHospitalName_ = MakeValuePanel(this, QStringLiteral("editMainHospitalName"),
                                           TwipsRect(4200, 1080, 5000, 285));

    labelNetworkHospital_ = MakeLabel(this, QStringLiteral("LabelNetworkHospitalCode"),
                                      TwipsRect(120, 1440, 2200, 285));
    editNetworkHospitalCode_ = addBox(this, QStringLiteral("editNetworkHospitalCode"),
                                      TwipsRect(2340, 1440, 1500, 285), false);
    btnNetworkHospitalList_ = MakePickButton(this, QStringLiteral("btnNetworkHospitalList"),
                                             TwipsRect(3860, 1440, 285, 285));
    connect(btnNetworkHospitalList_, &QToolButton::clicked, this,
            &FrmOutpatient1::pickNetworkHospital);
    editNetworkHospitalName_ = MakeValuePanel(this, QStringLiteral("editNetworkHospitalName"),
                                              TwipsRect(4200, 1440, 5000, 285));
}

void FrmOutpatient1::buildVisitorFrame() {
    frameVisitor_ = new QGroupBox(this);
    frameVisitor_->setObjectName(QStringLiteral("FrameVisitor"));
    frameVisitor_->setGeometry(TwipsRect(120, 1850, 4700, 1560));
    // Puts a caption in the visitor frame's left column at the given top. The value box for the
    // same row is added next to it at x 3100.
    auto row = [this](const QString& label, int top, QLabel*& caption) {
        caption = MakeLabel(frameVisitor_, label, TwipsRect(120, top, 2900, kRowHeight));
    };
    row(QStringLiteral("LabelNumberOfVisitor"), 260, labelAllVisitor_);
    // All visitors is a panel, not a box. Only SumVisitors and showRecord write it.
    editNumberOfAllVisitor_ = addPanel(frameVisitor_, QStringLiteral("editNumberOfAllVisitor"),
                                       TwipsRect(3100, 260, 1400, kRowHeight));
    row(QStringLiteral("LabelNumberOfIllness"), 580, labelIllness_);
    editNumberOfIllness_ = addBox(frameVisitor_, QStringLiteral("editNumberOfIllness"),
                                  TwipsRect(3100, 580, 1400, kRowHeight), true);
    row(QStringLiteral("LabelNumberOfAccident"), 900, labelAccident_);
    editNumberOfAccident_ = addBox(frameVisitor_, QStringLiteral("editNumberOfAccident"),
                                   TwipsRect(3100, 900, 1400, kRowHeight), true);
    row(QStringLiteral("LabelNumberOfOtherService"), 1220, labelOtherService_);
    editNumberOfOtherService_ = addBox(frameVisitor_, QStringLiteral("editNumberOfOtherService"),
                                       TwipsRect(3100, 1220, 1400, kRowHeight), true);
}

void FrmOutpatient1::buildLaboratoryFrame() {
    frameLaboratory_ = new QGroupBox(this);
    frameLaboratory_->setObjectName(QStringLiteral("FrameLaboratory"));
    frameLaboratory_->setGeometry(TwipsRect(120, 3480, 4700, 3980));
    labelNumber_ = MakeLabel(frameLaboratory_, QStringLiteral("LabelNumber"),
                             TwipsRect(3100, 220, 1400, kRowHeight));
    labelNumber_->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < kLabRows; ++i) {
        const int top = 520 + i * kLabStep;
        labs_[i].caption = MakeLabel(frameLaboratory_, QStringLiteral("LabelLab(%1)").arg(i),
                                     TwipsRect(120, top, 2900, kRowHeight));
        // The design caption stays until showCodeRows replaces it with a lab description.
        labs_[i].caption->setText(kLabDesignCaption);
        labs_[i].patients = addBox(frameLaboratory_, QStringLiteral("editLab(%1)").arg(i),
                                   TwipsRect(3100, top, 1400, kRowHeight), true);
    }
}

void FrmOutpatient1::buildServiceFrame() {
    frameService_ = new QGroupBox(this);
    frameService_->setObjectName(QStringLiteral("FrameService"));
    frameService_->setGeometry(TwipsRect(4920, 1850, 6880, 5610));
    // Wider on both sides than its column, so that the English caption is read
    // in full; it stays centred where it was.
    captionPatients_ = MakeLabel(frameService_, QStringLiteral("CaptionNumberOfVisitor"),
                                 TwipsRect(2200, 220, 1750, kRowHeight));
    captionFee_ = MakeLabel(frameService_, QStringLiteral("CaptionServiceFee"),
                            TwipsRect(3850, 220, 1400, kRowHeight));
    captionPaid_ = MakeLabel(frameService_, QStringLiteral("CaptionPatientPaid"),
                             TwipsRect(5300, 220, 1400, kRowHeight));
    for (QLabel* caption : {captionPatients_, captionFee_, captionPaid_})
        caption->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < kServiceRows; ++i) {
        const int top = 520 + i * kServiceStep;
        // Each service row has a caption and three boxes: patients (2500), fee (3850) and paid
        // (5300). The header captions above are centred over these columns.
        ServiceLine& line = services_[i];
        line.caption = MakeLabel(frameService_, QStringLiteral("LabelService(%1)").arg(i),
                                 TwipsRect(120, top, 2330, kRowHeight));
        line.caption->setText(kServiceDesignCaption);
        line.patients = addBox(frameService_, QStringLiteral("editNumberOfVisitor(%1)").arg(i),
                               TwipsRect(2500, top, 1300, kRowHeight), true);
        line.fee = addBox(frameService_, QStringLiteral("editServiceFee(%1)").arg(i),
                          TwipsRect(3850, top, 1400, kRowHeight), true);
        line.paid = addBox(frameService_, QStringLiteral("editPatientPaid(%1)").arg(i),
                           TwipsRect(5300, top, 1400, kRowHeight), true);
    }
    // The totals line sits 60 twips below where the next row would start. For instance, with 10
    // rows it is at 520 + 3150 + 60 = 3730. The net line is 360 below that, under the paid column.
    const int totalTop = 520 + kServiceRows * kServiceStep + 60;
    labelTotal_ = MakeLabel(frameService_, QStringLiteral("LabelTotal"),
                            TwipsRect(2500, totalTop, 1300, kRowHeight));
    labelTotal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editTotalServiceFee_ = addPanel(frameService_, QStringLiteral("editTotalServiceFee"),
                                    TwipsRect(3850, totalTop, 1400, kRowHeight));
    editTotalPatientPaid_ = addPanel(frameService_, QStringLiteral("editTotalPatientPaid"),
                                     TwipsRect(5300, totalTop, 1400, kRowHeight));
    labelNet_ = MakeLabel(frameService_, QStringLiteral("LabelNet"),
                          TwipsRect(1200, totalTop + 360, 4000, kRowHeight));
    labelNet_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editNet_ = addPanel(frameService_, QStringLiteral("editNet"),
                        TwipsRect(5300, totalTop + 360, 1400, kRowHeight));
}

void FrmOutpatient1::PlaceWindow() {
    // Fixed size of 11925 by 7605 twips, placed at the top-left corner.
    resize(TwipsToPixels(11925), TwipsToPixels(7605));
    move(0, 0);
}

// ---- fields ----

void FrmOutpatient1::bindSingle(QLineEdit* box, int fieldId, const QString& keyword,
                                std::function<void()> after) {
    // Besides binding the box, this registers it as the target of its field id, so focusing that
    // id always reaches this one box.
    BindKeywordBox(this, box, fieldId, keyword, std::move(after));
    setFieldTarget(fieldId, [box] { return box; });
}

void FrmOutpatient1::bindRow(QLineEdit* box, int fieldId, const QString& keyword, int row,
                             bool service, std::function<void()> after) {
    // Entering a row box records its row in currentService_ or currentLab_. The column's shared
    // field id then resolves to that row's box through the targets set at the end of InitFieldIds.
    BindKeywordBox(this, box, fieldId, keyword, std::move(after),
                   [this, row, service] { (service ? currentService_ : currentLab_) = row; });
}

void FrmOutpatient1::InitFieldIds() {
    // The ids are the constants of the monthly record, handed out in their order.
    NextControlNumber(0);
    for (int id = 1; id < FieldCount; ++id) NextControlNumber(1);
    // Leaving the month box checks the month against the service year and then looks for a stored
    // month.
    bindSingle(editMonth_, FieldMonth, QStringLiteral("Month"), [this] { leaveMonth(); });
    bindSingle(editMainHospitalCode_, FieldMainHospital, kKeywordTrimCaps);
    bindSingle(editNetworkHospitalCode_, FieldNetworkHospital, kKeywordTrimCaps,
               [this] { leaveNetworkHospital(); });
    // Illness and accident feed the all-visitors total. The outpatient count is not part of that
    // sum.
    bindSingle(editNumberOfIllness_, FieldIllness, kKeywordNumber, [this] { SumVisitors(); });
    bindSingle(editNumberOfAccident_, FieldAccident, kKeywordNumber, [this] { SumVisitors(); });
    bindSingle(editNumberOfOtherService_, FieldPersonsServed, kKeywordNumber);
    for (int i = 0; i < kLabRows; ++i)
        bindRow(labs_[i].patients, FieldLabColumn, kKeywordNumber, i, false);
    for (int i = 0; i < kServiceRows; ++i) {
        ServiceLine& line = services_[i];
        // Patients only warn when negative. Fee recalculates the fee total and then warns; paid
        // recalculates its total and does not warn.
        bindRow(line.patients, FieldPatientsColumn, kKeywordNumber, i, true,
                [this, box = line.patients] {
                    warnNegative(box, QStringLiteral("จำนวนผู้ป่วย :  "), QString());
                });
        bindRow(line.fee, FieldFeeColumn, kKeywordCurrency, i, true, [this, box = line.fee] {
            SumServiceFee();
            warnNegative(box, QStringLiteral("ค่าบริการ :  "), QStringLiteral("  บาท"));
        });
        bindRow(line.paid, FieldPaidColumn, kKeywordCurrency, i, true,
                [this] { SumPatientPaid(); });
        // Up and Down move between service rows through eventFilter. Lab boxes get no such filter.
        for (QLineEdit* box : {line.patients, line.fee, line.paid}) box->installEventFilter(this);
    }
    // Targets are looked up when used, so each column id follows the row recorded last.
    setFieldTarget(FieldLabColumn, [this] { return labs_[currentLab_].patients; });
    setFieldTarget(FieldPatientsColumn, [this] { return services_[currentService_].patients; });
    setFieldTarget(FieldFeeColumn, [this] { return services_[currentService_].fee; });
    setFieldTarget(FieldPaidColumn, [this] { return services_[currentService_].paid; });
}

void FrmOutpatient1::setCurrentField(QLineEdit* box, int fieldId, const QString& keyword) {
    // The field the window starts in: entered without the focus, so that the
    // next focus change begins there.
    FieldEnter(box, fieldId, keyword, {});
}

// ---- captions and lengths ----

void FrmOutpatient1::SetCaptions() {
    // The base captions are set first and then overridden. Toolbar button 4 gets a fixed Thai text
    // whichever language is chosen.
    RecordWindow::SetCaptions();
    if (QAction* edit = ToolbarButton(toolbarMenu(), 4)) edit->setText(QStringLiteral("ค้นหา"));
    setWindowTitle(InLanguage("Outpatient Information", "ข้อมูลผู้ป่วยนอก"));
    labelMonth_->setText(InLanguage("Month :", "เดือน :"));
    labelHospitalType_->setText(InLanguage("Service Hospital Type :", "ประเภทโรงพยาบาลที่ให้บริการ :"));
    labelMainHospital_->setText(InLanguage("Main Hospital Code :", "โรงพยาบาลหลัก :"));
    labelNetworkHospital_->setText(InLanguage("Network Hospital Code :", "โรงพยาบาลที่ให้บริการ :"));
    labelAllVisitor_->setText(InLanguage("Number of All Visitor :", "จำนวนครั้งที่ให้บริการ :"));
    labelIllness_->setText(InLanguage("Number of Illness :", "สาเหตุจากอาการเจ็บป่วย :"));
    labelAccident_->setText(InLanguage("Number of Accident :", "สาเหตุจากอุบัติเหตุ :"));
    labelOtherService_->setText(InLanguage("Number of Outpatient :", "จำนวนคนที่มารับบริการ :"));
    labelNumber_->setText(InLanguage("Number", "จำนวน"));
    captionPatients_->setText(InLanguage("Number of Visitor", "จำนวนผู้ป่วย"));
    captionFee_->setText(InLanguage("Service Fee", "ค่าบริการ"));
    captionPaid_->setText(InLanguage("Patient Paid", "ผู้ป่วยจ่าย"));
    labelTotal_->setText(InLanguage("Total :", "รวม :"));
    labelNet_->setText(InLanguage("Grand Total :", "รวมค่าใช้จ่ายทั้งหมด :"));
    frameVisitor_->setTitle(InLanguage("Visitor", "ผู้ใช้บริการโรงพยาบาล"));
    frameLaboratory_->setTitle(InLanguage("Laboratory", "ห้องตรวจโรค"));
    frameService_->setTitle(InLanguage("Service", "บริการ"));
    // Row captions come from the code tables, so they are read again each time the captions
    // change.
    showCodeRows();
}

void FrmOutpatient1::showCodeRows() {
    QList<CodeRow> laboratories;
    QList<CodeRow> services;
    // If either read fails, the error is reported and every row keeps its previous caption and
    // code.
    try {
        laboratories = ReadLaboratories();
        services = ReadServices();
    } catch (const DataError& error) {
        return reportDataError(error);
    }
    for (int i = 0; i < kLabRows; ++i) {
        const bool has = i < laboratories.size();
        // Codes beyond the number of rows are ignored. A row without a code gets an empty code and
        // the design caption. The lab code is stored as the Tag of the patients box, while the
        // service code is stored as the Tag of the caption.
        labCodes_[i] = has ? laboratories[i].code : QString();
        labs_[i].caption->setText(has ? laboratories[i].description + QStringLiteral(" :")
                                      : kLabDesignCaption);
        labs_[i].patients->setProperty("Tag", labCodes_[i]);
    }
    for (int i = 0; i < kServiceRows; ++i) {
        const bool has = i < services.size();
        serviceCodes_[i] = has ? services[i].code : QString();
        services_[i].caption->setText(has ? services[i].description + QStringLiteral(" :")
                                          : kServiceDesignCaption);
        services_[i].caption->setProperty("Tag", serviceCodes_[i]);
    }
}

QString FrmOutpatient1::labCode(int row) const {
    // A row out of range gives an empty code instead of failing.
    return row >= 0 && row < kLabRows ? labCodes_[row] : QString();
}

QString FrmOutpatient1::serviceCode(int row) const {
    return row >= 0 && row < kServiceRows ? serviceCodes_[row] : QString();
}

// Takes each box's maximum length from its column's length in the three tables. The statements are
// opened only for their column facts. If any step throws, the remaining boxes keep their earlier
// lengths.
void FrmOutpatient1::SetFieldLengths() {
    try {
        const QSqlDatabase db = DataConnection();
        auto lengths = [&db](const char* table) {
            // Held in a unique_ptr so the recordset stays valid after the lambda returns.
            auto rows = std::make_unique<Recordset>();
            OpenRecordset(db, *rows,
                          QStringLiteral("select * from %1 where MainHospitalCode = '0'")
                              .arg(QLatin1String(table)));
            return rows;
        };
        const auto header = lengths("OutpatientHdr");
        const auto labs = lengths("OutpatientLabDtl");
        const auto services = lengths("OutpatientServicesDtl");
        // Pairs each header box with its column in OutpatientHdr.
        const std::pair<QLineEdit*, const char*> boxes[] = {
            {editMonth_, "Months"},
            {editMainHospitalCode_, "MainHospitalCode"},
            {editNetworkHospitalCode_, "SubHospitalCode"},
            {editNumberOfIllness_, "NumberOfIllness"},
            {editNumberOfAccident_, "NumberOfAccident"},
            {editNumberOfOtherService_, "NumberOfOthersService"}};
        for (const auto& [box, column] : boxes)
            box->setMaxLength(FieldTextLength(*header, QString::fromLatin1(column)));
        const int labLength = FieldTextLength(*labs, QStringLiteral("NumberOfPatients"));
        for (const LabLine& line : labs_) line.patients->setMaxLength(labLength);
        const int patients = FieldTextLength(*services, QStringLiteral("NumberOfPatients"));
        const int fee = FieldTextLength(*services, QStringLiteral("ServiceFee"));
        const int paid = FieldTextLength(*services, QStringLiteral("AmountPatientPaid"));
        for (const ServiceLine& line : services_) {
            line.patients->setMaxLength(patients);
            line.fee->setMaxLength(fee);
            line.paid->setMaxLength(paid);
        }
    } catch (const DataError& error) {
        reportDataError(error);
    }
}

// ---- reset ----

void FrmOutpatient1::ResetForm() {
    // The month is enabled first; applyEditionPresets may disable it again for an agency.
    editMonth_->setEnabled(true);
    btnMonthList_->setEnabled(true);
    // Order matters. The presets fill the hospital boxes, clearValues then resets only the month
    // and the numbers so those hospitals survive, and lockEverything makes everything read-only.
    applyEditionPresets();
    clearValues();
    lockEverything();
    setDirty(false);
}

void FrmOutpatient1::clearNetworkHospital() {
    // Clears only the boxes. Callers clear minis_ and region_ themselves where needed.
    editNetworkHospitalCode_->clear();
    editNetworkHospitalName_->clear();
    editHospitalType_->clear();
}

void FrmOutpatient1::applyEditionPresets() {
    const bool agency = state().isAgency();
    // An agency gets no New button (toolbar button 3).
    if (QAction* newButton = ToolbarButton(toolbarMenu(), 3)) newButton->setVisible(!agency);
    try {
        // A main hospital's own code is fixed and the network hospital can be chosen. If it has no
        // own main hospital, the main boxes are emptied and the network boxes are left as they
        // were. minis_ and region_ are cleared because they belong to a network hospital.
        if (state().isMain()) {
            editMainHospitalCode_->setEnabled(false);
            btnMainHospitalList_->setEnabled(false);
            editNetworkHospitalCode_->setEnabled(true);
            btnNetworkHospitalList_->setEnabled(true);
            const auto own = OwnMainHospital();
            editMainHospitalCode_->setText(own ? own->mainCode : QString());
            editMainHospitalName_->setText(own ? own->mainName : QString());
            if (own) clearNetworkHospital();
            minis_.clear();
            region_.clear();
        } else if (state().isNetwork()) {
            for (QWidget* w :
                 std::initializer_list<QWidget*>{editMainHospitalCode_, btnMainHospitalList_,
                                                 editNetworkHospitalCode_, btnNetworkHospitalList_})
                w->setEnabled(false);
            // A network hospital's own preset fixes everything. If there is none, the empty preset
            // blanks every box.
            const auto own = OwnNetworkHospital().value_or(HospitalPreset{});
            editMainHospitalCode_->setText(own.mainCode);
            editMainHospitalName_->setText(own.mainName);
            editNetworkHospitalCode_->setText(own.networkCode);
            editNetworkHospitalName_->setText(own.networkName);
            editHospitalType_->setText(own.hospitalType);
            minis_ = own.minis;
            region_ = own.region;
        }
    } catch (const DataError& error) {
        // After a read error, whatever was set so far stays, and the agency handling below still
        // runs.
        reportDataError(error);
    }
    // An agency gets no hospitals and cannot change the month or the hospitals, so it starts in
    // the illness count.
    if (agency) {
        editMainHospitalCode_->clear();
        editMainHospitalName_->clear();
        clearNetworkHospital();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 editMonth_, btnMonthList_, editMainHospitalCode_, btnMainHospitalList_,
                 editNetworkHospitalCode_, btnNetworkHospitalList_})
            w->setEnabled(false);
        setCurrentField(editNumberOfIllness_, FieldIllness, kKeywordNumber);
    } else {
        setCurrentField(editMonth_, FieldMonth, QStringLiteral("Month"));
    }
}

void FrmOutpatient1::clearValues() {
    editMonth_->clear();
    // Amounts are shown with two decimals and counts as plain zero. The hospital boxes are left
    // alone.
    for (QLabel* total : {editTotalServiceFee_, editTotalPatientPaid_, editNet_})
        total->setText(QStringLiteral("0.00"));
    editNumberOfAllVisitor_->setText(QStringLiteral("0"));
    for (QLineEdit* count :
         {editNumberOfIllness_, editNumberOfAccident_, editNumberOfOtherService_})
        count->setText(QStringLiteral("0"));
    for (const LabLine& line : labs_) line.patients->setText(QStringLiteral("0"));
    for (const ServiceLine& line : services_) {
        line.patients->setText(QStringLiteral("0"));
        line.fee->setText(QStringLiteral("0.00"));
        line.paid->setText(QStringLiteral("0.00"));
    }
}

// Months are recorded elsewhere; this window only finds, shows, deletes and
// saves again what is stored, so nothing in it can be typed or picked.
void FrmOutpatient1::lockEverything() {
    // Every line edit in the window, row boxes included, becomes read-only. The pick buttons
    // enabled by applyEditionPresets are disabled again, and only New stays available.
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->setReadOnly(true);
    for (QToolButton* picker : {btnMonthList_, btnMainHospitalList_, btnNetworkHospitalList_})
        picker->setEnabled(false);
    newButton()->setEnabled(true);
}

// ---- totals ----

void FrmOutpatient1::SumVisitors() {
    // All visitors = illness + accident. For example, 12 and 3 give 15.
    editNumberOfAllVisitor_->setText(
        countText(countOf(editNumberOfIllness_->text()) + countOf(editNumberOfAccident_->text())));
}

void FrmOutpatient1::SumServiceFee() {
    // Fees are summed as whole satang. Net adds the paid total still shown, so fees of 100.50 and
    // 20.00 give 120.50, and with 30.00 paid the net is 150.50.
    qint64 total = 0;
    for (const ServiceLine& line : services_) total += AmountSatang(line.fee->text());
    editNet_->setText(amountText(AmountSatang(editTotalPatientPaid_->text()) + total));
    editTotalServiceFee_->setText(amountText(total));
}

void FrmOutpatient1::SumPatientPaid() {
    qint64 total = 0;
    // Mirror of SumServiceFee: the fee total already shown plus the new paid total gives the net.
    for (const ServiceLine& line : services_) total += AmountSatang(line.paid->text());
    editNet_->setText(amountText(AmountSatang(editTotalServiceFee_->text()) + total));
    editTotalPatientPaid_->setText(amountText(total));
}

// ---- field rules ----

void FrmOutpatient1::leaveMonth() {
    const QString text = editMonth_->text();
    // An empty month is accepted silently here.
    if (text.isEmpty()) return;
    const QDate month = MonthFirstDay(text);
    // A month that does not parse, or that falls outside the service year, is refused with a
    // message naming the year. The box is cleared and the focus returned to it.
    if (!month.isValid() || month.year() != state().ServiceYearNumber) {
        PlatformMessageBox(QStringLiteral("ต้องบันทึกวันที่ในปีที่ให้บริการ ") + state().CurrentServiceYear,
                           QStringLiteral("ZRN"), QStringLiteral("information"));
        editMonth_->clear();
        FocusField(FieldMonth);
        return;
    }
    // Only a changed month is checked against the stored months.
    if (isChanged()) CheckRecordedMonth(CheckOrigin::MonthBox);
}

void FrmOutpatient1::leaveNetworkHospital() {
    std::optional<HospitalPreset> found;
    try {
        // If the lookup fails, the error is reported and found stays empty, so the hospital
        // details are cleared below.
        found = ServiceHospital(editNetworkHospitalCode_->text());
    } catch (const DataError& error) {
        reportDataError(error);
    }
    if (found) {
        editNetworkHospitalName_->setText(found->networkName);
        editHospitalType_->setText(found->hospitalType);
        minis_ = found->minis;
        region_ = found->region;
    } else {
        clearNetworkHospital();
        minis_.clear();
        region_.clear();
    }
    // A changed hospital with a month already given may point at a stored month.
    if (!editMonth_->text().isEmpty() && isChanged()) CheckRecordedMonth(CheckOrigin::NetworkBox);
}

void FrmOutpatient1::warnNegative(QLineEdit* box, const QString& prefix, const QString& suffix) {
    // Warns only for a changed box whose value is below zero. The value itself is kept. For
    // example, "-5" in a fee box shows the prefix, "-5" and the baht suffix.
    if (!isChanged() || RoundAmount(box->text()) >= 0) return;
    PlatformMessageBox(prefix + box->text() + suffix, QStringLiteral("KOV"),
                       QStringLiteral("information"));
}

void FrmOutpatient1::CheckRecordedMonth(CheckOrigin origin) {
    const MonthKey key{MonthFirstDay(editMonth_->text()), editMainHospitalCode_->text(),
                       editNetworkHospitalCode_->text()};
    // Nothing is checked until the month and both hospital codes form a complete key.
    if (!key.isComplete()) return;
    try {
        if (!MonthRecorded(key)) return;
    } catch (const DataError& error) {
        return reportDataError(error);
    }
    // With unsaved changes, the clerk is asked first; without them, the stored month loads at
    // once. On No, the month is cleared. The network hospital is cleared too, except when the
    // month box triggered the check for a non-main window. The focus returns to the month unless
    // the picker triggered the check.
    if (isDirty() &&
        ShowMessage(BoxYesNo,
                    QStringLiteral("This month is already exist. Do you want to load this month ?"),
                    QStringLiteral("เดือนที่ท่านเลือกมีการบันทึกแล้ว "
                                   "ท่านต้องการเปิดข้อมูลเดือนนั้นหรือไม่ ?"),
                    kMessageCaption) != kResultYes) {
        editMonth_->clear();
        if (origin != CheckOrigin::MonthBox || state().isMain()) clearNetworkHospital();
        if (origin != CheckOrigin::MonthPicker) FocusField(FieldMonth);
        return;
    }
    LoadMonth();
}

// Finds the box's row and column; the column is patients unless the box is a fee or paid box. Up
// on the first row or Down on the last returns false so the key goes on as usual. Example: Down in
// row 0's fee box sets currentService_ to 1 and focuses row 1's fee box through its target.
bool FrmOutpatient1::moveServiceRow(QLineEdit* box, int step) {
    int row = -1;
    int column = FieldPatientsColumn;
    for (int i = 0; i < kServiceRows; ++i) {
        if (box == services_[i].patients) row = i;
        if (box == services_[i].fee) row = i, column = FieldFeeColumn;
        if (box == services_[i].paid) row = i, column = FieldPaidColumn;
    }
    const int next = row + step;
    if (row < 0 || next < 0 || next >= kServiceRows) return false;
    currentService_ = next;
    FocusField(column);
    return true;
}

bool FrmOutpatient1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only Up and Down in a line edit are taken here. Everything else goes to the base class.
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (box && (key == Qt::Key_Up || key == Qt::Key_Down) &&
            moveServiceRow(box, key == Qt::Key_Down ? 1 : -1))
            return true;
    }
    return RecordWindow::eventFilter(watched, event);
}

// ---- pickers ----

void FrmOutpatient1::pickMonth() {
    int month = 0;
    int year = 0;
    editMonth_->setText(PickMonth(PopupTop(btnMonthList_), PopupLeft(btnMonthList_),
                                  editMonth_->text(), month, year));
    // The month field is entered again after the picker closes, as if the clerk had left off
    // there.
    setCurrentField(editMonth_, FieldMonth, QStringLiteral("Month"));
    // The MonthPicker origin keeps the focus from being sent back to the month box if the clerk
    // declines to load.
    if (!editMonth_->text().isEmpty()) CheckRecordedMonth(CheckOrigin::MonthPicker);
}

void FrmOutpatient1::pickMainHospital() {
    if (const auto row =
            pickHospital(HospitalTable::Main, editMainHospitalCode_, btnMainHospitalList_))
        editMainHospitalName_->setText(row->value(1).toString());
}

void FrmOutpatient1::pickNetworkHospital() {
    if (const auto row = pickHospital(HospitalTable::Network, editNetworkHospitalCode_,
                                      btnNetworkHospitalList_)) {
        editNetworkHospitalName_->setText(row->value(1).toString());
        // Column 1 is the network hospital's name and column 2 its type.
        editHospitalType_->setText(row->value(2).toString());
    }
}

// The code box takes the focus back whatever the answer; the chosen hospital's
// code goes into it, and its row is returned for the rest.
std::optional<QVariantList> FrmOutpatient1::pickHospital(HospitalTable table, QLineEdit* box,
                                                         const QWidget* button) {
    QVariantList row;
    QString result;
    try {
        // A privilege error shows its message and returns nothing, without moving the focus.
        result = ShowHospitalPickList(table, button, row, box->text());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessageCaption);
        return std::nullopt;
    }
    box->setFocus(Qt::OtherFocusReason);
    enterField(box);
    // Events from the focus change are handled before the code is written into the box.
    QApplication::processEvents();
    // Only a pick confirmed with OK writes the code (column 0) and returns the row.
    if (result != kPickOk) return std::nullopt;
    box->setText(row.value(0).toString());
    return row;
}

// ---- the record ----

MonthlyRecord FrmOutpatient1::shownRecord() const {
    MonthlyRecord record;
    // Everything is read from the boxes as shown. The totals are taken from their panels and not
    // summed again. A row without a code keeps an empty code beside its numbers.
    record.key = {MonthFirstDay(editMonth_->text()), editMainHospitalCode_->text(),
                  editNetworkHospitalCode_->text()};
    record.hospitalType = editHospitalType_->text();
    record.illness = countOf(editNumberOfIllness_->text());
    record.accident = countOf(editNumberOfAccident_->text());
    record.allVisitors = countOf(editNumberOfAllVisitor_->text());
    record.personsServed = countOf(editNumberOfOtherService_->text());
    record.totalFeeSatang = AmountSatang(editTotalServiceFee_->text());
    record.totalPaidSatang = AmountSatang(editTotalPatientPaid_->text());
    record.netSatang = AmountSatang(editNet_->text());
    record.minis = minis_;
    record.region = region_;
    for (int i = 0; i < kLabRows; ++i)
        record.labs[i] = {labCodes_[i], countOf(labs_[i].patients->text())};
    for (int i = 0; i < kServiceRows; ++i) {
        const ServiceLine& line = services_[i];
        record.services[i] = {serviceCodes_[i], countOf(line.patients->text()),
                              AmountSatang(line.fee->text()), AmountSatang(line.paid->text())};
    }
    return record;
}

bool FrmOutpatient1::ValidateMonth(int& fieldId) {
    QStringList labCaptions;
    QStringList serviceCaptions;
    for (const LabLine& line : labs_) labCaptions << line.caption->text();
    for (const ServiceLine& line : services_) serviceCaptions << line.caption->text();
    // The row captions are handed to CheckMonth along with the record it checks.
    const auto problem =
        CheckMonth(editMonth_->text(), shownRecord(), labCaptions, serviceCaptions);
    if (!problem) return true;
    // A problem shows either a Thai-only platform box or a two-language message.
    if (problem->box == MonthProblem::Box::Platform)
        PlatformMessageBox(problem->thai, QString(), QStringLiteral("information"));
    else
        ShowMessage(BoxOk, problem->english, problem->thai, kMessageCaption);
    // The problem's row becomes the current row, so focusing its field id lands on the offending
    // box. Any id from FieldPatientsColumn up counts as a service column.
    if (problem->fieldId == FieldLabColumn) currentLab_ = problem->row;
    if (problem->fieldId >= FieldPatientsColumn) currentService_ = problem->row;
    fieldId = problem->fieldId;
    return false;
}

bool FrmOutpatient1::SaveRecord(int& fieldId) {
    // Validation may set fieldId for the caller to focus. The month is saved with the current user
    // and the reference date, and only a successful save clears dirty.
    if (!ValidateMonth(fieldId)) return false;
    if (!SaveMonth(shownRecord(), state().CurrentUser, ReferenceToday())) return false;
    setDirty(false);
    return true;
}

void FrmOutpatient1::showRecord(const MonthlyRecord& record) {
    // The month, the main hospital name and the network name are not set here; LoadMonth keeps
    // what the boxes already show.
    editMainHospitalCode_->setText(record.key.mainHospitalCode);
    editNetworkHospitalCode_->setText(record.key.subHospitalCode);
    editHospitalType_->setText(record.hospitalType);
    editTotalServiceFee_->setText(amountText(record.totalFeeSatang));
    editTotalPatientPaid_->setText(amountText(record.totalPaidSatang));
    editNet_->setText(amountText(record.netSatang));
    // Counts are shown as their boxes format them, so that passing through a
    // box does not mark an unchanged month as changed.
    editNumberOfIllness_->setText(countText(record.illness));
    editNumberOfAccident_->setText(countText(record.accident));
    editNumberOfAllVisitor_->setText(countText(record.allVisitors));
    editNumberOfOtherService_->setText(countText(record.personsServed));
    minis_ = record.minis;
    region_ = record.region;
}

void FrmOutpatient1::showRows(const MonthlyRecord& record) {
    // Amounts go through amountText so they show the same way as the boxes would format them.
    for (int i = 0; i < kLabRows; ++i)
        labs_[i].patients->setText(countText(record.labs[i].patients));
    for (int i = 0; i < kServiceRows; ++i) {
        const ServiceRow& row = record.services[i];
        services_[i].patients->setText(countText(row.patients));
        services_[i].fee->setText(amountText(row.feeSatang));
        services_[i].paid->setText(amountText(row.paidSatang));
    }
}

void FrmOutpatient1::LoadMonth() {
    const MonthKey key{MonthFirstDay(editMonth_->text()), editMainHospitalCode_->text(),
                       editNetworkHospitalCode_->text()};
    // The key comes from the boxes before anything changes. If no header is stored, nothing is
    // shown.
    try {
        if (const auto header = ReadMonth(key)) {
            // The record built from the boxes supplies the row codes. PlaceDetails puts the stored
            // details into its rows before they are shown.
            MonthlyRecord record = shownRecord();
            PlaceDetails(record, ReadMonthDetails(key));
            showRecord(*header);
            showRows(record);
            // A loaded month's network hospital and month cannot be changed.
            for (QWidget* w : std::initializer_list<QWidget*>{
                     editNetworkHospitalCode_, btnNetworkHospitalList_, editMonth_, btnMonthList_})
                w->setEnabled(false);
        }
    } catch (const DataError& error) {
        reportDataError(error);
    }
    // Cleared even after an error or a missing header, so the window does not count as changed.
    setDirty(false);
}

void FrmOutpatient1::ListRecords() {
    QVariantList row{QString(), QString(), QString(), QString(), QString()};
    if (!ChooseStoredRecord(
            this, MonthListQuery(),
            {QStringLiteral("Months"), QStringLiteral("SubHospitalCode"),
             QStringLiteral("SubHospitalName"), QStringLiteral("MainHospitalCode"),
             QStringLiteral("MainHospitalName")},
            row,
            {{QStringLiteral("Month"), QStringLiteral("เดือน")},
             {QStringLiteral("Service Hospital Code"), QStringLiteral("รหัสรพ.ที่ให้บริการ")},
             {QStringLiteral("Service Hospital Name"), QStringLiteral("ชื่อรพ.ที่ให้บริการ")},
             {QStringLiteral("Main Hospital Code"), QStringLiteral("รหัสรพ.หลัก")},
             {QStringLiteral("Main Hospital Name"), QStringLiteral("ชื่อรพ.หลัก")}},
            4, kMessageCaption))
        return;
    // The reset clears the form before the chosen row's key and names are written. A date that
    // cannot be read gives an empty month.
    ResetForm();
    editMonth_->setText(MonthText(ToDateOrEmpty(ReadDate(row.value(0)).value_or(QDateTime()))));
    editNetworkHospitalCode_->setText(row.value(1).toString());
    editNetworkHospitalName_->setText(row.value(2).toString());
    editMainHospitalCode_->setText(row.value(3).toString());
    editMainHospitalName_->setText(row.value(4).toString());
    LoadMonth();
    // A loaded month is entered at the illness count, not at the month.
    setCurrentField(editNumberOfIllness_, FieldIllness, kKeywordNumber);
}

void FrmOutpatient1::DeleteRecord() {
    // The key is built after the clerk confirms. The form resets only when DeleteMonth reports
    // success.
    if (!ConfirmDelete(kMessageCaption)) return;
    const MonthKey key{MonthFirstDay(editMonth_->text()), editMainHospitalCode_->text(),
                       editNetworkHospitalCode_->text()};
    if (DeleteMonth(key, formKey())) ResetForm();
}

}  // namespace vx
