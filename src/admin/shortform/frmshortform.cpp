/*
 * Edits one two-column code-and-name table through a record window, taking the table, its columns
 * and its captions from the modes entry whose key matches the form key. If no entry matches, it
 * falls back to the first entry. SetFormKey fills table_ and fields_, and every query here is
 * built from them, so it has to have run before field lengths are read or any row is loaded,
 * saved, listed or deleted. The code box drives the record: a changed code on leaving, a pick from
 * the list and a key passed in all load the matching row through LoadRow. Only the physician mode
 * adds an import button, and only it checks live patient records for the code before a delete.
 */
#include "admin/shortform/frmshortform.h"

#include "admin/codeusage/codeusage.h"
#include "admin/shortform/doctorimport.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/dispatch/privileges.h"
#include "core/forms/controls.h"
#include "core/forms/recordsave.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include <array>

namespace vx {

// One editable table: its SQL table with code and name columns, the window and label captions in
// two languages, and the Thai headings of the pick list's two columns.
struct FrmShortForm::Mode {
    QString key;
    QString table;
    QString codeColumn;
    QString nameColumn;
    BilingualText caption;
    BilingualText codeLabel;
    BilingualText nameLabel;
    QString listCodeThai;
    QString listNameThai;
};

namespace {

// isPhysicianMode compares this exactly, so physician-only behaviour follows the chosen table
// entry rather than the spelling of the form key.
const QString kPhysicianKey = QStringLiteral("FormPhysician");
const QString kMessageCaption = QStringLiteral("MESSAGE");
const QString kImportCaption = QStringLiteral("ZRN");
// Toolbar index of the import button; extraToolbarIndexes shows it and ExtraCommand answers it
// only in physician mode.
constexpr int kImportButton = 8;

// Thai refusal paired with the inpatient rows of physicianUsages; the two texts below pair with
// the outpatient and chronic rows.
const QString kUsedByInpatient =
    QStringLiteral("ไม่สามารถลบข้อมูลแพทย์ท่านนี้ได้ เนื่องจากพบว่ารหัสแพทย์นี้ถูกใช้อยู่ในรายการให้บริการผู้ป่วยใน");
const QString kUsedByOutpatient =
    QStringLiteral("ไม่สามารถลบข้อมูลแพทย์ท่านนี้ได้ เนื่องจากพบว่ารหัสแพทย์นี้ถูกใช้อยู่ในรายการให้บริการผู้ป่วยนอก");
const QString kUsedByChronic =
    QStringLiteral("ไม่สามารถลบข้อมูลแพทย์ท่านนี้ได้ เนื่องจากพบว่ารหัสแพทย์นี้ถูกใช้อยู่ในรายการให้บริการผู้ป่วยเรื้อรัง");

// A per-visit detail row counts only while its visit is not deleted.
QString liveOutpatientVisit(const QString& detailTable) {
    // Example: for OutpatientSurgeryDtl2 the clause requires h.TransactionNumber =
    // OutpatientSurgeryDtl2.TransactionNumber, and the same for both hospital codes and
    // IDCardNumber. A detail row therefore counts only when its header exists and that header's
    // Deleted is null or 0.
    const QString d = detailTable + QLatin1Char('.');
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM OutpatientHdr2 h WHERE h.TransactionNumber = "
               "%1TransactionNumber"
               " AND h.MainHospitalCode = %1MainHospitalCode AND h.SubHospitalCode = "
               "%1SubHospitalCode"
               " AND h.IDCardNumber = %1IDCardNumber AND COALESCE(h.Deleted, 0) = 0)")
        .arg(d);
}

// Where a live record names a physician, in the order the checks run.
const QList<CodeUsage>& physicianUsages() {
    // Built once, on first call. The inpatient header filters on its own Deleted flag, inpatient
    // surgery and chronic rows count with no filter, and outpatient rows count only through a live
    // visit header.
    static const QList<CodeUsage> usages = [] {
        const QString live = QStringLiteral("COALESCE(Deleted, 0) = 0");
        const QString diagnosis = QStringLiteral("OutpatientDiagnosisDtl2");
        const QString surgery = QStringLiteral("OutpatientSurgeryDtl2");
        return QList<CodeUsage>{
            {QStringLiteral("InpatientHdr"), QStringLiteral("DoctorPatientCode"), live,
             kUsedByInpatient},
            {QStringLiteral("InpatientSurgeryDtl"),
             QStringLiteral("OperatingDoctorCode"),
             {},
             kUsedByInpatient},
            {diagnosis, QStringLiteral("DoctorCode"), liveOutpatientVisit(diagnosis),
             kUsedByOutpatient},
            {surgery, QStringLiteral("OperatingDoctorCode"), liveOutpatientVisit(surgery),
             kUsedByOutpatient},
            {QStringLiteral("ChronicDiagnosis"), QStringLiteral("DoctorCode"), {}, kUsedByChronic},
        };
    }();
    return usages;
}

// Order matters for the fallback: mode() returns the first entry, the physician one, when no key
// matches.
const std::array<FrmShortForm::Mode, 3>& modes() {
    static const std::array<FrmShortForm::Mode, 3> table = {{
        {kPhysicianKey,
         QStringLiteral("Doctor"),
         QStringLiteral("DoctorCode"),
         QStringLiteral("DoctorName"),
         {QStringLiteral("Physician"), QStringLiteral("ข้อมูลแพทย์")},
         {QStringLiteral("Physician Code :"), QStringLiteral("เลขที่ใบประกอบวิชาชีพเวชกรรม :")},
         {QStringLiteral("Full Name :"), QStringLiteral("ชื่อ-สกุล :")},
         QStringLiteral("รหัส"),
         QStringLiteral("ชื่อ")},
        {QStringLiteral("FormHospitalCodeTrans"),
         QStringLiteral("HospitalCodeTrans"),
         QStringLiteral("HospitalCode9Digit"),
         QStringLiteral("HospitalCode7Digit"),
         {QStringLiteral("Hospital Code Transfer"), QStringLiteral("ตั้งค่าแปลงรหัสโรงพยาบาล")},
         {QStringLiteral("Hospital Code 9 Digit :"), QStringLiteral("รหัสโรงพยาบาล 9 หลัก :")},
         {QStringLiteral("HospitalCode 7 Digit :"), QStringLiteral("รหัสโรงพยาบาล 7 หลัก :")},
         QStringLiteral("รหัสรพ. 9 หลัก"),
         QStringLiteral("รหัสรพ. 7 หลัก")},
        {QStringLiteral("FormWard"),
         QStringLiteral("Ward"),
         QStringLiteral("WardCode"),
         QStringLiteral("Description"),
         {QStringLiteral("Ward"), QStringLiteral("หอผู้ป่วย")},
         {QStringLiteral("Ward Code :"), QStringLiteral("รหัสหอผู้ป่วย :")},
         {QStringLiteral("Ward Name :"), QStringLiteral("ชื่อหอผู้ป่วย :")},
         QStringLiteral("รหัส"),
         QStringLiteral("ชื่อ")},
    }};
    return table;
}
}  // namespace

