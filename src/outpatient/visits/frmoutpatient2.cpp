/*
 * Runs the per-visit outpatient entry window: a header of hospitals, card and patient, then three
 * tabs holding the visit details with a diagnosis grid, a surgery grid and a fee grid. Leaving a
 * field goes through FieldLeft to rules that look up names, number the visit, offer a visit
 * already stored and refuse a repeat within 30 minutes. Saving copies the screen into a
 * VisitScreen for ValidateVisit and, when nothing is refused, into a VisitRecord for SaveVisit;
 * loading runs the other way through showStored. The form key picks the mode; sterilize mode pins
 * the first diagnosis to a configured code and shows a red banner.
 */
#include "outpatient/visits/frmoutpatient2.h"

#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "core/files/inifile.h"
#include "core/forms/codepicklists.h"
#include "core/forms/controls.h"
#include "core/forms/entrygrids.h"
#include "core/forms/entryhelpers.h"
#include "core/forms/fieldkeywords.h"
#include "core/forms/recordsave.h"
#include "core/grids/feegrid.h"
#include "core/grids/rowgrid.h"
#include "core/pickers/calendardialog.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"
#include "core/values/multifunction.h"
#include "yeardata/schema/schema.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace vx {

using namespace visits;

namespace {

// The form key that makes ArrangeForMode choose sterilize mode; any other key gives the ordinary
// visit mode.
const QString kSterilizeKey = QStringLiteral("FormSterilize");
// Shown by leaveAdmitDate and leaveTime when repeatVisit finds the same card within 30 minutes of
// the entered time.
const QString kThirtyMinutes = QStringLiteral("ผู้ป่วยคนเดิมไม่สามารถใช้บริการซ้ำได้ภายใน 30 นาที");
// Shown by leaveTime when the hour is not in 0–23 or the minute is not in 0–59.
const QString kBadTime = QStringLiteral("เวลาที่ระบุไม่ถูกต้อง");

// Grid columns: diagnoses and procedures.
enum {
    // Column numbers shared by both grids. ColCause belongs only to the diagnosis grid and
    // ColSurgeryDate only to the surgery grid, so both can be 2. ColDoctor is the doctor code in
    // the first grid and the physician code in the second, with the name one column to its right.
    ColCode = 0,
    ColDescription = 1,
    ColCause = 2,
    ColSurgeryDate = 2,
    ColDoctor = 3,
    ColDoctorName = 4
};

// The window's own captions beside the shared ones.
const QList<BilingualCaption>& captionTable() {
    // Each entry gives a control name, its English caption and its Thai caption. SetCaptions hands
    // the table to showEntryCaptions beside the captions every entry window shares.
    static const QList<BilingualCaption> table{
        {"LabelOutpatientName", QStringLiteral("Outpatient Name :"),
         QStringLiteral("ชื่อ-สกุล ผู้ป่วย :")},
        {"LabelExtCause", QStringLiteral("Ext Cause"), QStringLiteral("Ext Cause")},
        {"LabelDoctorCode", QString(), QStringLiteral("เลขที่ใบประกอบ วิชาชีพเวชกรรม")},
        {"LabelDoctorName", QStringLiteral("Doctor Name"), QStringLiteral("ชื่อแพทย์")},
        {"LabelMedicalServiceFee", QString(), QStringLiteral("รายการค่าบริการทางการแพทย์")},
        {"LabelSocialPaid", QString(), QStringLiteral("ประกันสังคม")},
        {"LabelPatientPaid", QString(), QStringLiteral("ผู้ป่วยจ่าย")},
        {"LabelOtherPaid", QString(), QStringLiteral("อื่นๆ")},
        {"LabelTotal", QString(), QStringLiteral("รวม :")},
        {"LabelNet", QString(), QStringLiteral("รวมค่าใช้จ่ายทั้งหมด :")},
    };
    return table;
}

// Captions the window shows until a language changes them, and keeps in English.
const QList<std::pair<const char*, QString>>& designCaptions() {
    static const QList<std::pair<const char*, QString>> table{
        {"LabelDoctorCode", QStringLiteral("เลขที่ใบประกอบ วิชาชีพเวชกรรม")},
        {"LabelPhysicianCode", QStringLiteral("เลขที่ใบประกอบ วิชาชีพเวชกรรม")},
        {"LabelMedicalServiceFee", QStringLiteral("Medical Service Fee")},
        {"LabelSocialPaid", QStringLiteral("Social Paid")},
        {"LabelPatientPaid", QStringLiteral("Patient Paid")},
        {"LabelOtherPaid", QStringLiteral("Other Paid")},
        {"LabelTotal", QStringLiteral("Total : ")},
        {"LabelNet", QStringLiteral("Total : ")},
        {"LabelSex", QStringLiteral("เพศ :")},
        {"LabelTime", QStringLiteral("เวลา :")},
        {"LabelNumofService", QStringLiteral("ครั้งที่ :")},
        {"FrameDiagnosis", QStringLiteral("การวินิจฉัยโรค")},
    };
    return table;
}

const QStringList& feePlaceholders() {
    // The eighteen row captions that buildFeePage sets on the fee grid, in the order of its rows.
    static const QStringList captions{
        QStringLiteral(" xxx ค่าห้องและอาหาร xxx"),
        QStringLiteral(" xxx ค่าอวัยวะเทียมและอุปกรณ์ในการบำบัด xxx"),
        QStringLiteral(" xxx ค่ายาและสารอาหารทางเส้นเลือด xxx"),
        QStringLiteral(" xxx ค่ายากลับบ้าน xxx"),
        QStringLiteral(" xxx ค่าเวชภัณฑ์ที่มิใช่ยา xxx"),
        QStringLiteral(" xxx ค่าบริการโลหิต และส่วนประกอบของโลหิต xxx"),
        QStringLiteral(" xxx ค่าตรวจวินิจฉัยทางเทคนิคการแพทย์ และพยาธิวิทยา xxx"),
        QStringLiteral(" xxx ค่าตรวจวินิจฉัย และรักษาทางรังสีวิทยา xxx"),
        QStringLiteral(" xxx ค่าตรวจวินิจฉัยโดยวิธีพิเศษอื่นๆ xxx"),
        QStringLiteral(" xxx ค่าอุปกรณ์ของใช้ และเครื่องมือทางการแพทย์ xxx"),
        QStringLiteral(" xxx  ค่าทำหัตถการ และวิสัญญี xxx"),
        QStringLiteral(" xxx ค่าบริการทางการพยาบาล xxx"),
        QStringLiteral(" xxx ค่าบริการทางทันตกรรม xxx"),
        QStringLiteral(" xxx ค่าบริการทางกายภาพบำบัด xxx"),
        QStringLiteral(" xxx ค่าบริการฝั่งเข็ม xxx"),
        QStringLiteral(" xxx ผ่าตัด xxx"),
        QStringLiteral(" xxx ค่าธรรมเนียม"),
        QStringLiteral(" xxx ค่าบริการอื่นๆ xxx")};
    return captions;
}

}  // namespace

