/*
 * Edits hospital rows of the SubHospital table in one of four modes picked from the form key: the
 * installation's own hospital, its first-time choice, and network (Sub) or supra hospitals of the
 * year's main hospital. The constructor builds every control hidden or plain, and SetFormKey,
 * ArrangeForMode and SetCaptions then show and enable them for the mode. A code typed or picked
 * from a pick list is looked up against the national list or a code table, and the matches fill
 * the boxes. Saving checks the required fields, asks before overwriting an existing row, and
 * writes one SubHospital row; in first-time mode it can also add a MainHospital row. Shared state:
 * mode_, mainCode_, hospitalType_, type2_, saved_ and keepSavedRow_.
 */
#include "admin/hospitals/frmthishospital.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/privileges.h"
#include "core/forms/controls.h"
#include "core/forms/recordsave.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/limitedplaintextedit.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include <initializer_list>

#include <utility>

namespace vx {

namespace {

// Caption for every message and privilege error this window shows.
const QString kMessageCaption = QStringLiteral("MESSAGE");
// Privilege key passed to every pick list this window opens.
const QString kPrivilegeKey = QStringLiteral("FormTemp");
// Form key opened by the import toolbar button (see ExtraCommand).
const QString kUpdateListKey = QStringLiteral("FormUpdateMainHospital");
// Form key that handOverToFirstTime opens after this window closes.
const QString kFirstTimeKey = QStringLiteral("FormMainHospitalFirstTime");
const QColor kLightYellow(255, 255, 224);
const QColor kBlue(0, 0, 255);
// Toolbar index of the import button; it is in every mode's extra indexes, and ExtraCommand reacts
// to it.
constexpr int kImportButton = 8;
// Toolbar index of Save: first-time mode disables it after a save, and afterToolbar closes
// own-hospital mode when it is pressed.
constexpr int kSaveButton = 2;
// Top, in twips, of the hidden type-option row; the network edition moves its main-hospital row up
// to this height.
constexpr int kTypeRowTop = 990;
// Twips the national list is raised above the code pick button, so the popup opens higher than the
// button.
constexpr int kNationalListRaise = 550;

// The year's main hospital is never offered as one of its own hospitals.
const QString kNationalListQuery = QStringLiteral(
    "select TempImportHospital.MainHospitalCode, TempImportHospital.ShortName, "
    "TempImportHospital.HospitalType, Regiment.Description from TempImportHospital "
    "left join Regiment on TempImportHospital.RegimentCode = Regiment.RegimentCode "
    "where TempImportHospital.MainHospitalCode <> COALESCE((select MainHospitalCode from "
    "SubHospital where HospitalType = 'MAIN' order by SubHospitalCode limit 1), '') "
    "order by TempImportHospital.ShortName");

// palette() returns a const reference, so the palette is copied, changed in one role and set back.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
}

// Every privilege error from a pick list appears under the same MESSAGE caption.
void reportPrivilegeError(const PrivilegeError& error) {
    ShowPrivilegeError(error, kMessageCaption);
}

// The columns of the hospital pick lists.
const QList<QStringList>& hospitalListCaptions() {
    // Built once on first call; each entry is an English/Thai caption pair, in the same order as
    // the four columns of the national-list and ListRecords queries.
    static const QList<QStringList> captions{
        {QStringLiteral("Code"), QStringLiteral("รหัส")},
        {QStringLiteral("Hospital Name"), QStringLiteral("ชื่อโรงพยาบาล")},
        {QStringLiteral("Hospital Type"), QStringLiteral("ประเภท")},
        {QStringLiteral("Regiment"), QStringLiteral("สังกัด")}};
    return captions;
}

// Screen twips of a point given in pixels inside form.
double popupLeftTwips(const QWidget* form, int x) {
    // PopupLeft gives pixels; multiplying by kTwipsPerPixel gives the twips ShowPickList expects,
    // kept as double so nothing is rounded here.
    return double(PopupLeft(form, x)) * kTwipsPerPixel;
}
double popupTopTwips(const QWidget* form, int y) {
    return double(PopupTop(form, y)) * kTwipsPerPixel;
}

}  // namespace

// Builds the controls, connects the post-toolbar handler, then runs loadWindow; mode_ is read only
// after loadWindow returns.
FrmThisHospital::FrmThisHospital(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmThisHospital"));
    buildControls();
    // Runs after the framework's own toolbar handling: this hospital's window
    // closes once a save has passed its checks.
    connect(toolbarMenu(), &QToolBar::actionTriggered, this, &FrmThisHospital::afterToolbar);
    loadWindow();
    // Only the own-hospital mode opens with a row on screen; the other modes start empty.
    if (mode_ == Mode::ThisHospital) loadOwnHospital();
}

// Frameless line edit at a twips-derived geometry; used for every single-line box.
QLineEdit* FrmThisHospital::addBox(const QString& name, const QRect& place) {
    QLineEdit* box = MakeTextBox(this, name);
    box->setGeometry(place);
    box->setFrame(false);
    return box;
}