FrmShortForm::FrmShortForm(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmShortForm"));
    labelCode_ = MakeLabel(this, QStringLiteral("LabelCode"));
    editCode_ = MakeTextBox(this, QStringLiteral("editCode"));
    labelName_ = MakeLabel(this, QStringLiteral("LabelName"));
    editName_ = MakeTextBox(this, QStringLiteral("editName"));
    loadWindow();
}

// Matches the form key without regard to case; an unknown key gets the physician entry instead of
// failing.
const FrmShortForm::Mode& FrmShortForm::mode() const {
    for (const Mode& m : modes())
        if (m.key.compare(formKey(), Qt::CaseInsensitive) == 0) return m;
    return modes().front();
}

bool FrmShortForm::isPhysicianMode() const {
    return mode().key == kPhysicianKey;
}

void FrmShortForm::PlaceWindow() {
    placeCentred(6600, 2700);
}

// The code box gets the TrimCaps rule and the name box gets Trim. ShowRecordByKey normalises its
// key the same way, so both paths look up the same code.
void FrmShortForm::InitFieldIds() {
    codeId_ = NextControlNumber(0);
    nameId_ = NextControlNumber(1);
    bindField(editCode_, codeId_, QStringLiteral("TrimCaps"));
    bindField(editName_, nameId_, QStringLiteral("Trim"));
}

void FrmShortForm::SetFormKey() {
    RecordWindow::SetFormKey();
    // fields_ holds the code column at index 0 and the name column at index 1, the order that
    // every query and FieldTextLength call below relies on.
    table_ = mode().table;
    fields_ = {mode().codeColumn, mode().nameColumn};
}

QSet<int> FrmShortForm::extraToolbarIndexes() const {
    // Indexes 4 and 5 are shown in every mode; index 8 is added only for physicians.
    if (isPhysicianMode()) return {4, 5, kImportButton};
    return {4, 5};
}