// Every control is built before loadWindow runs, so whatever loadWindow does finds the grids,
// boxes and fee grid already made. The three field ids go to PatientEntryWindow unchanged.
FrmOutpatient2::FrmOutpatient2(QWidget* parent)
    : PatientEntryWindow(QStringLiteral("frmOutpatient2"),
                         {FieldNetworkHospital, FieldCard, FieldBirthDate}, parent) {
    buildHeader();
    loadWindow();
}

void FrmOutpatient2::buildHeader() {
    // Positions are in twips and turned into pixels by TwipsRect and TwipsToPixels. The number row
    // sits at this top, and the rows below are placed from it.
    const int top = 840;
    header_.buildNumberRow(this, controls_, top, 1680);
    // The red banner frame stays hidden until ArrangeForMode finds sterilize mode, and nothing
    // here hides it again.
    frameHeader_ = new QFrame(this);
    frameHeader_->setObjectName(QStringLiteral("FrameHeader"));
    frameHeader_->setGeometry(TwipsRect(6000, top - 60, 5700, 420));
    auto* banner =
        MakeLabel(frameHeader_, QStringLiteral("LabelHeader"), TwipsRect(60, 60, 5500, 315));
    banner->setText(QStringLiteral("ค่าบริการทางการแพทย์เฉพาะกรณีทำหมัน"));
    banner->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    frameHeader_->setVisible(false);

    // buildRows returns the top of the row holding the patient name, so the visit number box lines
    // up with that row.
    const int row3 = header_.buildRows(
        this, controls_, top + 420,
        {QStringLiteral("LabelOutpatientName"), QStringLiteral("editOutpatientName"), 3300});
    controls_.caption(this, QStringLiteral("LabelNumofService"), TwipsRect(9550, row3, 900, 315));
    editNumOfService_ =
        controls_.value(this, QStringLiteral("editNumOfService"), TwipsRect(10500, row3, 550, 315));

    // The three ids are the first field of each page in page order, matching the targets the
    // Shift+Tab bridges and setNextField use between pages.
    const QList<QWidget*> pages = buildPages(QStringLiteral("tabOutpatient"), row3, 11700,
                                             {FieldBirthDate, FieldSurgeryCode, FieldSocialPaid});
    buildVisitPage(pages[0]);
    buildSurgeryPage(pages[1]);
    buildFeePage(pages[2]);

    // The index given to pickHospital chooses the box and the list: 0 main hospital, 1 network
    // hospital, 2 transfer hospital.
    connect(header_.mainList, &QToolButton::clicked, this, [this] { pickHospital(0); });
    connect(header_.networkList, &QToolButton::clicked, this, [this] { pickHospital(1); });
    connect(btnTransferToHospitalList_, &QToolButton::clicked, this, [this] { pickHospital(2); });
    connect(header_.patientList, &QToolButton::clicked, this, &FrmOutpatient2::pickPatient);
    // btnDateList_ is only filled inside buildVisitPage, so these connections must follow the page
    // builders above.
    for (int i = 0; i < 2; ++i)
        connect(btnDateList_[i], &QToolButton::clicked, this, [this, i] { pickDate(i); });
}

