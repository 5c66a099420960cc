/*
 * The inpatient window: it edits one admission across four tab pages (the stay, the diagnosis grid
 * grids_[0], the surgery grid grids_[1] and the fee grid fees_) and reads and writes it through
 * the admission record functions. Each field the user leaves goes through FieldLeft to a leave
 * handler, which looks up the code's name, recomputes the stay's days, or asks checkDuplicate
 * whether a stored admission is the same stay and may be loaded instead. A save first checks a raw
 * text snapshot from screen() with ValidateAdmission, and only then builds a typed AdmissionRecord
 * with recordFromScreen for SaveAdmission. A load goes from LoadAdmission through showStored and
 * showRecord back onto the boxes and grids. Two flags carry state between handlers: causeRequired_
 * (main diagnosis starts with T or S) and duplicateLoaded_ (set by checkDuplicate, read by
 * leaveCard). The transfer hospital's box counts as open whenever it is not read-only.
 */
#include "inpatient/admissions/frminpatient.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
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

// Privilege key for the pick lists in general; the physicians' list uses kPhysicianKey, so its
// Edit and New answers can open the physician window.
const QString kFormTemp = QStringLiteral("FormTemp");
const QString kPhysicianKey = QStringLiteral("FormPhysician");
// Day-first order handed to ParseDateText for the card dates and the surgery dates.
const QString kDayOrder = QStringLiteral("D");
// The distribution type code that opens the transfer hospital field, both when it is typed or
// picked and when an admission is loaded.
const QString kTransferType = QStringLiteral("4");
// Label colours for setTransferOpen; the blue matches the QColor(0x00, 0x00, 0xc0) that
// SetCaptions gives the required labels.
const QString kRequiredColour = QStringLiteral("color: #0000c0;");
const QString kOptionalColour = QStringLiteral("color: black;");

// English and Thai captions keyed by label name, built once on first call and then shared by every
// call of SetCaptions.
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

// Whole units from an amount text: AmountSatang yields hundredths, and integer division truncates
// them, so a text worth 1250 satang gives 12.
int wholeNumber(const QString& text) {
    return static_cast<int>(AmountSatang(text) / 100);
}

}  // namespace

FrmInpatient::FrmInpatient(QWidget* parent)
    : PatientEntryWindow(QStringLiteral("frmInpatient"),
                         {FieldNetworkHospital, FieldCard, FieldBirthDate}, parent) {
    buildHeader();
    loadWindow();
}

// Page 2 is the surgery tab (the page FocusField picks for the surgery fields); opening it puts
// the surgery grid's row pointer back on its first row.
void FrmInpatient::pageOpened(int page) {
    if (page == 2) grids_[1]->MoveRowPointer(0);
}

// Numbers the fields: the main hospital box takes FieldMainHospital, and each box after it takes
// the next number in list order. The switches in FieldLeft, FocusField and codeField depend on
// that order, so moving a pair in this list changes which handler a box gets. The grids and the
// fee grid take their numbers after the header.
void FrmInpatient::InitFieldIds() {
    NextControlNumber(0);
    // Trim-and-caps boxes hold codes; the date keyword marks the birth, admit and out dates.
    bindField(header_.mainCode, FieldMainHospital, kKeywordTrimCaps);
    const QList<std::pair<QLineEdit*, QString>> header{
        {header_.networkCode, kKeywordTrimCaps},
        {header_.cardNo, kKeywordTrimCaps},
        {editHospitalNo_, kKeywordTrimCaps},
        {editBirthDate_, kKeywordDate},
        {editAdmitNo_, kKeywordTrimCaps},
        {editAdmitDate_, kKeywordDate},
        {editOutDate_, kKeywordDate},
        {editWardCode_, kKeywordTrimCaps},
        {editPhysicianPatientCode_, kKeywordTrimCaps},
        {editDistributionStatusCode_, kKeywordTrimCaps},
        {editDistributionTypeCode_, kKeywordTrimCaps},
        {editTransferToHospitalCode_, kKeywordTrimCaps},
        {editMainDiagnosisCode_, kKeywordTrimCaps},
        {editExtCauseCode_, kKeywordTrimCaps}};
    for (const auto& [box, keyword] : header) bindField(box, NextControlNumber(1), keyword);
    // Diagnosis grid first, then surgery grid, then fees, so FocusField's page ranges stay in
    // ascending order.
    grids_[0]->takeFieldIds();
    grids_[1]->takeFieldIds();
    fees_->takeFieldIds();
}

