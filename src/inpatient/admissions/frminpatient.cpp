#include "inpatient/admissions/frminpatient.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "core/forms/codepicklists.h"
#include "core/forms/controls.h"
#include "core/forms/entrygrids.h"
#include "core/forms/entryhelpers.h"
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
#include "yeardata/schema/schema.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace vx {

using namespace admissions;

namespace {

const QString kTrimCaps = QStringLiteral("TrimCaps");
const QString kDate = QStringLiteral("Date");
const QString kFormTemp = QStringLiteral("FormTemp");
const QString kPhysicianKey = QStringLiteral("FormPhysician");
const QString kDayOrder = QStringLiteral("D");
const QString kTransferType = QStringLiteral("4");
const QString kRequiredColour = QStringLiteral("color: #0000c0;");
const QString kOptionalColour = QStringLiteral("color: black;");

// Grid columns: diagnoses (code, description, type, type description) and
// surgeries (code, description, date, surgeon, surgeon name).
enum { ColCode = 0, ColDescription = 1, ColType = 2, ColSurgeryDate = 2, ColSurgeon = 3 };

const QList<BilingualCaption>& captionTable() {
    static const QList<BilingualCaption> table{
        {"LabelInpatientName", QStringLiteral("Inpatient Name :"), QStringLiteral("ชื่อ-สกุล ผู้ป่วย :")},
        {"LabelCardInspireDate", QStringLiteral("Card Inspire Date :"),
         QStringLiteral("วันที่ออกบัตร :")},
        {"LabelCardExpireDate", QStringLiteral("Card Expire Date :"),
         QStringLiteral("วันที่บัตรหมดอายุ :")},
        {"LabelAdmitNo", QStringLiteral("Admit No. (AN) :"), QStringLiteral("เลขที่ผู้ป่วยใน (AN) :")},
        {"LabelOutDate", QStringLiteral("Out Date :"), QStringLiteral("วันที่ออกจากโรงพยาบาล :")},
        {"LabelNumberOfDays", QStringLiteral("Number of Days :"), QStringLiteral("รวมจำนวนวัน :")},
        {"LabelPhysicianPatientCode", QStringLiteral("Physician Code :"),
         QStringLiteral("แพทย์เจ้าของไข้ :")},
        {"LabelWard", QStringLiteral("Ward Code :"), QStringLiteral("รหัสหอผู้ป่วย :")},
        {"LabelDistributionStatus", QStringLiteral("Distribution Status :"),
         QStringLiteral("สถานภาพการจำหน่าย :")},
        {"LabelDistributionType", QStringLiteral("Distribution Type :"),
         QStringLiteral("ชนิดการจำหน่าย :")},
        {"LabelDiagnosis", QStringLiteral("Main Diagnosis Code"), QStringLiteral("โรคหลัก :")},
        {"LabelExtCause", QStringLiteral("Ext. Cause :"), QStringLiteral("Ext. Cause :")},
        {"LabelSubDiagnosis", QStringLiteral("Sub Diagnosis"), QStringLiteral("การวินิจฉัยโรครอง :")},
        {"LabelDiagnosisType", QStringLiteral("Diagnosis Type"), QStringLiteral("ประเภทของโรค")},
        {"LabelTypeDescription", QStringLiteral("Diagnosis Type Description"),
         QStringLiteral("รายละเอียดประเภทของโรค")},
        {"LabelMedicalServiceFee", QStringLiteral("Medical Service Fee"),
         QStringLiteral("รายการค่าบริการทางการแพทย์")},
        {"LabelSocialPaid", QStringLiteral("Social Paid"), QStringLiteral("ประกันสังคม")},
        {"LabelPatientPaid", QStringLiteral("Patient Paid"), QStringLiteral("ผู้ป่วยจ่าย")},
        {"LabelInsurancePaid", QStringLiteral("Insurance Paid"), QStringLiteral("พ.ร.บ.")},
        {"LabelOtherPaid", QStringLiteral("Other Paid"), QStringLiteral("อื่นๆ")},
        {"LabelTotal", QStringLiteral("Total :"), QStringLiteral("รวม :")},
        {"LabelNet", QStringLiteral("Net :"), QStringLiteral("รวมค่าใช้จ่ายทั้งหมด :")},
    };
    return table;
}

QDate dateIn(const QLineEdit* box) {
    return ParseDateText(box->text(), kDayOrder);
}

int wholeNumber(const QString& text) {
    return static_cast<int>(AmountSatang(text) / 100);
}

bool isCauseCode(const QString& code) {
    return code.startsWith(QLatin1Char('V')) || code.startsWith(QLatin1Char('W')) ||
           code.startsWith(QLatin1Char('X')) ||
           (code.startsWith(QLatin1Char('Y')) && code != QStringLiteral("Y83.0"));
}

// The focus bridge at either side of a page boundary.
class Sentinel : public QWidget {
public:
    using QWidget::QWidget;
};

}  // namespace

FrmInpatient::FrmInpatient(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmInpatient"));
    buildHeader();
    loadWindow();
}

QWidget* FrmInpatient::addSentinel(QWidget* parent, const QString& name, int last, int first) {
    auto* sentinel = new Sentinel(parent);
    sentinel->setObjectName(name);
    sentinel->setFocusPolicy(Qt::TabFocus);
    sentinel->setGeometry(0, 0, 1, 1);
    sentinel->installEventFilter(this);
    sentinels_.insert(sentinel, {last, first});
    return sentinel;
}

void FrmInpatient::buildHeader() {
    const int top = 840;
    header_.buildNumberRow(this, controls_, top, 2400);
    const int row3 = header_.buildRows(
        this, controls_, top + 390,
        {QStringLiteral("LabelInpatientName"), QStringLiteral("editInpatientName"), 4900});
    // The card's dates are kept to be saved, not shown.
    for (const char* caption : {"LabelCardInspireDate", "LabelCardExpireDate"})
        controls_.caption(this, QString::fromLatin1(caption), QRect())->setVisible(false);
    editCardInspireDate_ = controls_.value(this, QStringLiteral("editCardInspireDate"), QRect());
    editCardExpireDate_ = controls_.value(this, QStringLiteral("editCardExpireDate"), QRect());
    editCardInspireDate_->setVisible(false);
    editCardExpireDate_->setVisible(false);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabInpatient"));
    tabs_->setGeometry(TwipsRect(60, row3 + 420, 11760, 7605 - row3 - 480));
    tabs_->setFocusPolicy(Qt::NoFocus);
    QWidget* pages[4];
    for (QWidget*& page : pages) {
        page = new QWidget;
        tabs_->addTab(page, QString());
    }
    buildStayPage(pages[0]);
    buildDiagnosisPage(pages[1]);
    buildSurgeryPage(pages[2]);
    buildFeePage(pages[3]);
    connect(tabs_, &QTabWidget::tabBarClicked, this, [this](int page) {
        if (page == 3) fees_->setCurrentFeeRow(0);
        if (page == 2) grids_[1]->MoveRowPointer(0);
        const int targets[] = {FieldBirthDate, FieldMainDiagnosis, FieldSurgeryCode,
                               FieldSocialPaid};
        if (page >= 0 && page < 4) FocusField(targets[page]);
    });

    connectPick(header_.networkList, FieldNetworkHospital);
    connectPick(header_.patientList, FieldCard);
    header_.mainList->setEnabled(false);
}