void FrmOutpatient2::buildVisitPage(QWidget* page) {
    const CodeRowColumns at{120, 1800, 1980, 1300, 3700, 3900};
    btnDateList_[0] =
        buildPickRow(page, {"LabelBirthDate", "editBirthDate", "btnDateList_0", nullptr}, 120, at,
                     editBirthDate_);
    buildSexOptions(page, 3800, 120);
    // Only the option being switched on marks the record changed. The option switched off also
    // sends toggled(false), and it is ignored.
    for (int i = 1; i <= 2; ++i)
        connect(sex_->option(i), &QRadioButton::toggled, this, [this](bool on) {
            if (on) setDirty(true);
        });
    editHospitalNo_ = buildBoxRow(page, {"LabelHospitalNumber", "editHospitalNo", nullptr, nullptr},
                                  120, {6300, 2100, 8450, 1500, 0, 0});

    btnDateList_[1] =
        buildPickRow(page, {"LabelAdmitDate", "editAdmitDate", "btnDateList_1", nullptr}, 510, at,
                     editAdmitDate_);
    controls_.caption(page, QStringLiteral("LabelTime"), TwipsRect(3800, 510, 600, 315));
    editHour_ = controls_.box(page, QStringLiteral("editHour"), TwipsRect(4450, 510, 400, 315));
    editMin_ = controls_.box(page, QStringLiteral("editMin"), TwipsRect(4900, 510, 400, 315));

    buildTransferRow(page, 900, at, TwipsRect(7660, 900, 1680, 315), 9350);

    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("FrameDiagnosis"));
    frame->setGeometry(TwipsRect(60, 1290, 11500, 2300));
    auto* title =
        controls_.caption(frame, QStringLiteral("FrameDiagnosis"), TwipsRect(60, 0, 3000, 255));
    title->setObjectName(QStringLiteral("LabelFrameDiagnosis"));
    // The label is renamed so it no longer shares the frame's object name, then registered under
    // FrameDiagnosis, the name designCaptions gives its caption under.
    controls_.keep(QStringLiteral("FrameDiagnosis"), title);
    const int headTop = 560;
    controls_.caption(frame, QStringLiteral("LabelDiagnosisCode"),
                      TwipsRect(555, headTop, 1000, 255));
    controls_.caption(frame, QStringLiteral("LabelDescription"),
                      TwipsRect(1555, headTop, 3600, 255));
    controls_.caption(frame, QStringLiteral("LabelExtCause"), TwipsRect(5155, headTop, 1000, 255));
    // Two lines: the Thai caption is wider than its column.
    controls_
        .caption(frame, QStringLiteral("LabelDoctorCode"),
                 TwipsRect(6155, headTop - 345, 1300, 600))
        ->setWordWrap(true);
    controls_.caption(frame, QStringLiteral("LabelDoctorName"),
                      TwipsRect(7455, headTop, 2300, 255));
    // The description and doctor name columns are written by lookUpCell from the code beside them,
    // not typed. The leading 3 of the options matches the three lines that ArrangeForMode and
    // buildSurgeryPage loop over.
    grids_[0] =
        new RowGrid(this, 0,
                    {{QStringLiteral("editDiagnosisCode"), 1000, true, kKeywordTrimCaps, {}, 8},
                     {QStringLiteral("editDescription"), 3600, false, kKeywordTrimCaps, {}, 0},
                     {QStringLiteral("editExtCauseCode"), 1000, true, kKeywordTrimCaps, {}, 8},
                     {QStringLiteral("editDoctorCode"),
                      1300,
                      true,
                      kKeywordTrimCaps,
                      {QString(), QStringLiteral("ป้อน รหัสแพทย์")},
                      15},
                     {QStringLiteral("editDoctorName"), 2300, false, kKeywordTrimCaps, {}, 0}},
                    {3, 330, true, true, false, false, true}, frame);
    grids_[0]->move(0, TwipsToPixels(300));
}

void FrmOutpatient2::buildSurgeryPage(QWidget* page) {
    // Shift+Tab from a page's first field goes back to the page before.
    bridges_->add(page, QStringLiteral("SwitchTabBack_1"), FieldDoctorCode, FieldSurgeryCode);
    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("FrameSurgery"));
    frame->setGeometry(TwipsRect(60, 120, 11500, 2300));
    controls_.caption(frame, QStringLiteral("LabelSurgeryCode"), TwipsRect(555, 330, 1000, 255));
    controls_.caption(frame, QStringLiteral("LabelSergeryDescription"),
                      TwipsRect(1555, 330, 3600, 255));
    controls_.caption(frame, QStringLiteral("LabelSurgeryDate"), TwipsRect(5155, 330, 1300, 255));
    controls_.caption(frame, QStringLiteral("LabelPhysicianCode"), TwipsRect(6455, 0, 1300, 600))
        ->setWordWrap(true);
    controls_.caption(frame, QStringLiteral("LabelPhysicianName"), TwipsRect(7755, 330, 2300, 255));
    grids_[1] = buildSurgeryGrid(frame, {1000, 3600, 1300, 1300, 2300},
                                 {3, 405, true, true, false, false, true});
    grids_[1]->move(0, TwipsToPixels(60));
    // The operating date is the visit's day: its cells only show it.
    for (int line = 0; line < 3; ++line) {
        QLineEdit* date = grids_[1]->box(ColSurgeryDate, line);
        date->setReadOnly(true);
        date->setFocusPolicy(Qt::NoFocus);
        PaintGrey(date, true);
    }
    // When the grid redraws its rows, for example after scrolling, the date cells of the visible
    // lines are filled again from the rows now shown.
    connect(grids_[1], &RowGrid::rowsPainted, this, [this] { paintSurgeryDates(); });

    // Tab from a grid's last cell opens the next page on its first field; the
    // physician cell sends it to the first fee row.
    grids_[0]->setNextField(FieldSurgeryCode);
    grids_[1]->setNextField(FieldSocialPaid);
    // ColDoctor is the physician column here, the surgery grid's last field, so entering it
    // readies fee row 0 for the Tab that follows.
    grids_[1]->entered = [this](int column) {
        if (column == ColDoctor) fees_->setCurrentFeeRow(0);
    };
    // A single handler serves both grids; lookUpCell chooses the query from the grid and column
    // numbers.
    for (int g = 0; g < 2; ++g)
        grids_[g]->lookup = [this, g](int row, int column) { lookUpCell(g, row, column); };
    // The diagnosis grid gets pick buttons for code, cause and doctor. The surgery grid gets them
    // only for code and physician, since its date cells only show the admit date.
    addCellPickButtons(0,
                       {{ColCode, QStringLiteral("btnDiagnosisList")},
                        {ColCause, QStringLiteral("btnCauseList")},
                        {ColDoctor, QStringLiteral("btnDoctorCode")}},
                       [this](int column, int line) { pickCell(0, column, line); });
    addCellPickButtons(1,
                       {{ColCode, QStringLiteral("btnSurgeryList")},
                        {ColDoctor, QStringLiteral("btnPhysicianList")}},
                       [this](int column, int line) { pickCell(1, column, line); });
}

void FrmOutpatient2::buildFeePage(QWidget* page) {
    // Shift+Tab from the first fee field returns to the physician code on the surgery page.
    bridges_->add(page, QStringLiteral("SwitchTabBack_2"), FieldPhysicianCode, FieldSocialPaid);
    FeeGridOptions options;
    options.payers = feePayers(false);
    options.rows = kFeeRows;
    options.visibleRows = 9;
    options.watchedTotal = -1;
    options.watchedPrefix = QStringLiteral("ค่าใช้จ่ายรวม : ");
    options.watchedSuffix = QStringLiteral("  บาท ");
    fees_ = new FeeGrid(this, options, page);
    fees_->move(TwipsToPixels(120), TwipsToPixels(120));
    fees_->setRowCaptions(feePlaceholders());
    keepFeeCaptions();
}