// Every type option starts hidden and disabled; ArrangeForMode shows them only in first-time mode
// and enables them per mode.
QRadioButton* FrmThisHospital::addOption(const QString& name, const QString& text, int left) {
    QRadioButton* option = MakeOption(this, name, text, TwipsRect(left, kTypeRowTop, 900, 195));
    option->setVisible(false);
    option->setEnabled(false);
    return option;
}

void FrmThisHospital::buildControls() {
    labelType_ =
        MakeLabel(this, QStringLiteral("LabelHospitalType"), TwipsRect(300, 990, 1800, 315));
    labelType_->setVisible(false);
    optMain_ = addOption(QStringLiteral("optMain"), QStringLiteral("Main"), 2100);
    optSub_ = addOption(QStringLiteral("optSub"), QStringLiteral("Sub"), 3000);
    optSupra_ = addOption(QStringLiteral("optSupra"), QStringLiteral("Supra"), 3900);
    // The group makes the three options exclusive, so checking one unchecks the others.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* option : {optMain_, optSub_, optSupra_}) group->addButton(option);
    // Only Sub and Supra write hospitalType_ when checked; checking Main leaves it as it was, and
    // the first-time save sets the type itself.
    connect(optSub_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) hospitalType_ = kTypeSub;
    });
    connect(optSupra_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) hospitalType_ = kTypeSupra;
    });

    labelCode_ =
        MakeLabel(this, QStringLiteral("LabelThisHospitalCode"), TwipsRect(300, 1335, 1800, 315));
    editCode_ = addBox(QStringLiteral("editHospitalCode"), TwipsRect(2100, 1335, 1560, 315));
    btnCode_ =
        MakePickButton(this, QStringLiteral("btnHospitalCode"), TwipsRect(3690, 1335, 315, 315));
    // The code's pick button opens the national hospital list, not a code table.
    connect(btnCode_, &QToolButton::clicked, this, &FrmThisHospital::pickNationalHospital);

    labelFullName_ =
        MakeLabel(this, QStringLiteral("LabelFullName"), TwipsRect(300, 1680, 1800, 315));
    setColour(labelFullName_, QPalette::WindowText, kBlue);
    editFullName_ = addBox(QStringLiteral("editFullName"), TwipsRect(2100, 1680, 4785, 315));

    // Builds one code row: a label (returned through the reference), a code box, a pick button and
    // a yellow name label. For example, stem "District" at top 2715 gives editDistrictCode,
    // btnDistrictList and editDistrictName.
    auto codeRow = [this](const QString& stem, int top, CodeTable table, QLabel*& label) {
        label = MakeLabel(this, QStringLiteral("Label") + stem, TwipsRect(300, top, 1800, 315));
        CodeField field{
            addBox(QStringLiteral("edit%1Code").arg(stem), TwipsRect(2100, top, 1200, 315)),
            MakePickButton(this, QStringLiteral("btn%1List").arg(stem),
                           TwipsRect(3330, top, 315, 315)),
            MakeLabel(this, QStringLiteral("edit%1Name").arg(stem),
                      TwipsRect(3675, top, 3210, 315)),
            table};
        field.name->setAutoFillBackground(true);
        setColour(field.name, QPalette::Window, kLightYellow);
        return field;
    };
    regiment_ = codeRow(QStringLiteral("Regiment"), 2025, CodeTable::Regiment, labelRegiment_);
    labelAddress_ =
        MakeLabel(this, QStringLiteral("LabelAddress"), TwipsRect(300, 2370, 1800, 315));
    // The address is multi-line, so it uses a plain-text edit whose character limit
    // SetFieldLengths sets.
    editAddress_ = new LimitedPlainTextEdit(this);
    editAddress_->setObjectName(QStringLiteral("editAddress"));
    editAddress_->setGeometry(TwipsRect(2100, 2370, 4785, 315));
    editAddress_->setFrameShape(QFrame::NoFrame);
    // Tab moves to the next field instead of inserting a tab into the address.
    editAddress_->setTabChangesFocus(true);
    district_ = codeRow(QStringLiteral("District"), 2715, CodeTable::District, labelDistrict_);
    province_ = codeRow(QStringLiteral("Province"), 3060, CodeTable::Province, labelProvince_);
    setColour(labelProvince_, QPalette::WindowText, kBlue);
    // Each lambda captures a pointer to a member CodeField, which lives as long as the window.
    for (const CodeField* field : {&regiment_, &district_, &province_})
        connect(field->button, &QToolButton::clicked, this, [this, field] { pickCode(*field); });

    labelTelephone_ =
        MakeLabel(this, QStringLiteral("LabelTelephone"), TwipsRect(300, 3405, 1800, 315));
    editTelephone_ = addBox(QStringLiteral("editTelephone"), TwipsRect(2100, 3405, 4785, 315));
    labelFax_ = MakeLabel(this, QStringLiteral("LabelFax"), TwipsRect(300, 3750, 1800, 315));
    editFax_ = addBox(QStringLiteral("editFax"), TwipsRect(2100, 3750, 4785, 315));

    labelMain_ =
        MakeLabel(this, QStringLiteral("LabelMainHospital"), TwipsRect(300, 4440, 1800, 315));
    setColour(labelMain_, QPalette::WindowText, kBlue);
    editMainCode_ =
        addBox(QStringLiteral("editMainHospitalCode"), TwipsRect(2100, 4440, 1560, 315));
    // Disabled and read-only, so the main hospital code is shown but never typed; LoadHospital
    // fills it.
    editMainCode_->setEnabled(false);
    editMainCode_->setReadOnly(true);
    paintReadOnly(editMainCode_);
    editMainName_ =
        MakeLabel(this, QStringLiteral("editMainHospitalName"), TwipsRect(3690, 4440, 3195, 315));
    editMainName_->setAutoFillBackground(true);
    setColour(editMainName_, QPalette::Window, kLightYellow);
    // The main-hospital row stays hidden unless ArrangeForMode finds the network edition.
    for (QWidget* w : std::initializer_list<QWidget*>{labelMain_, editMainCode_, editMainName_})
        w->setVisible(false);

    // The short name never appears on screen; it is filled from a loaded row or, on a first-time
    // save, copied from the full name.
    editShortName_ = addBox(QStringLiteral("editShortName"), TwipsRect(4725, 120, 2400, 315));
    editShortName_->setVisible(false);
}

