/*
 * Runs the chronic patient register form, where one patient is identified by hospital, ID card,
 * HN, birth date and sex, and a scrolling list of diseases is shown below. In that list each
 * ticked disease takes a physician code and a diagnosis date. rows_ holds the full disease list,
 * and cells_ holds only kVisibleRows widget rows, so visible row i always shows rows_[top_ + i].
 * PaintRows copies the model into the widgets. The leave handlers, applyTick and the pick dialogs
 * write edits back into rows_. SaveRecord then builds a ChronicRegistration from the screen,
 * checks it and stores it. The network edition is view-only apart from the card box, and the
 * agency edition locks the identity boxes.
 */
#include "chronic/register/frmchronicpatientinformation.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/privileges.h"
#include "core/forms/captiontext.h"
#include "core/forms/controls.h"
#include "core/forms/fieldkeywords.h"
#include "core/forms/keywordfields.h"
#include "core/forms/picklistplaces.h"
#include "core/forms/recordprompts.h"
#include "core/forms/twipscontrols.h"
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

using namespace chronic;

// Field ids owned by this form start after the shared patient ids. A single id covers a column
// across all visible rows, and currentRow_ decides which row's box it means.
enum OwnFieldId : int { kPhysicianId = kFirstOwnFieldId, kDateId };

// Where the shared controls stand: the hospital rows above the card.
constexpr ChronicPatientLayout kRegisterLayout{.top = {1335, 600, 1680, 2025, 2370},
                                               .width = {2400, 3975, 1200},
                                               .left = {315, 2000, 2400},
                                               .hospitals = {6855, 1700, 8640, 1200},
                                               .right = {6300, 2300, 8640},
                                               .cardDates = {8640, 8640, 2490}};

// Form name that ShowPickList receives for the patient pick list.
const QString kFormTemp = QStringLiteral("FormTemp");
// Message shown by storeDiagnosisDate when DiagnosisDateAccepted rejects a typed date.
const QString kDiagnosisDateRefused =
    QStringLiteral("วันที่วินิจฉัยต้องเกิดขึ้นหลังวันที่ 1 ม.ค. พ.ศ. 2544  และต้องไม่เกินปีการให้บริการ");

// Row geometry in twips: row i stands at kRowTop + kRowPitch * i, so row 2 starts at 495 + 810 =
// 1305. The scroll bar spans kRowPitch * kVisibleRows.
constexpr int kRowTop = 495;
constexpr int kRowPitch = 405;

// Builds per-row object names, e.g. indexed("editChronicName", 3) gives "editChronicName_3".
QString indexed(const char* stem, int i) {
    return QString::fromLatin1(stem) + QLatin1Char('_') + QString::number(i);
}

// Parses a date box with format "D", the same format used for every date read back from the
// screen.
QDate boxDate(const QLineEdit* box) {
    return ParseDateText(box->text(), QStringLiteral("D"));
}

// Quotes a value as an SQL literal by doubling single quotes, e.g. O'Neil becomes 'O''Neil'.
// ShowPickList takes no bound parameters.
QString sqlText(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

FrmChronicPatientInformation::FrmChronicPatientInformation(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmChronicPatientInformation"));
    // The controls exist before loadWindow runs, because every override below reaches into
    // patient_ and cells_.
    buildControls();
    loadWindow();
}

void FrmChronicPatientInformation::buildControls() {
    // The shared patient block places its hospital rows with kRegisterLayout and leaves the card
    // row empty of a caption.
    patient_ =
        BuildChronicPatientControls(this, kRegisterLayout, "btnDateList", "Label4", QString());
    const TwipsControls make(this);
    labelCardStart_ = make.label("LabelCardInspireDate", 6300, 2490, 2000);
    labelCardExpiry_ = make.label("LabelCardExpireDate", 6300, 2490, 2000);
    // The network hospital row and the hospital type stay hidden, but they still carry values.
    // ResetForm and showRegistration fill them, and screenRegistration saves them as the sub
    // hospital code and hospital type.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             patient_.labelNetwork, patient_.editNetwork, patient_.btnNetwork, patient_.networkName,
             patient_.labelType, patient_.hospitalType})
        hidden->hide();
    patient_.editNetwork->setEnabled(false);
    patient_.btnNetwork->setEnabled(false);
    // The card dates are hidden, yet ShowPatientDetails fills them and screenRegistration reads
    // them back into the registration.
    for (QWidget* hidden : std::initializer_list<QWidget*>{labelCardStart_, patient_.cardStart,
                                                           labelCardExpiry_, patient_.cardExpiry})
        hidden->hide();
    // Radio buttons emit toggled for both the button turning off and the one turning on. Filtering
    // on "on" marks the form dirty once per change. The network edition never marks it, since it
    // only views.
    for (QRadioButton* option : {patient_.optMale, patient_.optFemale})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !state().isNetwork()) setDirty(true);
        });
    connect(patient_.btnPatient, &QToolButton::clicked, this, [this] { pickPatient(); });
    connect(patient_.btnBirth, &QToolButton::clicked, this, [this] { pickBirthDate(); });
    buildDiseaseFrame();
}