void FrmInpatient::buildStayPage(QWidget* page) {
    const int captionLeft = 120;
    const int boxLeft = 2700;
    controls_.caption(page, QStringLiteral("LabelBirthDate"),
                      TwipsRect(captionLeft, 120, 2500, 315));
    editBirthDate_ =
        controls_.box(page, QStringLiteral("editBirthDate"), TwipsRect(boxLeft, 120, 1300, 315));
    btnDateList_[0] =
        controls_.pickButton(page, QStringLiteral("btnDateList_0"), TwipsRect(4020, 120, 300, 315));
    controls_.caption(page, QStringLiteral("LabelSex"), TwipsRect(4500, 120, 600, 315))
        ->setText(QStringLiteral("เพศ :"));
    sex_ = std::make_unique<SexOptions>(this, page, TwipsRect(5150, 120, 800, 315),
                                        TwipsRect(6000, 120, 800, 315));
    for (int i = 1; i <= 2; ++i)
        connect(sex_->option(i), &QRadioButton::clicked, this, [this] { setDirty(true); });

    controls_.caption(page, QStringLiteral("LabelHospitalNumber"),
                      TwipsRect(captionLeft, 510, 2500, 315));
    editHospitalNo_ =
        controls_.box(page, QStringLiteral("editHospitalNo"), TwipsRect(boxLeft, 510, 1600, 315));
    controls_.caption(page, QStringLiteral("LabelAdmitNo"), TwipsRect(4500, 510, 2300, 315));
    editAdmitNo_ =
        controls_.box(page, QStringLiteral("editAdmitNo"), TwipsRect(6900, 510, 1600, 315));

    controls_.caption(page, QStringLiteral("LabelAdmitDate"),
                      TwipsRect(captionLeft, 900, 2500, 315));
    editAdmitDate_ =
        controls_.box(page, QStringLiteral("editAdmitDate"), TwipsRect(boxLeft, 900, 1300, 315));
    btnDateList_[1] =
        controls_.pickButton(page, QStringLiteral("btnDateList_1"), TwipsRect(4020, 900, 300, 315));
    controls_.caption(page, QStringLiteral("LabelOutDate"), TwipsRect(4500, 900, 2300, 315));
    editOutDate_ =
        controls_.box(page, QStringLiteral("editOutDate"), TwipsRect(6900, 900, 1300, 315));
    btnDateList_[2] =
        controls_.pickButton(page, QStringLiteral("btnDateList_2"), TwipsRect(8220, 900, 300, 315));
    controls_.caption(page, QStringLiteral("LabelNumberOfDays"), TwipsRect(8700, 900, 1700, 315));
    editNumberOfDays_ =
        controls_.value(page, QStringLiteral("editNumberOfDays"), TwipsRect(10450, 900, 800, 315));

    const auto codeRow = [&](int y, const char* caption, const char* box, const char* button,
                             const char* name, QLineEdit*& boxOut, QLabel*& nameOut,
                             int nameWidth = 4500) {
        controls_.caption(page, QString::fromLatin1(caption), TwipsRect(captionLeft, y, 2500, 315));
        boxOut = controls_.box(page, QString::fromLatin1(box), TwipsRect(boxLeft, y, 1300, 315));
        QToolButton* pick =
            controls_.pickButton(page, QString::fromLatin1(button), TwipsRect(4020, y, 300, 315));
        nameOut =
            controls_.value(page, QString::fromLatin1(name), TwipsRect(4400, y, nameWidth, 315));
        return pick;
    };
    QToolButton* ward = codeRow(1290, "LabelWard", "editWardCode", "btnWardList", "editWardName",
                                editWardCode_, editWardName_);
    QToolButton* status = codeRow(1680, "LabelDistributionStatus", "editDistributionStatusCode",
                                  "btnDistributionStatusList", "editDistributionStatusName",
                                  editDistributionStatusCode_, editDistributionStatusName_);
    QToolButton* type = codeRow(2070, "LabelDistributionType", "editDistributionTypeCode",
                                "btnDistributionTypeList", "editDistributionTypeName",
                                editDistributionTypeCode_, editDistributionTypeName_);
    btnTransferToHospitalList_ =
        codeRow(2460, "LabelTransferToHospitalCode", "editTransferToHospitalCode",
                "btnTransferToHospitalList", "editTransferToHospitalName",
                editTransferToHospitalCode_, editTransferToHospitalName_, 3900);
    labelTransfer_ = controls_.label(QStringLiteral("LabelTransferToHospitalCode"));
    // The hospital type stands as in the header, where its caption has room.
    controls_.caption(page, QStringLiteral("LabelTransferToHoapitalType"),
                      TwipsRect(8400, 2460, 1650, 315));
    editTransferToHospitalType_ = controls_.value(
        page, QStringLiteral("editTransferToHospitalType"), TwipsRect(10050, 2460, 1000, 315));
    QToolButton* physician = codeRow(2850, "LabelPhysicianPatientCode", "editPhysicianPatientCode",
                                     "btnPhysicianPatientList", "editPhysicianPatientName",
                                     editPhysicianPatientCode_, editPhysicianPatientName_);
    addSentinel(page, QStringLiteral("SwitchTab_Main"), FieldPhysician, FieldMainDiagnosis);

    connectPick(ward, FieldWard);
    connectPick(status, FieldDistributionStatus);
    connectPick(type, FieldDistributionType);
    connectPick(btnTransferToHospitalList_, FieldTransfer);
    connectPick(physician, FieldPhysician);
    for (int i = 0; i < 3; ++i)
        connect(btnDateList_[i], &QToolButton::clicked, this, [this, i] { pickDate(i); });
}

void FrmInpatient::buildRowButtons(QWidget* parent, int grid, const QPoint& at) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("FrameButton_%1").arg(grid));
    frame->setGeometry(at.x(), at.y(), TwipsToPixels(420), TwipsToPixels(1300));
    const QList<std::tuple<QString, QString, QString>> buttons{
        {QStringLiteral("BtnAddRow"), QStringLiteral("+"), QStringLiteral("Add New Row")},
        {QStringLiteral("BtnInstRow"), QStringLiteral("↳"), QStringLiteral("Insert New Row")},
        {QStringLiteral("BtnDelRow"), QStringLiteral("−"), QStringLiteral("Delete Current Row")}};
    for (int i = 0; i < buttons.size(); ++i) {
        const auto& [name, text, tip] = buttons.at(i);
        auto* button = new QToolButton(frame);
        button->setObjectName(name + QStringLiteral("_%1").arg(grid));
        button->setText(text);
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(TwipsRect(30, 30 + i * 420, 360, 360));
        connect(button, &QToolButton::clicked, this, [this, grid, i] {
            if (i == 0)
                AddRow(grid);
            else if (i == 1)
                InsertRow(grid);
            else
                DeleteRow(grid);
        });
    }
}

