/*
 * Hosts the first-time choice of this hospital: FrmFirstTime is a modal dialog, sized in twips and
 * centred on the primary screen, whose only content is a FirstTimeForm record window. The form
 * takes this hospital's code and, outside the main edition, its main hospital's code; each is
 * typed or picked from the national list in TempImportHospital, and read-only detail labels are
 * filled from LookupNationalHospital. Save runs through the framework's toolbar command, after
 * which afterToolbar reports on state().HospitalIsSet and closes the form. Escape and the close
 * box reach reject, which closes the form; the form's closeEvent then ends the dialog through
 * finish, Accepted only when HospitalIsSet is true.
 */
#include "admin/firsttime/frmfirsttime.h"

#include "admin/firsttime/firsttimesave.h"
#include "admin/hospitals/hospitalrecords.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/privileges.h"
#include "core/forms/controls.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

namespace {

const QString kBoxTitle = QStringLiteral("ZRN");
const QString kFirstTimeKey = QStringLiteral("FormMainHospitalFirstTime");
const QString kUpdateListKey = QStringLiteral("FormUpdateMainHospital");
constexpr int kSaveButton = 2;
constexpr int kNewButton = 3;
constexpr int kImportButton = 8;
constexpr int kWidth = 9000;
constexpr int kHeight = 6000;
// pickThisHospital lifts its list's top by this many twips in the main edition.
constexpr int kMainEditionRaise = 550;

// The left join keeps hospitals without a regiment in the list; the four selected columns match
// kNationalListFields and the four slots of each pick row.
const QString kNationalListQuery = QStringLiteral(
    "select MainHospitalCode,ShortName,HospitalType, Description from TempImportHospital left "
    "join Regiment on TempImportHospital.RegimentCode=Regiment.RegimentCode order by ShortName");
const QStringList kNationalListFields = {
    QStringLiteral("MainHospitalCode"), QStringLiteral("ShortName"), QStringLiteral("HospitalType"),
    QStringLiteral("Description")};

void reportPrivilegeError(const PrivilegeError& error) {
    ShowPrivilegeError(error);
}

}  // namespace

FrmFirstTime::FrmFirstTime(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFirstTime"));
    setModal(true);
    // kWidth and kHeight are twips; the dialog is then moved so its centre sits on the centre of
    // the screen's available area, and it stays where it was placed when there is no primary
    // screen.
    resize(TwipsToPixels(kWidth), TwipsToPixels(kHeight));
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    auto* layout = new QVBoxLayout(this);
    // No margins, so the form fills the whole dialog.
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new FirstTimeForm(this);
    layout->addWidget(form_);
}

void FrmFirstTime::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // After the base class has shown the dialog, the cursor starts in this hospital's code field.
    form_->FocusField(form_->thisHospitalFieldId());
}

void FrmFirstTime::finish() {
    // Set before done(), so a reject() that comes after it ends the dialog directly instead of
    // closing the form again.
    finishing_ = true;
    done(state().HospitalIsSet ? Accepted : Rejected);
}

// Escape and the window's close box go through the form's save question.
void FrmFirstTime::reject() {
    if (finishing_) return QDialog::reject();
    // The dialog stays open unless the form accepts its close, in which case the form then calls
    // finish.
    form_->close();
}

FirstTimeForm::FirstTimeForm(FrmFirstTime* dialog) : RecordWindow(dialog), dialog_(dialog) {
    setObjectName(QStringLiteral("FirstTimeForm"));
    buildControls();
    // Under the toolbar: it takes the focus from the field being left when a
    // toolbar command runs, and Enter never presses it.
    newButton()->setAutoDefault(false);
    // The toolbar's New stands as in every record window but does nothing here:
    // it would drop the choice being typed.
    disconnect(toolbarMenu(), &QToolBar::actionTriggered, this, nullptr);
    // Every toolbar action of this form now goes through onToolbarButton alone, since the
    // disconnect above dropped all of the toolbar's connections to this form.
    connect(toolbarMenu(), &QToolBar::actionTriggered, this, &FirstTimeForm::onToolbarButton);
    loadWindow();
}