// The captions, the window title, the four tab names in page order, and the fee grid's caption
// keys all go to showEntryCaptions together.
void FrmInpatient::SetCaptions() {
    showEntryCaptions({captionTable(),
                       {QStringLiteral("Inpatient"), QStringLiteral("บันทึกผู้ป่วยใน คลีนิค และการเงิน")},
                       {{QStringLiteral("Main"), QStringLiteral("บันทึกผู้ป่วย")},
                        {QStringLiteral("Diagnosis"), QStringLiteral("การวินิจฉัยโรค")},
                        {QStringLiteral("Surgery"), QStringLiteral("การผ่าตัดหัตถการ")},
                        {QStringLiteral("Service Fee"), QStringLiteral("การเงิน")}},
                       QStringLiteral("MedicalServiceFee"),
                       QStringLiteral("MedicalServiceFeeCode"),
                       true,
                       {}});
    // Required fields are shown in blue.
    controls_.setTextColour(
        {"LabelMainHospitalCode", "LabelNetworkHospitalCode", "LabelCardNo", "LabelHospitalNumber",
         "LabelBirthDate", "LabelAdmitNo", "LabelAdmitDate", "LabelOutDate",
         "LabelPhysicianPatientCode", "LabelWard", "LabelDistributionStatus",
         "LabelDistributionType", "LabelDiagnosis"},
        QColor(0x00, 0x00, 0xc0));
}

// Text lengths come from the InpatientHdr columns of the year data schema, so a box never accepts
// more characters than the column stores.
void FrmInpatient::SetFieldLengths() {
    const auto length = [](const char* column) {
        return schema::columnTextLength(QStringLiteral("InpatientHdr"),
                                        QString::fromLatin1(column));
    };
    limitKeyLengths(length);
    editAdmitNo_->setMaxLength(length("AN"));
}

// The first list holds the boxes the user types into; the second holds the ones the window fills
// itself (names, card dates, the day count).
void FrmInpatient::ResetForm() {
    clearEntry(
        {editHospitalNo_, editBirthDate_, editAdmitNo_, editAdmitDate_, editOutDate_, editWardCode_,
         editPhysicianPatientCode_, editDistributionStatusCode_, editDistributionTypeCode_,
         editTransferToHospitalCode_, editMainDiagnosisCode_, editExtCauseCode_},
        {editCardInspireDate_, editCardExpireDate_, editNumberOfDays_, editPhysicianPatientName_,
         editWardName_, editDistributionStatusName_, editDistributionTypeName_,
         editMainDescription_, editCauseDescription_, editTransferToHospitalName_,
         editTransferToHospitalType_});
    // Presets run after the clear, so the own hospital lists and the opened HN and AN boxes are
    // what a fresh form starts with.
    applyEditionPresets();
    sex_->show(QString(), false);
    tabs_->setCurrentIndex(0);
    // Closing the transfer field also empties its code, name and type.
    setTransferOpen(false);
    causeRequired_ = false;
    // Marked clean last, so the clearing and presets above do not count as unsaved changes.
    setDirty(false);
}

void FrmInpatient::applyEditionPresets() {
    // Fills the hospital boxes from the main hospital list.
    header_.fillOwnHospitals(OwnMainCode::FromMainHospitalList);
    // For an agency the third toolbar button is hidden.
    if (state().isAgency())
        if (QAction* button = ToolbarButton(toolbarMenu(), 3)) button->setVisible(false);
    openForEdition({editHospitalNo_, editAdmitNo_});
}

// Only a transfer discharge names the hospital the patient went to.
void FrmInpatient::setTransferOpen(bool open) {
    // Read-only state is what screen() reports as transferOpen, so the validation sees the same
    // open or closed field the user sees.
    editTransferToHospitalCode_->setReadOnly(!open);
    btnTransferToHospitalList_->setEnabled(open);
    const QString& colour = open ? kRequiredColour : kOptionalColour;
    // The style sheet is set only when it differs, so repeated calls do not restyle the label.
    if (labelTransfer_->styleSheet() != colour) labelTransfer_->setStyleSheet(colour);
    if (open) return;
    // Closing clears the code, so recordFromScreen writes an empty transferTo for any type other
    // than a transfer.
    editTransferToHospitalCode_->clear();
    editTransferToHospitalName_->clear();
    editTransferToHospitalType_->clear();
}

