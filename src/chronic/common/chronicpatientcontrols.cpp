/*
 * Builds the hospital and patient block shared by the two chronic windows from a
 * ChronicPatientLayout and returns pointers to the controls TwipsControls makes on the given
 * parent. Positions come from the layout's rows and columns plus the fixed sizes below, with each
 * pick button placed just right of its box. The other functions then work on the returned struct:
 * they bind the hospital code boxes, set captions in the current language and fill in the patient
 * shown.
 */
#include "chronic/common/chronicpatientcontrols.h"

#include "core/forms/captiontext.h"
#include "core/forms/fieldkeywords.h"
#include "core/forms/recordwindow.h"
#include "core/forms/twipscontrols.h"
#include "core/values/dateconversions.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace vx {

namespace {

// Sizes in twips that every layout shares. The layout only supplies rows, label widths, name
// widths and the right column.
constexpr int kLabelLeft = 300;
constexpr int kCodeWidth = 1200;
constexpr int kCardWidth = 1800;
constexpr int kDateWidth = 1200;
constexpr int kButtonGap = 30;
constexpr int kButtonWidth = 300;

// A pick button sits kButtonGap past the end of its box. For example, a box at 2000 that is 1200
// wide puts its button at 3230.
int buttonLeft(int boxLeft, int boxWidth) {
    return boxLeft + boxWidth + kButtonGap;
}

}  // namespace

ChronicPatientControls BuildChronicPatientControls(QWidget* parent, const ChronicPatientLayout& at,
                                                   const char* birthButtonName,
                                                   const char* sexLabelName,
                                                   const QString& panelStyle) {
    const TwipsControls make(parent);
    // Value panels take panelStyle only when it is non-empty, so an empty style keeps the look
    // TwipsControls gives them.
    const auto panel = [&make, &panelStyle](const char* name, int left, int top, int width) {
        QLabel* shown = make.panel(name, left, top, width);
        if (!panelStyle.isEmpty()) shown->setStyleSheet(panelStyle);
        return shown;
    };
    const int labelWidth = at.left.labelWidth;
    const int codeLeft = at.left.boxLeft;
    const int codeButton = buttonLeft(codeLeft, kCodeWidth);
    // The hospital name panel follows the code button after a further 45-twip gap. With boxLeft
    // 2000 the button is at 3230 and the name at 3230 + 300 + 45 = 3575.
    const int nameLeft = codeButton + kButtonWidth + 45;
    const auto& top = at.top;
    const auto& right = at.right;
    ChronicPatientControls c;
    c.labelMain = make.label("LabelMainHospitalCode", kLabelLeft, top.main, labelWidth);
    c.editMain = make.box("editMainHospitalCode", codeLeft, top.main, kCodeWidth);
    c.btnMain = make.pickButton("btnMainHospitalList", codeButton, top.main);
    c.mainName = panel("editMainHospitalName", nameLeft, top.main, at.width.hospitalName);
    c.labelNetwork =
        make.label("LabelNetworkHospitalCode", at.left.networkLabelLeft, top.network, labelWidth);
    c.editNetwork = make.box("editNetworkHospitalCode", codeLeft, top.network, kCodeWidth);
    c.btnNetwork = make.pickButton("btnNetworkHospitalList", codeButton, top.network);
    c.networkName = panel("editNetworkHospitalName", nameLeft, top.network, at.width.hospitalName);
    c.labelType = make.label("LabelHospitalType", at.hospitals.labelLeft, top.network,
                             at.hospitals.labelWidth);
    c.hospitalType =
        panel("editHospitalType", at.hospitals.panelLeft, top.network, at.hospitals.panelWidth);
    c.labelCard = make.label("LabelCardNo", kLabelLeft, top.card, labelWidth);
    c.editCard = make.box("editCardNo", codeLeft, top.card, kCardWidth);
    // The card box is 1800 wide, so its button is placed from that width (3830 for boxLeft 2000)
    // instead of reusing codeButton.
    c.btnPatient = make.pickButton("btnPatientList", buttonLeft(codeLeft, kCardWidth), top.card);
    c.labelHn = make.label("LabelHospitalNumber", right.labelLeft, top.card, right.labelWidth);
    c.editHn = make.box("editHospitalNo", right.boxLeft, top.card, at.width.hn);
    c.labelName = make.label("LabelInpatientName", kLabelLeft, top.patientName, labelWidth);
    c.patientName = panel("editInpatientName", codeLeft, top.patientName, at.width.patientName);
    c.labelBirth = make.label("LabelBirthDate", right.labelLeft, top.patientName, right.labelWidth);
    c.editBirth = make.box("editBirthDate", right.boxLeft, top.patientName, kDateWidth);
    c.btnBirth =
        make.pickButton(birthButtonName, buttonLeft(right.boxLeft, kDateWidth), top.patientName);
    // The sex row ignores the layout's columns: the label is 700 wide and the options sit at 1050
    // and 1800. Its Thai caption is set here, and SetChronicPatientCaptions never changes it.
    c.labelSex = make.label(sexLabelName, kLabelLeft, top.sex, 700);
    c.labelSex->setText(QStringLiteral("เพศ :"));
    c.optMale = make.option("optSex_1", QStringLiteral("ชาย"), 1050, top.sex, 700);
    c.optFemale = make.option("optSex_2", QStringLiteral("หญิง"), 1800, top.sex, 700);
    const auto& dates = at.cardDates;
    c.cardStart = panel("editCardInspireDate", dates.startLeft, dates.top, kDateWidth);
    c.cardExpiry = panel("editCardExpireDate", dates.expiryLeft, dates.top, kDateWidth);
    return c;
}