// Entering runs FieldEnter with the Trim keyword. Leaving first rewrites a non-empty text through
// the HOURMIN function and only then calls FieldLeft, so leaveTime checks the rewritten value.
// setFieldTarget lets FocusField find the box by its id.
void FrmOutpatient2::bindTimeBox(QLineEdit* box, int fieldId) {
    // An emptied time stays empty, so that the save refuses it.
    const QString trim = QStringLiteral("Trim");
    bindField(
        box, fieldId,
        [this, box, fieldId, trim] {
            FieldEnter(box, fieldId, trim, {});
            return true;
        },
        [this, box, fieldId, trim] {
            if (!box->text().trimmed().isEmpty())
                box->setText(MultiFunction(QStringLiteral("HOURMIN"), box->text()).toString());
            FieldLeave(box, trim);
            FieldLeft(fieldId);
        });
    setFieldTarget(fieldId, [box] { return box; });
}

// Each call takes the next field id in turn, so this order must follow the order of the Field ids
// that FieldLeft and FocusField switch on. The grids and the fee grid take their cell ids between
// the transfer box and the totals.
void FrmOutpatient2::InitFieldIds() {
    NextControlNumber(0);
    bindField(header_.mainCode, FieldMainHospital, kKeywordTrimCaps);
    bindField(header_.networkCode, NextControlNumber(1), kKeywordTrimCaps);
    bindField(header_.cardNo, NextControlNumber(1), kKeywordTrimCaps);
    bindField(editHospitalNo_, NextControlNumber(1), kKeywordTrimCaps);
    bindField(editBirthDate_, NextControlNumber(1), kKeywordDate);
    bindField(editAdmitDate_, NextControlNumber(1), kKeywordDate);
    bindTimeBox(editHour_, NextControlNumber(1));
    bindTimeBox(editMin_, NextControlNumber(1));
    bindField(editTransferToHospitalCode_, NextControlNumber(1), kKeywordTrimCaps);
    grids_[0]->takeFieldIds();
    grids_[1]->takeFieldIds();
    fees_->takeFieldIds();
    // Uses up three ids after the fee cells for FieldSocialTotal and the two totals after it. No
    // control is bound to them; FocusField sends them to the first fee row.
    for (int id = FieldSocialTotal; id <= FieldSocialTotal + 2; ++id) NextControlNumber(1);
}

void FrmOutpatient2::ArrangeForMode() {
    mode_ = formKey() == kSterilizeKey ? VisitMode::Sterilize : VisitMode::Visit;
    if (mode_ != VisitMode::Sterilize) return;
    sterilizeCode_ = ReadIniValue(QStringLiteral("Sterilize"), QStringLiteral("ICD10"),
                                  state().IniFile, QStringLiteral("Z302"));
    for (int line = 0; line < 3; ++line) {
        grids_[0]->box(ColCode, line)->setEnabled(false);
        grids_[0]->box(ColCause, line)->setEnabled(false);
        if (line > 0) grids_[0]->box(ColDoctor, line)->setEnabled(false);
        // Each line's pick buttons are found by name plus "_" and the line number; a name that
        // finds no button is skipped.
        for (const char* name : {"btnDiagnosisList", "btnCauseList"})
            if (auto* b = grids_[0]->findChild<QToolButton*>(QString::fromLatin1(name) +
                                                             QStringLiteral("_%1").arg(line)))
                b->setEnabled(false);
        if (line > 0)
            if (auto* b = grids_[0]->findChild<QToolButton*>(
                    QStringLiteral("btnDoctorCode_%1").arg(line)))
                b->setEnabled(false);
    }
    frameHeader_->setVisible(true);
}

void FrmOutpatient2::SetCaptions() {
    // The window title depends on the mode. The three tab captions are the same in both modes.
    const bool sterilize = mode_ == VisitMode::Sterilize;
    showEntryCaptions(
        {captionTable(),
         sterilize
             ? BilingualText{QStringLiteral("Sterilize"), QStringLiteral("บันทึกผู้ป่วยทำหมัน")}
             : BilingualText{QStringLiteral("Outpatient"), QStringLiteral("บันทึกผู้ป่วยนอก และการเงิน")},
         {{QStringLiteral("Main"), QStringLiteral("บันทึกผู้ป่วยนอก")},
          {QStringLiteral("Surgery"), QStringLiteral("การผ่าตัดหัตถการ")},
          {QStringLiteral("Service Fee"), QStringLiteral("การเงิน")}},
         QStringLiteral("MedicalOutpatientServiceFee"),
         QStringLiteral("MedicalOutpatientServiceFeeCode"),
         false,
         designCaptions()});
}

void FrmOutpatient2::SetFieldLengths() {
    // Key box lengths come from the text column lengths of OutpatientHdr2. The hour and minute
    // boxes are capped at two characters, since leaveTime allows no more than 23 or 59.
    limitKeyLengths([](const char* column) {
        return schema::columnTextLength(QStringLiteral("OutpatientHdr2"),
                                        QString::fromLatin1(column));
    });
    editHour_->setMaxLength(2);
    editMin_->setMaxLength(2);
}