void FrmShortForm::SetCaptions() {
    RecordWindow::SetCaptions();
    // Any LanguageFlag other than 0 picks index 1, which is the Thai text in the modes table.
    const int language = state().LanguageFlag == 0 ? 0 : 1;
    setWindowTitle(mode().caption[language]);
    labelCode_->setText(mode().codeLabel[language]);
    labelName_->setText(mode().nameLabel[language]);
    // The code row sits 240 twips below the toolbar and the name row 435 twips below that, with
    // labels at 120 and boxes at 2820, all converted to pixels.
    const int top = toolbarMenu()->sizeHint().height() + TwipsToPixels(240);
    const int row = TwipsToPixels(435);
    labelCode_->setGeometry(TwipsToPixels(120), top, TwipsToPixels(2640), TwipsToPixels(315));
    editCode_->setGeometry(TwipsToPixels(2820), top, TwipsToPixels(3480), TwipsToPixels(315));
    labelName_->setGeometry(TwipsToPixels(120), top + row, TwipsToPixels(2640), TwipsToPixels(315));
    editName_->setGeometry(TwipsToPixels(2820), top + row, TwipsToPixels(3480), TwipsToPixels(315));
}

void FrmShortForm::SetFieldLengths() {
    try {
        Recordset empty;
        // The condition where 1=2 matches no row, so only the column definitions come back; they
        // are used to cap each box at its column's text length.
        OpenRecordset(DataConnection(), empty,
                      QStringLiteral("select * from ") + table_ + QStringLiteral(" where 1=2 "));
        editCode_->setMaxLength(FieldTextLength(empty, fields_.at(0)));
        editName_->setMaxLength(FieldTextLength(empty, fields_.at(1)));
        empty.close();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

void FrmShortForm::ResetForm() {
    editCode_->clear();
    editName_->clear();
}

bool FrmShortForm::CheckRequiredFields(int& fieldId) {
    // Checks the code box, then the name box. The first empty box shows the incomplete-field
    // message, and its id goes back in fieldId so the caller can focus it.
    for (const auto& [box, id] : {std::pair{editCode_, codeId_}, std::pair{editName_, nameId_}}) {
        if (!box->text().isEmpty()) continue;
        ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai,
                    kMessageCaption);
        fieldId = id;
        return false;
    }
    return true;
}

bool FrmShortForm::SaveRecord(int& fieldId) {
    if (!CheckRequiredFields(fieldId)) return false;
    const QString code = editCode_->text();
    const QString name = editName_->text();
    RecordSave save;
    // The row is found by code alone and writeFields sets both columns, so saving an existing code
    // replaces its name.
    save.keyQuery = QStringLiteral("select * from ") + table_ + QStringLiteral(" where ") +
                    fields_.at(0) + QStringLiteral(" = ?");
    save.keyValues = {code};
    // Captures the locals by reference, so it is only valid while this call runs; the bool
    // argument is ignored.
    save.writeFields = [&](Recordset& row, bool) {
        SetFieldValue(row, fields_.at(0), code);
        SetFieldValue(row, fields_.at(1), name);
    };
    if (!RunRecordSave(save)) return false;
    // The window is marked clean only after RunRecordSave succeeds, so a failed save leaves the
    // edit marked unsaved.
    setDirty(false);
    return true;
}

// Fills both boxes from the row that matches the code box. It is called after a code change, a key
// lookup and a list pick.
bool FrmShortForm::LoadRow() {
    const QString code = editCode_->text();
    // An empty code never reaches the database, and the boxes stay as they are.
    if (code.isEmpty()) return false;
    try {
        Recordset row;
        const int found = OpenRecordset(
            DataConnection(), row,
            QStringLiteral("select ") + fields_.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                table_ + QStringLiteral(" where ") + fields_.at(0) + QStringLiteral(" = ?"),
            {code});
        // With no row for this code, what the user typed, including the name, is kept.
        if (found == 0) return false;
        // The code box is rewritten with the stored value, and the window is then marked clean
        // because it now shows the saved row.
        editCode_->setText(GetFieldValue(row, fields_.at(0)).toString());
        editName_->setText(GetFieldValue(row, fields_.at(1)).toString());
        setDirty(false);
        return true;
    } catch (const DataError& error) {
        HandleDataError(error);
        return false;
    }
}

bool FrmShortForm::ShowRecordByKey(const QVariant& key) {
    // Normalised as the TrimCaps box would do it; for example ' d123 ' becomes 'D123' before the
    // lookup.
    editCode_->setText(key.toString().trimmed().toUpper());
    return LoadRow();
}

// Only a changed code brings its row: passing through the box of the record
// on screen must not throw away an edit of its name.
void FrmShortForm::FieldLeft(int fieldId) {
    if (fieldId == codeId_ && isChanged()) LoadRow();
}

void FrmShortForm::ListRecords() {
    // Two slots handed to the pick list; after an OK pick the first slot is read as the chosen
    // code.
    QVariantList row{QString(), QString()};
    const QList<QStringList> captions{{QStringLiteral("Code"), mode().listCodeThai},
                                      {QStringLiteral("Name"), mode().listNameThai}};
    const QPoint toolbar = toolbarMenu()->pos();
    // The pick list is positioned in twips: the popup's pixel position near the toolbar, 500 twips
    // lower, multiplied by kTwipsPerPixel.
    const double left = double(PopupLeft(this, toolbar.x())) * kTwipsPerPixel;
    const double top = double(PopupTop(this, toolbar.y() + TwipsToPixels(500))) * kTwipsPerPixel;
    QString result;
    try {
        result = ShowPickList(false,
                              QStringLiteral("select ") + fields_.join(QLatin1Char(',')) +
                                  QStringLiteral(" from ") + table_,
                              fields_, row, captions, true, 1, left, top,
                              QStringLiteral("FormTemp"), editCode_->text());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessageCaption);
        return;
    }
    // Any result other than kPickOk leaves the form untouched.
    if (result != kPickOk) return;
    editCode_->setText(row.value(0).toString());
    LoadRow();
}