void FrmInpatient::buildDiagnosisPage(QWidget* page) {
    // Shift+Tab from the page's first field goes back to the previous page.
    addSentinel(page, QStringLiteral("SwitchTabBack_0"), FieldPhysician, FieldMainDiagnosis);
    controls_.caption(page, QStringLiteral("LabelDiagnosis"), TwipsRect(120, 120, 2000, 315));
    editMainDiagnosisCode_ = controls_.box(page, QStringLiteral("editMainDiagnosisCode"),
                                           TwipsRect(2200, 120, 1200, 315));
    QToolButton* mainList = controls_.pickButton(page, QStringLiteral("btnMainDiagnosisList"),
                                                 TwipsRect(3420, 120, 300, 315));
    editMainDescription_ = controls_.value(page, QStringLiteral("editMainDescription"),
                                           TwipsRect(3800, 120, 7200, 315));
    controls_.caption(page, QStringLiteral("LabelExtCause"), TwipsRect(120, 510, 2000, 315));
    editExtCauseCode_ =
        controls_.box(page, QStringLiteral("editExtCauseCode"), TwipsRect(2200, 510, 1200, 315));
    QToolButton* causeList =
        controls_.pickButton(page, QStringLiteral("btnCauseList"), TwipsRect(3420, 510, 300, 315));
    editCauseDescription_ = controls_.value(page, QStringLiteral("editCauseDescription"),
                                            TwipsRect(3800, 510, 7200, 315));
    connectPick(mainList, FieldMainDiagnosis);
    connectPick(causeList, FieldExtCause);

    controls_.caption(page, QStringLiteral("LabelSubDiagnosis"), TwipsRect(120, 900, 3000, 255));
    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("FrameDiagnosis"));
    frame->setGeometry(TwipsRect(540, 1160, 11100, 2300));
    controls_.caption(frame, QStringLiteral("LabelDiagnosisCode"), TwipsRect(555, 200, 1200, 255));
    controls_.caption(frame, QStringLiteral("LabelDescription"), TwipsRect(1755, 200, 3500, 255));
    controls_.caption(frame, QStringLiteral("LabelDiagnosisType"), TwipsRect(5655, 200, 1500, 255));
    controls_.caption(frame, QStringLiteral("LabelTypeDescription"),
                      TwipsRect(7155, 200, 2600, 255));
    grids_[0] =
        new RowGrid(this, 0,
                    {{QStringLiteral("editDiagnosisCode"), 1200, true, kTrimCaps, {}, 8},
                     {QStringLiteral("editDescription"), 3900, false, kTrimCaps, {}, 0},
                     {QStringLiteral("editDiagnosisType"), 1500, true, kTrimCaps, {}, 5},
                     {QStringLiteral("editTypeDescription"), 2820, false, kTrimCaps, {}, 0}},
                    {4, 405, true, false, false, false, true}, frame);
    grids_[0]->move(0, TwipsToPixels(60));
    buildRowButtons(page, 0, QPoint(TwipsToPixels(60), TwipsToPixels(1700)));
}

void FrmInpatient::buildSurgeryPage(QWidget* page) {
    addSentinel(page, QStringLiteral("SwitchTabBack_1"), FieldDiagnosisType, FieldSurgeryCode);
    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("FrameSurgery"));
    // The grid stands lower than the diagnoses' to leave room above its border
    // for the first line of the physician's caption: the Thai one is wider than
    // its column. The other headings stand beside its second line.
    const int shift = 240;
    frame->setGeometry(TwipsRect(540, 120, 11100, 2400 + shift));
    const int head = 60 + shift + 15;
    controls_.caption(frame, QStringLiteral("LabelSurgeryCode"), TwipsRect(555, head, 1200, 255));
    controls_.caption(frame, QStringLiteral("LabelSergeryDescription"),
                      TwipsRect(1755, head, 3200, 255));
    controls_.caption(frame, QStringLiteral("LabelSurgeryDate"), TwipsRect(5155, head, 1400, 255));
    controls_
        .caption(frame, QStringLiteral("LabelPhysicianCode"),
                 TwipsRect(6555, 0, 1400, 2 * (60 + shift)))
        ->setWordWrap(true);
    controls_.caption(frame, QStringLiteral("LabelPhysicianName"),
                      TwipsRect(7955, head, 2200, 255));
    grids_[1] =
        new RowGrid(this, 1,
                    {{QStringLiteral("editSurgeryCode"), 1200, true, kTrimCaps, {}, 8},
                     {QStringLiteral("editSurgeryDescription"), 3400, false, kTrimCaps, {}, 0},
                     {QStringLiteral("editSurgeryDate"), 1400, true, kDate, {}, 10},
                     {QStringLiteral("editPhysicianCode"), 1400, true, kTrimCaps, {}, 15},
                     {QStringLiteral("editPhysicianName"), 2305, false, kTrimCaps, {}, 0}},
                    {4, 405, true, false, false, false, true}, frame);
    grids_[1]->move(0, TwipsToPixels(60 + shift));
    buildRowButtons(page, 1, QPoint(TwipsToPixels(60), TwipsToPixels(660 + shift)));

    for (int g = 0; g < 2; ++g) {
        grids_[g]->lookup = [this, g](int row, int column) { lookUpCell(g, row, column); };
        // The grid's bridge after its last cell opens the next page.
        grids_[g]->switchTab()->installEventFilter(this);
        sentinels_.insert(grids_[g]->switchTab(),
                          g == 0 ? std::pair{int(FieldDiagnosisType), int(FieldSurgeryCode)}
                                 : std::pair{int(FieldSurgeon), int(FieldSocialPaid)});
        const QList<std::pair<int, QString>> picks =
            g == 0
                ? QList<std::pair<int, QString>>{{ColCode, QStringLiteral("btnDiagnosisList")},
                                                 {ColType, QStringLiteral("btnDiagnosisTypeList")}}
                : QList<std::pair<int, QString>>{
                      {ColCode, QStringLiteral("btnSurgeryList")},
                      {ColSurgeryDate, QStringLiteral("btnSugeryDateList")},
                      {ColSurgeon, QStringLiteral("btnPhysicianList")}};
        for (const auto& [column, name] : picks)
            for (int line = 0; line < 4; ++line) {
                QToolButton* button = MakeCellPickButton(grids_[g], column, line, name);
                const int c = column;
                connect(button, &QToolButton::clicked, this, [this, g, c, line] {
                    if (g == 1 && c == ColSurgeryDate)
                        pickSurgeryDate(line);
                    else
                        pickCell(g, c, line);
                });
            }
    }
}

void FrmInpatient::buildFeePage(QWidget* page) {
    addSentinel(page, QStringLiteral("SwitchTabBack_2"), FieldSurgeon, FieldSocialPaid);
    FeeGridOptions options;
    options.payers = {
        {QStringLiteral("editSocialPaid"), QStringLiteral("editTotalSocialPaid"),
         QStringLiteral("LabelSocialPaid"), 1, QStringLiteral("question")},
        {QStringLiteral("editPatientPaid"), QStringLiteral("editTotalPatientPaid"),
         QStringLiteral("LabelPatientPaid"), 2, QStringLiteral("information")},
        {QStringLiteral("editInsurancePaid"), QStringLiteral("editTotalInsurancePaid"),
         QStringLiteral("LabelInsurancePaid"), 3, QStringLiteral("question")},
        {QStringLiteral("editOtherPaid"), QStringLiteral("editTotalOtherPaid"),
         QStringLiteral("LabelOtherPaid"), 4, QStringLiteral("information")}};
    options.rows = kFeeRows;
    options.visibleRows = 9;
    options.lastRowOnlyColumn = 1;
    // Room for the words of the day rows.
    options.captionWidthTwips = 5820;
    options.dayRows = {
        {kIcuRow, QStringLiteral("editNumberOfPatient"), QStringLiteral("editPatientService")},
        {kRoomRow, QStringLiteral("editNumberOfRoom"), QStringLiteral("editRoomService")}};
    options.watchedTotal = 0;
    options.watchedPrefix = QStringLiteral("ค่าใช้จ่ายประกันสังคม รวม : ");
    options.watchedSuffix = QStringLiteral("  บาท");
    fees_ = new FeeGrid(this, options, page);
    fees_->move(TwipsToPixels(60), TwipsToPixels(60));
    QStringList design(kFeeRows);
    design[kIcuRow] = QStringLiteral("ค่าบริการห้องผู้ป่วยหนัก");
    design[kRoomRow] = QStringLiteral("ค่าห้องและอาหาร");
    fees_->setRowCaptions(design);
    // The day rows read "count ... days, per day ... baht" between their boxes.
    for (int d = 0; d < 2; ++d) {
        const QRect days = fees_->daysBox(d)->geometry();
        const QRect rate = fees_->rateBox(d)->geometry();
        QWidget* frame = fees_->daysBox(d)->parentWidget();
        const QList<std::pair<QString, QRect>> words{
            {QStringLiteral("จำนวน"), QRect(days.left() - TwipsToPixels(600), days.top(),
                                            TwipsToPixels(580), days.height())},
            {QStringLiteral("วัน  วันละ"),
             QRect(days.right() + 4, days.top(), rate.left() - days.right() - 6, days.height())},
            {QStringLiteral("บาท"),
             QRect(rate.right() + 4, rate.top(), TwipsToPixels(400), rate.height())}};
        for (int i = 0; i < words.size(); ++i) {
            QLabel* word = MakeLabel(frame, QStringLiteral("LabelDays%1_%2").arg(d).arg(i),
                                     words.at(i).second);
            word->setText(words.at(i).first);
        }
    }
    for (const char* name : {"LabelMedicalServiceFee", "LabelSocialPaid", "LabelPatientPaid",
                             "LabelInsurancePaid", "LabelOtherPaid", "LabelTotal", "LabelNet"})
        if (auto* label = fees_->findChild<QLabel*>(QString::fromLatin1(name)))
            controls_.keep(QString::fromLatin1(name), label);
}