void FrmOutpatient2::ResetForm() {
    clearEntry({editHospitalNo_, editBirthDate_, editAdmitDate_, editHour_, editMin_,
                editTransferToHospitalCode_},
               {editNumOfService_, editTransferToHospitalName_, editTransferToHospitalType_});
    // In sterilize mode row 0 gets the configured code again after clearing. Its description is
    // looked up without the ICD10 filter, because lookUpCell only adds the filter in visit mode.
    // The row is then closed to entry and the lines repainted.
    if (mode_ == VisitMode::Sterilize) {
        grids_[0]->setCell(0, ColCode, sterilizeCode_);
        lookUpCell(0, 0, ColCode);
        grids_[0]->CanEnterRow(0, false);
        grids_[0]->PaintRows(0, grids_[0]->visibleRows() - 1);
    }
    applyEditionPresets();
    // Clearing the sex without locking leaves both options open for the next patient.
    setSex(QString(), false);
    tabs_->setCurrentIndex(0);
    // The transfer box and its button are enabled again here for each new record.
    editTransferToHospitalCode_->setEnabled(true);
    btnTransferToHospitalList_->setEnabled(true);
    // This comes last: setSex and the other steps above can mark the record changed, and a freshly
    // reset window must count as unchanged.
    setDirty(false);
}

// The own hospitals are filled in first. Only a main, network or agency installation goes on to
// open the HN box through openForEdition.
void FrmOutpatient2::applyEditionPresets() {
    header_.fillOwnHospitals(OwnMainCode::FromOwnHospital);
    const SharedState& s = state();
    if (!s.isMain() && !s.isNetwork() && !s.isAgency()) return;
    openForEdition({editHospitalNo_});
}

void FrmOutpatient2::setSex(const QString& sex, bool lockOptions) {
    // Marks the record changed only when show reports that the shown sex changed. lockOptions is
    // true for a sex taken from the Patient table or a stored visit.
    if (sex_->show(sex, lockOptions)) setDirty(true);
}

void FrmOutpatient2::paintSurgeryDates() {
    RowGrid* g = grids_[1];
    for (int line = 0; line < g->visibleRows(); ++line) {
        const int row = g->topRow() + line;
        const bool shown = row < g->rowCount() && !g->cell(row, ColCode).isEmpty();
        g->box(ColSurgeryDate, line)->setText(shown ? editAdmitDate_->text() : QString());
    }
}

void FrmOutpatient2::FocusField(int fieldId) {
    // In sterilize mode the diagnosis code boxes are disabled, so a focus request for them is
    // dropped.
    if (fieldId == FieldDiagnosisCode && mode_ == VisitMode::Sterilize) return;
    if (fieldId >= FieldSocialTotal) {
        // A refused total is mended in the first fee row: the keys go there,
        // not to the toolbar that pressed Save.
        tabs_->setCurrentIndex(2);
        fees_->setCurrentFeeRow(0);
        RecordWindow::FocusField(FieldSocialPaid);
        return;
    }
    RecordWindow::FocusField(fieldId);
}

// Gathers the raw texts that ValidateVisit checks, with every row of both grids rather than only
// the visible lines. socialTotal is the shown text of the first total label, not an amount in
// satang.
VisitScreen FrmOutpatient2::screen() const {
    VisitScreen s;
    s.mode = mode_;
    s.sterilizeCode = sterilizeCode_;
    s.key = header_.key();
    s.hn = editHospitalNo_->text();
    s.birthDate = editBirthDate_->text();
    s.sexChosen = sex_->chosen();
    s.admitDate = editAdmitDate_->text();
    s.hour = editHour_->text();
    s.minute = editMin_->text();
    s.socialTotal = fees_->totalLabel(0)->text();
    for (int row = 0; row < grids_[0]->rowCount(); ++row) {
        s.diagnosisCodes << grids_[0]->cell(row, ColCode);
        s.causeCodes << grids_[0]->cell(row, ColCause);
        s.doctorCodes << grids_[0]->cell(row, ColDoctor);
    }
    for (int row = 0; row < grids_[1]->rowCount(); ++row) {
        s.surgeryCodes << grids_[1]->cell(row, ColCode);
        s.physicianCodes << grids_[1]->cell(row, ColDoctor);
    }
    return s;
}

// Descriptions and names are left empty because the record carries codes only. An empty or
// non-numeric visit number becomes 0 through toInt. The admit date, hour and minute are joined by
// VisitTime into one moment. Amounts are in satang, and there is one charge per fee row with
// social, patient and other payers in that order.
VisitRecord FrmOutpatient2::recordFromScreen() const {
    VisitRecord r;
    readPatient(r);
    r.mode = mode_;
    r.numOfService = editNumOfService_->text().trimmed().toInt();
    r.admitDate = VisitTime(editAdmitDate_->text(), editHour_->text(), editMin_->text());
    r.totalSocial = fees_->totalSatang(0);
    r.totalPatient = fees_->totalSatang(1);
    r.totalOthers = fees_->totalSatang(2);
    r.grandTotal = fees_->netSatang();
    r.transferTo = editTransferToHospitalCode_->text();
    for (int row = 0; row < grids_[0]->rowCount(); ++row)
        r.diagnoses.append({grids_[0]->cell(row, ColCode), QString(),
                            grids_[0]->cell(row, ColCause), grids_[0]->cell(row, ColDoctor),
                            QString()});
    for (int row = 0; row < grids_[1]->rowCount(); ++row)
        r.procedures.append({grids_[1]->cell(row, ColCode),
                             QString(),
                             grids_[1]->cell(row, ColDoctor),
                             QString(),
                             {}});
    for (int i = 0; i < kFeeRows; ++i)
        r.charges.append(
            {fees_->amountSatang(i, 0), fees_->amountSatang(i, 1), fees_->amountSatang(i, 2)});
    return r;
}

// When validation throws, RunWriteStep handles the error and the save stops with false. A refusal
// with a page of 0 or more opens that tab before refuseSave sets fieldId and reports. Only a visit
// with no refusal is built and saved.
bool FrmOutpatient2::SaveRecord(int& fieldId) {
    std::optional<VisitRefusal> refusal;
    if (!RunWriteStep([&] { refusal = ValidateVisit(screen()); })) return false;
    if (refusal && refusal->page >= 0) tabs_->setCurrentIndex(refusal->page);
    if (refusal) return refuseSave(*refusal, fieldId);
    VisitRecord record = recordFromScreen();
    return finishSave(SaveVisit(record));
}