// The long-stay warning follows the label, when a field just left changed it.
void FrmInpatient::setStay(const QString& text) {
    // Showing the same text again returns here, so a repeated leave does not repeat the warning.
    if (editNumberOfDays_->text() == text) return;
    editNumberOfDays_->setText(text);
    // No warning while nothing was changed (as when a record is shown) or when the count is
    // cleared.
    if (!isChanged() || text.isEmpty()) return;
    const int days = text.toInt();
    // A stay of 181 days or more, or any negative count, asks the user; 180 or 0 do not, and a
    // text toInt cannot read counts as 0.
    if (days > 180 || days < 0)
        PlatformMessageBox(QStringLiteral("ระยะเวลาการรักษารวม : ") + text + QStringLiteral("  วัน"),
                           QStringLiteral("ZRN"), QStringLiteral("question"));
}

void FrmInpatient::FocusField(int fieldId) {
    // Ids outside the window's own range are ignored, not focused.
    if (fieldId < FieldMainHospital || fieldId > FieldRoomRate) return;
    // Tab chosen by id range: through FieldTransfer the stay page, through FieldDiagnosisType the
    // diagnosis page, through FieldSurgeon the surgery page, any later id the fee page.
    const int page = fieldId <= FieldTransfer        ? 0
                     : fieldId <= FieldDiagnosisType ? 1
                     : fieldId <= FieldSurgeon       ? 2
                                                     : 3;
    // The tab switch runs inside whileMovingFocus, before the base class moves the focus to the
    // field.
    whileMovingFocus([this, page] { tabs_->setCurrentIndex(page); });
    RecordWindow::FocusField(fieldId);
}

// ---- the record ----