void FrmInpatient::PlaceWindow() {
    resize(TwipsToPixels(11925), TwipsToPixels(7605));
    move(0, 0);
}

void FrmInpatient::InitFieldIds() {
    NextControlNumber(0);
    bindField(header_.mainCode, FieldMainHospital, kTrimCaps);
    const QList<std::pair<QLineEdit*, QString>> header{{header_.networkCode, kTrimCaps},
                                                       {header_.cardNo, kTrimCaps},
                                                       {editHospitalNo_, kTrimCaps},
                                                       {editBirthDate_, kDate},
                                                       {editAdmitNo_, kTrimCaps},
                                                       {editAdmitDate_, kDate},
                                                       {editOutDate_, kDate},
                                                       {editWardCode_, kTrimCaps},
                                                       {editPhysicianPatientCode_, kTrimCaps},
                                                       {editDistributionStatusCode_, kTrimCaps},
                                                       {editDistributionTypeCode_, kTrimCaps},
                                                       {editTransferToHospitalCode_, kTrimCaps},
                                                       {editMainDiagnosisCode_, kTrimCaps},
                                                       {editExtCauseCode_, kTrimCaps}};
    for (const auto& [box, keyword] : header) bindField(box, NextControlNumber(1), keyword);
    grids_[0]->takeFieldIds();
    grids_[1]->takeFieldIds();
    fees_->takeFieldIds();
}

void FrmInpatient::SetCaptions() {
    RecordWindow::SetCaptions();
    if (state().isAgency())
        if (QAction* button = ToolbarButton(toolbarMenu(), 3)) button->setVisible(false);
    const bool english = state().LanguageFlag == 0;
    controls_.apply(PatientEntryCaptions(), english);
    controls_.apply(captionTable(), english);
    setWindowTitle(english ? QStringLiteral("Inpatient")
                           : QStringLiteral("บันทึกผู้ป่วยใน คลีนิค และการเงิน"));
    const QStringList pages =
        english ? QStringList{QStringLiteral("Main"), QStringLiteral("Diagnosis"),
                              QStringLiteral("Surgery"), QStringLiteral("Service Fee")}
                : QStringList{QStringLiteral("บันทึกผู้ป่วย"), QStringLiteral("การวินิจฉัยโรค"),
                              QStringLiteral("การผ่าตัดหัตถการ"), QStringLiteral("การเงิน")};
    for (int i = 0; i < 4; ++i) tabs_->setTabText(i, pages.at(i));
    // Required fields are shown in blue.
    controls_.setStyle({"LabelMainHospitalCode", "LabelNetworkHospitalCode", "LabelCardNo",
                        "LabelHospitalNumber", "LabelBirthDate", "LabelAdmitNo", "LabelAdmitDate",
                        "LabelOutDate", "LabelPhysicianPatientCode", "LabelWard",
                        "LabelDistributionStatus", "LabelDistributionType", "LabelDiagnosis"},
                       kRequiredColour);
    NameFeeRows(fees_, QStringLiteral("MedicalServiceFee"), QStringLiteral("MedicalServiceFeeCode"),
                true);
}

void FrmInpatient::SetFieldLengths() {
    const auto length = [](const char* column) {
        return schema::columnTextLength(QStringLiteral("InpatientHdr"),
                                        QString::fromLatin1(column));
    };
    header_.mainCode->setMaxLength(length("MainHospitalCode"));
    header_.networkCode->setMaxLength(length("SubHospitalCode"));
    editHospitalNo_->setMaxLength(length("HN"));
    editAdmitNo_->setMaxLength(length("AN"));
    // A longer card number could not be stored.
    header_.cardNo->setMaxLength(length("IDCardNumber"));
}

void FrmInpatient::ResetForm() {
    header_.clear();
    for (QLineEdit* box : {editHospitalNo_, editBirthDate_, editAdmitNo_, editAdmitDate_,
                           editOutDate_, editWardCode_, editPhysicianPatientCode_,
                           editDistributionStatusCode_, editDistributionTypeCode_,
                           editTransferToHospitalCode_, editMainDiagnosisCode_, editExtCauseCode_})
        box->clear();
    for (QLabel* label : {editCardInspireDate_, editCardExpireDate_, editNumberOfDays_,
                          editPhysicianPatientName_, editWardName_, editDistributionStatusName_,
                          editDistributionTypeName_, editMainDescription_, editCauseDescription_,
                          editTransferToHospitalName_, editTransferToHospitalType_})
        label->clear();
    grids_[0]->Reset();
    grids_[1]->Reset();
    fees_->Reset();
    applyEditionPresets();
    sex_->show(QString(), false);
    tabs_->setCurrentIndex(0);
    setTransferOpen(false);
    causeRequired_ = false;
    setDirty(false);
}

void FrmInpatient::applyEditionPresets() {
    header_.fillOwnHospitals(OwnMainCode::FromMainHospitalList);
    header_.openForEdition({editHospitalNo_, editAdmitNo_});
    if (state().isAgency())
        if (QAction* button = ToolbarButton(toolbarMenu(), 3)) button->setVisible(false);
    firstField_ = state().isMain()      ? FieldNetworkHospital
                  : state().isNetwork() ? FieldCard
                                        : FieldBirthDate;
    setCurrentFieldId(firstField_);
}

// Only a transfer discharge names the hospital the patient went to.
void FrmInpatient::setTransferOpen(bool open) {
    editTransferToHospitalCode_->setReadOnly(!open);
    btnTransferToHospitalList_->setEnabled(open);
    labelTransfer_->setStyleSheet(open ? kRequiredColour : kOptionalColour);
    if (open) return;
    editTransferToHospitalCode_->clear();
    editTransferToHospitalName_->clear();
    editTransferToHospitalType_->clear();
}

// The long-stay warning follows the label, when a field just left changed it.
void FrmInpatient::setStay(const QString& text) {
    if (editNumberOfDays_->text() == text) return;
    editNumberOfDays_->setText(text);
    if (!isChanged() || text.isEmpty()) return;
    const int days = text.toInt();
    if (days > 180 || days < 0)
        PlatformMessageBox(QStringLiteral("ระยะเวลาการรักษารวม : ") + text + QStringLiteral("  วัน"),
                           QStringLiteral("ZRN"), QStringLiteral("question"));
}

void FrmInpatient::FocusField(int fieldId) {
    if (fieldId < FieldMainHospital || fieldId > FieldRoomRate) return;
    const int page = fieldId <= FieldTransfer        ? 0
                     : fieldId <= FieldDiagnosisType ? 1
                     : fieldId <= FieldSurgeon       ? 2
                                                     : 3;
    whileMovingFocus([this, page] { tabs_->setCurrentIndex(page); });
    RecordWindow::FocusField(fieldId);
}