void FrmChronicPatientInformation::buildDiseaseFrame() {
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("Frame"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setGeometry(TwipsRect(300, 2850, 10200, 3750));
    // Column captions share one row inside the frame, at twip top 150 and height 315.
    const auto head = [this](const char* name, int l, int w) {
        return MakeLabel(frame_, QString::fromLatin1(name), TwipsRect(l, 150, w, 315));
    };
    headIndex_ = head("LabelIndex", 60, 400);
    headIndex_->setText(QStringLiteral("#"));
    headName_ = head("LabelChronicName", 500, 3300);
    // The Thai physician code caption is wider than its column: both physician
    // captions stand centred over their columns, the code one reaching out on
    // both sides into the room the short name caption leaves.
    headCode_ = head("LabelPhysicianCode", 3350, 3000);
    headPhysician_ = head("LabelPhysicianName", 5900, 2300);
    for (QLabel* centred : {headCode_, headPhysician_})
        centred->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    headDate_ = head("LabelDiagnosisDate", 8250, 1500);
    // Widget rows hold no data of their own. Scrolling changes top_ and repaints, so the same
    // kVisibleRows rows show whichever diseases are in view.
    for (int i = 0; i < kVisibleRows; ++i) {
        const int top = kRowTop + kRowPitch * i;
        RowControls row{};
        row.index = MakeLabel(frame_, indexed("editSurgeryIndex", i), TwipsRect(60, top, 400, 315));
        row.index->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.name =
            MakeValuePanel(frame_, indexed("editChronicName", i), TwipsRect(500, top, 3300, 315));
        // The tick sits over the left of the name panel. PaintRows pads the description with
        // spaces so the text clears it.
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
        // Pick buttons stay hidden until their box is entered. The leave handlers hide them again.
        row.physicianButton->hide();
        row.dateButton->hide();
        // The row buttons open their lists when they take the focus, whether
        // the keyboard or a click gives it to them.
        row.physicianButton->setFocusPolicy(Qt::StrongFocus);
        row.dateButton->setFocusPolicy(Qt::StrongFocus);
        row.physicianButton->installEventFilter(this);
        row.dateButton->installEventFilter(this);
        // clicked fires only for user clicks and not for setChecked. This means PaintRows and the
        // pick handlers never reach applyTick through here, and only a real click passes byUser as
        // true.
        connect(row.tick, &QCheckBox::clicked, this,
                [this, i](bool on) { applyTick(i, on, true); });
        // The row boxes are filtered so that Up and Down can move between rows (see eventFilter).
        row.physicianCode->installEventFilter(this);
        row.diagnosisDate->installEventFilter(this);
        cells_ << row;
    }
    scroll_ = new QScrollBar(Qt::Vertical, frame_);
    scroll_->setObjectName(QStringLiteral("VScroll"));
    scroll_->setGeometry(TwipsRect(9900, kRowTop, 255, kRowPitch * kVisibleRows));
    // SetTopRow raises scrolling_ while it sets the value, so a scroll made in code neither
    // commits a field nor repaints. For a user scroll, the pending field is committed before top_
    // changes, because the leave handlers find their model row as top_ + i.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (scrolling_) return;
        commitPendingField();
        top_ = value;
        PaintRows(0, kVisibleRows - 1);
    });
}

// Fixed window size in twips, placed at the top-left corner.
void FrmChronicPatientInformation::PlaceWindow() {
    resize(TwipsToPixels(11925), TwipsToPixels(7605));
    move(0, 0);
}