AdmissionScreen FrmInpatient::screen() const {
    // Raw box and cell texts for ValidateAdmission, taken before any parsing, so a refusal can
    // point at the text as typed. Every grid row is included, blank ones too.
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
    // Whether the transfer field is open comes from its read-only flag, not from the distribution
    // type text.
    s.transferOpen = !editTransferToHospitalCode_->isReadOnly();
    s.mainDiagnosis = editMainDiagnosisCode_->text();
    s.causeCode = editExtCauseCode_->text();
    s.causeRequired = causeRequired_;
    s.numberOfDays = editNumberOfDays_->text();
    s.icuDays = fees_->daysBox(0)->text();
    s.roomDays = fees_->daysBox(1)->text();
    // The four payer columns of only the intensive care and room rows, the two rows that count
    // days.
    for (int c = 0; c < 4; ++c) {
        s.icuAmounts << fees_->amountText(kIcuRow, c);
        s.roomAmounts << fees_->amountText(kRoomRow, c);
    }
    // Only the social payer's total label is passed to the validation.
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

// Typed values for SaveAdmission: dates parsed, day counts truncated to whole numbers, money in
// satang. Blank grid rows are kept in place, so a diagnosis's stored number follows its row even
// after a gap. Name and description fields stay empty; only the load fills them.
AdmissionRecord FrmInpatient::recordFromScreen() const {
    AdmissionRecord r;
    readPatient(r);
    r.cardStartDate = ParseDateText(editCardInspireDate_->text(), kDayOrder);
    r.cardExpiryDate = ParseDateText(editCardExpireDate_->text(), kDayOrder);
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
    // All 17 fee rows are copied, so the save always writes the full set of charge rows.
    for (int i = 0; i < kFeeRows; ++i) {
        r.charges[i] = {fees_->amountSatang(i, 0), fees_->amountSatang(i, 1),
                        fees_->amountSatang(i, 2), fees_->amountSatang(i, 3)};
        // rowCode gives each row's fee code, in fee row order.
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

// The record is built and written only after the snapshot passes; nothing is saved on a refusal.
bool FrmInpatient::SaveRecord(int& fieldId) {
    if (const std::optional<AdmissionRefusal> refusal = ValidateAdmission(screen())) {
        // A refusal about a fee row moves the fee grid to that row before refuseSave handles the
        // field.
        if (refusal->feeRow >= 0) fees_->setCurrentFeeRow(refusal->feeRow);
        return refuseSave(*refusal, fieldId);
    }
    AdmissionRecord record = recordFromScreen();
    return finishSave(SaveAdmission(record));
}

// Fills the header from a loaded record; the detail rows are shown separately by showStored. The
// totals are the stored ones, not sums taken again from the rows.
void FrmInpatient::showRecord(const AdmissionRecord& r) {
    showStoredPatient(
        {r.key, r.mainHospitalName, r.subHospitalName, r.hospitalType, r.hn, r.name, r.birthDate});
    sex_->show(r.sex, true);
    editCardInspireDate_->setText(ToShortDateText(r.cardStartDate));
    editCardExpireDate_->setText(ToShortDateText(r.cardExpiryDate));
    editAdmitNo_->setText(r.an);
    editAdmitDate_->setText(ToShortDateText(r.admitDate));
    editOutDate_->setText(ToShortDateText(r.outDate));
    // Goes through setStay, so a stored count over 180 can warn only when isChanged reports a
    // change.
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
    // The transfer field opens only for the transfer type, and its hospital name and type are then
    // looked up from the stored code by leaveTransferHospital.
    const bool transfer = r.typeCode == kTransferType;
    setTransferOpen(transfer);
    if (transfer) {
        editTransferToHospitalCode_->setText(r.transferTo);
        leaveTransferHospital();
    }
}

// loadStored supplies the key to read; the second callback gets LoadAdmission's found flag
// together with the record it filled.
void FrmInpatient::LoadTransaction() {
    AdmissionRecord r;
    loadStored([&](const AdmissionKey& key) { return LoadAdmission(key, r); },
               [&](bool found) { showStored(found, r); });
}

// Each section is shown by its own row flag, so detail rows show even when the header was not
// found, and a section with no stored rows keeps what is on screen.
void FrmInpatient::showStored(bool found, const AdmissionRecord& r) {
    if (found) showRecord(r);
    if (r.hasDiagnosisRows) {
        // The main diagnosis and external cause are shown only when diagnosis rows were stored,
        // since they come back with those rows.
        editMainDiagnosisCode_->setText(r.mainDiagnosis);
        editMainDescription_->setText(r.mainDescription);
        editExtCauseCode_->setText(r.causeCode);
        editCauseDescription_->setText(r.causeDescription);
        // Same rule as leaveMainDiagnosis: a main diagnosis starting with T or S needs an external
        // cause. For example, a code starting with S sets the flag and one starting with J clears
        // it.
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
        // Each fee row's four payers go back in social, patient, insurance, others order, the same
        // order recordFromScreen reads them.
        for (int i = 0; i < kFeeRows; ++i) {
            const AdmissionCharge& c = r.charges.at(i);
            const qint64 amounts[] = {c.social, c.patient, c.insurance, c.others};
            for (int col = 0; col < 4; ++col)
                fees_->setAmount(i, col, SatangToAmount(amounts[col]));
        }
        // Day box and rate box 0 belong to intensive care, 1 to room and board.
        fees_->setDays(0, r.icuDays);
        fees_->setRate(0, SatangToAmount(r.icuRate));
        fees_->setDays(1, r.roomDays);
        fees_->setRate(1, SatangToAmount(r.roomRate));
    }
}

void FrmInpatient::ListRecords() {
    // The ten column keys follow the columns of AdmissionListSql, each with an English and a Thai
    // heading.
    listAndLoad(
        AdmissionListSql(),
        {{"TransactionNumber", QStringLiteral("No."), QStringLiteral("ลำดับที่")},
         {"SubHospitalCode", QStringLiteral("Service Hospital Code"),
          QStringLiteral("รหัสรพ. ที่ให้บริการ")},
         {"SubHospitalName", QStringLiteral("Service Hospital Name"),
          QStringLiteral("ชื่อรพ. ที่ให้บริการ")},
         {"IDCardNumber", QStringLiteral("ID Card Number"), QStringLiteral("เลขบัตรประชาชน")},
         {"Name", QStringLiteral("Patient Name"), QStringLiteral("ชื่อผู้ป่วย")},
         {"HN", QStringLiteral("HN"), QStringLiteral("เลขที่ รพ. HN")},
         {"AN", QStringLiteral("AN"), QStringLiteral("เลขที่ผู้ป่วย AN")},
         {"AdmitDate", QStringLiteral("Admit Date"), QStringLiteral("วันที่เข้ารักษา")},
         {"OutDate", QStringLiteral("Out Date"), QStringLiteral("วันที่ออก")},
         {"MainHospitalCode", QStringLiteral("Main Hospital Code"), QStringLiteral("รหัส รพ.หลัก")}},
        false);
}

void FrmInpatient::DeleteRecord() {
    // The admission is marked deleted through DeleteAdmission; deleteShown handles the rest.
    deleteShown(DeleteAdmission);
}

// ---- grid commands ----

// The window's row buttons run the grid's own commands.
void FrmInpatient::AddRow(int grid) {
    grids_[grid]->AddRow();
}

void FrmInpatient::InsertRow(int grid) {
    grids_[grid]->InsertRow();
}

void FrmInpatient::DeleteRow(int grid) {
    grids_[grid]->DeleteRow();
}

// ---- field rules ----

void FrmInpatient::FieldLeft(int fieldId) {
    // Dispatch on the field just left; the numbers come from InitFieldIds.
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
        // Ward and physician are looked up again only when their text changed, while the
        // distribution status is looked up on every leave.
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
    // The hospital stays unless the duplicate check refuses it; a refusal clears the code, name
    // and type together.
    if (checkDuplicate()) return;
    header_.networkCode->clear();
    header_.networkName->clear();
    header_.hospitalType->clear();
}

void FrmInpatient::leaveCard() {
    // An unchanged card does nothing, not even the duplicate check.
    if (!isChanged()) return;
    // card is false only where the typed number should stay; both callers below pass true,
    // clearing the number with the patient data.
    const auto clearPatient = [this](bool card) {
        if (card) header_.cardNo->clear();
        header_.patientName->clear();
        editCardInspireDate_->clear();
        editCardExpireDate_->clear();
        editBirthDate_->clear();
        sex_->show(QString(), false);
    };
    // A refused duplicate clears the card and the patient shown for it.
    if (!checkDuplicate()) return clearPatient(true);
    // When a stored admission was just taken in its place, its patient is already shown, so no
    // patient look-up runs.
    if (duplicateLoaded_) return;
    QVariantList row;
    bool found = false;
    // The formatted number, bound: what the box shows is what is looked up.
    if (!ReadFirstRow(QStringLiteral("SELECT PrefixName, Name, LastName, CardStartDate, "
                                     "CardExpiryDate, BirthDate, Sex FROM Patient WHERE "
                                     "IDCardNumber = ?"),
                      {header_.cardNo->text()}, row, found))
        return;
    // A card not on the patient table is cleared with the patient data.
    if (!found) return clearPatient(true);
    QStringList parts;
    // Prefix, name and last name, each trimmed; blank parts are skipped so no double spaces
    // appear. For example, a blank prefix with name A and last name B shows as A B.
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
    // Shared by HN and AN: a refused duplicate empties only the box just left.
    if (!checkDuplicate()) box->clear();
}

void FrmInpatient::leaveStayDate(bool outDate) {
    QLineEdit* left = outDate ? editOutDate_ : editAdmitDate_;
    // An out date outside the service year is cleared, the day count emptied, and the user told
    // which year is expected. The admit date has no such check.
    if (outDate && !left->text().isEmpty() && dateIn(left).year() != state().ServiceYearNumber) {
        left->clear();
        setStay(QString());
        PlatformMessageBox(
            QStringLiteral("วันที่ออกจากโรงพยาบาลต้องอยู่ในปีที่ให้บริการ ") + state().CurrentServiceYear,
            QString(), QStringLiteral("information"));
    }
    const QDate admit = dateIn(editAdmitDate_);
    const QDate out = dateIn(editOutDate_);
    // Days are counted only from two valid dates; any other pair empties the count.
    if (admit.isValid() && out.isValid()) {
        setStay(QString::number(StayDays(admit, out)));
        // An out date before the admit date first shows the negative count (which may warn through
        // setStay), then the field just left is cleared and the count emptied.
        if (out < admit) {
            left->clear();
            setStay(QString());
        }
    } else {
        setStay(QString());
    }
    // The duplicate check runs after the day count, and a refusal clears the date just left and
    // the count.
    if (checkDuplicate()) return;
    left->clear();
    setStay(QString());
}

void FrmInpatient::leaveCode(int fieldId) {
    const CodeField field = codeField(fieldId);
    // Each of ward, physician, status and type takes its box, name panel and query from codeField.
    LookUpCode(field.box, field.lookup, field.name);
}

void FrmInpatient::leaveDistributionType() {
    leaveCode(FieldDistributionType);
    // Opens the transfer field only for the transfer type; any other code closes it and clears the
    // transfer hospital.
    setTransferOpen(editDistributionTypeCode_->text() == kTransferType);
}

void FrmInpatient::leaveMainDiagnosis() {
    // The state's ICD-10 filter is appended to the query, so a code outside it is treated as not
    // found.
    if (!LookUpCode(editMainDiagnosisCode_,
                    QStringLiteral("SELECT Description FROM ICD10 WHERE ICD10Code = ?") +
                        state().Icd10Filter,
                    editMainDescription_))
        return;
    // A failed look-up returns above and leaves causeRequired_ unchanged; a found code resets it
    // by its first letter.
    const QString code = editMainDiagnosisCode_->text();
    causeRequired_ = code.startsWith(QLatin1Char('T')) || code.startsWith(QLatin1Char('S'));
}

void FrmInpatient::leaveExtCause() {
    const QString code = editExtCauseCode_->text();
    QVariantList row;
    bool found = false;
    // Only a code IsExternalCauseCode accepts is queried; any other leaves found false and row
    // empty.
    if (IsExternalCauseCode(code) &&
        !ReadFirstRow(QStringLiteral("SELECT Description FROM ICD10 WHERE ICD10Code = ?"), {code},
                      row, found))
        return;
    // A code not found is cleared, and the description emptied, since row.value(0) of an empty row
    // is an empty value.
    if (!found) editExtCauseCode_->clear();
    editCauseDescription_->setText(row.value(0).toString());
}

void FrmInpatient::lookUpCell(int grid, int row, int column) {
    RowGrid* g = grids_[grid];
    const QString code = g->cell(row, column);
    // A surgery date must fall inside the stay, ends included. With admit 1 March and out 5 March,
    // 5 March is kept and 6 March is cleared. Any typed date is refused while either stay date is
    // missing.
    if (grid == 1 && column == ColSurgeryDate) {
        const QDate date = ParseDateText(code, kDayOrder);
        const QDate admit = dateIn(editAdmitDate_);
        const QDate out = dateIn(editOutDate_);
        // An emptied date is no date out of the stay.
        if (code.isEmpty() ||
            (admit.isValid() && out.isValid() && date.isValid() && date >= admit && date <= out))
            return;
        g->setCell(row, column, QString());
        // The current field is set before the message, so the message and the refocus below belong
        // to the surgery date field.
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
    // Query by grid and column: the diagnosis code through the ICD-10 filter, the diagnosis type,
    // the unlocked ICD-9-CM procedures, or the surgeon.
    if (grid == 0 && column == ColCode)
        sql = QStringLiteral("SELECT Description FROM ICD10 WHERE ICD10Code = ?") +
              state().Icd10Filter;
    else if (grid == 0)
        sql = QStringLiteral("SELECT Description FROM DiagnosisType WHERE DiagnosisTypeCode = ?");
    else if (column == ColCode)
        sql = QStringLiteral("SELECT Description FROM ICD9CM WHERE IsLocked = 0 AND ICD9Code = ?");
    else
        sql = QStringLiteral("SELECT DoctorName FROM Doctor WHERE DoctorCode = ?");
    // The name is written to the next column, which works because each name column follows its
    // code column: code then description, type then type description, surgeon then surgeon name.
    lookUpCellCode(grid, row, column, column + 1, sql);
}

bool FrmInpatient::checkDuplicate() {
    // Cleared on every call, so duplicateLoaded_ only describes the latest check.
    duplicateLoaded_ = false;
    // An unchanged field passes without a query.
    if (!isChanged()) return true;
    // The probe takes the editing key from the header, so the admission on screen is never its own
    // duplicate.
    DuplicateProbe probe{header_.cardNo->text(),
                         dateIn(editAdmitDate_),
                         dateIn(editOutDate_),
                         header_.networkCode->text(),
                         editHospitalNo_->text(),
                         editAdmitNo_->text(),
                         header_.key()};
    std::optional<AdmissionKey> found;
    // A failed look is reported; the typing goes on.
    if (!RunWriteStep([&] { found = FindDuplicateAdmission(probe); })) return true;
    // false only when the user refuses the stored admission that offerStoredRecord offers; the
    // caller then clears its field.
    if (!offerStoredRecord(found, QStringLiteral("Load Data?"))) return false;
    // True only when a duplicate was found and not refused; leaveCard uses this to skip its
    // patient look-up.
    duplicateLoaded_ = found.has_value();
    return true;
}

// ---- pickers ----

void FrmInpatient::connectPick(QToolButton* button, int fieldId) {
    // The button is passed along so the list can be placed at it.
    connect(button, &QToolButton::clicked, this,
            [this, button, fieldId] { pickHeader(fieldId, button); });
}

// The code box of a field of the stay or the diagnosis page, the panel that
// names its code, and the look-up of the name.
FrmInpatient::CodeField FrmInpatient::codeField(int fieldId) const {
    switch (fieldId) {
        case FieldWard:
            return {editWardCode_, editWardName_,
                    QStringLiteral("SELECT Description FROM Ward WHERE WardCode = ?")};
        case FieldPhysician:
            return {editPhysicianPatientCode_, editPhysicianPatientName_,
                    QStringLiteral("SELECT DoctorName FROM Doctor WHERE DoctorCode = ?")};
        case FieldDistributionStatus:
            return {editDistributionStatusCode_, editDistributionStatusName_,
                    QStringLiteral("SELECT Description FROM DistributionStatus WHERE "
                                   "DistributionStatusCode = ?")};
        case FieldDistributionType:
            return {editDistributionTypeCode_, editDistributionTypeName_,
                    QStringLiteral("SELECT Description FROM DistributionType WHERE "
                                   "DistributionTypeCode = ?")};
        case FieldMainDiagnosis:
            // The main diagnosis and external cause return no query because their own leave
            // handlers look them up; the boxes are still used by showPicked. Any other id falls to
            // the external cause.
            return {editMainDiagnosisCode_, editMainDescription_, QString()};
        default:
            return {editExtCauseCode_, editCauseDescription_, QString()};
    }
}

PickListSource FrmInpatient::headerPickList(int fieldId) const {
    switch (fieldId) {
        case FieldNetworkHospital:
            // Every list but the hospital, patient and transfer lists returns the code in column 0
            // and its name in column 1, the columns showPicked reads for codeField's boxes.
            return HospitalPickList(QStringLiteral("SubHospital"));
        case FieldCard:
            return patientList();
        case FieldWard:
            return {QStringLiteral("SELECT WardCode, Description FROM Ward ORDER BY WardCode"),
                    {QStringLiteral("WardCode"), QStringLiteral("Description")},
                    {{QStringLiteral("Ward Code"), QStringLiteral("รหัสหอผู้ป่วย")},
                     {QStringLiteral("Description"), QStringLiteral("ชื่อหอผู้ป่วย")}}};
        case FieldPhysician:
            return PhysicianPickList();
        case FieldDistributionStatus:
            return CodePickList(
                QStringLiteral(
                    "SELECT DistributionStatusCode, Description FROM DistributionStatus"),
                QStringLiteral("DistributionStatusCode"));
        case FieldDistributionType:
            return CodePickList(
                QStringLiteral("SELECT DistributionTypeCode, Description FROM DistributionType"),
                QStringLiteral("DistributionTypeCode"));
        case FieldTransfer:
            return transferHospitalList();
        case FieldMainDiagnosis:
            return DiagnosisPickList(state().Icd10Filter);
        default:
            // External causes are the V, W and X codes and the Y codes except Y83.0.
            return CodePickList(
                QStringLiteral("SELECT ICD10Code, Description FROM ICD10 WHERE ICD10Code LIKE 'V%' "
                               "OR ICD10Code LIKE 'W%' OR ICD10Code LIKE 'X%' OR (ICD10Code LIKE "
                               "'Y%' AND ICD10Code <> 'Y83.0')"),
                QStringLiteral("ICD10Code"), QStringLiteral("ICD10 Code"));
    }
}

// The list opens at its "..." button; the physicians' list may instead open
// the physician window to edit or add one.
void FrmInpatient::pickHeader(int fieldId, const QWidget* button) {
    const PickListSource source = headerPickList(fieldId);
    // The hospital list is told its context before it opens.
    if (fieldId == FieldNetworkHospital) state().PopupContext = QStringLiteral("HospitalList");
    const bool physician = fieldId == FieldPhysician;
    QVariantList row;
    QString answer;
    // The physicians' list uses the physician key as its privilege and is the only one allowed the
    // Edit and New answers.
    if (!pickFor(fieldId, source, button, row, answer, physician ? kPhysicianKey : kFormTemp,
                 physician))
        return;
    // Edit opens the physician window at the picked physician's code; New opens it empty. Neither
    // fills the box here.
    if (physician && answer == kPickEdit) return OpenFormByKey(kPhysicianKey, row.value(0), true);
    if (physician && answer == kPickNew) return OpenFormByKey(kPhysicianKey, QString(), false);
    // Only an OK answer fills the boxes; any other answer leaves them untouched.
    if (answer == kPickOk) showPicked(fieldId, row);
}

void FrmInpatient::showPicked(int fieldId, const QVariantList& row) {
    if (fieldId == FieldNetworkHospital) {
        // Hospital rows give code, name and hospital type in columns 0 to 2.
        header_.networkCode->setText(row.value(0).toString());
        header_.networkName->setText(row.value(1).toString());
        header_.hospitalType->setText(row.value(2).toString());
    } else if (fieldId == FieldCard) {
        // After showPickedPatient, the patient list's row gives sex in column 5 and the card dates
        // in columns 6 and 7.
        showPickedPatient(row);
        sex_->show(row.value(5).toString(), true);
        editCardInspireDate_->setText(ToShortDateText(row.value(6)));
        editCardExpireDate_->setText(ToShortDateText(row.value(7)));
    } else if (fieldId == FieldTransfer) {
        showPickedTransfer(row);
    } else {
        const CodeField field = codeField(fieldId);
        field.box->setText(row.value(0).toString());
        field.name->setText(row.value(1).toString());
    }
    // Picking a distribution type opens or closes the transfer field just as leaving the box does.
    if (fieldId == FieldDistributionType) setTransferOpen(row.value(0).toString() == kTransferType);
}

void FrmInpatient::pickDate(int index) {
    // Index 0 is the birth date, 1 the admit date, 2 the out date.
    QLineEdit* boxes[] = {editBirthDate_, editAdmitDate_, editOutDate_};
    const int fields[] = {FieldBirthDate, FieldAdmitDate, FieldOutDate};
    // The stay's rules run at once.
    pickDateInto(boxes[index], fields[index], index != 0);
}

void FrmInpatient::pickCell(int grid, int column, int line) {
    // Only the surgery grid's surgeon column lists physicians; the rest of the surgery grid lists
    // procedures, and the diagnosis grid lists diagnoses or diagnosis types by column.
    const bool physicians = grid == 1 && column == ColSurgeon;
    const PickListSource source =
        physicians  ? PhysicianPickList()
        : grid == 1 ? ProcedurePickList()
        : column == ColCode
            ? DiagnosisPickList(state().Icd10Filter)
            : CodePickList(
                  QStringLiteral("SELECT DiagnosisTypeCode, Description FROM DiagnosisType"),
                  QStringLiteral("DiagnosisTypeCode"));
    // The physicians flag goes to pickCellCode with the list.
    pickCellCode(grid, column, line, source, physicians, true);
}

void FrmInpatient::pickSurgeryDate(int line) {
    // The surgery grid's date cell on the given line.
    QLineEdit* cell = grids_[1]->box(ColSurgeryDate, line);
    cell->setFocus(Qt::OtherFocusReason);
    // If the cell does not end up with the focus, no calendar opens.
    if (QApplication::focusWidget() != cell) return;
    // The calendar is placed at the cell, its pixel position converted to twips.
    const QString chosen =
        PickDate(cell->text(), PopupTop(cell) * kTwipsPerPixel, PopupLeft(cell) * kTwipsPerPixel);
    // The focus is set on the cell again after the dialog closes and before the chosen date is
    // written.
    cell->setFocus(Qt::OtherFocusReason);
    cell->setText(chosen);
    // The date is stored and checked against the stay at once; the cell keeps the focus.
    commitPendingField();
    enterField(cell);
}

}  // namespace vx