// Returns true when a usage is found, after showing its message, and also when the check itself
// throws. In both cases DeleteRecord stops, so a code whose check failed is not deleted.
bool FrmShortForm::physicianInUse(const QString& code) {
    try {
        const QString message = CodeUsageMessage(physicianUsages(), code);
        if (message.isEmpty()) return false;
        PlatformMessageBox(message, kImportCaption, QString(), {QStringLiteral("Ok")});
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    return true;
}

// Order: a code must be present, the user confirms, a physician code passes the usage check, and
// then RunRecordDelete removes the rows under the form key's privilege.
void FrmShortForm::DeleteRecord() {
    const QString code = editCode_->text();
    if (code.isEmpty()) {
        ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai,
                    kMessageCaption);
        return;
    }
    if (ShowMessage(BoxYesNo, state().MsgConfirmDelete.english, state().MsgConfirmDelete.thai,
                    kMessageCaption) != kResultYes)
        return;
    if (isPhysicianMode() && physicianInUse(code)) return;
    RecordDelete deletion;
    deletion.privilegeKey = formKey();
    // Deletes every row with this code. The lambda captures code by reference, so it is valid only
    // during RunRecordDelete.
    deletion.remove = [&] {
        DeleteQueryRows(QStringLiteral("select * from ") + table_ + QStringLiteral(" where ") +
                            fields_.at(0) + QStringLiteral(" = ?"),
                        {code});
    };
    if (!RunRecordDelete(deletion)) return;
    // The boxes are cleared only after a successful delete.
    ResetForm();
    setDirty(false);
}

void FrmShortForm::ExtraCommand(int index) {
    // The mode is checked again so that index 8 does nothing in the hospital-code and ward modes.
    if (index == kImportButton && isPhysicianMode()) ImportPhysicians();
}

void FrmShortForm::ImportPhysicians() {
    const QString path =
        ChooseOpenFile(QStringLiteral("เลือกฐานข้อมูลที่มีข้อมูลแพทย์ที่ต้องการนำเข้า"), state().AppFolder,
                       QStringLiteral("ZRN_Data.mdb (ZRN_Data*.mdb);;*.mdb (*.mdb)"));
    // An empty path, or a path to a file that does not exist, ends without any message.
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    ImportDoctor_Data(path);
}

void FrmShortForm::ImportDoctor_Data(const QString& sourcePath) {
    const DoctorImportOutcome outcome = CopyMissingDoctors(sourcePath);
    // Success shows an information box and does not report the added count. A failure shows the
    // general refusal, with the outcome's reason on a second line when it has one.
    if (outcome.ok) {
        PlatformMessageBox(QStringLiteral("นำเข้าข้อมูลแพทย์เรียบร้อยแล้ว"), kImportCaption,
                           QStringLiteral("information"));
        return;
    }
    QString text = QStringLiteral("ไม่สามารถนำเข้าข้อมูลได้");
    if (!outcome.reason.isEmpty()) text += QLatin1Char('\n') + outcome.reason;
    PlatformMessageBox(text, kImportCaption, QStringLiteral("critical"), {QStringLiteral("Ok")});
}

}  // namespace vx