void FirstTimeForm::onToolbarButton(QAction* action) {
    const int index = ToolbarButtonIndex(toolbarMenu(), action);
    // New (index 3) is swallowed; every other button runs the framework's command and then
    // afterToolbar with the same index.
    if (index == kNewButton) return;
    ToolbarCommand(index);
    afterToolbar(index);
}

QLabel* FirstTimeForm::addLabel(const QString& name, int left, int top, int width) {
    // Every label is 315 twips high at the given twips position.
    return MakeLabel(this, name, TwipsRect(left, top, width, 315));
}

void FirstTimeForm::buildControls() {
    labelType_ = addLabel(QStringLiteral("LabelHospitalType"), 300, 900, 2700);
    auto* group = new QButtonGroup(this);
    int left = 3000;
    // The options sit at left 3000, 4100 and 5200 twips, each 1000 wide, in one button group so
    // that only one is checked at a time.
    for (auto [option, name, text] :
         {std::tuple{&optMain_, "optMain", "Main"}, std::tuple{&optSub_, "optSub", "Sub"},
          std::tuple{&optSupra_, "optSupra", "Supra"}}) {
        *option = MakeOption(this, QString::fromLatin1(name), QString::fromLatin1(text),
                             TwipsRect(left, 900, 1000, 315));
        group->addButton(*option);
        left += 1100;
    }
    // Only Sub and Supra write hospitalType_ when checked; the main value comes from ResetForm.
    connect(optSub_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) hospitalType_ = kTypeSub;
    });
    connect(optSupra_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) hospitalType_ = kTypeSupra;
    });

    labelMain_ = addLabel(QStringLiteral("LabelMainHospital"), 300, 1300, 2700);
    editMainCode_ = MakeTextBox(this, QStringLiteral("editMainHospitalCode"));
    editMainCode_->setGeometry(TwipsRect(3000, 1300, 1560, 315));
    btnMainList_ = MakePickButton(this, QStringLiteral("btnMainHospitalList"),
                                  TwipsRect(4590, 1300, 315, 315));
    editMainName_ = addLabel(QStringLiteral("editMainHospitalName"), 4950, 1300, 3800);

    labelThis_ = addLabel(QStringLiteral("LabelThisHospitalCode"), 300, 1700, 2700);
    editThisCode_ = MakeTextBox(this, QStringLiteral("editThisHospitalCode"));
    editThisCode_->setGeometry(TwipsRect(3000, 1700, 1560, 315));
    btnThisList_ = MakePickButton(this, QStringLiteral("btnThisHospitalList"),
                                  TwipsRect(4590, 1700, 315, 315));
    connect(btnMainList_, &QToolButton::clicked, this, &FirstTimeForm::pickMainHospital);
    connect(btnThisList_, &QToolButton::clicked, this, &FirstTimeForm::pickThisHospital);

    // Each detail is a caption at 300 twips and a 5700-wide value label at valueLeft, on a row at
    // the given top; the rows are 400 twips apart.
    auto detail = [this](const char* stem, int top, int valueLeft) {
        return Detail{addLabel(QStringLiteral("Label") + QLatin1String(stem), 300, top, 2700),
                      addLabel(QStringLiteral("edit") + QLatin1String(stem), valueLeft, top, 5700)};
    };
    // The full name shares the this-code row, to the right of its pick button, with its caption
    // hidden, as the main hospital's name does one row above.
    fullName_ = detail("FullName", 1700, 4950);
    fullName_.caption->setVisible(false);
    fullName_.value->setGeometry(TwipsRect(4950, 1700, 3800, 315));
    regiment_ = detail("Regiment", 2100, 3000);
    address_ = detail("Address", 2500, 3000);
    district_ = detail("District", 2900, 3000);
    province_ = detail("Province", 3300, 3000);
    telephone_ = detail("Telephone", 3700, 3000);
    fax_ = detail("Fax", 4100, 3000);
    account_ = detail("Account", 4500, 3000);
    account_.caption->setVisible(false);
    account_.value->setVisible(false);
    // This hidden label carries the short name from the lookup to SaveFirstTimeHospital.
    editShortName_ = addLabel(QStringLiteral("editShortName"), 0, 0, 100);
    editShortName_->setVisible(false);
}

