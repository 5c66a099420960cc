/*
 * Shows and stores one chronic-patient service (a ChronicPayment row) in a RecordWindow: the
 * shared patient controls filled from the register, the service date, two fee amounts with their
 * total, an ICD-10 diagnosis grid and a read-only table of the card's registered diseases.
 * ResetForm presets the hospital codes by edition and makes the line edits read-only; ListRecords
 * lets the user choose a stored service and LoadChronicPayment and showStoredService fill the
 * screen from it. SaveRecord gathers the screen into a ChronicService, checks it and saves it, and
 * DeleteRecord withdraws it. editing_ marks a loaded stored service and relaxes the check at save.
 */
#include "chronic/services/frmchronicpatient.h"

#include "chronic/register/registrationrecord.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/forms/captiontext.h"
#include "core/forms/controls.h"
#include "core/forms/fieldkeywords.h"
#include "core/forms/keywordfields.h"
#include "core/forms/picklistplaces.h"
#include "core/forms/recordprompts.h"
#include "core/forms/twipscontrols.h"
#include "core/grids/rowgrid.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"
#include "core/values/multifunction.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace vx {

namespace {

using namespace chronic;

// FocusField indexes its target array directly by field id, which relies on the ids from kMainId
// to kAdmitId being 0 to 5 in the order of that array.
enum OwnFieldId : int { kAdmitId = kFirstOwnFieldId, kDiagnosisId, kMedicalId, kOtherId };

const QString kInformation = QStringLiteral("information");
const QString kOneServiceADay = QStringLiteral("ไม่สามารถบันทึกการรักษาผู้ป่วยโรคเรื้อรังได้มากกว่า 1 ครั้งต่อวัน");
// Typing is held to 9 characters while the formatted amount shown after leaving the box may use up
// to 12, so formatting is not cut by the typing limit.
constexpr int kAmountTypingLength = 9;
constexpr int kAmountShownLength = 12;
// The total is compared in satang and the notice appears only when it is strictly above this
// value.
constexpr qint64 kTotalNoticeSatang = 100000000;  // 1,000,000 baht

// Satang become an amount and are formatted with the currency keyword, the same form the amount
// boxes show.
QString currency(qint64 satang) {
    return MultiFunction(kKeywordCurrency, SatangToAmount(satang)).toString();
}

// Where the shared controls stand: below the transaction number. The boxes
// stand a little to the right, so that the English network hospital caption
// is read in full.
constexpr int kBoxLeft = 2500;
// The label column starts at 300 with width kBoxLeft - 300, so each label ends exactly where its
// box begins at kBoxLeft; the transaction number row uses the same split.
constexpr ChronicPatientLayout kServiceLayout{.top = {1440, 1800, 2160, 2520, 2880},
                                              .width = {3600, 3500, 1500},
                                              .left = {300, kBoxLeft - 300, kBoxLeft},
                                              .hospitals = {7700, 1850, 9600, 1000},
                                              .right = {6000, 2000, 8100},
                                              .cardDates = {2400, 5000, 3240}};

}  // namespace

// The controls are built before loadWindow, so they already exist when it runs.
FrmChronicPatient::FrmChronicPatient(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmChronicPatient"));
    buildControls();
    loadWindow();
}