bool FrmInpatient::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && event->type() == QEvent::FocusIn && sentinels_.contains(widget)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        const auto [last, first] = sentinels_.value(widget);
        // From the page's last field the next page opens; from anywhere else
        // the focus goes back to the last field of the page before.
        if (currentFieldId() == last) {
            FocusField(first);
            return true;
        }
        if (dynamic_cast<Sentinel*>(widget)) {
            FocusField(last);
            return true;
        }
        return false;  // the grid's own bridge goes to its row's last cell
    }
    return RecordWindow::eventFilter(watched, event);
}

// ---- the record ----

AdmissionKey FrmInpatient::screenKey() const {
    return header_.key();
}

AdmissionScreen FrmInpatient::screen() const {
    AdmissionScreen s;
    s.mainHospitalCode = header_.mainCode->text();
    s.subHospitalCode = header_.networkCode->text();
    s.idCardNumber = header_.cardNo->text();
    s.hn = editHospitalNo_->text();
    s.birthDate = editBirthDate_->text();
    s.sexChosen = sex_->chosen();
    s.an = editAdmitNo_->text();
    s.admitDate = editAdmitDate_->text();
    s.outDate = editOutDate_->text();
    s.physicianCode = editPhysicianPatientCode_->text();
    s.wardCode = editWardCode_->text();
    s.statusCode = editDistributionStatusCode_->text();
    s.typeCode = editDistributionTypeCode_->text();
    s.transferTo = editTransferToHospitalCode_->text();
    s.transferOpen = !editTransferToHospitalCode_->isReadOnly();
    s.mainDiagnosis = editMainDiagnosisCode_->text();
    s.causeCode = editExtCauseCode_->text();
    s.causeRequired = causeRequired_;
    s.numberOfDays = editNumberOfDays_->text();
    s.icuDays = fees_->daysBox(0)->text();
    s.roomDays = fees_->daysBox(1)->text();
    for (int c = 0; c < 4; ++c) {
        s.icuAmounts << fees_->amountText(kIcuRow, c);
        s.roomAmounts << fees_->amountText(kRoomRow, c);
    }
    s.socialTotal = fees_->totalLabel(0)->text();
    for (int row = 0; row < grids_[0]->rowCount(); ++row) {
        s.diagnosisCodes << grids_[0]->cell(row, ColCode);
        s.diagnosisTypes << grids_[0]->cell(row, ColType);
    }
    for (int row = 0; row < grids_[1]->rowCount(); ++row) {
        s.surgeryCodes << grids_[1]->cell(row, ColCode);
        s.surgeryDates << grids_[1]->cell(row, ColSurgeryDate);
        s.surgeons << grids_[1]->cell(row, ColSurgeon);
    }
    return s;
}

AdmissionRecord FrmInpatient::recordFromScreen() const {
    AdmissionRecord r;
    r.key = screenKey();
    r.hospitalType = header_.hospitalType->text();
    r.hn = editHospitalNo_->text();
    r.sex = sex_->code();
    r.name = header_.patientName->text();
    r.cardStartDate = ParseDateText(editCardInspireDate_->text(), kDayOrder);
    r.cardExpiryDate = ParseDateText(editCardExpireDate_->text(), kDayOrder);
    r.birthDate = dateIn(editBirthDate_);
    r.an = editAdmitNo_->text();
    r.admitDate = dateIn(editAdmitDate_);
    r.outDate = dateIn(editOutDate_);
    r.numberOfDays = wholeNumber(editNumberOfDays_->text());
    r.doctorCode = editPhysicianPatientCode_->text();
    r.wardCode = editWardCode_->text();
    r.statusCode = editDistributionStatusCode_->text();
    r.typeCode = editDistributionTypeCode_->text();
    r.transferTo = editTransferToHospitalCode_->text();
    r.mainDiagnosis = editMainDiagnosisCode_->text();
    r.causeCode = editExtCauseCode_->text();
    for (int row = 0; row < grids_[0]->rowCount(); ++row)
        r.diagnoses.append(
            {grids_[0]->cell(row, ColCode), QString(), grids_[0]->cell(row, ColType), QString()});
    for (int row = 0; row < grids_[1]->rowCount(); ++row)
        r.surgeries.append({grids_[1]->cell(row, ColCode), QString(),
                            ParseDateText(grids_[1]->cell(row, ColSurgeryDate), kDayOrder),
                            grids_[1]->cell(row, ColSurgeon), QString()});
    for (int i = 0; i < kFeeRows; ++i) {
        r.charges[i] = {fees_->amountSatang(i, 0), fees_->amountSatang(i, 1),
                        fees_->amountSatang(i, 2), fees_->amountSatang(i, 3)};
        r.feeCodes << fees_->rowCode(i);
    }
    r.icuDays = wholeNumber(fees_->daysBox(0)->text());
    r.icuRate = AmountSatang(fees_->rateBox(0)->text());
    r.roomDays = wholeNumber(fees_->daysBox(1)->text());
    r.roomRate = AmountSatang(fees_->rateBox(1)->text());
    r.totalSocial = fees_->totalSatang(0);
    r.totalPatient = fees_->totalSatang(1);
    r.totalInsurance = fees_->totalSatang(2);
    r.totalOthers = fees_->totalSatang(3);
    r.grandTotal = fees_->netSatang();
    return r;
}

void FrmInpatient::showRefusal(const AdmissionRefusal& refusal) {
    if (refusal.grid >= 0) BringRowIntoView(grids_[refusal.grid], refusal.row);
    if (refusal.feeRow >= 0) fees_->setCurrentFeeRow(refusal.feeRow);
    ShowMessage(BoxOk, refusal.message.english, refusal.message.thai);
}

bool FrmInpatient::SaveRecord(int& fieldId) {
    std::optional<AdmissionRefusal> refusal = ValidateAdmission(screen());
    if (refusal) {
        showRefusal(*refusal);
        fieldId = refusal->field;
        return false;
    }
    AdmissionRecord record = recordFromScreen();
    if (SaveAdmission(record) != SaveOutcome::Saved) return false;
    setDirty(false);
    return true;
}

void FrmInpatient::showRecord(const AdmissionRecord& r) {
    header_.showKey(r.key);
    header_.mainName->setText(r.mainHospitalName);
    header_.networkName->setText(r.subHospitalName);
    header_.hospitalType->setText(r.hospitalType);
    editHospitalNo_->setText(r.hn);
    header_.patientName->setText(r.name);
    sex_->show(r.sex, true);
    editCardInspireDate_->setText(ToShortDateText(r.cardStartDate));
    editCardExpireDate_->setText(ToShortDateText(r.cardExpiryDate));
    editBirthDate_->setText(ToShortDateText(r.birthDate));
    editAdmitNo_->setText(r.an);
    editAdmitDate_->setText(ToShortDateText(r.admitDate));
    editOutDate_->setText(ToShortDateText(r.outDate));
    setStay(QString::number(r.numberOfDays));
    editPhysicianPatientCode_->setText(r.doctorCode);
    editPhysicianPatientName_->setText(r.doctorName);
    editWardCode_->setText(r.wardCode);
    editWardName_->setText(r.wardName);
    editDistributionStatusCode_->setText(r.statusCode);
    editDistributionStatusName_->setText(r.statusName);
    editDistributionTypeCode_->setText(r.typeCode);
    editDistributionTypeName_->setText(r.typeName);
    fees_->setTotals({SatangToAmount(r.totalSocial), SatangToAmount(r.totalPatient),
                      SatangToAmount(r.totalInsurance), SatangToAmount(r.totalOthers)},
                     SatangToAmount(r.grandTotal));
    const bool transfer = r.typeCode == kTransferType;
    setTransferOpen(transfer);
    if (transfer) {
        editTransferToHospitalCode_->setText(r.transferTo);
        leaveTransferHospital();
    }
}