// An invalid admit moment empties the date, hour and minute boxes together. The stored sex is
// shown locked. Leaving the transfer box is run by hand so that the transfer hospital's name and
// type follow the stored code.
void FrmOutpatient2::showRecord(const VisitRecord& r) {
    showStoredPatient(
        {r.key, r.mainHospitalName, r.subHospitalName, r.hospitalType, r.hn, r.name, r.birthDate});
    editNumOfService_->setText(QString::number(r.numOfService));
    setSex(r.sex, true);
    editAdmitDate_->setText(r.admitDate.isValid() ? ToShortDateText(r.admitDate.date())
                                                  : QString());
    editHour_->setText(r.admitDate.isValid() ? r.admitDate.toString(QStringLiteral("HH"))
                                             : QString());
    editMin_->setText(r.admitDate.isValid() ? r.admitDate.toString(QStringLiteral("mm"))
                                            : QString());
    fees_->setTotals({SatangToAmount(r.totalSocial), SatangToAmount(r.totalPatient),
                      SatangToAmount(r.totalOthers)},
                     SatangToAmount(r.grandTotal));
    editTransferToHospitalCode_->setText(r.transferTo);
    leaveTransferHospital();
}

// The same VisitRecord is filled by LoadVisit in the first callback and read by showStored in the
// second.
void FrmOutpatient2::LoadTransaction() {
    VisitRecord r;
    loadStored([&](const VisitKey& key) { return LoadVisit(key, mode_, r); },
               [&](bool found) { showStored(found, r); });
}

// The grids are loaded whenever the record has rows, even when found is false. Fee rows are set up
// to the smaller of kFeeRows and the number of charges, so 5 stored charges fill only rows 0 to 4.
// Operating dates are shown as short date text.
void FrmOutpatient2::showStored(bool found, const VisitRecord& r) {
    if (found) showRecord(r);
    if (!r.diagnoses.isEmpty()) {
        QList<QStringList> rows;
        for (const VisitDiagnosis& d : r.diagnoses)
            rows.append({d.code, d.description, d.causeCode, d.doctorCode, d.doctorName});
        grids_[0]->LoadRows(rows);
    }
    if (!r.procedures.isEmpty()) {
        QList<QStringList> rows;
        for (const VisitProcedure& p : r.procedures)
            rows.append({p.code, p.description, ToShortDateText(p.operatingDate), p.physicianCode,
                         p.physicianName});
        grids_[1]->LoadRows(rows);
    }
    for (int i = 0; i < kFeeRows && i < r.charges.size(); ++i) {
        fees_->setAmount(i, 0, SatangToAmount(r.charges.at(i).social));
        fees_->setAmount(i, 1, SatangToAmount(r.charges.at(i).patient));
        fees_->setAmount(i, 2, SatangToAmount(r.charges.at(i).others));
    }
}

void FrmOutpatient2::ListRecords() {
    // Each list column gives the query column, then its English and Thai headings.
    state().PopupContext = QStringLiteral("EditOutpatient");
    listAndLoad(
        VisitListSql(mode_),
        {{"TransactionNumber", QStringLiteral("No."), QStringLiteral("ลำดับที่")},
         {"SubHospitalCode", QStringLiteral("Service Hospital Code"),
          QStringLiteral("รหัสรพ.ที่ให้บริการ")},
         {"SubHospitalName", QStringLiteral("Service Hospital Name"),
          QStringLiteral("ชื่อรพ.ที่ให้บริการ")},
         {"IDCardNumber", QStringLiteral("ID Card Number"), QStringLiteral("เลขบัตรประชาชน")},
         {"Name", QStringLiteral("Patient Name"), QStringLiteral("ชื่อผู้ป่วย")},
         {"HN", QStringLiteral("HN"), QStringLiteral("เลขที่ HN")},
         {"AdmitDate", QStringLiteral("Admit Date"), QStringLiteral("วันที่เข้ารักษา")},
         {"MainHospitalCode", QStringLiteral("Main Hospital Code"), QStringLiteral("รหัสรพ.หลัก")}},
        true);
}

void FrmOutpatient2::DeleteRecord() {
    deleteShown(DeleteVisit);
}

// ---- field rules ----

void FrmOutpatient2::FieldLeft(int fieldId) {
    switch (fieldId) {
        case FieldMainHospital:
            leaveMainHospital();
            break;
        case FieldNetworkHospital:
            leaveNetworkHospital();
            break;
        case FieldCard:
            leaveCard();
            break;
        case FieldBirthDate:
            // The birth date's rule runs only when the box was changed. The other cases decide for
            // themselves whether a change matters.
            if (isChanged()) leaveBirthDate();
            break;
        case FieldAdmitDate:
            leaveAdmitDate();
            break;
        case FieldHour:
            leaveTime(editHour_, 24, FieldHour);
            break;
        case FieldMinute:
            leaveTime(editMin_, 60, FieldMinute);
            break;
        case FieldTransfer:
            leaveTransferHospital();
            break;
        default:
            break;
    }
}

// The name box is filled from MainHospital.FullName for the typed code.
void FrmOutpatient2::leaveMainHospital() {
    LookUpCode(header_.mainCode,
               QStringLiteral("SELECT FullName FROM MainHospital WHERE MainHospitalCode = ?"),
               header_.mainName);
}

// Nothing runs for an unchanged box. The visit number is worked out before the duplicate check. A
// false from checkDuplicate stops the work before the hospital's name and type are looked up.
void FrmOutpatient2::leaveNetworkHospital() {
    if (!isChanged()) return;
    computeNumOfService();
    if (!checkDuplicate()) return;
    LookUpHospital(header_.networkCode, header_.networkName, header_.hospitalType);
}