// Sets Base (an edit's background) and Window to light yellow with auto-fill, so both edits and
// labels show the read-only colour.
void FrmThisHospital::paintReadOnly(QWidget* control) {
    control->setAutoFillBackground(true);
    setColour(control, QPalette::Base, kLightYellow);
    setColour(control, QPalette::Window, kLightYellow);
}

void FrmThisHospital::PlaceWindow() {
    // Centres the window at 7200 by 5400 twips.
    placeCentred(7200, 5400);
}

void FrmThisHospital::InitFieldIds() {
    codeId_ = NextControlNumber(0);
    shortId_ = NextControlNumber(1);
    fullId_ = NextControlNumber(1);
    regimentId_ = NextControlNumber(1);
    addressId_ = NextControlNumber(1);
    districtId_ = NextControlNumber(1);
    provinceId_ = NextControlNumber(1);
    telephoneId_ = NextControlNumber(1);
    faxId_ = NextControlNumber(1);
    // Codes are stored trimmed and in capitals; free text is only trimmed.
    const QString caps = QStringLiteral("TrimCaps");
    const QString trim = QStringLiteral("Trim");
    bindField(editCode_, codeId_, caps);
    bindField(editFullName_, fullId_, trim);
    bindField(regiment_.code, regimentId_, caps);
    bindField(editAddress_, addressId_, trim);
    bindField(district_.code, districtId_, caps);
    bindField(province_.code, provinceId_, caps);
    bindField(editTelephone_, telephoneId_, trim);
    bindField(editFax_, faxId_, trim);
    // The short name has no visible box, so focusing its field id lands on the full-name box.
    setFieldTarget(shortId_, [this] { return editFullName_; });
}