void FrmInpatient::LoadTransaction() {
    const AdmissionKey key = screenKey();
    AdmissionRecord r;
    bool found = false;
    if (!RunWriteStep([&] { found = LoadAdmission(key, r); })) return;
    // The stored admission replaces the whole screen, never mixes with what was typed.
    ResetForm();
    header_.showKey(key);
    if (found) showRecord(r);
    if (r.hasDiagnosisRows) {
        editMainDiagnosisCode_->setText(r.mainDiagnosis);
        editMainDescription_->setText(r.mainDescription);
        editExtCauseCode_->setText(r.causeCode);
        editCauseDescription_->setText(r.causeDescription);
        causeRequired_ = r.mainDiagnosis.startsWith(QLatin1Char('T')) ||
                         r.mainDiagnosis.startsWith(QLatin1Char('S'));
        QList<QStringList> rows;
        for (const AdmissionDiagnosis& d : r.diagnoses)
            rows.append({d.code, d.description, d.typeCode, d.typeDescription});
        grids_[0]->LoadRows(rows);
    }
    if (r.hasSurgeryRows) {
        QList<QStringList> rows;
        for (const AdmissionSurgery& s : r.surgeries)
            rows.append(
                {s.code, s.description, ToShortDateText(s.date), s.physicianCode, s.physicianName});
        grids_[1]->LoadRows(rows);
    }
    if (r.hasChargeRows) {
        for (int i = 0; i < kFeeRows; ++i) {
            const AdmissionCharge& c = r.charges.at(i);
            const qint64 amounts[] = {c.social, c.patient, c.insurance, c.others};
            for (int col = 0; col < 4; ++col)
                fees_->setAmount(i, col, SatangToAmount(amounts[col]));
        }
        fees_->setDays(0, r.icuDays);
        fees_->setRate(0, SatangToAmount(r.icuRate));
        fees_->setDays(1, r.roomDays);
        fees_->setRate(1, SatangToAmount(r.roomRate));
    }
    header_.lockKey();
    setDirty(false);
}

void FrmInpatient::ListRecords() {
    const QStringList fields{QStringLiteral("TransactionNumber"),
                             QStringLiteral("SubHospitalCode"),
                             QStringLiteral("SubHospitalName"),
                             QStringLiteral("IDCardNumber"),
                             QStringLiteral("Name"),
                             QStringLiteral("HN"),
                             QStringLiteral("AN"),
                             QStringLiteral("AdmitDate"),
                             QStringLiteral("OutDate"),
                             QStringLiteral("MainHospitalCode")};
    const QList<QStringList> captions{
        {QStringLiteral("No."), QStringLiteral("ลำดับที่")},
        {QStringLiteral("Service Hospital Code"), QStringLiteral("รหัสรพ. ที่ให้บริการ")},
        {QStringLiteral("Service Hospital Name"), QStringLiteral("ชื่อรพ. ที่ให้บริการ")},
        {QStringLiteral("ID Card Number"), QStringLiteral("เลขบัตรประชาชน")},
        {QStringLiteral("Patient Name"), QStringLiteral("ชื่อผู้ป่วย")},
        {QStringLiteral("HN"), QStringLiteral("เลขที่ รพ. HN")},
        {QStringLiteral("AN"), QStringLiteral("เลขที่ผู้ป่วย AN")},
        {QStringLiteral("Admit Date"), QStringLiteral("วันที่เข้ารักษา")},
        {QStringLiteral("Out Date"), QStringLiteral("วันที่ออก")},
        {QStringLiteral("Main Hospital Code"), QStringLiteral("รหัส รพ.หลัก")}};
    QVariantList row;
    QString answer;
    if (!RunRecordList({AdmissionListSql(), fields, captions}, this, toolbarMenu(), row, answer))
        return;
    if (answer != kPickOk) return;
    header_.trNo->setText(row.value(0).toString());
    header_.networkCode->setText(row.value(1).toString());
    header_.cardNo->setText(row.value(3).toString());
    header_.mainCode->setText(row.value(9).toString());
    LoadTransaction();
    setCurrentFieldId(FieldBirthDate);
}

void FrmInpatient::DeleteRecord() {
    const BilingualText& ask = state().MsgConfirmDelete;
    if (ShowMessage(BoxYesNo, ask.english, ask.thai) != kResultYes) return;
    if (!DeleteAdmission(screenKey(), formKey())) return;
    ResetForm();
}

// ---- grid commands ----

void FrmInpatient::setupGridBar(RowGrid* g) {
    const bool eventsOn = state().ScrollEventsOn;
    state().ScrollEventsOn = false;
    SetupRecordScrollBar(g->scrollBar(), g->visibleRows(), g->rowCount());
    state().ScrollEventsOn = eventsOn;
}

void FrmInpatient::AddRow(int grid) {
    commitPendingField();
    RowGrid* g = grids_[grid];
    if (!g->IsRowEmpty(g->rowCount() - 1)) {
        g->ResizeRows(g->rowCount() + 1);
        setupGridBar(g);
    }
    const int visible = g->visibleRows();
    const bool scrolled = g->rowCount() > visible;
    g->MoveRowPointer(scrolled ? visible - 1 : g->rowCount() - 1);
    g->SetTopRow(scrolled ? g->rowCount() - visible : 0);
    g->PaintRows(0, visible - 1);
    FocusField(grid == 0 ? FieldDiagnosisCode : FieldSurgeryCode);
}

void FrmInpatient::InsertRow(int grid) {
    commitPendingField();
    RowGrid* g = grids_[grid];
    const int row = g->topRow() + g->pointerRow();
    if (!g->IsRowEmpty(row)) {
        g->ResizeRows(g->rowCount() + 1);
        g->ShiftRows(row, g->rowCount() - 1, 1);
        g->PaintRows(g->pointerRow(), g->visibleRows() - 1);
        setupGridBar(g);
    }
    FocusField(grid == 0 ? FieldDiagnosisCode : FieldSurgeryCode);
}

void FrmInpatient::DeleteRow(int grid) {
    commitPendingField();
    RowGrid* g = grids_[grid];
    const int row = g->topRow() + g->pointerRow();
    if (g->rowCount() == 1) {
        g->ClearRows(0, 0);
    } else {
        g->ShiftRows(row, g->rowCount() - 1, -1);
        g->ResizeRows(g->rowCount() - 1);
        setupGridBar(g);
        if (row >= g->rowCount()) {
            if (g->topRow() > 0)
                g->SetTopRow(g->topRow() - 1);
            else
                g->MoveRowPointer(g->pointerRow() - 1);
        }
    }
    setDirty(true);
    g->PaintRows(0, g->visibleRows() - 1);
    FocusField(grid == 0 ? FieldDiagnosisCode : FieldSurgeryCode);
}

// ---- field rules ----

void FrmInpatient::FieldLeft(int fieldId) {
    switch (fieldId) {
        case FieldNetworkHospital:
            leaveNetworkHospital();
            break;
        case FieldCard:
            leaveCard();
            break;
        case FieldHn:
            leaveKeyText(editHospitalNo_);
            break;
        case FieldAn:
            leaveKeyText(editAdmitNo_);
            break;
        case FieldBirthDate:
            leaveBirthDate();
            break;
        case FieldAdmitDate:
            leaveStayDate(false);
            break;
        case FieldOutDate:
            leaveStayDate(true);
            break;
        case FieldWard:
        case FieldPhysician:
            if (isChanged()) leaveCode(fieldId);
            break;
        case FieldDistributionStatus:
            leaveCode(fieldId);
            break;
        case FieldDistributionType:
            leaveDistributionType();
            break;
        case FieldTransfer:
            leaveTransferHospital();
            break;
        case FieldMainDiagnosis:
            leaveMainDiagnosis();
            break;
        case FieldExtCause:
            leaveExtCause();
            break;
        default:
            break;
    }
}