void FrmOutpatient2::leaveCard() {
    if (!isChanged()) return;
    computeNumOfService();
    if (!checkDuplicate()) return;
    QVariantList q;
    bool found = false;
    // The formatted number, bound: what the box shows is what is looked up.
    if (!ReadFirstRow(QStringLiteral("SELECT PrefixName, Name, LastName, BirthDate, Sex FROM "
                                     "Patient WHERE IDCardNumber = ?"),
                      {header_.cardNo->text()}, q, found))
        return;
    // An unknown card empties the card, name, birth date and sex, and the sex options are left
    // unlocked.
    if (!found) {
        header_.cardNo->clear();
        header_.patientName->clear();
        editBirthDate_->clear();
        setSex(QString(), false);
        return;
    }
    QString name;
    // Each part of the name that is not null is followed by a space. Example: "Mr", "Somchai" and
    // a null last name give "Mr Somchai ", which is trimmed to "Mr Somchai" everywhere except the
    // agency.
    for (int i = 0; i < 3; ++i)
        if (!q.value(i).isNull()) name += q.value(i).toString() + QLatin1Char(' ');
    // The agency shows the name as its database server joins it, blank and all.
    header_.patientName->setText(state().isAgency() ? name : name.trimmed());
    editBirthDate_->setText(ToShortDateText(q.value(3)));
    setSex(q.value(4).toString(), true);
}

void FrmOutpatient2::leaveAdmitDate() {
    const QString text = editAdmitDate_->text();
    // An admit date outside the service year is emptied. Once it is empty, computeNumOfService,
    // checkDuplicate and repeatVisit find no valid date and do nothing.
    if (!text.isEmpty() && dateIn(editAdmitDate_).year() != state().ServiceYearNumber) {
        editAdmitDate_->clear();
        PlatformMessageBox(
            QStringLiteral("วันที่เข้าโรงพยาบาลต้องอยู่ในปีที่ให้บริการ ") + state().CurrentServiceYear,
            QString(), QStringLiteral("information"));
    }
    computeNumOfService();
    // The 30-minute check runs only when checkDuplicate lets the entry continue. A repeat empties
    // the admit date.
    if (checkDuplicate() && repeatVisit()) {
        PlatformMessageBox(kThirtyMinutes, QString(), QStringLiteral("information"));
        editAdmitDate_->clear();
    }
    // Repaints the surgery grid, whose date cells show the admit date just changed.
    grids_[1]->PaintRows(0, grids_[1]->visibleRows() - 1);
}

void FrmOutpatient2::leaveTime(QLineEdit* box, int limit, int fieldId) {
    if (isChanged()) {
        // The limit is 24 for the hour and 60 for the minute. Example: "25" in the hour gives 25 ≥
        // 24, so the box is emptied and focused again.
        const int value = LeadingNumber(box->text());
        if (value >= limit || value < 0) {
            PlatformMessageBox(kBadTime, QStringLiteral("Time"), QStringLiteral("information"));
            box->clear();
            FocusField(fieldId);
        }
    }
    const bool duplicateHandled = checkDuplicate();
    // The minute box always reaches the 30-minute check, even when checkDuplicate stops the hour
    // box. A repeat empties the minute, whichever box was left.
    if ((duplicateHandled || fieldId == FieldMinute) && repeatVisit()) {
        PlatformMessageBox(kThirtyMinutes, QString(), QStringLiteral("information"));
        editMin_->clear();
    }
}

void FrmOutpatient2::lookUpCell(int grid, int row, int column) {
    // The ICD10 filter is added to the query only in visit mode. Result columns 1 and 2 are the
    // chronic flag and the chronic disease code; a flag above 0 asks for the patient's
    // registration.
    if (grid == 0 && column == ColCode) {
        const QString filter = mode_ == VisitMode::Visit ? state().Icd10Filter : QString();
        QVariantList found;
        if (!lookUpCellCode(grid, row, ColCode, ColDescription,
                            QStringLiteral("SELECT Description, IsChronicDisease, "
                                           "ChronicDiseaseCode FROM ICD10 WHERE ICD10Code = ?") +
                                filter,
                            &found))
            return;
        if (found.value(1).toInt() > 0) checkChronicRegistration(found.value(2).toString());
    } else if (grid == 0 && column == ColCause) {
        // Only an external cause's code is looked up; any other is emptied.
        if (!IsExternalCauseCode(grids_[0]->cell(row, ColCause)))
            grids_[0]->setCell(row, ColCause, QString());
        else
            lookUpCellCode(grid, row, ColCause, -1,
                           QStringLiteral("SELECT 1 FROM ICD10 WHERE ICD10Code = ?"));
    } else if (column == ColDoctor) {
        // Serves both grids: the doctor in the diagnosis grid and the physician in the surgery
        // grid, each looked up in the Doctor table.
        lookUpCellCode(grid, row, ColDoctor, ColDoctorName,
                       QStringLiteral("SELECT DoctorName FROM Doctor WHERE DoctorCode = ?"));
    } else if (grid == 1 && column == ColCode) {
        // Only an unlocked ICD9 code is accepted. When it is found, its date cell takes the
        // current admit date.
        if (lookUpCellCode(grid, row, ColCode, ColDescription,
                           QStringLiteral("SELECT Description FROM ICD9CM WHERE ICD9Code = ? AND "
                                          "IsLocked = 0")))
            grids_[1]->setCell(row, ColSurgeryDate, editAdmitDate_->text());
    }
}

// A chronic disease's code asks for the patient's registration with it.
void FrmOutpatient2::checkChronicRegistration(const QString& disease) {
    QVariantList row;
    bool registered = false;
    // registered is the found flag from ReadFirstRow. A database error returns at once, without
    // the message.
    if (!ReadFirstRow(QStringLiteral("SELECT 1 FROM ChronicDiagnosis WHERE ChronicDiseaseCode = ? "
                                     "AND IDCardNumber = ?"),
                      {disease, header_.cardNo->text()}, row, registered))
        return;
    if (!registered)
        PlatformMessageBox(QStringLiteral("รหัสโรคที่บันทึกอยู่ในกลุ่มของโรคเรื้อรัง\n"
                                          "กรุณาตรวจสอบการลงทะเบียน"),
                           QStringLiteral("ZRN"), QStringLiteral("information"));
}