void FrmChronicPatientInformation::InitFieldIds() {
    NextControlNumber(0);
    BindHospitalCodeFields(this, patient_);
    // The card and birth boxes run leaveCard and leaveBirthDate when they are left.
    BindKeywordBox(this, patient_.editCard, kCardId, kKeywordTrimCaps, [this] { leaveCard(); });
    BindKeywordBox(this, patient_.editBirth, kBirthId, kKeywordDate, [this] { leaveBirthDate(); });
    setFieldTarget(kBirthId, [this] { return patient_.editBirth; });
    setFieldTarget(kCardId, [this] { return patient_.editCard; });
    bindField(patient_.editHn, kHnId, kKeywordTrimCaps);
    for (int i = 0; i < kVisibleRows; ++i) bindRowFields(i);
    // These targets are resolved when they are called, so the shared row ids focus whichever row
    // currentRow_ names at that moment.
    setFieldTarget(kPhysicianId, [this] { return cells_.at(currentRow_).physicianCode; });
    setFieldTarget(kDateId, [this] { return cells_.at(currentRow_).diagnosisDate; });
}

void FrmChronicPatientInformation::bindRowFields(int i) {
    const RowControls& row = cells_.at(i);
    // The first callback handles leaving the box. The second records the row as current and shows
    // the row's pick button, which the leave handler hides again.
    BindKeywordBox(
        this, row.physicianCode, kPhysicianId, kKeywordTrimCaps, [this, i] { leavePhysician(i); },
        [this, i] {
            currentRow_ = i;
            cells_.at(i).physicianButton->show();
        });
    BindKeywordBox(
        this, row.diagnosisDate, kDateId, kKeywordDate, [this, i] { leaveDiagnosisDate(i); },
        [this, i] {
            currentRow_ = i;
            cells_.at(i).dateButton->show();
        });
}