void FrmInpatient::leaveNetworkHospital() {
    // A code not found is kept as typed, and still matched against the saved
    // admissions like any other change of the key.
    if (!LookUpHospital(header_.networkCode, header_.networkName, header_.hospitalType)) return;
    if (checkDuplicate()) return;
    header_.networkCode->clear();
    header_.networkName->clear();
    header_.hospitalType->clear();
}

void FrmInpatient::leaveCard() {
    if (!isChanged()) return;
    const auto clearPatient = [this](bool card) {
        if (card) header_.cardNo->clear();
        header_.patientName->clear();
        editCardInspireDate_->clear();
        editCardExpireDate_->clear();
        editBirthDate_->clear();
        sex_->show(QString(), false);
    };
    if (!checkDuplicate()) return clearPatient(true);
    if (duplicateLoaded_) return;
    QVariantList row;
    bool found = false;
    // The formatted number, bound: what the box shows is what is looked up.
    if (!ReadFirstRow(QStringLiteral("SELECT PrefixName, Name, LastName, CardStartDate, "
                                     "CardExpiryDate, BirthDate, Sex FROM Patient WHERE "
                                     "IDCardNumber = ?"),
                      {header_.cardNo->text()}, row, found))
        return;
    if (!found) return clearPatient(true);
    QStringList parts;
    for (int i = 0; i < 3; ++i)
        if (!row.value(i).toString().trimmed().isEmpty())
            parts << row.value(i).toString().trimmed();
    header_.patientName->setText(parts.join(QLatin1Char(' ')));
    editCardInspireDate_->setText(ToShortDateText(row.value(3)));
    editCardExpireDate_->setText(ToShortDateText(row.value(4)));
    editBirthDate_->setText(ToShortDateText(row.value(5)));
    sex_->show(row.value(6).toString(), true);
}

void FrmInpatient::leaveKeyText(QLineEdit* box) {
    if (!checkDuplicate()) box->clear();
}

void FrmInpatient::leaveBirthDate() {
    if (editBirthDate_->text().isEmpty()) return;
    const QDate born = dateIn(editBirthDate_);
    // The patient is 15 within the service year, or the date is not kept.
    if (!born.isValid() || born.year() + 15 > state().ServiceYearNumber) editBirthDate_->clear();
}

void FrmInpatient::leaveStayDate(bool outDate) {
    QLineEdit* left = outDate ? editOutDate_ : editAdmitDate_;
    if (outDate && !left->text().isEmpty() && dateIn(left).year() != state().ServiceYearNumber) {
        left->clear();
        setStay(QString());
        PlatformMessageBox(
            QStringLiteral("วันที่ออกจากโรงพยาบาลต้องอยู่ในปีที่ให้บริการ ") + state().CurrentServiceYear,
            QString(), QStringLiteral("information"));
    }
    const QDate admit = dateIn(editAdmitDate_);
    const QDate out = dateIn(editOutDate_);
    if (admit.isValid() && out.isValid()) {
        setStay(QString::number(StayDays(admit, out)));
        if (out < admit) {
            left->clear();
            setStay(QString());
        }
    } else {
        setStay(QString());
    }
    if (checkDuplicate()) return;
    left->clear();
    setStay(QString());
}

void FrmInpatient::leaveCode(int fieldId) {
    struct Lookup {
        QLineEdit* box;
        QLabel* name;
        QString sql;
    };
    const Lookup lookup =
        fieldId == FieldWard ? Lookup{editWardCode_, editWardName_,
                                      QStringLiteral("SELECT Description FROM Ward WHERE "
                                                     "WardCode = ?")}
        : fieldId == FieldPhysician
            ? Lookup{editPhysicianPatientCode_, editPhysicianPatientName_,
                     QStringLiteral("SELECT DoctorName FROM Doctor WHERE DoctorCode = ?")}
        : fieldId == FieldDistributionStatus
            ? Lookup{editDistributionStatusCode_, editDistributionStatusName_,
                     QStringLiteral("SELECT Description FROM DistributionStatus WHERE "
                                    "DistributionStatusCode = ?")}
            : Lookup{editDistributionTypeCode_, editDistributionTypeName_,
                     QStringLiteral("SELECT Description FROM DistributionType WHERE "
                                    "DistributionTypeCode = ?")};
    LookUpCode(lookup.box, lookup.sql, lookup.name);
}

void FrmInpatient::leaveDistributionType() {
    leaveCode(FieldDistributionType);
    setTransferOpen(editDistributionTypeCode_->text() == kTransferType);
}

void FrmInpatient::leaveTransferHospital() {
    LookUpHospital(editTransferToHospitalCode_, editTransferToHospitalName_,
                   editTransferToHospitalType_);
}

void FrmInpatient::leaveMainDiagnosis() {
    if (!LookUpCode(editMainDiagnosisCode_,
                    QStringLiteral("SELECT Description FROM ICD10 WHERE ICD10Code = ?") +
                        state().Icd10Filter,
                    editMainDescription_))
        return;
    const QString code = editMainDiagnosisCode_->text();
    causeRequired_ = code.startsWith(QLatin1Char('T')) || code.startsWith(QLatin1Char('S'));
}

void FrmInpatient::leaveExtCause() {
    const QString code = editExtCauseCode_->text();
    QVariantList row;
    bool found = false;
    if (isCauseCode(code) &&
        !ReadFirstRow(QStringLiteral("SELECT Description FROM ICD10 WHERE ICD10Code = ?"), {code},
                      row, found))
        return;
    if (!found) editExtCauseCode_->clear();
    editCauseDescription_->setText(row.value(0).toString());
}

void FrmInpatient::lookUpCell(int grid, int row, int column) {
    RowGrid* g = grids_[grid];
    const QString code = g->cell(row, column);
    if (grid == 1 && column == ColSurgeryDate) {
        const QDate date = ParseDateText(code, kDayOrder);
        const QDate admit = dateIn(editAdmitDate_);
        const QDate out = dateIn(editOutDate_);
        // An emptied date is no date out of the stay.
        if (code.isEmpty() ||
            (admit.isValid() && out.isValid() && date.isValid() && date >= admit && date <= out))
            return;
        g->setCell(row, column, QString());
        setCurrentFieldId(FieldSurgeryDate);
        PlatformMessageBox(
            state().LanguageFlag == 1
                ? QStringLiteral("วันผ่าตัดต้องอยู่ระหว่างวันเข้าและออกโรงพยาบาล")
                : QStringLiteral("Surgery date must be between admit date and out date."),
            QString(), QStringLiteral("exclamation"));
        FocusField(FieldSurgeryDate);
        return;
    }
    QString sql;
    int nameColumn = column + 1;
    if (grid == 0 && column == ColCode)
        sql = QStringLiteral("SELECT Description FROM ICD10 WHERE ICD10Code = ?") +
              state().Icd10Filter;
    else if (grid == 0)
        sql = QStringLiteral("SELECT Description FROM DiagnosisType WHERE DiagnosisTypeCode = ?");
    else if (column == ColCode)
        sql = QStringLiteral("SELECT Description FROM ICD9CM WHERE IsLocked = 0 AND ICD9Code = ?");
    else
        sql = QStringLiteral("SELECT DoctorName FROM Doctor WHERE DoctorCode = ?");
    QVariantList found;
    bool exists = false;
    if (!ReadFirstRow(sql, {code}, found, exists)) return;
    g->setCell(row, column, exists ? code : QString());
    g->setCell(row, nameColumn, exists ? found.value(0).toString() : QString());
}

bool FrmInpatient::checkDuplicate() {
    duplicateLoaded_ = false;
    if (!isChanged()) return true;
    DuplicateProbe probe{header_.cardNo->text(),
                         dateIn(editAdmitDate_),
                         dateIn(editOutDate_),
                         header_.networkCode->text(),
                         editHospitalNo_->text(),
                         editAdmitNo_->text(),
                         screenKey()};
    std::optional<AdmissionKey> found;
    // A failed look is reported; the typing goes on.
    if (!RunWriteStep([&] { found = FindDuplicateAdmission(probe); })) return true;
    if (!found) return true;
    if (!AskToLoadStoredRecord(QStringLiteral("Load Data?"))) return false;
    header_.showKey(*found);
    LoadTransaction();
    duplicateLoaded_ = true;
    return true;
}