void FrmOutpatient2::computeNumOfService() {
    // Runs only after a change, and only once a valid admit date, a network hospital and a card
    // are all present. When the computation fails, the shown number is left as it was.
    if (!isChanged()) return;
    const QDate day = dateIn(editAdmitDate_);
    if (!day.isValid() || header_.networkCode->text().isEmpty() || header_.cardNo->text().isEmpty())
        return;
    int number = 0;
    if (!RunWriteStep([&] {
            number = ComputeNumOfService(mode_, header_.cardNo->text(), header_.networkCode->text(),
                                         day, header_.key());
        }))
        return;
    editNumOfService_->setText(QString::number(number));
}

bool FrmOutpatient2::checkDuplicate() {
    // Returns true when there is nothing to check or the search fails, so callers go on to their
    // lookups. Otherwise the answer comes from offerStoredRecord for the visit found, if any.
    if (!isChanged()) return true;
    const QDateTime at = VisitTime(editAdmitDate_->text(), editHour_->text(), editMin_->text());
    if (!at.isValid() || header_.networkCode->text().isEmpty() || header_.cardNo->text().isEmpty())
        return true;
    std::optional<VisitKey> found;
    if (!RunWriteStep([&] {
            found = FindDuplicate(mode_, header_.cardNo->text(), header_.networkCode->text(), at,
                                  header_.key());
        }))
        return true;
    return offerStoredRecord(found, QStringLiteral("Load ?"));
}

bool FrmOutpatient2::repeatVisit() {
    const QDateTime at = VisitTime(editAdmitDate_->text(), editHour_->text(), editMin_->text());
    // False when the date, hour and minute make no valid moment, or when the search fails. Only a
    // successful search can report a repeat.
    if (!at.isValid()) return false;
    bool repeated = false;
    if (!RunWriteStep(
            [&] { repeated = HasVisitWithin30Minutes(header_.cardNo->text(), at, header_.key()); }))
        return false;
    return repeated;
}

// ---- pickers ----

void FrmOutpatient2::pickHospital(int which) {
    // which picks the box, its field id and its list together: 0 main hospital, 1 network
    // hospital, any other value the transfer hospital.
    QLineEdit* box = which == 0   ? header_.mainCode
                     : which == 1 ? header_.networkCode
                                  : editTransferToHospitalCode_;
    const int field = which == 0   ? FieldMainHospital
                      : which == 1 ? FieldNetworkHospital
                                   : FieldTransfer;
    const PickListSource source =
        which == 0   ? HospitalPickList(QStringLiteral("MainHospital"))
        : which == 1 ? HospitalPickList(QStringLiteral("SubHospital"),
                                        QStringLiteral(" ORDER BY SubHospital.SubHospitalCode"))
                     : transferHospitalList();
    state().PopupContext = QStringLiteral("HospitalList");
    QVariantList row;
    QString answer;
    // Nothing changes unless the list answers with kPickOk. Columns 0, 1 and 2 of the picked row
    // are code, name and hospital type; a transfer row goes to showPickedTransfer instead.
    if (!pickFor(field, source, box, row, answer) || answer != kPickOk) return;
    if (which == 2) return showPickedTransfer(row);
    box->setText(row.value(0).toString());
    if (which == 0) {
        header_.mainName->setText(row.value(1).toString());
    } else {
        header_.networkName->setText(row.value(1).toString());
        header_.hospitalType->setText(row.value(2).toString());
    }
}

void FrmOutpatient2::pickPatient() {
    const PickListSource source = patientList(
        {QStringLiteral("ID Card Number"), QStringLiteral("Frefix Name"), QStringLiteral("Name"),
         QStringLiteral("Last Name"), QStringLiteral("Birth Date"), QStringLiteral("Sex"),
         QStringLiteral("Card Inspire Date"), QStringLiteral("Card Expire Date")});
    QVariantList row;
    QString answer;
    if (!pickFor(FieldCard, source, header_.cardNo, row, answer) || answer != kPickOk) return;
    showPickedPatient(row);
    // Column 5 of the picked row is the sex, shown locked like a sex read from the Patient table.
    setSex(row.value(5).toString(), true);
}

void FrmOutpatient2::pickDate(int index) {
    // The admit date's rules run at once.
    if (index == 0)
        pickDateInto(editBirthDate_, FieldBirthDate, false);
    else
        pickDateInto(editAdmitDate_, FieldAdmitDate, true);
}

void FrmOutpatient2::pickCell(int grid, int column, int line) {
    const bool physicians = column == ColDoctor;
    // A physician column uses the physician list, with a caption that differs between the grids.
    // The surgery grid's code uses the procedure list and the diagnosis code the ICD10-filtered
    // list. The remaining cause column lists unlocked ICD10 codes beginning V, W, X or Y.
    const PickListSource source =
        physicians  ? PhysicianPickList(grid == 0 ? QStringLiteral("เลขที่ใบประกอบวิชาชีพเวชกรรม :")
                                                  : QStringLiteral("เลขที่ใบประกอบวิชาชีพเวชกรรม"))
        : grid == 1 ? ProcedurePickList()
        : column == ColCode
            ? DiagnosisPickList(state().Icd10Filter)
            : CodePickList(QStringLiteral("SELECT ICD10Code, Description FROM ICD10 WHERE IsLocked "
                                          "= 0 AND (ICD10Code LIKE 'V%' OR ICD10Code LIKE 'W%' OR "
                                          "ICD10Code LIKE 'X%' OR ICD10Code LIKE 'Y%')"),
                           QStringLiteral("ICD10Code"), QStringLiteral("ICD10 Code"));
    if (!pickCellCode(grid, column, line, source, physicians,
                      column == ColCode || column == ColDoctor))
        return;
    // A surgery code picked from the list puts the admit date in that line's date cell, just as
    // lookUpCell does for a typed code.
    if (grid == 1 && column == ColCode)
        grids_[1]->box(ColSurgeryDate, line)->setText(editAdmitDate_->text());
}

}  // namespace vx
