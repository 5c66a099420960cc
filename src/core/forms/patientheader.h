#pragma once

#include "core/forms/captionedcontrols.h"
#include "core/records/transactionkey.h"

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace vx {

// Where the row of the insured person's card shows his name (twips).
struct PatientNameField {
    QString caption;  // objectName of the caption
    QString value;    // objectName of the panel
    int width;
};

// Which main hospital code a network installation starts its records with:
// the one its own hospital row names, or the one of the main hospital list
// (none when the main hospital is not listed).
enum class OwnMainCode { FromOwnHospital, FromMainHospitalList };

// The header every per-patient entry window opens with: the transaction
// number, the main and the network hospital with the network's type, and the
// insured person's card with his name. Its four key controls hold the record's key.
struct PatientHeader {
    QLabel* trNo = nullptr;
    QLineEdit* mainCode = nullptr;
    QToolButton* mainList = nullptr;
    QLabel* mainName = nullptr;
    QLineEdit* networkCode = nullptr;
    QToolButton* networkList = nullptr;
    QLabel* networkName = nullptr;
    QLabel* hospitalType = nullptr;
    QLineEdit* cardNo = nullptr;
    QToolButton* patientList = nullptr;
    QLabel* patientName = nullptr;

    // The transaction number's row, at top (twips).
    void buildNumberRow(QWidget* window, CaptionedControls& controls, int top, int boxLeft);
    // The hospital rows and the card row below them, from top; returns the top
    // of the card row.
    int buildRows(QWidget* window, CaptionedControls& controls, int top,
                  const PatientNameField& name);

    TransactionKey key() const;
    void showKey(const TransactionKey& key);
    void clear();
    // A loaded record keeps its network hospital and card.
    void lockKey();
    // This installation's own hospitals in a main or network edition; a read
    // error is reported and leaves the boxes as they were.
    void fillOwnHospitals(OwnMainCode mainCode);
    // Opens the key controls the edition lets the clerk type: the network
    // hospital only at a main hospital, the card and the patient's own
    // numbers (patientBoxes) everywhere but at the agency, which sees them grey.
    void openForEdition(const QList<QLineEdit*>& patientBoxes);
};

// The captions of the hospital and card rows.
const QList<BilingualCaption>& HospitalHeaderCaptions();
// The captions the per-visit and inpatient windows share: the header, the
// patient's page and the diagnosis and surgery grid headings.
const QList<BilingualCaption>& PatientEntryCaptions();

}  // namespace vx