void BindHospitalCodeFields(RecordWindow* window, const ChronicPatientControls& c) {
    // Only the two hospital code boxes are bound here; the card, birth date and HN field ids are
    // not bound by this function.
    window->bindField(c.editMain, chronic::kMainId, kKeywordTrimCaps);
    window->bindField(c.editNetwork, chronic::kNetworkId, kKeywordTrimCaps);
}

void SetChronicPatientCaptions(const ChronicPatientControls& c) {
    c.labelMain->setText(InLanguage("Main Hospital Code :", "โรงพยาบาลหลัก :"));
    c.labelNetwork->setText(InLanguage("Network Hospital Code :", "โรงพยาบาลที่ให้บริการ :"));
    c.labelType->setText(InLanguage("Hospital Type :", "ประเภทโรงพยาบาล :"));
    c.labelCard->setText(InLanguage("Identity Card No. :", "หมายเลขบัตรประชาชน :"));
    c.labelHn->setText(InLanguage("Hospital No. (HN) :", "เลขที่โรงพยาบาล (HN) :"));
    c.labelName->setText(InLanguage("Inpatient Name :", "ชื่อ-สกุล ผู้ป่วย :"));
    c.labelBirth->setText(InLanguage("Birth Date :", "วันเดือนปีเกิด :"));
}

void ShowSex(const ChronicPatientControls& c, const QString& sex) {
    // A checked auto-exclusive radio button cannot be unchecked, so exclusivity is switched off
    // for the clear and back on afterwards. Both options start empty before the new value is
    // ticked.
    for (QRadioButton* option : {c.optMale, c.optFemale}) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
    if (sex == QLatin1String("1")) c.optMale->setChecked(true);
    if (sex == QLatin1String("2")) c.optFemale->setChecked(true);
}

void ShowPatientDetails(const ChronicPatientControls& c, const QString& name,
                        const QDate& birthDate, const QDate& cardStartDate,
                        const QDate& cardExpiryDate) {
    // The birth date goes into the box and the card dates into label panels, all through
    // ToShortDateText. Sex is not set here; ShowSex does that.
    c.patientName->setText(name);
    c.cardStart->setText(ToShortDateText(cardStartDate));
    c.cardExpiry->setText(ToShortDateText(cardExpiryDate));
    c.editBirth->setText(ToShortDateText(birthDate));
}

}  // namespace vx
