#pragma once

#include <QDate>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QWidget;

namespace vx {

class RecordWindow;

namespace chronic {

// The field ids of the shared controls, handed out first in both windows; a
// window's own fields follow from kFirstOwnFieldId.
enum PatientFieldId : int { kMainId, kNetworkId, kCardId, kBirthId, kHnId, kFirstOwnFieldId };

// The field of a gap that both windows' checks name the same way (main and
// network hospital code, card, HN); nothing for any other gap.
template <typename Gap>
std::optional<int> PatientGapField(Gap gap) {
    switch (gap) {
        case Gap::MainHospitalCode:
            return kMainId;
        case Gap::SubHospitalCode:
            return kNetworkId;
        case Gap::IdCardNumber:
            return kCardId;
        case Gap::HN:
            return kHnId;
        default:
            return std::nullopt;
    }
}

}  // namespace chronic

// The pale background of the boxes and panels a chronic window only shows.
inline const QString kValueBackground = QStringLiteral("background-color: rgb(255, 255, 224);");

// The hospital and patient controls at the top of the chronic register and
// services windows: the same controls and captions, placed to each window's
// own layout.
struct ChronicPatientControls {
    QLabel* labelMain = nullptr;
    QLineEdit* editMain = nullptr;
    QToolButton* btnMain = nullptr;
    QLabel* mainName = nullptr;
    QLabel* labelNetwork = nullptr;
    QLineEdit* editNetwork = nullptr;
    QToolButton* btnNetwork = nullptr;
    QLabel* networkName = nullptr;
    QLabel* labelType = nullptr;
    QLabel* hospitalType = nullptr;
    QLabel* labelCard = nullptr;
    QLineEdit* editCard = nullptr;
    QToolButton* btnPatient = nullptr;
    QLabel* labelHn = nullptr;
    QLineEdit* editHn = nullptr;
    QLabel* labelName = nullptr;
    QLabel* patientName = nullptr;
    QLabel* labelBirth = nullptr;
    QLineEdit* editBirth = nullptr;
    QToolButton* btnBirth = nullptr;
    QLabel* labelSex = nullptr;
    QRadioButton* optMale = nullptr;
    QRadioButton* optFemale = nullptr;
    QLabel* cardStart = nullptr;
    QLabel* cardExpiry = nullptr;
};

// Where a window puts those controls, in twips: the rows, the left column
// (hospital codes, card, name, sex), the right one (HN, birth date), the
// hospital type and the card dates.
struct ChronicPatientLayout {
    struct Rows {
        int main, network, card, patientName, sex;
    } top;
    struct Widths {
        int hospitalName, patientName, hn;
    } width;
    struct LeftColumn {
        int networkLabelLeft, labelWidth, boxLeft;
    } left;
    struct HospitalType {
        int labelLeft, labelWidth, panelLeft, panelWidth;
    } hospitals;
    struct RightColumn {
        int labelLeft, labelWidth, boxLeft;
    } right;
    struct CardDates {
        int startLeft, expiryLeft, top;
    } cardDates;
};

// Builds the controls; the birth-date button and the sex label keep each
// window's own name, and panelStyle (when given) tints the value panels.
ChronicPatientControls BuildChronicPatientControls(QWidget* parent,
                                                   const ChronicPatientLayout& layout,
                                                   const char* birthButtonName,
                                                   const char* sexLabelName,
                                                   const QString& panelStyle);

// Binds the main and network hospital code boxes to their field ids.
void BindHospitalCodeFields(RecordWindow* window, const ChronicPatientControls& controls);

// The captions both windows give their hospital and patient labels.
void SetChronicPatientCaptions(const ChronicPatientControls& controls);

// Ticks the option of sex "1" (male) or "2" (female); any other value leaves
// both clear.
void ShowSex(const ChronicPatientControls& controls, const QString& sex);

// Name, dates and sex of the patient on screen.
void ShowPatientDetails(const ChronicPatientControls& controls, const QString& name,
                        const QDate& birthDate, const QDate& cardStartDate,
                        const QDate& cardExpiryDate);

}  // namespace vx