void FrmChronicPatient::buildControls() {
    const TwipsControls make(this);
    // A read-only value label with the value background, used for shown-only values such as the
    // transaction number and total.
    const auto panel = [&make](const char* name, int l, int t, int w) {
        QLabel* p = make.panel(name, l, t, w);
        p->setStyleSheet(kValueBackground);
        return p;
    };
    labelTrNo_ = make.label("LabelTrNo", 300, 1080, kBoxLeft - 300);
    editTrNo_ = panel("editTrNo", kBoxLeft, 1080, 1200);
    patient_ = BuildChronicPatientControls(this, kServiceLayout, "btnDateList_0", "LabelSex",
                                           kValueBackground);
    // HN, sex and the card dates come from the register: HN takes focus only by click, the sex
    // options are disabled and the card dates are hidden.
    patient_.editHn->setReadOnly(true);
    patient_.editHn->setFocusPolicy(Qt::ClickFocus);
    patient_.optMale->setEnabled(false);
    patient_.optFemale->setEnabled(false);
    patient_.cardStart->hide();
    patient_.cardExpiry->hide();
    // The fee rows follow the service date, so that the total stands above the
    // registered-disease grid.
    labelAdmit_ = make.label("LabelAdmitDate", 6000, 2880, 2000);
    editAdmit_ = make.box("editAdmitDate", 8100, 2880, 1200);
    btnAdmit_ = make.pickButton("btnDateList_1", 9330, 2880);
    labelMedical_ = make.label("LabelMedicalFee", 6000, 3240, 2000);
    editMedical_ = make.box("editMedicalFee", 8100, 3240, 1500);
    labelOther_ = make.label("LabelOtherFee", 6000, 3600, 2000);
    editOther_ = make.box("editOtherFee", 8100, 3600, 1500);
    labelTotal_ = make.label("LabelTotalFee", 6000, 3960, 2000);
    editTotal_ = panel("editTotalFee", 8100, 3960, 1500);
    for (QWidget* amount : std::initializer_list<QWidget*>{editMedical_, editOther_, editTotal_})
        amount->setProperty("alignment", int(Qt::AlignRight | Qt::AlignVCenter));

    headCode_ = make.label("LabelDiagnosisCode", 700, 3720, 1500);
    headDescription_ = make.label("LabelDiagnosisDescription", 2300, 3720, 3000);
    // Two columns: the editable diagnosis code and the description filled by the lookup below,
    // both with the trim-and-capitals keyword.
    grid_ = new RowGrid(
        this, 0,
        {GridColumn{QStringLiteral("editDiagnosisCode"), 1500, true, kKeywordTrimCaps, {}, 0},
         GridColumn{QStringLiteral("editDescription"), 3300, false, kKeywordTrimCaps, {}, 0}},
        RowGrid::Options{4, 405, true}, this);
    grid_->move(TwipsToPixels(300), TwipsToPixels(4050));
    // Only the code column triggers the lookup. An unknown code, or a data error, which leaves
    // description empty, clears both the code and its description.
    grid_->lookup = [this](int row, int column) {
        if (column != 0) return;
        std::optional<QString> description;
        try {
            description = Icd10Description(grid_->cell(row, 0), true);
        } catch (const DataError& error) {
            HandleDataError(error);
        }
        if (!description) grid_->setCell(row, 0, QString());
        grid_->setCell(row, 1, description.value_or(QString()));
    };
    // rowButtons_ first holds one hidden pick button per visible grid row, then the three row
    // buttons; the fixed indexes 4 to 6 below hold only while the grid shows four rows.
    for (int i = 0; i < grid_->visibleRows(); ++i) {
        auto* pick = new QPushButton(QStringLiteral("..."), grid_);
        pick->setObjectName(QStringLiteral("btnDiagnosisList_") + QString::number(i));
        // Each pick button covers the right-hand 300 twips of its row's code cell.
        const QRect cell = grid_->box(0, i)->geometry();
        pick->setGeometry(cell.right() - TwipsToPixels(300), cell.top(), TwipsToPixels(300),
                          cell.height());
        pick->hide();
        rowButtons_ << pick;
    }
    for (const char* name : {"BtnAddRow", "BtnInstRow", "BtnDelRow"}) {
        auto* rowButton = new QPushButton(this);
        rowButton->setObjectName(QString::fromLatin1(name));
        // The offset counts from the fourth button, so the add, insert and delete buttons stand at
        // 300, 700 and 1100 twips.
        rowButton->setGeometry(TwipsRect(300 + 400 * int(rowButtons_.size() - 4), 6960, 360, 360));
        rowButtons_ << rowButton;
    }
    rowButtons_.at(4)->setToolTip(QStringLiteral("Add New Row"));
    rowButtons_.at(5)->setToolTip(QStringLiteral("Insert New Row"));
    rowButtons_.at(6)->setToolTip(QStringLiteral("Delete Current Row"));

    // A display-only table: editing is off and it has no row header and no horizontal scroll bar.
    gridDisease_ = new QTableWidget(this);
    gridDisease_->setObjectName(QStringLiteral("gridDisease"));
    gridDisease_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridDisease_->verticalHeader()->hide();
    gridDisease_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FrmChronicPatient::PlaceWindow() {
    resize(TwipsToPixels(11925), TwipsToPixels(7605));
    move(0, 0);
}

void FrmChronicPatient::InitFieldIds() {
    NextControlNumber(0);
    BindHospitalCodeFields(this, patient_);
    bindField(patient_.editCard, kCardId, kKeywordTrimCaps,
              {QString(), QStringLiteral("ป้อน หมายเลขบัตรประชาชน")});
    bindField(patient_.editBirth, kBirthId, kKeywordDate);
    bindField(patient_.editHn, kHnId, kKeywordTrimCaps);
    bindField(editAdmit_, kAdmitId, kKeywordDate);
    for (int id = kMainId; id < kAdmitId; ++id) NextControlNumber(1);
    grid_->takeFieldIds();
    // Both fee boxes are bound as currency keyword boxes: leaving restores the 12-character shown
    // limit and runs FieldLeft, entering limits typing to 9 unless the text already shown is
    // longer.
    for (auto [box, id] :
         {std::pair{editMedical_, int(kMedicalId)}, std::pair{editOther_, int(kOtherId)}}) {
        QLineEdit* amount = box;
        const int fieldId = id;
        BindKeywordBox(
            this, amount, fieldId, kKeywordCurrency,
            [this, amount, fieldId] {
                amount->setMaxLength(kAmountShownLength);
                FieldLeft(fieldId);
            },
            // A shown amount is never cut by the shorter typing limit.
            [amount] {
                // With "1,234,567.00" shown the limit becomes 12, so the shown text is never
                // truncated; an empty box allows 9.
                amount->setMaxLength(std::max<int>(kAmountTypingLength, amount->text().size()));
            });
        // Lets the base form find the box for a fee field id when it moves the focus there.
        setFieldTarget(fieldId, [amount] { return amount; });
    }
}

void FrmChronicPatient::SetCaptions() {
    RecordWindow::SetCaptions();
    // Toolbar button 4 receives a Thai caption, and the agency edition hides button 3.
    ToolbarButton(toolbarMenu(), 4)->setText(QStringLiteral("ค้นหา"));
    if (state().isAgency()) ToolbarButton(toolbarMenu(), 3)->setVisible(false);
    setWindowTitle(InLanguage("Chronic Patient", "บันทึกผู้ป่วยโรคเรื้อรัง"));
    labelTrNo_->setText(InLanguage("Transaction No. :", "ลำดับที่ :"));
    SetChronicPatientCaptions(patient_);
    labelAdmit_->setText(InLanguage("Admit Date :", "วันที่เข้ารับการรักษา :"));
    labelMedical_->setText(QStringLiteral("ค่ายาและเวชภัณฑ์ :"));
    labelOther_->setText(QStringLiteral("ค่าใช้จ่ายอื่นๆ :"));
    labelTotal_->setText(QStringLiteral("รวม :"));
    headCode_->setText(InLanguage("Diagnosis Code", "รหัสของโรค"));
    headDescription_->setText(InLanguage("Diagnosis Description", "รายละเอียดของโรค"));
    // The labels of the key fields, main, network, card, birth date and service date, are shown in
    // blue.
    const QString blue = QStringLiteral("color: rgb(0, 0, 255);");
    for (QLabel* key : {patient_.labelMain, patient_.labelNetwork, patient_.labelCard,
                        patient_.labelBirth, labelAdmit_})
        key->setStyleSheet(blue);
}

void FrmChronicPatient::SetFieldLengths() {
    // The recordset is opened only to read the text lengths of the main and network code columns
    // of ChronicPayment; on a data error those lengths stay unchanged, while the amount limits are
    // still set.
    try {
        Recordset empty;
        OpenRecordset(DataConnection(), empty,
                      QStringLiteral("SELECT * FROM ChronicPayment WHERE MainHospitalCode = '0'"));
        patient_.editMain->setMaxLength(FieldTextLength(empty, QStringLiteral("MainHospitalCode")));
        patient_.editNetwork->setMaxLength(
            FieldTextLength(empty, QStringLiteral("SubHospitalCode")));
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    editMedical_->setMaxLength(kAmountShownLength);
    editOther_->setMaxLength(kAmountShownLength);
}

// ResetForm clears and presets in this order, then restores read-only state and the disease table;
// the first field depends on the edition: birth date for the agency, card for the network, network
// code for the main hospital.
void FrmChronicPatient::ResetForm() {
    grid_->Reset();
    presetEdition();
    editTrNo_->clear();
    clearPatient();
    editAdmit_->clear();
    editMedical_->clear();
    editOther_->clear();
    editTotal_->clear();
    makeReadOnly();
    setupDiseaseGrid();
    editing_ = false;
    QLineEdit* first = state().isAgency()    ? patient_.editBirth
                       : state().isNetwork() ? patient_.editCard
                                             : patient_.editNetwork;
    enterField(first);
}

// The agency edition disables and shades the three key boxes and returns early, skipping the
// enabling lines at the end. An edition without its own hospital row also returns early, leaving
// the enabled states as they were.
void FrmChronicPatient::presetEdition() {
    try {
        if (state().isAgency()) {
            for (QLineEdit* key : {patient_.editMain, patient_.editNetwork, patient_.editCard}) {
                key->setEnabled(false);
                key->setStyleSheet(kValueBackground);
            }
            return;
        }
        const auto own = LoadOwnMainHospital();
        if (!own) return;
        patient_.editMain->setText(own->first);
        patient_.mainName->setText(own->second);
        // The network edition fills its own network code and looks it up; the main edition leaves
        // the network code blank for the user.
        if (state().isNetwork()) {
            patient_.editNetwork->setText(state().ThisSubHospitalCode);
            lookUpServiceHospital();
        } else {
            patient_.editNetwork->clear();
            patient_.networkName->clear();
            patient_.hospitalType->clear();
        }
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    patient_.editMain->setEnabled(false);
    // The network code can be changed only in the main edition; the main code never.
    patient_.editNetwork->setEnabled(state().isMain());
    patient_.editCard->setEnabled(true);
}

// Nothing is typed in this window: its services come from the record operations.
void FrmChronicPatient::makeReadOnly() {
    // findChildren searches all descendants, so the grid's boxes and pick buttons are included;
    // radio options and toolbar buttons keep their state and New is enabled again.
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->setReadOnly(true);
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (!qobject_cast<QRadioButton*>(button) && !toolbarMenu()->isAncestorOf(button))
            button->setEnabled(false);
    newButton()->setEnabled(true);
}

// clear() removes items and headers but not rows; the row count is at least 8 and never shrinks.
// The height fits 8 rows of 240 twips plus 315, and the width the three columns plus 270.
void FrmChronicPatient::setupDiseaseGrid() {
    gridDisease_->clear();
    gridDisease_->setColumnCount(3);
    // A grid grown for a patient with many diseases stays that tall.
    gridDisease_->setRowCount(std::max(8, gridDisease_->rowCount()));
    gridDisease_->setHorizontalHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("รหัส"), QStringLiteral("โรคเรื้อรัง")});
    const int widths[] = {420, 600, 2400};
    for (int c = 0; c < 3; ++c) gridDisease_->setColumnWidth(c, TwipsToPixels(widths[c]));
    gridDisease_->setGeometry(TwipsToPixels(6000), TwipsToPixels(4320),
                              TwipsToPixels(420 + 600 + 2400 + 270),
                              TwipsToPixels(8 * 240 + 300 + 15));
}

// A data error leaves the list empty, so the table shows no diseases. Eleven diseases grow it to
// 11 rows, and it keeps at least that many for later patients.
void FrmChronicPatient::fillDiseaseGrid(const QString& card) {
    setupDiseaseGrid();
    QList<QStringList> rows;
    try {
        rows = RegisteredDiseases(card);
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    if (rows.size() > 8) gridDisease_->setRowCount(int(rows.size()));
    for (int k = 0; k < rows.size(); ++k) {
        gridDisease_->setItem(k, 0, new QTableWidgetItem(QString::number(k + 1)));
        // value() gives an empty text when a row has fewer parts.
        gridDisease_->setItem(k, 1, new QTableWidgetItem(rows.at(k).value(0)));
        gridDisease_->setItem(k, 2, new QTableWidgetItem(rows.at(k).value(1)));
    }
}

void FrmChronicPatient::showPatient(const RegisteredPatient& p) {
    ShowPatientDetails(patient_, p.name, p.birthDate, p.cardStartDate, p.cardExpiryDate);
    patient_.editHn->setText(p.hn);
    ShowSex(patient_, p.sex);
}

void FrmChronicPatient::clearPatient() {
    patient_.editCard->clear();
    // Clears the card and shows an empty patient, which blanks name, dates, HN and sex.
    showPatient(RegisteredPatient{});
}

// A data error raised while leaving a field is reported here instead of reaching the caller.
void FrmChronicPatient::FieldLeft(int fieldId) {
    try {
        leaveField(fieldId);
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

void FrmChronicPatient::leaveField(int fieldId) {
    switch (fieldId) {
        case kMainId:
            lookUpMainHospital();
            break;
        case kNetworkId:
            lookUpServiceHospital();
            break;
        case kCardId:
            lookUpCard(patient_.editCard->text());
            break;
        case kBirthId:
            // A typed birth date refused by BirthDateAccepted is cleared; an empty box is left as
            // it is.
            if (!patient_.editBirth->text().isEmpty() &&
                !BirthDateAccepted(ParseDateText(patient_.editBirth->text(), QStringLiteral("D"))))
                patient_.editBirth->clear();
            break;
        case kAdmitId:
            leaveServiceDate();
            break;
        case kMedicalId:
            leaveAmount(editMedical_, QStringLiteral("ค่ายา : "));
            break;
        case kOtherId:
            leaveAmount(editOther_, QStringLiteral("ค่าใช้จ่ายอื่นๆ : "));
            break;
        default:
            break;
    }
}

void FrmChronicPatient::lookUpMainHospital() {
    // An unknown main hospital code is cleared and its name shown empty.
    const QString name = HospitalFullName(patient_.editMain->text());
    if (name.isEmpty()) patient_.editMain->clear();
    patient_.mainName->setText(name);
}

// An unknown network code clears the code, its name and its type; a data error here is not caught
// locally and reaches FieldLeft or presetEdition.
void FrmChronicPatient::lookUpServiceHospital() {
    QSqlQuery q = ExecuteSql(DataConnection(),
                             QStringLiteral("SELECT FullName, HospitalType FROM SubHospital WHERE "
                                            "SubHospitalCode = ?"),
                             {patient_.editNetwork->text()});
    if (q.next()) {
        patient_.networkName->setText(q.value(0).toString());
        patient_.hospitalType->setText(q.value(1).toString());
        return;
    }
    patient_.editNetwork->clear();
    patient_.networkName->clear();
    patient_.hospitalType->clear();
}

// The card is looked up as it is stored: trimmed, in capitals.
void FrmChronicPatient::lookUpCard(const QString& card) {
    // Only a live registration is found, and when a main hospital code is shown only one at that
    // hospital; the row arrives through LoadCurrentRow in state().CurrentRow.
    QString sql = QStringLiteral(
        "SELECT Name, CardStartDate, CardExpiryDate, BirthDate, HN, Sex FROM ChronicPatient "
        "WHERE IDCardNumber = ? AND COALESCE(Deleted, 0) = 0");
    QVariantList values{card};
    if (!patient_.editMain->text().isEmpty()) {
        sql += QStringLiteral(" AND MainHospitalCode = ?");
        values << patient_.editMain->text();
    }
    if (!card.isEmpty() && LoadCurrentRow(sql, values)) {
        const QVariantList& row = state().CurrentRow;
        RegisteredPatient p;
        p.name = row.value(0).toString();
        p.cardStartDate = ToDateOrEmpty(row.value(1));
        p.cardExpiryDate = ToDateOrEmpty(row.value(2));
        p.birthDate = ToDateOrEmpty(row.value(3));
        p.hn = row.value(4).toString();
        p.sex = row.value(5).toString().trimmed();
        showPatient(p);
        fillDiseaseGrid(card);
        return;
    }
    // An empty or unregistered card clears the patient, the card box included, and empties the
    // disease table.
    clearPatient();
    setupDiseaseGrid();
}

// An empty date is not checked. If the refusal check fails with a data error the refusal stays
// empty and the date is kept.
void FrmChronicPatient::leaveServiceDate() {
    if (editAdmit_->text().isEmpty()) return;
    const QDate date = ParseDateText(editAdmit_->text(), QStringLiteral("D"));
    QString refusal;
    try {
        refusal = ServiceDateRefusal(date, patient_.editCard->text());
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    if (refusal.isEmpty()) return;
    editAdmit_->clear();
    PlatformMessageBox(refusal, QString(), kInformation);
}

void FrmChronicPatient::leaveAmount(QLineEdit* box, const QString& label) {
    // The total is recomputed from both boxes on every leave: 1,200.50 and 300 give 120050 + 30000
    // = 150050 satang, shown as the formatted amount; the negative-amount question appears only
    // once the form has changed.
    setTotal(currency(AmountSatang(editMedical_->text()) + AmountSatang(editOther_->text())));
    if (isChanged() && AmountSatang(box->text()) < 0)
        PlatformMessageBox(label + box->text() + QLatin1Char('\t'), QStringLiteral("KOV"),
                           QStringLiteral("question"));
}

void FrmChronicPatient::setTotal(const QString& text) {
    // Returning when the text is unchanged keeps the large-total notice from repeating on each
    // leave.
    if (editTotal_->text() == text) return;
    editTotal_->setText(text);
    const qint64 total = AmountSatang(text);
    if (total > kTotalNoticeSatang)
        PlatformMessageBox(
            QStringLiteral("ค่าใช้จ่ายรวม :  ") + currency(total) + QStringLiteral(" บาท"), QString(),
            kInformation);
}

ChronicService FrmChronicPatient::screenService() const {
    ChronicService s;
    // An empty or non-numeric transaction number reads as 0.
    s.transactionNumber = editTrNo_->text().toInt();
    s.mainHospitalCode = patient_.editMain->text();
    s.subHospitalCode = patient_.editNetwork->text();
    s.hospitalType = patient_.hospitalType->text();
    s.idCardNumber = patient_.editCard->text();
    s.hn = patient_.editHn->text();
    s.serviceDate = ParseDateText(editAdmit_->text(), QStringLiteral("D"));
    // Amounts are read as shown, thousands separators included.
    s.medicalFeeSatang = AmountSatang(editMedical_->text());
    s.othersFeeSatang = AmountSatang(editOther_->text());
    s.shownTotalSatang = AmountSatang(editTotal_->text());
    // Every grid row's code is taken, blank rows as they are.
    for (int r = 0; r < grid_->rowCount(); ++r) s.diagnosisCodes << grid_->cell(r, 0);
    return s;
}

// Returns true when saving must stop. A second service on the same day shows its own message and
// leaves fieldId; other gaps show the incomplete-field message and point fieldId at the shared
// patient field when PatientGapField maps one, otherwise at the service date, the medical fee for
// a zero total, or the diagnosis grid.
bool FrmChronicPatient::refuse(ServiceGap gap, int& fieldId) {
    if (gap == ServiceGap::None) return false;
    if (gap == ServiceGap::SecondServiceOnDay) {
        PlatformMessageBox(kOneServiceADay, QString(), kInformation);
        return true;
    }
    ShowIncompleteField(kMessageCaption);
    if (const auto shared = PatientGapField(gap)) {
        fieldId = *shared;
        return true;
    }
    switch (gap) {
        case ServiceGap::ServiceDate:
            fieldId = kAdmitId;
            break;
        case ServiceGap::ZeroTotal:
            fieldId = kMedicalId;
            break;
        default:
            fieldId = kDiagnosisId;
            break;
    }
    return true;
}

bool FrmChronicPatient::SaveRecord(int& fieldId) {
    ChronicService service = screenService();
    ServiceGap gap = ServiceGap::None;
    try {
        // The agency edition and a loaded stored service are checked with the relaxed flag; a data
        // error during the check stops the save.
        gap = CheckChronicService(service, state().isAgency() || editing_);
    } catch (const DataError& error) {
        HandleDataError(error);
        return false;
    }
    if (refuse(gap, fieldId)) return false;
    if (!SaveChronicService(service)) return false;
    // The transaction number is read back from service after the save and shown.
    editTrNo_->setText(QString::number(service.transactionNumber));
    setDirty(false);
    return true;
}

void FrmChronicPatient::ListRecords() {
    // The chooser fills row in the order of fields: index 0 is the transaction number, 1 the
    // network code, 3 the card and 7 the main code.
    QVariantList row(8);
    const QStringList fields{
        QStringLiteral("TransactionNumber"), QStringLiteral("SubHospitalCode"),
        QStringLiteral("SubHospitalName"),   QStringLiteral("IDCardNumber"),
        QStringLiteral("PatientName"),       QStringLiteral("HN"),
        QStringLiteral("ServiceDate"),       QStringLiteral("MainHospitalCode")};
    const QList<QStringList> captions{
        {QString(), QStringLiteral("ลำดับที่")},         {QString(), QStringLiteral("รหัสรพ.ที่ให้บริการ")},
        {QString(), QStringLiteral("ชื่อรพ.ที่ให้บริการ")}, {QString(), QStringLiteral("เลขบัตรประชาชน")},
        {QString(), QStringLiteral("ชื่อผู้ป่วย")},        {QString(), QStringLiteral("เลขที่ (HN)")},
        {QString(), QStringLiteral("วันที่รักษา")},       {QString(), QStringLiteral("รหัสรพ.หลัก")}};
    // Only live services are listed, grouped by network hospital with the highest transaction
    // number first; hospital and patient names come from left joins and may be empty.
    const QString sql = QStringLiteral(
        "SELECT p.TransactionNumber AS TransactionNumber, p.SubHospitalCode AS SubHospitalCode, "
        "s.FullName AS SubHospitalName, p.IDCardNumber AS IDCardNumber, c.Name AS PatientName, "
        "c.HN AS HN, p.ServiceDate AS ServiceDate, p.MainHospitalCode AS MainHospitalCode "
        "FROM ChronicPayment p LEFT JOIN SubHospital s ON s.SubHospitalCode = p.SubHospitalCode "
        "LEFT JOIN ChronicPatient c ON c.IDCardNumber = p.IDCardNumber "
        "WHERE COALESCE(p.Deleted, 0) = 0 "
        "ORDER BY p.SubHospitalCode, p.TransactionNumber DESC");
    if (!ChooseStoredRecord(this, sql, fields, row, captions, 7, kMessageCaption)) return;
    // The reset comes first because it clears the key boxes that the chosen record then fills.
    ResetForm();
    commitPendingField();
    editTrNo_->setText(row.value(0).toString());
    patient_.editMain->setText(row.value(7).toString());
    patient_.editNetwork->setText(row.value(1).toString());
    patient_.editCard->setText(row.value(3).toString());
    try {
        LoadChronicPayment();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    enterField(patient_.editBirth);
}

// A service whose card is not in the register shows nothing of the patient or
// the service; it is still the stored service on screen.
void FrmChronicPatient::LoadChronicPayment() {
    // Only a registered card fills the screen and locks network, card and their pick buttons;
    // editing_ is set and the form marked unchanged either way.
    const QString card = patient_.editCard->text();
    const auto patient = FindRegisteredPatient(card);
    if (patient) {
        showPatient(*patient);
        showStoredService(card);
        for (QWidget* key : std::initializer_list<QWidget*>{
                 patient_.editNetwork, patient_.editCard, patient_.btnNetwork, patient_.btnPatient})
            key->setEnabled(false);
    }
    setDirty(false);
    editing_ = true;
}

void FrmChronicPatient::showStoredService(const QString& card) {
    // The main hospital's name is looked up first; the service is then loaded by transaction
    // number, main and network code.
    lookUpMainHospital();
    const auto stored = LoadChronicService(editTrNo_->text().toInt(), patient_.editMain->text(),
                                           patient_.editNetwork->text());
    if (stored) {
        patient_.networkName->setText(HospitalFullName(stored->subHospitalCode));
        editAdmit_->setText(ToShortDateText(stored->serviceDate));
        editMedical_->setText(currency(stored->medicalFeeSatang));
        editOther_->setText(currency(stored->othersFeeSatang));
        patient_.hospitalType->setText(stored->hospitalType);
        // Going through setTotal can show the large-total notice when the stored service is
        // loaded.
        setTotal(currency(stored->totalSatang()));
    }
    // The registered diseases are shown even when no stored service is found; the diagnosis grid
    // is loaded only when the service has codes, unknown codes getting an empty description.
    fillDiseaseGrid(card);
    if (!stored || stored->diagnosisCodes.isEmpty()) return;
    QList<QStringList> rows;
    for (const QString& code : stored->diagnosisCodes)
        rows << QStringList{code, Icd10Description(code, false).value_or(QString())};
    grid_->LoadRows(rows);
}

void FrmChronicPatient::DeleteRecord() {
    // Only a screen with a transaction number is withdrawn; a failed withdrawal keeps the screen,
    // and an unsaved screen is simply reset.
    if (!ConfirmDelete(kMessageCaption)) return;
    if (!editTrNo_->text().isEmpty() &&
        !WithdrawChronicService(editTrNo_->text().toInt(), patient_.editMain->text(),
                                patient_.editNetwork->text(), formKey()))
        return;
    ResetForm();
    setDirty(false);
}

void FrmChronicPatient::FocusField(int fieldId) {
    QWidget* targets[] = {patient_.editMain,  patient_.editNetwork, patient_.editCard,
                          patient_.editBirth, patient_.editHn,      editAdmit_};
    // The six shared and date fields are focused only when FocusTargetUsable accepts the widget;
    // otherwise the call ends without moving focus. Other ids go straight to the base class.
    if (fieldId >= kMainId && fieldId <= kAdmitId &&
        !FocusTargetUsable(targets[fieldId], this, QStringLiteral("Error SetFous")))
        return;
    RecordWindow::FocusField(fieldId);
}

}  // namespace vx
