#include "chronic/register/frmchronicpatientinformation.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/privileges.h"
#include "core/forms/controls.h"
#include "core/pickers/calendardialog.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/ui/statusbar.h"
#include "core/values/dateconversions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace vx {

namespace {

enum FieldId : int { kMainId, kNetworkId, kCardId, kBirthId, kHnId, kPhysicianId, kDateId };

const QString kMessage = QStringLiteral("MESSAGE");
const QString kTrimCaps = QStringLiteral("TRIMCAPS");
const QString kDateKeyword = QStringLiteral("DATE");
const QString kFormTemp = QStringLiteral("FormTemp");
const QString kDiagnosisDateRefused =
    QStringLiteral("วันที่วินิจฉัยต้องเกิดขึ้นหลังวันที่ 1 ม.ค. พ.ศ. 2544  และต้องไม่เกินปีการให้บริการ");
const QString kValueBackground = QStringLiteral("background-color: rgb(255, 255, 224);");

constexpr int kRowTop = 495;
constexpr int kRowPitch = 405;

QString indexed(const char* stem, int i) {
    return QString::fromLatin1(stem) + QLatin1Char('_') + QString::number(i);
}

QDate boxDate(const QLineEdit* box) {
    return ParseDateText(box->text(), QStringLiteral("D"));
}

QString sqlText(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

FrmChronicPatientInformation::FrmChronicPatientInformation(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmChronicPatientInformation"));
    buildControls();
    loadWindow();
}

void FrmChronicPatientInformation::buildControls() {
    const auto label = [this](const char* name, int l, int t, int w) {
        return MakeLabel(this, QString::fromLatin1(name), TwipsRect(l, t, w, 315));
    };
    const auto box = [this](const char* name, int l, int t, int w) {
        QLineEdit* b = MakeTextBox(this, QString::fromLatin1(name));
        b->setGeometry(TwipsRect(l, t, w, 315));
        return b;
    };
    labelMain_ = label("LabelMainHospitalCode", 300, 1335, 2000);
    editMain_ = box("editMainHospitalCode", 2400, 1335, 1200);
    btnMain_ = MakePickButton(this, QStringLiteral("btnMainHospitalList"),
                              TwipsRect(3630, 1335, 300, 315));
    mainName_ = MakeValuePanel(this, QStringLiteral("editMainHospitalName"),
                               TwipsRect(3975, 1335, 2400, 315));
    labelNetwork_ = label("LabelNetworkHospitalCode", 315, 600, 2000);
    editNetwork_ = box("editNetworkHospitalCode", 2400, 600, 1200);
    btnNetwork_ = MakePickButton(this, QStringLiteral("btnNetworkHospitalList"),
                                 TwipsRect(3630, 600, 300, 315));
    networkName_ = MakeValuePanel(this, QStringLiteral("editNetworkHospitalName"),
                                  TwipsRect(3975, 600, 2400, 315));
    labelType_ = label("LabelHospitalType", 6855, 600, 1700);
    hospitalType_ =
        MakeValuePanel(this, QStringLiteral("editHospitalType"), TwipsRect(8640, 600, 1200, 315));
    for (QWidget* hidden : std::initializer_list<QWidget*>{labelNetwork_, editNetwork_, btnNetwork_,
                                                           networkName_, labelType_, hospitalType_})
        hidden->hide();
    editNetwork_->setEnabled(false);
    btnNetwork_->setEnabled(false);

    labelCard_ = label("LabelCardNo", 300, 1680, 2000);
    editCard_ = box("editCardNo", 2400, 1680, 1800);
    btnPatient_ =
        MakePickButton(this, QStringLiteral("btnPatientList"), TwipsRect(4230, 1680, 300, 315));
    labelHn_ = label("LabelHospitalNumber", 6300, 1680, 2300);
    editHn_ = box("editHospitalNo", 8640, 1680, 1200);
    labelName_ = label("LabelInpatientName", 300, 2025, 2000);
    patientName_ =
        MakeValuePanel(this, QStringLiteral("editInpatientName"), TwipsRect(2400, 2025, 3975, 315));
    labelBirth_ = label("LabelBirthDate", 6300, 2025, 2300);
    editBirth_ = box("editBirthDate", 8640, 2025, 1200);
    btnBirth_ =
        MakePickButton(this, QStringLiteral("btnDateList"), TwipsRect(9870, 2025, 300, 315));
    labelSex_ = label("Label4", 300, 2370, 700);
    labelSex_->setText(QStringLiteral("เพศ :"));
    optMale_ = MakeOption(this, QStringLiteral("optSex_1"), QStringLiteral("ชาย"),
                          TwipsRect(1050, 2370, 700, 315));
    optFemale_ = MakeOption(this, QStringLiteral("optSex_2"), QStringLiteral("หญิง"),
                            TwipsRect(1800, 2370, 700, 315));
    labelCardStart_ = label("LabelCardInspireDate", 6300, 2490, 2000);
    cardStart_ = MakeValuePanel(this, QStringLiteral("editCardInspireDate"),
                                TwipsRect(8640, 2490, 1200, 315));
    labelCardExpiry_ = label("LabelCardExpireDate", 6300, 2490, 2000);
    cardExpiry_ = MakeValuePanel(this, QStringLiteral("editCardExpireDate"),
                                 TwipsRect(8640, 2490, 1200, 315));
    for (QWidget* hidden : std::initializer_list<QWidget*>{labelCardStart_, cardStart_,
                                                           labelCardExpiry_, cardExpiry_})
        hidden->hide();
    for (QRadioButton* option : {optMale_, optFemale_})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !state().isNetwork()) setDirty(true);
        });
    connect(btnPatient_, &QToolButton::clicked, this, [this] { pickPatient(); });
    connect(btnBirth_, &QToolButton::clicked, this, [this] { pickBirthDate(); });
    buildDiseaseFrame();
}