void FrmChronicPatientInformation::SetFormKey() {
    RecordWindow::SetFormKey();
    // If LoadDiseaseList throws, the list stays empty and the form opens with no diseases.
    rows_.clear();
    try {
        rows_ = LoadDiseaseList();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    // diseaseCount_ counts only the loaded diseases, not the blank row appended after them. Every
    // index check compares with diseaseCount_, so that extra row is never edited or saved.
    diseaseCount_ = static_cast<int>(rows_.size());
    rows_.append(DiseaseRow{});
    SetupRecordScrollBar(scroll_, kVisibleRows, diseaseCount_);
    arrangeEdition();
}

// The network edition shows the register its main hospital sends: only the
// card box takes typing, to find a registration by its card.
void FrmChronicPatientInformation::arrangeEdition() {
    // Only the network edition changes here. The other editions keep every box writable.
    if (!state().isNetwork()) return;
    for (QLineEdit* box : {patient_.editHn, patient_.editBirth}) box->setReadOnly(true);
    for (const RowControls& row : cells_) {
        row.physicianCode->setReadOnly(true);
        row.diagnosisDate->setReadOnly(true);
    }
}

void FrmChronicPatientInformation::SetCaptions() {
    RecordWindow::SetCaptions();
    QToolBar* bar = toolbarMenu();
    // Toolbar buttons are addressed by position. The network edition relabels button 4 and hides
    // 2, 3 and 5, while the agency edition hides only button 3.
    if (state().isNetwork()) {
        ToolbarButton(bar, 4)->setText(QStringLiteral("ค้นหา"));
        for (int index : {2, 3, 5}) ToolbarButton(bar, index)->setVisible(false);
    } else if (state().isAgency()) {
        ToolbarButton(bar, 3)->setVisible(false);
    }
    setWindowTitle(InLanguage("Chronic Patient", "ทะเบียนผู้ป่วยเรื้อรัง"));
    SetChronicPatientCaptions(patient_);
    labelCardStart_->setText(InLanguage("Card Inspire Date :", "วันที่ออกบัตร :"));
    labelCardExpiry_->setText(InLanguage("Card Expire Date :", "วันที่บัตรหมดอายุ :"));
    headName_->setText(InLanguage("Chronic Name", "โรคเรื้อรัง"));
    headCode_->setText(InLanguage("Physician Code", "เลขที่ใบประกอบวิชาชีพเวชกรรม"));
    headPhysician_->setText(InLanguage("Physician Name", "ชื่อแพทย์"));
    headDate_->setText(InLanguage("Diagnosis Date", "วันที่วินิจฉัย"));
    // Rows are repainted after the captions are set.
    PaintRows(0, kVisibleRows - 1);
}

void FrmChronicPatientInformation::SetFieldLengths() {
    try {
        Recordset patient;
        // The MainHospitalCode = '0' filter serves only to open the table. Nothing but the column
        // sizes is read from either recordset.
        OpenRecordset(DataConnection(), patient,
                      QStringLiteral("SELECT * FROM ChronicPatient WHERE MainHospitalCode = '0'"));
        patient_.editMain->setMaxLength(
            FieldTextLength(patient, QStringLiteral("MainHospitalCode")));
        patient_.editNetwork->setMaxLength(
            FieldTextLength(patient, QStringLiteral("SubHospitalCode")));
        patient_.editCard->setMaxLength(FieldTextLength(patient, QStringLiteral("IDCardNumber")));
        patient_.editBirth->setMaxLength(FieldTextLength(patient, QStringLiteral("BirthDate")));
        patient_.editHn->setMaxLength(FieldTextLength(patient, QStringLiteral("HN")));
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
    // Focus starts on the card box, except in the agency edition, which starts on the birth box.
    QLineEdit* first = patient_.editCard;
    try {
        // The main and network editions take their own main hospital as both main and network
        // hospital, with type MAIN. The agency edition leaves these boxes as they are.
        if (state().isMain() || state().isNetwork()) {
            if (const auto own = LoadOwnMainHospital()) {
                patient_.editMain->setText(own->first);
                patient_.mainName->setText(own->second);
                patient_.editNetwork->setText(own->first);
                patient_.networkName->setText(own->second);
                patient_.hospitalType->setText(QStringLiteral("MAIN"));
            }
        }
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    // The main hospital box and its button are disabled in every edition.
    patient_.editMain->setEnabled(false);
    patient_.btnMain->setEnabled(false);
    if (state().isAgency()) {
        // The agency edition cannot change the patient's key. The hospital, card and HN boxes are
        // disabled and given the value background.
        for (QLineEdit* box :
             {patient_.editMain, patient_.editNetwork, patient_.editCard, patient_.editHn}) {
            box->setEnabled(false);
            box->setStyleSheet(kValueBackground);
        }
        patient_.btnPatient->setEnabled(false);
        first = patient_.editBirth;
    } else {
        patient_.editCard->setEnabled(true);
        patient_.btnPatient->setEnabled(!state().isNetwork());
    }
    patient_.editCard->clear();
    patient_.editHn->clear();
    patient_.editBirth->clear();
    patient_.patientName->clear();
    patient_.cardStart->clear();
    patient_.cardExpiry->clear();
    setSex(QString(), false);
    // Each disease keeps its code and description but loses its tick, physician and diagnosis
    // date.
    for (DiseaseRow& row : rows_) {
        DiseaseRow blank;
        blank.diseaseCode = row.diseaseCode;
        blank.description = row.description;
        row = blank;
    }
    // The list goes back to its first row before repainting. Locking, focus and the dirty flag
    // come last, so none of the clearing above leaves the form marked as changed.
    SetTopRow(0);
    PaintRows(0, kVisibleRows - 1);
    if (state().isNetwork()) lockForViewing();
    enterField(first);
    setDirty(false);
}

// Disables every picker, the sex options, the ticks and the row buttons for viewing, while the new
// button stays enabled.
void FrmChronicPatientInformation::lockForViewing() {
    for (QWidget* control :
         std::initializer_list<QWidget*>{patient_.btnMain, patient_.btnNetwork, patient_.btnPatient,
                                         patient_.btnBirth, patient_.optMale, patient_.optFemale})
        control->setEnabled(false);
    for (const RowControls& row : cells_) {
        row.tick->setEnabled(false);
        row.physicianButton->setEnabled(false);
        row.dateButton->setEnabled(false);
    }
    newButton()->setEnabled(true);
}

void FrmChronicPatientInformation::SetTopRow(int topRow) {
    // Negative rows are clamped to 0. scrolling_ keeps the valueChanged handler from treating this
    // as a user scroll.
    top_ = std::max(0, topRow);
    scrolling_ = true;
    scroll_->setValue(top_);
    scrolling_ = false;
}

void FrmChronicPatientInformation::PaintRows(int first, int last) {
    // painting_ makes applyTick only enable or disable boxes, without writing into rows_ or
    // clearing anything.
    painting_ = true;
    // Visible row i shows rows_[top_ + i]. With top_ = 3 and diseaseCount_ = 5, row 2 maps to
    // index 5 and is painted blank with its tick disabled.
    for (int i = first; i <= last && i < cells_.size(); ++i) {
        const RowControls& cell = cells_.at(i);
        const int index = top_ + i;
        const bool shown = index < diseaseCount_;
        const DiseaseRow row = shown ? rows_.at(index) : DiseaseRow{};
        cell.index->setText(shown ? row.diseaseCode + QStringLiteral(". ") : QString());
        cell.name->setText(shown ? QStringLiteral("      ") + row.description : QString());
        cell.tick->setChecked(row.ticked);
        cell.tick->setEnabled(shown && !state().isNetwork());
        // setChecked emits no clicked signal, so the boxes are enabled to match the tick here.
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
    // Row boxes follow the tick, but pick buttons also stay disabled in the network edition.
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
    // Unticking clears both the widgets and the model row. A tick from the user's own click moves
    // the focus to the physician box.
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

// "1" and "2" are the known sexes. For example, "1" with lockKnown true disables both options,
// while an empty sex from clearPatient leaves them free. The network edition always keeps them
// disabled.
void FrmChronicPatientInformation::setSex(const QString& sex, bool lockKnown) {
    const bool known = sex == QLatin1String("1") || sex == QLatin1String("2");
    ShowSex(patient_, sex);
    const bool free = !(known && lockKnown) && !state().isNetwork();
    patient_.optMale->setEnabled(free);
    patient_.optFemale->setEnabled(free);
}

// Sex taken from a card lookup locks the options when it is known.
void FrmChronicPatientInformation::showInsuredPerson(const InsuredPerson& person) {
    ShowPatientDetails(patient_, person.name, person.birthDate, person.cardStartDate,
                       person.cardExpiryDate);
    setSex(person.sex, true);
}

// Clears only what a card lookup fills. The HN and the disease rows stay as they are.
void FrmChronicPatientInformation::clearPatient() {
    patient_.editCard->clear();
    patient_.patientName->clear();
    patient_.cardStart->clear();
    patient_.cardExpiry->clear();
    patient_.editBirth->clear();
    setSex(QString(), false);
}

void FrmChronicPatientInformation::leaveCard() {
    // Nothing is looked up unless the card box was changed.
    if (!isChanged()) return;
    // The card is looked up as it is stored: trimmed, in capitals.
    const QString card = patient_.editCard->text();
    try {
        if (const auto person = FindInsuredPerson(card))
            showInsuredPerson(*person);
        else
            clearPatient();
        // If the card is already registered and the user declines to load it, the looked-up
        // patient is cleared.
        if (!CheckAlreadyRegistered()) clearPatient();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    // In the network edition the lookup is only for viewing, so the form is not left dirty.
    if (state().isNetwork()) setDirty(false);
}

// Returns true when the card is empty, unregistered or loaded. It returns false only when the user
// declines to load an existing registration. LanguageFlag 0 selects the English text.
bool FrmChronicPatientInformation::CheckAlreadyRegistered() {
    const QString card = patient_.editCard->text();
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
    // Calls the namespace-level loader, not this member. The registration is found by card and
    // main hospital, and the dirty flag is cleared whether or not one is found.
    const auto found =
        vx::LoadChronicRegistration(patient_.editCard->text(), patient_.editMain->text());
    if (found) showRegistration(*found);
    setDirty(false);
}

void FrmChronicPatientInformation::showRegistration(const ChronicRegistration& r) {
    patient_.editMain->setText(r.mainHospitalCode);
    patient_.editNetwork->setText(r.subHospitalCode);
    patient_.networkName->setText(HospitalFullName(r.subHospitalCode));
    // The main hospital name is refilled only when it is empty or in the agency edition, where the
    // loaded registration may belong to another main hospital.
    if (patient_.mainName->text().isEmpty() || state().isAgency())
        patient_.mainName->setText(HospitalFullName(r.mainHospitalCode));
    patient_.hospitalType->setText(r.hospitalType);
    patient_.editHn->setText(r.hn);
    ShowPatientDetails(patient_, r.name, r.birthDate, r.cardStartDate, r.cardExpiryDate);
    setSex(r.sex, true);
    // The disease list is replaced only when the registration carries diseases. Otherwise the
    // current rows stay, again with the extra blank row after them.
    if (!r.diseases.isEmpty()) {
        rows_ = r.diseases;
        diseaseCount_ = static_cast<int>(rows_.size());
        rows_.append(DiseaseRow{});
        SetupRecordScrollBar(scroll_, kVisibleRows, diseaseCount_);
    }
    SetTopRow(0);
    PaintRows(0, kVisibleRows - 1);
    // Once a registration is on screen, its key boxes and the patient picker are disabled.
    for (QWidget* key : std::initializer_list<QWidget*>{patient_.editNetwork, patient_.btnNetwork,
                                                        patient_.editCard, patient_.btnPatient})
        key->setEnabled(false);
}

void FrmChronicPatientInformation::leaveBirthDate() {
    // A typed birth date that BirthDateAccepted refuses is cleared without a message. An empty box
    // is left alone.
    if (!patient_.editBirth->text().isEmpty() && !BirthDateAccepted(boxDate(patient_.editBirth)))
        patient_.editBirth->clear();
}

void FrmChronicPatientInformation::leavePhysician(int i) {
    const RowControls& cell = cells_.at(i);
    cell.physicianButton->hide();
    const int index = top_ + i;
    if (index >= diseaseCount_) return;
    // If the lookup throws, name stays empty and the code is treated as unknown.
    std::optional<QString> name;
    try {
        name = PhysicianName(cell.physicianCode->text());
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    DiseaseRow& row = rows_[index];
    // A known code ticks the row and stores the code and name in the model. An unknown code clears
    // the row's physician.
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
    cell.dateButton->hide();
    storeDiagnosisDate(i, cell.diagnosisDate->text());
}

// Empty text is always accepted. A refused date clears both the box and the model, then shows
// kDiagnosisDateRefused.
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
    // The focus is sent back through a zero-delay timer so it runs after the focus change that
    // caused this leave has finished. The box may have been disabled by then.
    QTimer::singleShot(0, this, [this, i] {
        QLineEdit* box = cells_.at(i).diagnosisDate;
        if (box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
    });
}

bool FrmChronicPatientInformation::eventFilter(QObject* watched, QEvent* event) {
    // Up and Down in a row's physician or date box are consumed here. Focus arriving on an enabled
    // row button queues its pick dialog, and every event still reaches the base filter.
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
            // The dialog opens from the event loop rather than inside the focus event.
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
// Towards an unticked row, whose box cannot take the focus, neither the row nor
// the focus moves, so the box being typed in still saves what it shows.
void FrmChronicPatientInformation::moveRow(int i, int keyCode, int fieldId) {
    // At the edges nothing happens: Up from row 0 gives -1 and returns.
    const int target = keyCode == Qt::Key_Up ? i - 1 : i + 1;
    if (target < 0 || target >= kVisibleRows) return;
    const RowControls& cell = cells_.at(target);
    if (!(fieldId == kPhysicianId ? cell.physicianCode : cell.diagnosisDate)->isEnabled()) return;
    // The pending field is committed while currentRow_ still names the old row, so its value is
    // stored there.
    commitPendingField();
    currentRow_ = target;
    FocusField(fieldId);
}

void FrmChronicPatientInformation::FocusField(int fieldId) {
    // Row field ids focus the box in currentRow_, and only when that box is enabled.
    if (fieldId == kPhysicianId || fieldId == kDateId) {
        const RowControls& cell = cells_.at(currentRow_);
        QLineEdit* box = fieldId == kPhysicianId ? cell.physicianCode : cell.diagnosisDate;
        if (box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Shared ids from 0 to kHnId index this array directly, so their order must match main,
    // network, card, birth, HN.
    QWidget* targets[] = {patient_.editMain, patient_.editNetwork, patient_.editCard,
                          patient_.editBirth, patient_.editHn};
    if (fieldId < 0 || fieldId > kHnId) return;
    if (FocusTargetUsable(targets[fieldId], this, QStringLiteral("Error SetFocus")))
        RecordWindow::FocusField(fieldId);
}

ChronicRegistration FrmChronicPatientInformation::screenRegistration() const {
    ChronicRegistration r;
    r.mainHospitalCode = patient_.editMain->text();
    r.subHospitalCode = patient_.editNetwork->text();
    r.hospitalType = patient_.hospitalType->text();
    r.idCardNumber = patient_.editCard->text();
    r.hn = patient_.editHn->text();
    r.name = patient_.patientName->text();
    // Hidden controls are read too, so the card dates, sub hospital and type shown by a lookup are
    // saved.
    r.cardStartDate = ParseDateText(patient_.cardStart->text(), QStringLiteral("D"));
    r.cardExpiryDate = ParseDateText(patient_.cardExpiry->text(), QStringLiteral("D"));
    r.birthDate = boxDate(patient_.editBirth);
    // Sex is stored as "1" for male, "2" for female, or empty when neither is checked.
    r.sex = patient_.optMale->isChecked()     ? QStringLiteral("1")
            : patient_.optFemale->isChecked() ? QStringLiteral("2")
                                              : QString();
    // Only the real diseases are saved, without the blank row after them.
    r.diseases = rows_.mid(0, diseaseCount_);
    return r;
}

// Returns true to stop the save, after showing a message and setting fieldId to the field that
// should take the focus. A gap of None returns false.
bool FrmChronicPatientInformation::refuse(const RegistrationCheck& check, int& fieldId) {
    switch (check.gap) {
        case RegistrationGap::None:
            return false;
        case RegistrationGap::Sex:
            ShowMessage(BoxOk, QStringLiteral("Please specify sex status"),
                        QStringLiteral("กรุณาระบุเพศของผู้ป่วย"), kMessageCaption);
            // A missing sex sends the focus to the card box, not to the sex options.
            fieldId = kCardId;
            return true;
        // NoDisease leaves fieldId as the caller passed it.
        case RegistrationGap::NoDisease:
            ShowMessage(BoxOk, QStringLiteral("Must be choose one or more chronics."),
                        QStringLiteral("ต้องเลือกอย่าน้อย 1 โรค"), kMessageCaption);
            return true;
        default:
            break;
    }
    // Every other gap first shows the incomplete-field message. Gaps in the shared patient fields
    // are then mapped by PatientGapField.
    ShowIncompleteField(kMessageCaption);
    if (const auto shared = PatientGapField(check.gap)) {
        fieldId = *shared;
        return true;
    }
    switch (check.gap) {
        case RegistrationGap::BirthDate:
            fieldId = kBirthId;
            break;
        case RegistrationGap::DoctorCode:
        case RegistrationGap::DiagnosisDate:
            fieldId = check.gap == RegistrationGap::DoctorCode ? kPhysicianId : kDateId;
            // Physician and date gaps also scroll the offending disease into view, so that the row
            // field id resolves to its row.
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
    // A row already in view only sets currentRow_. Say kVisibleRows is 8 with 12 diseases and gap
    // row 10 below the view: top becomes min(10, max(0, 4)) = 4, and currentRow_ becomes 6.
    if (row < top_ || row >= top_ + kVisibleRows) {
        SetTopRow(std::min(row, std::max(0, diseaseCount_ - kVisibleRows)));
        PaintRows(0, kVisibleRows - 1);
    }
    currentRow_ = row - top_;
}

bool FrmChronicPatientInformation::SaveRecord(int& fieldId) {
    const ChronicRegistration registration = screenRegistration();
    // The check runs before anything is written. The dirty flag is cleared only after
    // SaveChronicRegistration succeeds.
    if (refuse(CheckRegistration(registration), fieldId)) return false;
    if (!SaveChronicRegistration(registration)) return false;
    setDirty(false);
    return true;
}

void FrmChronicPatientInformation::ListRecords() {
    // Receives the chosen record's columns in query order: card, name, HN, main hospital code.
    QVariantList row{QString(), QString(), QString(), QString()};
    const QList<QStringList> captions{{QString(), QStringLiteral("เลขบัตรประชาชน")},
                                      {QString(), QStringLiteral("ชื่อผู้ป่วย")},
                                      {QString(), QStringLiteral("เลขที่ HN")},
                                      {QString(), QStringLiteral("รหัสรพ.หลัก")}};
    // Lists only registrations that are not marked deleted.
    if (!ChooseStoredRecord(
            this,
            QStringLiteral("SELECT IDCardNumber, Name, HN, MainHospitalCode FROM ChronicPatient "
                           "WHERE COALESCE(Deleted, 0) = 0"),
            {QStringLiteral("IDCardNumber"), QStringLiteral("Name"), QStringLiteral("HN"),
             QStringLiteral("MainHospitalCode")},
            row, captions, 3, kMessageCaption))
        return;
    ResetForm();
    // The reset entered the first field; it is left before the found key is
    // put in, so that the key is not taken for a typed card.
    commitPendingField();
    patient_.editCard->setText(row.value(0).toString());
    patient_.editMain->setText(row.value(3).toString());
    try {
        LoadChronicRegistration();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    // After loading, the focus goes to the first box still writable in this edition.
    enterField(state().isAgency() ? patient_.editBirth : patient_.editHn);
}

void FrmChronicPatientInformation::DeleteRecord() {
    // The order is confirm, check privilege, need a card, look for services, ask again only when
    // services exist, withdraw, then reset.
    if (!ConfirmDelete(kMessageCaption)) return;
    try {
        if (!CheckPrivilege(formKey(), LevelAddDelete)) return;
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessageCaption);
        return;
    }
    const QString card = patient_.editCard->text();
    if (card.isEmpty()) return;
    // The agency holds every main hospital's register: only the registration
    // on screen and its own hospitals' services are withdrawn.
    const QString scope = state().isAgency() ? patient_.editMain->text() : QString();
    bool withServices = false;
    try {
        withServices = HasLiveChronicServices(card, scope);
    } catch (const DataError& error) {
        HandleDataError(error);
        return;
    }
    // The second confirmation appears only when live services exist. Otherwise the registration is
    // withdrawn after the first confirmation alone.
    if (withServices && ShowMessage(BoxYesNo, QStringLiteral("Are you Sure?"),
                                    QStringLiteral("คุณต้องการลบข้อมูลโรคเรื้อรังท่านนี้หรือไม่? \r\n\r\n"
                                                   "มีข้อมูลในการให้บริการผู้ป่วยเรื้อรัง\r\n"
                                                   "ข้อมูลที่อยู่ในรายการให้บริการจะถูกลบด้วย"),
                                    kMessageCaption) != kResultYes)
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
    // Popup position is converted from pixels to twips for ShowPickList.
    const double left = double(PopupLeft(patient_.btnPatient)) * kTwipsPerPixel;
    const double top = double(PopupTop(patient_.btnPatient)) * kTwipsPerPixel;
    QString result;
    try {
        // The pick list takes no bound values; the main hospital code comes from
        // the hospital table, and is quoted as a literal.
        result = ShowPickList(false,
                              QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
                                  QStringLiteral(" FROM Patient WHERE MainHospitalCode = ") +
                                  sqlText(patient_.editMain->text()),
                              fields, row, captions, true, 7, left, top, kFormTemp, QString());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessageCaption);
        return;
    }
    // The focus returns to the card box whatever the user chose, and only an OK result fills the
    // patient.
    enterField(patient_.editCard);
    patient_.editCard->setFocus(Qt::OtherFocusReason);
    if (result.toUpper() != kPickOk) return;
    patient_.editCard->setText(row.value(0).toString());
    InsuredPerson person;
    QStringList parts;
    // The displayed name joins columns 1 to 3 (prefix, first and last name) with single spaces.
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
    // The physician list opens at the pick button's right edge, in screen coordinates converted to
    // twips.
    const QPoint at = cell.physicianButton->mapToGlobal(QPoint(cell.physicianButton->width(), 0));
    QString result;
    try {
        result = ShowPickList(true, QStringLiteral("SELECT DoctorCode, DoctorName FROM Doctor"),
                              {QStringLiteral("DoctorCode"), QStringLiteral("DoctorName")}, row,
                              captions, true, 1, double(at.x()) * kTwipsPerPixel,
                              double(at.y()) * kTwipsPerPixel, QStringLiteral("FormPhysician"),
                              QString());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessageCaption);
        return;
    }
    currentRow_ = i;
    cell.physicianCode->setFocus(Qt::OtherFocusReason);
    enterField(cell.physicianCode);
    const QString answer = result.toUpper();
    // New and edit open the physician form, with the edit opening on the highlighted code. OK
    // fills the row, and it updates the model only for a row within the disease list.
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
    // PickDate takes the top position before the left.
    const QString chosen = PickDate(patient_.editBirth->text(), PopupTop(patient_.btnBirth),
                                    PopupLeft(patient_.btnBirth));
    patient_.editBirth->setFocus(Qt::OtherFocusReason);
    enterField(patient_.editBirth);
    QApplication::processEvents();
    patient_.editBirth->setText(chosen);
}

void FrmChronicPatientInformation::pickDiagnosisDate(int i) {
    const RowControls& cell = cells_.at(i);
    const QString chosen =
        PickDate(cell.diagnosisDate->text(), PopupTop(cell.dateButton), PopupLeft(cell.dateButton));
    // The focus and currentRow_ return to this row before the chosen date is put in the box.
    currentRow_ = i;
    cell.diagnosisDate->setFocus(Qt::OtherFocusReason);
    enterField(cell.diagnosisDate);
    cell.diagnosisDate->setText(chosen);
    const int index = top_ + i;
    if (chosen.isEmpty() || index >= diseaseCount_) return;
    const QDate date = ParseDateText(chosen, QStringLiteral("D"));
    // A refused chosen date is stored as invalid while the box keeps its text. Leaving the box
    // later runs storeDiagnosisDate, which clears the box and shows the refusal.
    rows_[index].diagnosisDate = DiagnosisDateAccepted(date) ? date : QDate();
}

}  // namespace vx