// ---- pickers ----

void FrmInpatient::connectPick(QToolButton* button, int fieldId) {
    connect(button, &QToolButton::clicked, this,
            [this, button, fieldId] { pickHeader(fieldId, button); });
}

// The list opens at its "..." button.
void FrmInpatient::pickHeader(int fieldId, const QWidget* button) {
    QLineEdit* box = nullptr;
    PickListSource source;
    QString key = kFormTemp;
    bool newEdit = false;
    switch (fieldId) {
        case FieldNetworkHospital:
            box = header_.networkCode;
            source = HospitalPickList(QStringLiteral("SubHospital"));
            state().PopupContext = QStringLiteral("HospitalList");
            break;
        case FieldCard: {
            box = header_.cardNo;
            const QString main = PlainCodeLiteral(header_.mainCode->text());
            source = PatientPickList(main.isEmpty() ? QStringLiteral("1 = 0")
                                                    : QStringLiteral("MainHospitalCode = ") + main);
            break;
        }
        case FieldWard:
            box = editWardCode_;
            source = {QStringLiteral("SELECT WardCode, Description FROM Ward ORDER BY WardCode"),
                      {QStringLiteral("WardCode"), QStringLiteral("Description")},
                      {{QStringLiteral("Ward Code"), QStringLiteral("รหัสหอผู้ป่วย")},
                       {QStringLiteral("Description"), QStringLiteral("ชื่อหอผู้ป่วย")}}};
            break;
        case FieldPhysician:
            box = editPhysicianPatientCode_;
            source = PhysicianPickList();
            key = kPhysicianKey;
            newEdit = true;
            break;
        case FieldDistributionStatus:
            box = editDistributionStatusCode_;
            source = CodePickList(
                QStringLiteral(
                    "SELECT DistributionStatusCode, Description FROM DistributionStatus"),
                QStringLiteral("DistributionStatusCode"));
            break;
        case FieldDistributionType:
            box = editDistributionTypeCode_;
            source = CodePickList(
                QStringLiteral("SELECT DistributionTypeCode, Description FROM DistributionType"),
                QStringLiteral("DistributionTypeCode"));
            break;
        case FieldTransfer: {
            box = editTransferToHospitalCode_;
            QString condition = QStringLiteral(" WHERE SubHospital.HospitalType <> 'SUB'");
            const QString own = PlainCodeLiteral(header_.networkCode->text());
            if (!own.isEmpty())
                condition += QStringLiteral(" AND SubHospital.SubHospitalCode <> ") + own;
            source = HospitalPickList(QStringLiteral("SubHospital"), condition);
            break;
        }
        case FieldMainDiagnosis:
            box = editMainDiagnosisCode_;
            source = DiagnosisPickList(state().Icd10Filter);
            break;
        case FieldExtCause:
            box = editExtCauseCode_;
            source = CodePickList(
                QStringLiteral("SELECT ICD10Code, Description FROM ICD10 WHERE ICD10Code LIKE 'V%' "
                               "OR ICD10Code LIKE 'W%' OR ICD10Code LIKE 'X%' OR (ICD10Code LIKE "
                               "'Y%' AND ICD10Code <> 'Y83.0')"),
                QStringLiteral("ICD10Code"), QStringLiteral("ICD10 Code"));
            break;
        default:
            return;
    }
    QVariantList row;
    QString answer;
    if (!RunPickList(source, button, row, answer, key, newEdit)) return;
    // The field takes the focus first: its own rule checks the value when it is left.
    setCurrentFieldId(fieldId);
    FocusField(fieldId);
    if (newEdit && answer == kPickEdit) return OpenFormByKey(kPhysicianKey, row.value(0), true);
    if (newEdit && answer == kPickNew) return OpenFormByKey(kPhysicianKey, QString(), false);
    if (answer != kPickOk) return;
    box->setText(row.value(0).toString());
    const QString second = row.value(1).toString();
    switch (fieldId) {
        case FieldNetworkHospital:
            header_.networkName->setText(second);
            header_.hospitalType->setText(row.value(2).toString());
            break;
        case FieldCard:
            header_.patientName->setText(second + QLatin1Char(' ') + row.value(2).toString() +
                                         QLatin1Char(' ') + row.value(3).toString());
            editBirthDate_->setText(ToShortDateText(row.value(4)));
            sex_->show(row.value(5).toString(), true);
            editCardInspireDate_->setText(ToShortDateText(row.value(6)));
            editCardExpireDate_->setText(ToShortDateText(row.value(7)));
            break;
        case FieldWard:
            editWardName_->setText(second);
            break;
        case FieldPhysician:
            editPhysicianPatientName_->setText(second);
            break;
        case FieldDistributionStatus:
            editDistributionStatusName_->setText(second);
            break;
        case FieldDistributionType: {
            editDistributionTypeName_->setText(second);
            const bool open = row.value(0).toString() == kTransferType;
            editTransferToHospitalCode_->setReadOnly(!open);
            if (!open) {
                editTransferToHospitalCode_->clear();
                editTransferToHospitalName_->clear();
                editTransferToHospitalType_->clear();
            }
            break;
        }
        case FieldTransfer:
            editTransferToHospitalName_->setText(second);
            editTransferToHospitalType_->setText(row.value(2).toString());
            break;
        case FieldMainDiagnosis:
            editMainDescription_->setText(second);
            break;
        case FieldExtCause:
            editCauseDescription_->setText(second);
            break;
        default:
            break;
    }
}

void FrmInpatient::pickDate(int index) {
    QLineEdit* boxes[] = {editBirthDate_, editAdmitDate_, editOutDate_};
    const int fields[] = {FieldBirthDate, FieldAdmitDate, FieldOutDate};
    QLineEdit* box = boxes[index];
    const QString chosen =
        PickDate(box->text(), PopupTop(box) * kTwipsPerPixel, PopupLeft(box) * kTwipsPerPixel);
    setCurrentFieldId(fields[index]);
    FocusField(fields[index]);
    box->setText(chosen);
    if (index == 0) return;
    // The stay's rules run at once.
    commitPendingField();
    enterField(box);
}

void FrmInpatient::pickCell(int grid, int column, int line) {
    const bool physicians = grid == 1 && column == ColSurgeon;
    const PickListSource source =
        physicians  ? PhysicianPickList()
        : grid == 1 ? ProcedurePickList()
        : column == ColCode
            ? DiagnosisPickList(state().Icd10Filter)
            : CodePickList(
                  QStringLiteral("SELECT DiagnosisTypeCode, Description FROM DiagnosisType"),
                  QStringLiteral("DiagnosisTypeCode"));
    QVariantList row;
    if (!PickForCell(grids_[grid], column, line, source, physicians, row)) return;
    if (QLabel* label = grids_[grid]->descriptionLabel(column + 1, line))
        label->setText(row.value(1).toString());
}

void FrmInpatient::pickSurgeryDate(int line) {
    QLineEdit* cell = grids_[1]->box(ColSurgeryDate, line);
    cell->setFocus(Qt::OtherFocusReason);
    if (QApplication::focusWidget() != cell) return;
    const QString chosen =
        PickDate(cell->text(), PopupTop(cell) * kTwipsPerPixel, PopupLeft(cell) * kTwipsPerPixel);
    cell->setFocus(Qt::OtherFocusReason);
    cell->setText(chosen);
    // The date is stored and checked against the stay at once; the cell keeps the focus.
    commitPendingField();
    enterField(cell);
}

}  // namespace vx