void FrmChronicPatientInformation::buildDiseaseFrame() {
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("Frame"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setGeometry(TwipsRect(300, 2850, 10200, 3750));
    const auto head = [this](const char* name, int l, int w) {
        return MakeLabel(frame_, QString::fromLatin1(name), TwipsRect(l, 150, w, 315));
    };
    headIndex_ = head("LabelIndex", 60, 400);
    headIndex_->setText(QStringLiteral("#"));
    headName_ = head("LabelChronicName", 500, 3300);
    headCode_ = head("LabelPhysicianCode", 3850, 2000);
    headPhysician_ = head("LabelPhysicianName", 5900, 2300);
    headDate_ = head("LabelDiagnosisDate", 8250, 1500);
    for (int i = 0; i < kVisibleRows; ++i) {
        const int top = kRowTop + kRowPitch * i;
        RowControls row{};
        row.index = MakeLabel(frame_, indexed("editSurgeryIndex", i), TwipsRect(60, top, 400, 315));
        row.index->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.name =
            MakeValuePanel(frame_, indexed("editChronicName", i), TwipsRect(500, top, 3300, 315));
        row.tick = new QCheckBox(frame_);
        row.tick->setObjectName(indexed("chkChronicCode", i));
        row.tick->setGeometry(TwipsRect(540, top + 30, 255, 255));
        row.physicianCode = MakeTextBox(frame_, indexed("editPhysicianCode", i));
        row.physicianCode->setGeometry(TwipsRect(3850, top, 1700, 315));
        row.physicianButton =
            MakePickButton(frame_, indexed("btnPhysicianList", i), TwipsRect(5560, top, 300, 315));
        row.physicianName = MakeValuePanel(frame_, indexed("editPhysicianName", i),
                                           TwipsRect(5900, top, 2300, 315));
        row.diagnosisDate = MakeTextBox(frame_, indexed("editDiagnosisDate", i));
        row.diagnosisDate->setGeometry(TwipsRect(8250, top, 1200, 315));
        row.dateButton = MakePickButton(frame_, indexed("btnDiagnosisDateList", i),
                                        TwipsRect(9460, top, 300, 315));
        row.physicianButton->hide();
        row.dateButton->hide();
        // The row buttons open their lists when they take the focus, whether
        // the keyboard or a click gives it to them.
        row.physicianButton->setFocusPolicy(Qt::StrongFocus);
        row.dateButton->setFocusPolicy(Qt::StrongFocus);
        row.physicianButton->installEventFilter(this);
        row.dateButton->installEventFilter(this);
        connect(row.tick, &QCheckBox::clicked, this,
                [this, i](bool on) { applyTick(i, on, true); });
        row.physicianCode->installEventFilter(this);
        row.diagnosisDate->installEventFilter(this);
        cells_ << row;
    }
    scroll_ = new QScrollBar(Qt::Vertical, frame_);
    scroll_->setObjectName(QStringLiteral("VScroll"));
    scroll_->setGeometry(TwipsRect(9900, kRowTop, 255, kRowPitch * kVisibleRows));
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (scrolling_) return;
        commitPendingField();
        top_ = value;
        PaintRows(0, kVisibleRows - 1);
    });
}

void FrmChronicPatientInformation::PlaceWindow() {
    resize(TwipsToPixels(11925), TwipsToPixels(7605));
    move(0, 0);
}

void FrmChronicPatientInformation::InitFieldIds() {
    NextControlNumber(0);
    bindField(editMain_, kMainId, kTrimCaps);
    bindField(editNetwork_, kNetworkId, kTrimCaps);
    bindField(
        editCard_, kCardId,
        [this] {
            FieldEnter(editCard_, kCardId, kTrimCaps, {});
            return true;
        },
        [this] { leaveCard(); });
    bindField(
        editBirth_, kBirthId,
        [this] {
            FieldEnter(editBirth_, kBirthId, kDateKeyword, {});
            return true;
        },
        [this] { leaveBirthDate(); });
    setFieldTarget(kBirthId, [this] { return editBirth_; });
    setFieldTarget(kCardId, [this] { return editCard_; });
    bindField(editHn_, kHnId, kTrimCaps);
    for (int i = 0; i < kVisibleRows; ++i) bindRowFields(i);
    setFieldTarget(kPhysicianId, [this] { return cells_.at(currentRow_).physicianCode; });
    setFieldTarget(kDateId, [this] { return cells_.at(currentRow_).diagnosisDate; });
}