// Key names are compared without regard to case; any key other than the three listed gives
// own-hospital mode.
void FrmThisHospital::SetFormKey() {
    RecordWindow::SetFormKey();
    const QString& key = formKey();
    auto is = [&](const char* name) {
        return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("FormMainHospitalFirstTime"))
        mode_ = Mode::FirstTime;
    else if (is("FormNetworkHospital"))
        mode_ = Mode::Network;
    else if (is("FormSupraHospital"))
        mode_ = Mode::Supra;
    else
        mode_ = Mode::ThisHospital;
    // On a data error the error is reported and mainCode_ keeps its earlier value.
    try {
        mainCode_ = YearMainHospitalCode();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

// Network and supra modes enable toolbar buttons 4 and 5 as well as import; the other modes enable
// only import.
QSet<int> FrmThisHospital::extraToolbarIndexes() const {
    if (isNetworkOrSupra()) return {4, 5, kImportButton};
    return {kImportButton};
}

void FrmThisHospital::ArrangeForMode() {
    switch (mode_) {
        case Mode::ThisHospital:
            // Once the year has a main hospital, the own code can no longer change: the box is
            // locked and its pick button hidden.
            if (!mainCode_.isEmpty()) {
                editCode_->setEnabled(false);
                paintReadOnly(editCode_);
                btnCode_->setVisible(false);
            }
            // The network edition shows its main hospital, moved up into the hidden type row's
            // place.
            if (state().isNetwork()) {
                for (QWidget* w :
                     std::initializer_list<QWidget*>{labelMain_, editMainCode_, editMainName_}) {
                    w->move(w->x(), TwipsToPixels(kTypeRowTop));
                    w->setVisible(true);
                }
            }
            break;
        case Mode::FirstTime: {
            labelType_->setVisible(true);
            for (QRadioButton* option : {optMain_, optSub_, optSupra_}) option->setVisible(true);
            // The network edition enters its own hospital here, as a network row
            // of the year's main hospital; a year without one gets that first.
            QRadioButton* own = entersOwnNetworkRow() ? optSub_ : optMain_;
            own->setEnabled(true);
            own->setChecked(true);
            // In first-time mode the code box locks the same way, but its pick button stays
            // visible.
            if (!mainCode_.isEmpty()) {
                editCode_->setEnabled(false);
                paintReadOnly(editCode_);
            }
            break;
        }
        // Both modes enable Sub and Supra, although the options stay hidden outside first-time
        // mode.
        case Mode::Network:
        case Mode::Supra:
            setColour(labelCode_, QPalette::WindowText, kBlue);
            optSub_->setEnabled(true);
            optSupra_->setEnabled(true);
            break;
    }
}

void FrmThisHospital::SetCaptions() {
    RecordWindow::SetCaptions();
    // LanguageFlag 0 selects English; any other value selects Thai.
    const int lang = state().LanguageFlag == 0 ? 0 : 1;
    auto pick = [lang](const char* english, const char* thai) {
        return lang == 0 ? QString::fromUtf8(english) : QString::fromUtf8(thai);
    };
    labelType_->setText(pick("Hospital Type :", "ประเภทโรงพยาบาล :"));
    labelFullName_->setText(pick("Hospital Name :", "ชื่อโรงพยาบาล :"));
    labelRegiment_->setText(pick("Regiment :", "สังกัด :"));
    labelAddress_->setText(pick("Address :", "ที่อยู่ :"));
    labelDistrict_->setText(pick("District :", "อำเภอ :"));
    labelProvince_->setText(pick("Province :", "จังหวัด :"));
    labelTelephone_->setText(pick("Telephone :", "หมายเลขโทรศัพท์ :"));
    labelFax_->setText(pick("Fax :", "หมายเลขโทรสาร :"));
    labelMain_->setText(pick("Main Hospital :", "โรงพยาบาลหลัก :"));
    switch (mode_) {
        case Mode::ThisHospital:
        case Mode::FirstTime:
            setWindowTitle(pick("This Hospital", "ข้อมูลโรงพยาบาล"));
            labelCode_->setText(pick("This Hospital Code :", "รหัสโรงพยาบาล :"));
            // Own-hospital and first-time modes hide toolbar button 3.
            if (QAction* button = ToolbarButton(toolbarMenu(), 3)) button->setVisible(false);
            break;
        case Mode::Network:
            setWindowTitle(pick("Network Hospital", "โรงพยาบาล Sub"));
            labelCode_->setText(pick("Sub Hospital Code :", "รหัสโรงพยาบาล :"));
            // Network and supra modes preselect their option and type, so a new row gets this
            // mode's type.
            optSub_->setChecked(true);
            hospitalType_ = kTypeSub;
            break;
        case Mode::Supra:
            setWindowTitle(pick("Network Hospital", "โรงพยาบาล Supra"));
            labelCode_->setText(pick("Supra Hospital Code :", "รหัสโรงพยาบาล :"));
            optSupra_->setChecked(true);
            hospitalType_ = kTypeSupra;
            break;
    }
}

// The query "where 1 = 2" returns no rows but still carries the column definitions, from which
// each box's maximum length is read.
void FrmThisHospital::SetFieldLengths() {
    try {
        Recordset empty;
        OpenRecordset(DataConnection(), empty,
                      QStringLiteral("select * from SubHospital where 1 = 2"));
        const std::pair<QLineEdit*, const char*> boxes[] = {
            {editCode_, "SubHospitalCode"},   {editShortName_, "ShortName"},
            {editFullName_, "FullName"},      {regiment_.code, "RegimentCode"},
            {district_.code, "DistrictCode"}, {province_.code, "ProvinceCode"},
            {editTelephone_, "Telephone"},    {editFax_, "Fax"}};
        for (const auto& [box, column] : boxes)
            box->setMaxLength(FieldTextLength(empty, QString::fromLatin1(column)));
        // The address box has its own limit call, because it is a plain-text edit and not a line
        // edit.
        editAddress_->setMaxCharacters(FieldTextLength(empty, QStringLiteral("Address")));
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

// Clears the stored secondary type and all hospital fields; outside first-time mode it re-enables
// the type options that LoadHospital disabled.
void FrmThisHospital::ResetForm() {
    type2_.clear();
    clearHospitalFields();
    if (mode_ != Mode::FirstTime) {
        optSub_->setEnabled(true);
        optSupra_->setEnabled(true);
    }
}

// Only the hospital's own fields are cleared; the type options and the main-hospital row keep
// their contents.
void FrmThisHospital::clearHospitalFields() {
    for (QLineEdit* box : {editCode_, editShortName_, editFullName_, regiment_.code, district_.code,
                           province_.code, editTelephone_, editFax_})
        box->clear();
    editAddress_->clear();
    for (QLabel* name : {regiment_.name, district_.name, province_.name}) name->clear();
}

// A type matching none of the three constants leaves the options unchanged.
void FrmThisHospital::selectTypeOption(const QString& type) {
    if (type == kTypeMain)
        optMain_->setChecked(true);
    else if (type == kTypeSub)
        optSub_->setChecked(true);
    else if (type == kTypeSupra)
        optSupra_->setChecked(true);
}

// When the edition has no own row, the form stays empty; data errors are reported.
void FrmThisHospital::loadOwnHospital() {
    try {
        if (const auto row = LoadOwnHospital(state().EditionCode)) LoadHospital(*row);
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

// Shows a stored row: its type, fields and, in the network edition, its main hospital's name.
void FrmThisHospital::LoadHospital(const HospitalDetails& row) {
    selectTypeOption(row.hospitalType);
    hospitalType_ = row.hospitalType;
    showHospitalFields(row, row.subHospitalCode);
    if (state().isNetwork()) {
        editMainCode_->setText(row.mainHospitalCode);
        // The main hospital's short name comes back through state().CurrentRow, column 0.
        LoadCurrentRow(
            QStringLiteral("select ShortName from MainHospital where MainHospitalCode = ?"),
            {row.mainHospitalCode});
        editMainName_->setText(state().CurrentRow.value(0).toString());
    }
    // A stored row's type cannot be switched; ResetForm enables the options again.
    optSub_->setEnabled(false);
    optSupra_->setEnabled(false);
    // Loading a row is not an edit, so the window starts clean.
    setDirty(false);
}

// The code comes in separately: a stored row shows its SubHospitalCode, a national-list row its
// MainHospitalCode.
void FrmThisHospital::showHospitalFields(const HospitalDetails& row, const QString& code) {
    type2_ = row.hospitalType2Code;
    editCode_->setText(code);
    editShortName_->setText(row.shortName);
    editFullName_->setText(row.fullName);
    regiment_.code->setText(row.regimentCode);
    regiment_.name->setText(row.regimentName);
    editAddress_->setPlainText(row.address);
    district_.code->setText(row.districtCode);
    district_.name->setText(row.districtName);
    province_.code->setText(row.provinceCode);
    province_.name->setText(row.provinceName);
    editTelephone_->setText(row.telephone);
    editFax_->setText(row.fax);
}

// Network and supra modes force their own type onto a national row; the other modes keep the
// current hospitalType_.
void FrmThisHospital::showNationalHospital(const HospitalDetails& row) {
    if (mode_ == Mode::Network) hospitalType_ = kTypeSub;
    if (mode_ == Mode::Supra) hospitalType_ = kTypeSupra;
    selectTypeOption(hospitalType_);
    showHospitalFields(row, row.mainHospitalCode);
}

// Each code-table field is looked up whenever it is left, changed or not; the hospital code is
// looked up only when changed.
void FrmThisHospital::FieldLeft(int fieldId) {
    // A code left unchanged keeps the row on screen (a network row carries its
    // suffixed code, which is no national code).
    if (fieldId == codeId_ && isChanged())
        lookUpNationalCode();
    else if (fieldId == regimentId_)
        lookUpCodeName(regiment_);
    else if (fieldId == districtId_)
        lookUpCodeName(district_);
    else if (fieldId == provinceId_)
        lookUpCodeName(province_);
}

// An unknown code clears every hospital field, the typed code included; a found row fills them
// all.
void FrmThisHospital::lookUpNationalCode() {
    try {
        if (const auto row = LookupNationalHospital(editCode_->text(), mainCode_))
            showNationalHospital(*row);
        else
            clearHospitalFields();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

// Fills the name for a typed code; if the code is not found, or a data error is reported, both
// code and name are cleared, so a bad province later fails the required check.
void FrmThisHospital::lookUpCodeName(const CodeField& field) {
    try {
        if (const auto name = CodeTableName(field.table, field.code->text())) {
            field.name->setText(*name);
            return;
        }
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    field.code->clear();
    field.name->clear();
}

// Opens the pick list for the field's table; every list has the name in column 0 and the code in
// column 1.
void FrmThisHospital::pickCode(const CodeField& field) {
    struct Picker {
        QString sql;
        QStringList fields;
        QList<QStringList> captions;
    };
    Picker picker;
    switch (field.table) {
        case CodeTable::Regiment:
            picker = {QStringLiteral(
                          "select Description,RegimentCode from Regiment order by RegimentCode"),
                      {QStringLiteral("Description"), QStringLiteral("RegimentCode")},
                      {{QStringLiteral("Regiment Name"), QStringLiteral("ชื่อองค์กร")},
                       {QStringLiteral("Regiment Code"), QStringLiteral("รหัส")}}};
            break;
        case CodeTable::District:
            picker = {QStringLiteral("select DistrictName,DistrictCode from District"),
                      {QStringLiteral("DistrictName"), QStringLiteral("DistrictCode")},
                      {{QStringLiteral("District Name"), QStringLiteral("ชื่ออำเภอ")},
                       {QStringLiteral("District Code"), QStringLiteral("รหัสอำเภอ")}}};
            break;
        case CodeTable::Province:
            picker = {QStringLiteral("select ProvinceName,ProvinceCode from Province"),
                      {QStringLiteral("ProvinceName"), QStringLiteral("ProvinceCode")},
                      {{QStringLiteral("Province Name"), QStringLiteral("ชื่อจังหวัด")},
                       {QStringLiteral("Province Code"), QStringLiteral("รหัสจังหวัด")}}};
            break;
    }
    // Pre-sized to two entries, which ShowPickList fills with the chosen name and code.
    QVariantList row{QString(), QString()};
    QString result;
    try {
        result =
            ShowPickList(false, picker.sql, picker.fields, row, picker.captions, true, 1,
                         popupLeftTwips(this, field.button->x()),
                         popupTopTwips(this, field.button->y()), kPrivilegeKey, field.code->text());
    } catch (const PrivilegeError& error) {
        reportPrivilegeError(error);
        return;
    }
    // The box takes the focus first, so that it remembers its old value and
    // leaving it marks the window changed.
    field.code->setFocus(Qt::OtherFocusReason);
    enterField(field.code);
    QApplication::processEvents();
    // A cancelled list leaves the box focused with its old value.
    if (result != kPickOk) return;
    // Column 1 of the picked row is the code and column 0 the name, matching the picker's field
    // order.
    field.code->setText(row.value(1).toString());
    field.name->setText(row.value(0).toString());
}

// Picks from the national list, then lets the normal code lookup fill the form.
void FrmThisHospital::pickNationalHospital() {
    QVariantList row{QString(), QString(), QString(), QString()};
    QString result;
    try {
        // PopupContext is set before the list opens, so the list runs in its hospital-list
        // context.
        state().PopupContext = QStringLiteral("HospitalList");
        result =
            ShowPickList(true, kNationalListQuery,
                         {QStringLiteral("MainHospitalCode"), QStringLiteral("ShortName"),
                          QStringLiteral("HospitalType"), QStringLiteral("Description")},
                         row, hospitalListCaptions(), true, 3, popupLeftTwips(this, btnCode_->x()),
                         popupTopTwips(this, btnCode_->y() - TwipsToPixels(kNationalListRaise)),
                         kPrivilegeKey, editCode_->text());
    } catch (const PrivilegeError& error) {
        reportPrivilegeError(error);
        return;
    }
    // New in the list adds a hospital instead of choosing one.
    if (result == kPickNew) return newFromPickList();
    if (result != kPickOk) return;
    // A locked code box is not focused, but the picked code is still written into it.
    if (editCode_->isEnabled()) {
        editCode_->setFocus(Qt::OtherFocusReason);
        enterField(editCode_);
    }
    editCode_->setText(row.value(0).toString());
    // If the code box is the pending field, committing it finishes the entry; otherwise the lookup
    // runs here and the window is marked changed directly.
    if (pendingField() == editCode_) {
        commitPendingField();
    } else {
        lookUpNationalCode();
        setDirty(true);
    }
}

// New in a pick list adds a hospital of the list's own kind: a network or
// supra hospital in this window as it stands, the own hospital through the
// first-time choice.
void FrmThisHospital::newFromPickList() {
    // Outside network and supra modes, New hands over to the first-time form.
    if (!isNetworkOrSupra()) return handOverToFirstTime();
    NewCommand();
}

// Sets HospitalIsSet and marks the window clean before closing it, then opens the first-time form
// by its key.
void FrmThisHospital::handOverToFirstTime() {
    state().HospitalIsSet = true;
    setDirty(false);
    closeFrame();
    OpenFormByKey(kFirstTimeKey, QString(), false);
}

void FrmThisHospital::FocusField(int fieldId) {
    // The code box is locked once the year has its main hospital; the full
    // name is the first field that can take the focus then.
    if (fieldId == codeId_ && !editCode_->isEnabled()) fieldId = fullId_;
    // For example, with a main hospital already set for the year, a request to focus codeId_ ends
    // on fullId_.
    RecordWindow::FocusField(fieldId);
}

// The checked option decides how the code is stored: Sub and Supra pass it through
// StoredHospitalCode, and Main (or none) stores it as typed.
QString FrmThisHospital::codeToStore() const {
    const QString code = editCode_->text();
    if (optSub_->isChecked()) return StoredHospitalCode(code, kTypeSub);
    if (optSupra_->isChecked()) return StoredHospitalCode(code, kTypeSupra);
    return code;
}

// True when the save may go ahead without asking.
bool FrmThisHospital::ConfirmOverwrite() {
    const QString code = codeToStore();
    // Only a 9-character typed code is checked for an existing row; any other length saves without
    // a question.
    if (editCode_->text().size() != 9) return true;
    try {
        if (!RecordExists(QStringLiteral("SubHospital"), QStringLiteral("SubHospitalCode"), code))
            return true;
    } catch (const DataError& error) {
        // A data error blocks the save instead of overwriting blindly.
        HandleDataError(error);
        return false;
    }
    QString word;
    // Outside network and supra modes the hospital-type word in the question stays empty.
    if (mode_ == Mode::Network) word = QStringLiteral("Sub");
    if (mode_ == Mode::Supra) word = QStringLiteral("Supra");
    const QString text = QStringLiteral("สถานพยาบาลที่เลือกได้ถูกกำหนดเป็นโรงพยาบาล ") + word +
                         QStringLiteral(" ไว้แล้ว ต้องการบันทึกทับข้อมูลเดิมหรือไม่ ?");
    // Only the Ok answer allows the overwrite.
    return PlatformMessageBox(text, QStringLiteral("เตือน"), QString(),
                              {QStringLiteral("Ok"), QStringLiteral("Cancel")}) ==
           QStringLiteral("Ok");
}

// Checks, in order: the code (only while its box is enabled), the full name, then the province;
// the first one missing sets fieldId and stops the check.
bool FrmThisHospital::CheckRequiredFields(int& fieldId) {
    const std::pair<bool, int> required[] = {
        {editCode_->isEnabled() && editCode_->text().isEmpty(), codeId_},
        {editFullName_->text().isEmpty(), fullId_},
        {province_.code->text().isEmpty(), provinceId_}};
    for (const auto& [missing, id] : required) {
        if (!missing) continue;
        ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai,
                    kMessageCaption);
        fieldId = id;
        return false;
    }
    // A refused overwrite returns focus to the code.
    if (ConfirmOverwrite()) return true;
    fieldId = codeId_;
    return false;
}

bool FrmThisHospital::SaveRecord(int& fieldId) {
    if (!CheckRequiredFields(fieldId)) return false;
    // saved_ is set once the checks pass, before the write; afterToolbar reads it to close
    // own-hospital mode.
    saved_ = true;
    const QString code = codeToStore();
    const bool firstTime = mode_ == Mode::FirstTime;
    QString type = hospitalType_;
    QString mainCode;
    bool ownRow = false;
    // Network and supra rows belong to the year's main hospital; the own-hospital mode writes no
    // MainHospitalCode at all.
    if (isNetworkOrSupra()) mainCode = mainCode_;
    // First-time example: in a network edition that enters its own network row, the row is Sub
    // under mainCode_; otherwise it is Main and its own main hospital, with MainHospitalCode equal
    // to the stored code.
    if (firstTime) {
        ownRow = true;
        type = entersOwnNetworkRow() ? kTypeSub : kTypeMain;
        mainCode = entersOwnNetworkRow() ? mainCode_ : code;
        // The first-time row's short name is taken from its full name.
        editShortName_->setText(editFullName_->text());
    }
    const QString fullName = editFullName_->text();
    RecordSave save;
    save.keyQuery = QStringLiteral("select * from SubHospital where SubHospitalCode = ?");
    save.keyValues = {code};
    // Captures the locals by reference; RunRecordSave calls it within this function. The bool
    // argument is not used.
    save.writeFields = [&](Recordset& row, bool) {
        SetFieldValue(row, QStringLiteral("SubHospitalCode"), code);
        if (isNetworkOrSupra() || firstTime)
            SetFieldValue(row, QStringLiteral("MainHospitalCode"), mainCode);
        // Only the first-time row is flagged as the installation's own hospital.
        if (ownRow) SetFieldValue(row, QStringLiteral("ThisHospital"), 1);
        SetFieldValue(row, QStringLiteral("HospitalType"), type);
        SetFieldValue(row, QStringLiteral("HospitalType2Code"), type2_);
        SetFieldValue(row, QStringLiteral("ShortName"),
                      ShortNameToStore(editShortName_->text(), fullName));
        SetFieldValue(row, QStringLiteral("FullName"), fullName);
        SetFieldValue(row, QStringLiteral("RegimentCode"), regiment_.code->text());
        SetFieldValue(row, QStringLiteral("Address"), editAddress_->toPlainText());
        SetFieldValue(row, QStringLiteral("DistrictCode"), district_.code->text());
        SetFieldValue(row, QStringLiteral("ProvinceCode"), province_.code->text());
        SetFieldValue(row, QStringLiteral("Telephone"), editTelephone_->text());
        SetFieldValue(row, QStringLiteral("Fax"), editFax_->text());
    };
    if (firstTime) {
        // A main hospital's own row also names the installation's contracting
        // hospital; one that is already there stays as it is.
        save.writeDetails = [&](bool) {
            // The copy is taken from the SubHospital row just written, and only when that row is
            // its own main hospital, so a first-time Sub row adds no MainHospital row.
            ExecuteSql(DataConnection(),
                       QStringLiteral(
                           "INSERT INTO MainHospital (MainHospitalCode, FullName, ShortName, "
                           "HospitalType, RegimentCode, Address, DistrictCode, ProvinceCode, "
                           "Telephone, Fax, Account) SELECT s.MainHospitalCode, s.FullName, "
                           "s.ShortName, s.HospitalType, s.RegimentCode, s.Address, "
                           "s.DistrictCode, s.ProvinceCode, s.Telephone, s.Fax, s.Account FROM "
                           "SubHospital s WHERE s.SubHospitalCode = ? AND s.MainHospitalCode = "
                           "s.SubHospitalCode AND NOT EXISTS (SELECT 1 FROM MainHospital m WHERE "
                           "m.MainHospitalCode = s.MainHospitalCode)"),
                       {code});
        };
    }
    // A failed save returns false and leaves the window dirty.
    if (!RunRecordSave(save)) return false;
    setDirty(false);
    if (firstTime) {
        // The first-time save leaves Save disabled, and keepSavedRow_ makes the next StartNew keep
        // the saved row.
        if (QAction* button = ToolbarButton(toolbarMenu(), kSaveButton)) button->setEnabled(false);
        keepSavedRow_ = true;
    }
    return true;
}

// The first-time mode keeps what it saved on screen, its Save disabled, rather
// than starting a new hospital after the save.
bool FrmThisHospital::StartNew(int& fieldId) {
    // exchange also clears the flag, so only the first StartNew after a first-time save is
    // skipped.
    if (std::exchange(keepSavedRow_, false)) return true;
    return RecordWindow::StartNew(fieldId);
}

// Runs after the framework handles each toolbar action; in own-hospital mode it closes the window
// once Save has passed the checks.
void FrmThisHospital::afterToolbar(QAction* action) {
    if (mode_ == Mode::ThisHospital && saved_ &&
        ToolbarButtonIndex(toolbarMenu(), action) == kSaveButton)
        closeFrame();
}

// Lists this mode's stored rows (Sub or Supra) except the installation's own, placed just below
// the toolbar, and loads the row whose code is picked.
void FrmThisHospital::ListRecords() {
    if (!isNetworkOrSupra()) return;
    const QString type = mode_ == Mode::Network ? kTypeSub : kTypeSupra;
    QVariantList row{QString(), QString(), QString(), QString()};
    const QPoint toolbar = toolbarMenu()->pos();
    QString result;
    try {
        result = ShowPickList(
            false,
            QStringLiteral("select SubHospital.SubHospitalCode, SubHospital.FullName, "
                           "SubHospital.HospitalType, Regiment.Description from SubHospital left "
                           "join Regiment on SubHospital.RegimentCode = Regiment.RegimentCode "
                           "where SubHospital.ThisHospital = 0 and SubHospital.HospitalType = '") +
                type + QStringLiteral("'"),
            {QStringLiteral("SubHospitalCode"), QStringLiteral("FullName"),
             QStringLiteral("HospitalType"), QStringLiteral("Description")},
            row, hospitalListCaptions(), true, 3, popupLeftTwips(this, toolbar.x()),
            popupTopTwips(this, toolbar.y() + toolbarMenu()->height()), kPrivilegeKey,
            editCode_->text());
    } catch (const PrivilegeError& error) {
        reportPrivilegeError(error);
        return;
    }
    if (result == kPickNew) return newFromPickList();
    if (result != kPickOk) return;
    try {
        // Column 0 of the picked row is SubHospitalCode; a code that no longer exists loads
        // nothing.
        if (const auto loaded = LoadHospitalByCode(row.value(0).toString())) LoadHospital(*loaded);
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

// Only network and supra rows can be deleted, and only after a Yes answer.
void FrmThisHospital::DeleteRecord() {
    if (!isNetworkOrSupra()) return;
    const QString code = editCode_->text();
    if (ShowMessage(BoxYesNo, state().MsgConfirmDelete.english, state().MsgConfirmDelete.thai,
                    kMessageCaption) != kResultYes)
        return;
    try {
        // A non-empty usage message means the hospital is still referenced; it is shown, and
        // nothing is deleted.
        const QString usage = HospitalUsageMessage(code);
        if (!usage.isEmpty()) {
            PlatformMessageBox(usage, QString(), QString(), {QStringLiteral("Ok")});
            return;
        }
    } catch (const DataError& error) {
        HandleDataError(error);
        return;
    }
    RecordDelete deletion;
    deletion.privilegeKey = formKey();
    // The installation's own rows are kept whatever code is typed here.
    deletion.remove = [&] {
        DeleteQueryRows(QStringLiteral("select * from SubHospital where SubHospitalCode = ? and "
                                       "COALESCE(ThisHospital, 0) = 0"),
                        {code});
    };
    if (!RunRecordDelete(deletion)) return;
    // After a deletion the form is emptied and marked clean.
    ResetForm();
    setDirty(false);
}

// Only the import button opens anything here, and it opens the list-update form.
void FrmThisHospital::ExtraCommand(int index) {
    if (index == kImportButton) OpenFormByKey(kUpdateListKey, QString(), true);
}

}  // namespace vx