void FirstTimeForm::InitFieldIds() {
    // These ids are the ones FieldLeft, FocusField and CheckRequiredFields compare against.
    mainId_ = NextControlNumber(0);
    thisId_ = NextControlNumber(1);
    bindField(editMainCode_, mainId_, QStringLiteral("TrimCaps"));
    bindField(editThisCode_, thisId_, QStringLiteral("TrimCaps"));
}

void FirstTimeForm::SetCaptions() {
    RecordWindow::SetCaptions();
    // LanguageFlag 0 picks the English text; any other value picks the Thai.
    const bool english = state().LanguageFlag == 0;
    auto pick = [english](const char* en, const char* th) {
        return QString::fromUtf8(english ? en : th);
    };
    dialog_->setWindowTitle(pick("Select Hospital", "เลือกโรงพยาบาล"));
    labelType_->setText(pick("Hospital Type", "ประเภทโรงพยาบาล :"));
    labelMain_->setText(pick("Main Hospital Code :", "รหัสโรงพยาบาลหลัก :"));
    labelThis_->setText(pick("This Hospital Code :", "รหัสโรงพยาบาลที่ให้บริการ :"));
    fullName_.caption->setText(pick("Hospital Name :", "ชื่อโรงพยาบาล :"));
    regiment_.caption->setText(pick("Regiment :", "สังกัด :"));
    address_.caption->setText(pick("Address :", "ที่อยู่ :"));
    district_.caption->setText(pick("District :", "อำเภอ :"));
    province_.caption->setText(pick("Province :", "จังหวัด :"));
    telephone_.caption->setText(pick("Telephone :", "หมายเลขโทรศัพท์ :"));
    fax_.caption->setText(pick("Fax :", "หมายเลขโทรสาร :"));
    account_.caption->setText(pick("Account :", "เลขที่บัญชีธนาคาร :"));
}

void FirstTimeForm::ResetForm() {
    const bool main = state().isMain();
    // The main edition may only be Main and other editions only Sub; Supra is never enabled here,
    // and the main-hospital row is hidden in the main edition.
    hospitalType_ = main ? kTypeMain : kTypeSub;
    optMain_->setEnabled(main);
    optSub_->setEnabled(!main);
    optSupra_->setEnabled(false);
    (main ? optMain_ : optSub_)->setChecked(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{labelMain_, editMainCode_, btnMainList_, editMainName_})
        w->setVisible(!main);
    if (!main) {
        try {
            // The lowest-coded SubHospital row of the main type, if there is one, prefills the
            // main hospital; when there is none, the fields keep their text.
            if (LoadCurrentRow(QStringLiteral("select SubHospitalCode,FullName from SubHospital "
                                              "where HospitalType = ? order by SubHospitalCode"),
                               {kTypeMain})) {
                editMainCode_->setText(state().CurrentRow.value(0).toString());
                editMainName_->setText(state().CurrentRow.value(1).toString());
            }
        } catch (const DataError& error) {
            HandleDataError(error);
        }
    }
    editThisCode_->clear();
    editShortName_->clear();
    for (const Detail* d :
         {&fullName_, &regiment_, &address_, &district_, &province_, &telephone_, &fax_, &account_})
        d->value->clear();
    // A cleared form counts as unchanged.
    setDirty(false);
}

