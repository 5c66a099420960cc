#pragma once

#include <QDate>
#include <QString>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QWidget;

namespace vx {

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

// Where a window puts those controls, in twips. The left column (hospital
// codes, card, name, sex) keeps its columns in every window; its rows, the
// right column (HN, birth date), the hospital type and the card dates are the
// window's own.
struct ChronicPatientLayout {
    struct Rows {
        int main, network, card, patientName, sex;
    } top;
    struct Widths {
        int hospitalName, patientName, hn;
    } width;
    struct HospitalType {
        int networkLabelLeft, labelLeft, labelWidth, panelLeft, panelWidth;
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