void FrmChronicPatientInformation::bindRowFields(int i) {
    const RowControls& row = cells_.at(i);
    bindField(
        row.physicianCode, kPhysicianId,
        [this, i] {
            currentRow_ = i;
            cells_.at(i).physicianButton->show();
            FieldEnter(cells_.at(i).physicianCode, kPhysicianId, kTrimCaps, {});
            return true;
        },
        [this, i] { leavePhysician(i); });
    bindField(
        row.diagnosisDate, kDateId,
        [this, i] {
            currentRow_ = i;
            cells_.at(i).dateButton->show();
            FieldEnter(cells_.at(i).diagnosisDate, kDateId, kDateKeyword, {});
            return true;
        },
        [this, i] { leaveDiagnosisDate(i); });
}

void FrmChronicPatientInformation::SetFormKey() {
    RecordWindow::SetFormKey();
    rows_.clear();
    try {
        rows_ = LoadDiseaseList();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    diseaseCount_ = static_cast<int>(rows_.size());
    rows_.append(DiseaseRow{});
    SetupRecordScrollBar(scroll_, kVisibleRows, diseaseCount_);
    arrangeEdition();
}

// The network edition shows the register its main hospital sends: only the
// card box takes typing, to find a registration by its card.
void FrmChronicPatientInformation::arrangeEdition() {
    if (!state().isNetwork()) return;
    for (QLineEdit* box : {editHn_, editBirth_}) box->setReadOnly(true);
    for (const RowControls& row : cells_) {
        row.physicianCode->setReadOnly(true);
        row.diagnosisDate->setReadOnly(true);
    }
}

void FrmChronicPatientInformation::SetCaptions() {
    RecordWindow::SetCaptions();
    QToolBar* bar = toolbarMenu();
    if (state().isNetwork()) {
        ToolbarButton(bar, 4)->setText(QStringLiteral("ค้นหา"));
        for (int index : {2, 3, 5}) ToolbarButton(bar, index)->setVisible(false);
    } else if (state().isAgency()) {
        ToolbarButton(bar, 3)->setVisible(false);
    }
    const bool english = state().LanguageFlag == 0;
    const auto pick = [english](const char* en, const char* th) {
        return english ? QString::fromUtf8(en) : QString::fromUtf8(th);
    };
    setWindowTitle(pick("Chronic Patient", "ทะเบียนผู้ป่วยเรื้อรัง"));
    labelMain_->setText(pick("Main Hospital Code :", "โรงพยาบาลหลัก :"));
    labelNetwork_->setText(pick("Network Hospital Code :", "โรงพยาบาลที่ให้บริการ :"));
    labelType_->setText(pick("Hospital Type :", "ประเภทโรงพยาบาล :"));
    labelCard_->setText(pick("Identity Card No. :", "หมายเลขบัตรประชาชน :"));
    labelHn_->setText(pick("Hospital No. (HN) :", "เลขที่โรงพยาบาล (HN) :"));
    labelName_->setText(pick("Inpatient Name :", "ชื่อ-สกุล ผู้ป่วย :"));
    labelCardStart_->setText(pick("Card Inspire Date :", "วันที่ออกบัตร :"));
    labelCardExpiry_->setText(pick("Card Expire Date :", "วันที่บัตรหมดอายุ :"));
    labelBirth_->setText(pick("Birth Date :", "วันเดือนปีเกิด :"));
    headName_->setText(pick("Chronic Name", "โรคเรื้อรัง"));
    headCode_->setText(pick("Physician Code", "เลขที่ใบประกอบวิชาชีพเวชกรรม"));
    headPhysician_->setText(pick("Physician Name", "ชื่อแพทย์"));
    headDate_->setText(pick("Diagnosis Date", "วันที่วินิจฉัย"));
    PaintRows(0, kVisibleRows - 1);
}

void FrmChronicPatientInformation::SetFieldLengths() {
    try {
        Recordset patient;
        OpenRecordset(DataConnection(), patient,
                      QStringLiteral("SELECT * FROM ChronicPatient WHERE MainHospitalCode = '0'"));
        editMain_->setMaxLength(FieldTextLength(patient, QStringLiteral("MainHospitalCode")));
        editNetwork_->setMaxLength(FieldTextLength(patient, QStringLiteral("SubHospitalCode")));
        editCard_->setMaxLength(FieldTextLength(patient, QStringLiteral("IDCardNumber")));
        editBirth_->setMaxLength(FieldTextLength(patient, QStringLiteral("BirthDate")));
        editHn_->setMaxLength(FieldTextLength(patient, QStringLiteral("HN")));
        Recordset diagnosis;
        OpenRecordset(
            DataConnection(), diagnosis,
            QStringLiteral("SELECT * FROM ChronicDiagnosis WHERE MainHospitalCode = '0'"));
        for (const RowControls& row : cells_) {
            row.physicianCode->setMaxLength(
                FieldTextLength(diagnosis, QStringLiteral("DoctorCode")));
            row.diagnosisDate->setMaxLength(
                FieldTextLength(diagnosis, QStringLiteral("DiagnosisDate")));
        }
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

void FrmChronicPatientInformation::ResetForm() {
    QLineEdit* first = editCard_;
    try {
        if (state().isMain() || state().isNetwork()) {
            if (const auto own = LoadOwnMainHospital()) {
                editMain_->setText(own->first);
                mainName_->setText(own->second);
                editNetwork_->setText(own->first);
                networkName_->setText(own->second);
                hospitalType_->setText(QStringLiteral("MAIN"));
            }
        }
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    editMain_->setEnabled(false);
    btnMain_->setEnabled(false);
    if (state().isAgency()) {
        for (QLineEdit* box : {editMain_, editNetwork_, editCard_, editHn_}) {
            box->setEnabled(false);
            box->setStyleSheet(kValueBackground);
        }
        btnPatient_->setEnabled(false);
        first = editBirth_;
    } else {
        editCard_->setEnabled(true);
        btnPatient_->setEnabled(!state().isNetwork());
    }
    editCard_->clear();
    editHn_->clear();
    editBirth_->clear();
    patientName_->clear();
    cardStart_->clear();
    cardExpiry_->clear();
    setSex(QString(), false);
    for (DiseaseRow& row : rows_) {
        DiseaseRow blank;
        blank.diseaseCode = row.diseaseCode;
        blank.description = row.description;
        row = blank;
    }
    SetTopRow(0);
    PaintRows(0, kVisibleRows - 1);
    if (state().isNetwork()) lockForViewing();
    enterField(first);
    setDirty(false);
}

void FrmChronicPatientInformation::lockForViewing() {
    for (QWidget* control : std::initializer_list<QWidget*>{btnMain_, btnNetwork_, btnPatient_,
                                                            btnBirth_, optMale_, optFemale_})
        control->setEnabled(false);
    for (const RowControls& row : cells_) {
        row.tick->setEnabled(false);
        row.physicianButton->setEnabled(false);
        row.dateButton->setEnabled(false);
    }
    newButton()->setEnabled(true);
}

void FrmChronicPatientInformation::SetTopRow(int topRow) {
    top_ = std::max(0, topRow);
    scrolling_ = true;
    scroll_->setValue(top_);
    scrolling_ = false;
}

void FrmChronicPatientInformation::PaintRows(int first, int last) {
    painting_ = true;
    for (int i = first; i <= last && i < cells_.size(); ++i) {
        const RowControls& cell = cells_.at(i);
        const int index = top_ + i;
        const bool shown = index < diseaseCount_;
        const DiseaseRow row = shown ? rows_.at(index) : DiseaseRow{};
        cell.index->setText(shown ? row.diseaseCode + QStringLiteral(". ") : QString());
        cell.name->setText(shown ? QStringLiteral("      ") + row.description : QString());
        cell.tick->setChecked(row.ticked);
        cell.tick->setEnabled(shown && !state().isNetwork());
        applyTick(i, row.ticked, false);
        cell.physicianCode->setText(row.doctorCode);
        cell.physicianName->setText(row.doctorName);
        cell.diagnosisDate->setText(ToShortDateText(row.diagnosisDate));
    }
    painting_ = false;
}

// A ticked row takes a physician and a diagnosis date; a cleared one loses them.
void FrmChronicPatientInformation::applyTick(int i, bool ticked, bool byUser) {
    const RowControls& cell = cells_.at(i);
    const bool buttons = ticked && !state().isNetwork();
    cell.physicianCode->setEnabled(ticked);
    cell.diagnosisDate->setEnabled(ticked);
    cell.physicianButton->setEnabled(buttons);
    cell.dateButton->setEnabled(buttons);
    if (painting_) return;
    const int index = top_ + i;
    if (index >= diseaseCount_) return;
    DiseaseRow& row = rows_[index];
    row.ticked = ticked;
    if (!ticked) {
        cell.physicianCode->clear();
        cell.physicianName->clear();
        cell.diagnosisDate->clear();
        row.doctorCode.clear();
        row.doctorName.clear();
        row.diagnosisDate = QDate();
    } else if (byUser) {
        cell.physicianCode->setFocus(Qt::OtherFocusReason);
    }
}

void FrmChronicPatientInformation::setSex(const QString& sex, bool lockKnown) {
    const bool known = sex == QLatin1String("1") || sex == QLatin1String("2");
    for (QRadioButton* option : {optMale_, optFemale_}) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
    if (known) (sex == QLatin1String("1") ? optMale_ : optFemale_)->setChecked(true);
    const bool free = !(known && lockKnown) && !state().isNetwork();
    optMale_->setEnabled(free);
    optFemale_->setEnabled(free);
}

void FrmChronicPatientInformation::showInsuredPerson(const InsuredPerson& person) {
    patientName_->setText(person.name);
    cardStart_->setText(ToShortDateText(person.cardStartDate));
    cardExpiry_->setText(ToShortDateText(person.cardExpiryDate));
    editBirth_->setText(ToShortDateText(person.birthDate));
    setSex(person.sex, true);
}

void FrmChronicPatientInformation::clearPatient() {
    editCard_->clear();
    patientName_->clear();
    cardStart_->clear();
    cardExpiry_->clear();
    editBirth_->clear();
    setSex(QString(), false);
}

void FrmChronicPatientInformation::leaveCard() {
    FieldLeave(editCard_, kTrimCaps);
    if (!isChanged()) return;
    // The card is looked up as it is stored: trimmed, in capitals.
    const QString card = editCard_->text();
    try {
        if (const auto person = FindInsuredPerson(card))
            showInsuredPerson(*person);
        else
            clearPatient();
        if (!CheckAlreadyRegistered()) clearPatient();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    if (state().isNetwork()) setDirty(false);
}

bool FrmChronicPatientInformation::CheckAlreadyRegistered() {
    const QString card = editCard_->text();
    if (card.isEmpty() || !IsRegistered(card)) return true;
    const QString text =
        state().LanguageFlag == 0
            ? QStringLiteral("This Outpatient is already exist. Do you want to load ?")
            : QStringLiteral("ข้อมูลผู้ป่วยเรื้อรังคนนี้ได้ถูกบันทึกไว้ก่อนหน้านี้แล้ว คุณต้องการเปิดหรือไม่ ?");
    if (PlatformMessageBox(text, QStringLiteral("Load ?"), QStringLiteral("question"),
                           {QStringLiteral("Yes"), QStringLiteral("No")}) != QLatin1String("Yes"))
        return false;
    LoadChronicRegistration();
    return true;
}

void FrmChronicPatientInformation::LoadChronicRegistration() {
    const auto found = vx::LoadChronicRegistration(editCard_->text(), editMain_->text());
    if (found) showRegistration(*found);
    setDirty(false);
}

void FrmChronicPatientInformation::showRegistration(const ChronicRegistration& r) {
    editMain_->setText(r.mainHospitalCode);
    editNetwork_->setText(r.subHospitalCode);
    networkName_->setText(HospitalFullName(r.subHospitalCode));
    if (mainName_->text().isEmpty() || state().isAgency())
        mainName_->setText(HospitalFullName(r.mainHospitalCode));
    hospitalType_->setText(r.hospitalType);
    editHn_->setText(r.hn);
    patientName_->setText(r.name);
    editBirth_->setText(ToShortDateText(r.birthDate));
    cardStart_->setText(ToShortDateText(r.cardStartDate));
    cardExpiry_->setText(ToShortDateText(r.cardExpiryDate));
    setSex(r.sex, true);
    if (!r.diseases.isEmpty()) {
        rows_ = r.diseases;
        diseaseCount_ = static_cast<int>(rows_.size());
        rows_.append(DiseaseRow{});
        SetupRecordScrollBar(scroll_, kVisibleRows, diseaseCount_);
    }
    SetTopRow(0);
    PaintRows(0, kVisibleRows - 1);
    for (QWidget* key :
         std::initializer_list<QWidget*>{editNetwork_, btnNetwork_, editCard_, btnPatient_})
        key->setEnabled(false);
}

void FrmChronicPatientInformation::leaveBirthDate() {
    FieldLeave(editBirth_, kDateKeyword);
    if (!editBirth_->text().isEmpty() && !BirthDateAccepted(boxDate(editBirth_)))
        editBirth_->clear();
}

void FrmChronicPatientInformation::leavePhysician(int i) {
    const RowControls& cell = cells_.at(i);
    FieldLeave(cell.physicianCode, kTrimCaps);
    cell.physicianButton->hide();
    const int index = top_ + i;
    if (index >= diseaseCount_) return;
    std::optional<QString> name;
    try {
        name = PhysicianName(cell.physicianCode->text());
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    DiseaseRow& row = rows_[index];
    if (name) {
        cell.physicianName->setText(*name);
        cell.tick->setChecked(true);
        row.ticked = true;
        row.doctorCode = cell.physicianCode->text();
        row.doctorName = *name;
    } else {
        cell.physicianCode->clear();
        cell.physicianName->clear();
        row.doctorCode.clear();
        row.doctorName.clear();
        row.diagnosisDate = QDate();
    }
}

void FrmChronicPatientInformation::leaveDiagnosisDate(int i) {
    const RowControls& cell = cells_.at(i);
    FieldLeave(cell.diagnosisDate, kDateKeyword);
    cell.dateButton->hide();
    storeDiagnosisDate(i, cell.diagnosisDate->text());
}

void FrmChronicPatientInformation::storeDiagnosisDate(int i, const QString& text) {
    const int index = top_ + i;
    if (index >= diseaseCount_) return;
    DiseaseRow& row = rows_[index];
    const QDate date = ParseDateText(text, QStringLiteral("D"));
    if (text.isEmpty() || DiagnosisDateAccepted(date)) {
        row.diagnosisDate = date;
        return;
    }
    QLineEdit* box = cells_.at(i).diagnosisDate;
    box->clear();
    row.diagnosisDate = QDate();
    PlatformMessageBox(kDiagnosisDateRefused, QString(), QStringLiteral("information"));
    currentRow_ = i;
    QTimer::singleShot(0, this, [this, i] {
        QLineEdit* box = cells_.at(i).diagnosisDate;
        if (box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
    });
}

bool FrmChronicPatientInformation::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < cells_.size(); ++i) {
        const RowControls& cell = cells_.at(i);
        if (event->type() == QEvent::KeyPress &&
            (watched == cell.physicianCode || watched == cell.diagnosisDate)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                moveRow(i, key, watched == cell.physicianCode ? kPhysicianId : kDateId);
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn && watched == cell.physicianButton &&
            cell.physicianButton->isEnabled()) {
            QTimer::singleShot(0, this, [this, i] { pickPhysician(i); });
        }
        if (event->type() == QEvent::FocusIn && watched == cell.dateButton &&
            cell.dateButton->isEnabled()) {
            QTimer::singleShot(0, this, [this, i] { pickDiagnosisDate(i); });
        }
    }
    return RecordWindow::eventFilter(watched, event);
}

// Up and Down move between the visible rows only; the list does not scroll.
void FrmChronicPatientInformation::moveRow(int i, int keyCode, int fieldId) {
    const int target = keyCode == Qt::Key_Up ? i - 1 : i + 1;
    if (target < 0 || target >= kVisibleRows) return;
    commitPendingField();
    currentRow_ = target;
    FocusField(fieldId);
}

void FrmChronicPatientInformation::FocusField(int fieldId) {
    if (fieldId == kPhysicianId || fieldId == kDateId) {
        const RowControls& cell = cells_.at(currentRow_);
        QLineEdit* box = fieldId == kPhysicianId ? cell.physicianCode : cell.diagnosisDate;
        if (box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* targets[] = {editMain_, editNetwork_, editCard_, editBirth_, editHn_};
    if (fieldId < 0 || fieldId > kHnId) return;
    QWidget* target = targets[fieldId];
    if (!target->isEnabled() || !target->isVisibleTo(this)) {
        PlatformMessageBox(QStringLiteral("Error SetFocus"), QStringLiteral("SetFocus"),
                           QStringLiteral("warning"));
        return;
    }
    RecordWindow::FocusField(fieldId);
}

ChronicRegistration FrmChronicPatientInformation::screenRegistration() const {
    ChronicRegistration r;
    r.mainHospitalCode = editMain_->text();
    r.subHospitalCode = editNetwork_->text();
    r.hospitalType = hospitalType_->text();
    r.idCardNumber = editCard_->text();
    r.hn = editHn_->text();
    r.name = patientName_->text();
    r.cardStartDate = ParseDateText(cardStart_->text(), QStringLiteral("D"));
    r.cardExpiryDate = ParseDateText(cardExpiry_->text(), QStringLiteral("D"));
    r.birthDate = boxDate(editBirth_);
    r.sex = optMale_->isChecked()     ? QStringLiteral("1")
            : optFemale_->isChecked() ? QStringLiteral("2")
                                      : QString();
    r.diseases = rows_.mid(0, diseaseCount_);
    return r;
}

bool FrmChronicPatientInformation::refuse(const RegistrationCheck& check, int& fieldId) {
    const BilingualText& incomplete = state().MsgIncompleteField;
    switch (check.gap) {
        case RegistrationGap::None:
            return false;
        case RegistrationGap::Sex:
            ShowMessage(BoxOk, QStringLiteral("Please specify sex status"),
                        QStringLiteral("กรุณาระบุเพศของผู้ป่วย"), kMessage);
            fieldId = kCardId;
            return true;
        case RegistrationGap::NoDisease:
            ShowMessage(BoxOk, QStringLiteral("Must be choose one or more chronics."),
                        QStringLiteral("ต้องเลือกอย่าน้อย 1 โรค"), kMessage);
            return true;
        default:
            break;
    }
    ShowMessage(BoxOk, incomplete.english, incomplete.thai, kMessage);
    switch (check.gap) {
        case RegistrationGap::MainHospitalCode:
            fieldId = kMainId;
            break;
        case RegistrationGap::SubHospitalCode:
            fieldId = kNetworkId;
            break;
        case RegistrationGap::IdCardNumber:
            fieldId = kCardId;
            break;
        case RegistrationGap::HN:
            fieldId = kHnId;
            break;
        case RegistrationGap::BirthDate:
            fieldId = kBirthId;
            break;
        case RegistrationGap::DoctorCode:
        case RegistrationGap::DiagnosisDate:
            fieldId = check.gap == RegistrationGap::DoctorCode ? kPhysicianId : kDateId;
            focusDiseaseCell(check.gapRow, fieldId);
            break;
        default:
            break;
    }
    return true;
}

// The row with the gap is brought into view, so that the focus lands on its
// own box rather than on whichever row happened to be entered last.
void FrmChronicPatientInformation::focusDiseaseCell(int row, int fieldId) {
    Q_UNUSED(fieldId);
    if (row < top_ || row >= top_ + kVisibleRows) {
        SetTopRow(std::min(row, std::max(0, diseaseCount_ - kVisibleRows)));
        PaintRows(0, kVisibleRows - 1);
    }
    currentRow_ = row - top_;
}

bool FrmChronicPatientInformation::SaveRecord(int& fieldId) {
    const ChronicRegistration registration = screenRegistration();
    if (refuse(CheckRegistration(registration), fieldId)) return false;
    if (!SaveChronicRegistration(registration)) return false;
    setDirty(false);
    return true;
}

void FrmChronicPatientInformation::ListRecords() {
    QVariantList row{QString(), QString(), QString(), QString()};
    const QList<QStringList> captions{{QString(), QStringLiteral("เลขบัตรประชาชน")},
                                      {QString(), QStringLiteral("ชื่อผู้ป่วย")},
                                      {QString(), QStringLiteral("เลขที่ HN")},
                                      {QString(), QStringLiteral("รหัสรพ.หลัก")}};
    const QPoint toolbar = toolbarMenu()->pos();
    const double left = double(PopupLeft(this, toolbar.x())) * kTwipsPerPixel;
    const double top = double(PopupTop(this, toolbar.y() + TwipsToPixels(500))) * kTwipsPerPixel;
    QString result;
    try {
        result = ShowPickList(
            false,
            QStringLiteral("SELECT IDCardNumber, Name, HN, MainHospitalCode FROM ChronicPatient "
                           "WHERE COALESCE(Deleted, 0) = 0"),
            {QStringLiteral("IDCardNumber"), QStringLiteral("Name"), QStringLiteral("HN"),
             QStringLiteral("MainHospitalCode")},
            row, captions, true, 3, left, top, kFormTemp, QString());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessage);
        return;
    }
    if (result.toUpper() != kPickOk) return;
    ResetForm();
    // The reset entered the first field; it is left before the found key is
    // put in, so that the key is not taken for a typed card.
    commitPendingField();
    editCard_->setText(row.value(0).toString());
    editMain_->setText(row.value(3).toString());
    try {
        LoadChronicRegistration();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    enterField(state().isAgency() ? editBirth_ : editHn_);
}

void FrmChronicPatientInformation::DeleteRecord() {
    if (ShowMessage(BoxYesNo, state().MsgConfirmDelete.english, state().MsgConfirmDelete.thai,
                    kMessage) != kResultYes)
        return;
    try {
        if (!CheckPrivilege(formKey(), LevelAddDelete)) return;
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessage);
        return;
    }
    const QString card = editCard_->text();
    if (card.isEmpty()) return;
    // The agency holds every main hospital's register: only the registration
    // on screen and its own hospitals' services are withdrawn.
    const QString scope = state().isAgency() ? editMain_->text() : QString();
    bool withServices = false;
    try {
        withServices = HasLiveChronicServices(card, scope);
    } catch (const DataError& error) {
        HandleDataError(error);
        return;
    }
    if (withServices && ShowMessage(BoxYesNo, QStringLiteral("Are you Sure?"),
                                    QStringLiteral("คุณต้องการลบข้อมูลโรคเรื้อรังท่านนี้หรือไม่? \r\n\r\n"
                                                   "มีข้อมูลในการให้บริการผู้ป่วยเรื้อรัง\r\n"
                                                   "ข้อมูลที่อยู่ในรายการให้บริการจะถูกลบด้วย"),
                                    kMessage) != kResultYes)
        return;
    if (!WithdrawChronicRegistration(card, withServices, scope, formKey())) return;
    ResetForm();
}

void FrmChronicPatientInformation::pickPatient() {
    QVariantList row(8);
    const QList<QStringList> captions{{QString(), QStringLiteral("เลขที่บัตรประชาชน")},
                                      {QString(), QStringLiteral("คำนำหน้า")},
                                      {QString(), QStringLiteral("ชื่อ")},
                                      {QString(), QStringLiteral("นามสกุล")},
                                      {QString(), QStringLiteral("วันเดือนปีเกิด")},
                                      {QString(), QStringLiteral("เพศ")},
                                      {QString(), QStringLiteral("วันที่ออกบัตร")},
                                      {QString(), QStringLiteral("วันที่หมดอายุบัตร")}};
    const QStringList fields{QStringLiteral("IDCardNumber"),  QStringLiteral("PrefixName"),
                             QStringLiteral("Name"),          QStringLiteral("LastName"),
                             QStringLiteral("BirthDate"),     QStringLiteral("Sex"),
                             QStringLiteral("CardStartDate"), QStringLiteral("CardExpiryDate")};
    const double left = double(PopupLeft(btnPatient_)) * kTwipsPerPixel;
    const double top = double(PopupTop(btnPatient_)) * kTwipsPerPixel;
    QString result;
    try {
        // The pick list takes no bound values; the main hospital code comes from
        // the hospital table, and is quoted as a literal.
        result = ShowPickList(false,
                              QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
                                  QStringLiteral(" FROM Patient WHERE MainHospitalCode = ") +
                                  sqlText(editMain_->text()),
                              fields, row, captions, true, 7, left, top, kFormTemp, QString());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessage);
        return;
    }
    enterField(editCard_);
    editCard_->setFocus(Qt::OtherFocusReason);
    if (result.toUpper() != kPickOk) return;
    editCard_->setText(row.value(0).toString());
    InsuredPerson person;
    QStringList parts;
    for (int i = 1; i <= 3; ++i) parts << row.value(i).toString();
    person.name = parts.join(QLatin1Char(' '));
    person.birthDate = ToDateOrEmpty(row.value(4));
    person.sex = row.value(5).toString();
    person.cardStartDate = ToDateOrEmpty(row.value(6));
    person.cardExpiryDate = ToDateOrEmpty(row.value(7));
    showInsuredPerson(person);
}

void FrmChronicPatientInformation::pickPhysician(int i) {
    const RowControls& cell = cells_.at(i);
    QVariantList row{QString(), QString()};
    const QList<QStringList> captions{
        {QStringLiteral("Physician Code"), QStringLiteral("เลขที่ใบประกอบวิชาชีพเวชกรรม :")},
        {QStringLiteral("Physician Name"), QStringLiteral("ชื่อ-สกุล")}};
    const QPoint at = cell.physicianButton->mapToGlobal(QPoint(cell.physicianButton->width(), 0));
    QString result;
    try {
        result = ShowPickList(true, QStringLiteral("SELECT DoctorCode, DoctorName FROM Doctor"),
                              {QStringLiteral("DoctorCode"), QStringLiteral("DoctorName")}, row,
                              captions, true, 1, double(at.x()) * kTwipsPerPixel,
                              double(at.y()) * kTwipsPerPixel, QStringLiteral("FormPhysician"),
                              QString());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessage);
        return;
    }
    currentRow_ = i;
    cell.physicianCode->setFocus(Qt::OtherFocusReason);
    enterField(cell.physicianCode);
    const QString answer = result.toUpper();
    if (answer == kPickNew) {
        OpenFormByKey(QStringLiteral("FormPhysician"), QString(), false);
    } else if (answer == kPickEdit) {
        OpenFormByKey(QStringLiteral("FormPhysician"), row.value(0).toString(), true);
    } else if (answer == kPickOk) {
        cell.physicianCode->setText(row.value(0).toString());
        cell.physicianName->setText(row.value(1).toString());
        cell.tick->setChecked(true);
        const int index = top_ + i;
        if (index < diseaseCount_) {
            rows_[index].ticked = true;
            rows_[index].doctorCode = row.value(0).toString();
            rows_[index].doctorName = row.value(1).toString();
        }
    }
}

void FrmChronicPatientInformation::pickBirthDate() {
    const QString chosen = PickDate(editBirth_->text(), PopupTop(btnBirth_), PopupLeft(btnBirth_));
    editBirth_->setFocus(Qt::OtherFocusReason);
    enterField(editBirth_);
    QApplication::processEvents();
    editBirth_->setText(chosen);
}

void FrmChronicPatientInformation::pickDiagnosisDate(int i) {
    const RowControls& cell = cells_.at(i);
    const QString chosen =
        PickDate(cell.diagnosisDate->text(), PopupTop(cell.dateButton), PopupLeft(cell.dateButton));
    currentRow_ = i;
    cell.diagnosisDate->setFocus(Qt::OtherFocusReason);
    enterField(cell.diagnosisDate);
    cell.diagnosisDate->setText(chosen);
    const int index = top_ + i;
    if (chosen.isEmpty() || index >= diseaseCount_) return;
    const QDate date = ParseDateText(chosen, QStringLiteral("D"));
    rows_[index].diagnosisDate = DiagnosisDateAccepted(date) ? date : QDate();
}

}  // namespace vx