void FirstTimeForm::FieldLeft(int fieldId) {
    if (fieldId == mainId_) return lookUpMainHospital();
    if (fieldId != thisId_) return;
    try {
        // An unknown code resets the whole form, the typed code with it; a known one fills the
        // details.
        if (LookupNationalHospital(editThisCode_->text()))
            ShowHospitalDetails();
        else
            ResetForm();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

void FirstTimeForm::lookUpMainHospital() {
    try {
        if (const auto row = LookupNationalHospital(editMainCode_->text())) {
            editMainName_->setText(row->fullName);
            return;
        }
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    // Reached on an unknown code or a failed lookup: both code and name are cleared, so only a
    // listed code stays in the field.
    editMainCode_->clear();
    editMainName_->clear();
}

void FirstTimeForm::ShowHospitalDetails() {
    std::optional<HospitalDetails> row;
    try {
        // The lookup repeats the one FieldLeft made; a failure, or a code no longer found, leaves
        // the labels as they were.
        row = LookupNationalHospital(editThisCode_->text());
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    if (!row) return;
    editShortName_->setText(row->shortName);
    fullName_.value->setText(row->fullName);
    regiment_.value->setText(row->regimentName);
    address_.value->setText(row->address);
    district_.value->setText(row->districtName);
    province_.value->setText(row->provinceName);
    telephone_.value->setText(row->telephone);
    fax_.value->setText(row->fax);
    // The option is checked again from hospitalType_, and the form turns dirty so the choice
    // counts as unsaved.
    if (hospitalType_ == kTypeSupra)
        optSupra_->setChecked(true);
    else if (hospitalType_ == kTypeSub)
        optSub_->setChecked(true);
    else
        optMain_->setChecked(true);
    setDirty(true);
}

void FirstTimeForm::pickMainHospital() {
    // ShowPickList fills these four slots from the chosen row, in kNationalListFields order.
    QVariantList row{QString(), QString(), QString(), QString()};
    const QList<QStringList> captions{
        {QStringLiteral("Hospital Code"), QStringLiteral("รหัสโรงพยาบาล")},
        {QStringLiteral("Hospital Name"), QStringLiteral("ชื่อโรงพยาบาล")},
        {QStringLiteral("Hospital Type"), QStringLiteral("ประเภทโรงพยาบาล")},
        {QStringLiteral("Regiment"), QStringLiteral("สังกัด")}};
    QString result;
    try {
        state().PopupContext = QStringLiteral("HospitalList");
        // The popup's pixel position beside the button is passed in twips by multiplying by
        // kTwipsPerPixel; FormTemp and the current code go as the last arguments.
        result = ShowPickList(false, kNationalListQuery, kNationalListFields, row, captions, true,
                              3, double(PopupLeft(btnMainList_)) * kTwipsPerPixel,
                              double(PopupTop(btnMainList_)) * kTwipsPerPixel,
                              QStringLiteral("FormTemp"), editMainCode_->text());
    } catch (const PrivilegeError& error) {
        return reportPrivilegeError(error);
    }
    if (result != kPickOk) return;
    // Column 1 is ShortName, so a pick shows the short name where a typed code shows the full
    // name.
    editMainCode_->setText(row.value(0).toString());
    editMainName_->setText(row.value(1).toString());
}

void FirstTimeForm::pickThisHospital() {
    // Makes this code field the focused and entered field before the list opens.
    FocusField(thisId_);
    enterField(editThisCode_);
    QVariantList row{QString(), QString(), QString(), QString()};
    const QList<QStringList> captions{
        {QStringLiteral("Code"), QStringLiteral("รหัส")},
        {QStringLiteral("Hospital Name"), QStringLiteral("ชื่อโรงพยาบาล")},
        {QStringLiteral("Type"), QStringLiteral("ประเภท")},
        {QStringLiteral("Regiment"), QStringLiteral("สังกัด")}};
    // In the main edition the list opens higher by kMainEditionRaise twips, converted to pixels
    // and then back to twips together with the top.
    const int raise = state().isMain() ? TwipsToPixels(kMainEditionRaise) : 0;
    QString result;
    try {
        state().PopupContext = QStringLiteral("HospitalList");
        result = ShowPickList(true, kNationalListQuery, kNationalListFields, row, captions, true, 3,
                              double(PopupLeft(btnThisList_)) * kTwipsPerPixel,
                              double(PopupTop(btnThisList_) - raise) * kTwipsPerPixel,
                              QStringLiteral("FormTemp"), editThisCode_->text());
    } catch (const PrivilegeError& error) {
        return reportPrivilegeError(error);
    }
    // kPickNew leaves the choice for manual entry; any other result besides kPickOk changes
    // nothing.
    if (result == kPickNew) return leaveForManualEntry();
    if (result != kPickOk) return;
    editThisCode_->setText(row.value(0).toString());
    ShowHospitalDetails();
}

void FirstTimeForm::leaveForManualEntry() {
    // HospitalIsSet is raised and the form made clean before close(), so the dialog finishes as
    // Accepted; the FormMainHospitalFirstTime form then opens.
    state().HospitalIsSet = true;
    setDirty(false);
    close();
    OpenFormByKey(kFirstTimeKey, QString(), false);
}

bool FirstTimeForm::CheckRequiredFields(int& fieldId) {
    int missing = -1;
    // This code is checked first, then, outside the main edition, the main code; fieldId receives
    // the id of the first missing field.
    if (editThisCode_->text().isEmpty())
        missing = thisId_;
    else if (!state().isMain() && editMainCode_->text().isEmpty())
        missing = mainId_;
    if (missing < 0) return true;
    ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai,
                QStringLiteral("MESSAGE"));
    fieldId = missing;
    return false;
}

bool FirstTimeForm::SaveFirstTimeHospital(int& fieldId) {
    if (!CheckRequiredFields(fieldId)) return false;
    const FirstTimeChoice choice{state().EditionCode, editThisCode_->text(), editMainCode_->text(),
                                 editShortName_->text()};
    // The hourglass covers only the write.
    SetBusyCursor(kPointerHourglass);
    const FirstTimeSaveResult result = SaveFirstTimeRows(choice);
    SetBusyCursor(kPointerDefault);
    // Failed shows a critical box; Refused returns false without one.
    if (result == FirstTimeSaveResult::Failed)
        PlatformMessageBox(QStringLiteral("ไม่สามารถบันทึกข้อมูลได้"), QString(),
                           QStringLiteral("critical"));
    if (result != FirstTimeSaveResult::Saved) return false;
    state().HospitalIsSet = true;
    setDirty(false);
    if (QAction* save = ToolbarButton(toolbarMenu(), kSaveButton)) save->setEnabled(false);
    return true;
}

void FirstTimeForm::lockAfterSave() {
    // The code fields and pick buttons are disabled too, so the saved choice cannot be changed
    // before the form closes.
    if (QAction* save = ToolbarButton(toolbarMenu(), kSaveButton)) save->setEnabled(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{editMainCode_, editThisCode_, btnMainList_, btnThisList_})
        w->setEnabled(false);
    setDirty(false);
}

// Runs after the framework's own handling of the Save button.
void FirstTimeForm::afterToolbar(int index) {
    if (index != kSaveButton) return;
    // With HospitalIsSet still false, a critical message is shown and the form stays open;
    // otherwise an information message, the lock and the close follow.
    if (!state().HospitalIsSet) {
        PlatformMessageBox(QStringLiteral("กรุณาเลือกโรงพยาบาลของท่านเพื่อเข้าใช้งานโปรแกรม"), kBoxTitle,
                           QStringLiteral("critical"));
        return;
    }
    PlatformMessageBox(QStringLiteral("โรงพยาบาลของท่านได้ถูกบันทึกแล้ว"), kBoxTitle,
                       QStringLiteral("information"));
    lockAfterSave();
    close();
}

// After the import the clerk goes on typing the code the list now holds.
void FirstTimeForm::ExtraCommand(int index) {
    if (index != kImportButton) return;
    // Focus returns to the field that was current before the update form opened.
    OpenFormByKey(kUpdateListKey, QString(), true);
    FocusField(currentFieldId());
}

// Closing the form closes the dialog; the form itself stays in it.
void FirstTimeForm::closeEvent(QCloseEvent* event) {
    RecordWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    // The event is ignored so the form itself stays open inside the dialog, which finish then
    // ends.
    event->ignore();
    dialog_->finish();
}

}  // namespace vx
