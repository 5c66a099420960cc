/*
 * Builds and drives the header rows of a patient entry window. buildNumberRow and buildRows create
 * the controls through CaptionedControls and store their pointers in the struct's fields. Every
 * other method dereferences those fields, so both builders must run first. key and showKey move a
 * TransactionKey between the four key controls; clear empties all the controls; lockKey and
 * openForEdition enable or grey them according to the edition in the shared state; and
 * fillOwnHospitals reads this installation's own hospitals into them. The two caption tables give
 * each label its English and Thai text.
 */
#include "core/forms/patientheader.h"

#include "core/data/sqlexec.h"
#include "core/forms/entryhelpers.h"
#include "core/forms/recordsave.h"
#include "core/state/sharedstate.h"
#include "core/ui/windowhelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>

namespace vx {

void PatientHeader::buildNumberRow(QWidget* window, CaptionedControls& controls, int top,
                                   int boxLeft) {
    controls.caption(window, QStringLiteral("LabelTrNo"), TwipsRect(120, top, 1500, 315));
    trNo = controls.value(window, QStringLiteral("editTrNo"), TwipsRect(boxLeft, top, 1200, 315));
}

int PatientHeader::buildRows(QWidget* window, CaptionedControls& controls, int top,
                             const PatientNameField& name) {
    // Rows sit 390 twips apart and their controls are 315 high, which leaves 75 twips between
    // rows. In each row the box starts at 2400 and ends at 3700, the pick button follows at 3720
    // and the name panel at 4080. Example: a top of 600 puts the rows at 600, 990 and 1380, and
    // 1380 is returned.
    const int row1 = top;
    controls.caption(window, QStringLiteral("LabelMainHospitalCode"),
                     TwipsRect(120, row1, 2200, 315));
    mainCode = controls.box(window, QStringLiteral("editMainHospitalCode"),
                            TwipsRect(2400, row1, 1300, 315));
    mainList = controls.pickButton(window, QStringLiteral("btnMainHospitalList"),
                                   TwipsRect(3720, row1, 300, 315));
    mainName = controls.value(window, QStringLiteral("editMainHospitalName"),
                              TwipsRect(4080, row1, 4300, 315));

    const int row2 = row1 + 390;
    controls.caption(window, QStringLiteral("LabelNetworkHospitalCode"),
                     TwipsRect(120, row2, 2200, 315));
    networkCode = controls.box(window, QStringLiteral("editNetworkHospitalCode"),
                               TwipsRect(2400, row2, 1300, 315));
    networkList = controls.pickButton(window, QStringLiteral("btnNetworkHospitalList"),
                                      TwipsRect(3720, row2, 300, 315));
    networkName = controls.value(window, QStringLiteral("editNetworkHospitalName"),
                                 TwipsRect(4080, row2, 4300, 315));
    controls.caption(window, QStringLiteral("LabelHospitalType"), TwipsRect(8400, row2, 1650, 315));
    hospitalType = controls.value(window, QStringLiteral("editHospitalType"),
                                  TwipsRect(10050, row2, 1000, 315));

    const int row3 = row2 + 390;
    controls.caption(window, QStringLiteral("LabelCardNo"), TwipsRect(120, row3, 2200, 315));
    cardNo = controls.box(window, QStringLiteral("editCardNo"), TwipsRect(2400, row3, 1600, 315));
    patientList = controls.pickButton(window, QStringLiteral("btnPatientList"),
                                      TwipsRect(4020, row3, 300, 315));
    controls.caption(window, name.caption, TwipsRect(4400, row3, 1700, 315));
    patientName = controls.value(window, name.value, TwipsRect(6150, row3, name.width, 315));
    return row3;
}

// An empty or non-numeric transaction number gives 0 from toInt. Only the number is trimmed; the
// three codes are taken exactly as typed.
TransactionKey PatientHeader::key() const {
    return {trNo->text().trimmed().toInt(), mainCode->text(), networkCode->text(), cardNo->text()};
}

void PatientHeader::showKey(const TransactionKey& key) {
    trNo->setText(QString::number(key.number));
    mainCode->setText(key.mainHospitalCode);
    networkCode->setText(key.subHospitalCode);
    cardNo->setText(key.idCardNumber);
}

void PatientHeader::clear() {
    // Only the texts are emptied; enabled states and grey painting are left as they are.
    for (QLineEdit* box : {mainCode, networkCode, cardNo}) box->clear();
    for (QLabel* label : {trNo, mainName, networkName, hospitalType, patientName}) label->clear();
}

void PatientHeader::lockKey() {
    networkCode->setEnabled(false);
    networkList->setEnabled(false);
    cardNo->setEnabled(false);
    patientList->setEnabled(false);
}

void PatientHeader::fillOwnHospitals(OwnMainCode from) {
    const SharedState& s = state();
    if (!s.isMain() && !s.isNetwork()) return;
    // A database error goes to HandleDataError, and when it asks for a retry the whole lambda runs
    // again, starting from its query.
    RunWriteStep([&] {
        if (s.isMain()) {
            QSqlQuery own =
                ExecuteSql(DataConnection(),
                           QStringLiteral("SELECT SubHospitalCode, FullName FROM SubHospital WHERE "
                                          "ThisHospital = 1 AND HospitalType = 'MAIN' ORDER BY "
                                          "SubHospitalCode"));
            // Only the first own MAIN row by code is used, and it fills only the main code and
            // name. With no such row nothing changes.
            if (own.next()) {
                mainCode->setText(own.value(0).toString());
                mainName->setText(own.value(1).toString());
            }
            return;
        }
        QSqlQuery own = ExecuteSql(
            DataConnection(),
            QStringLiteral("SELECT Sh.SubHospitalCode, Sh.FullName, Sh.MainHospitalCode, "
                           "Mh.MainHospitalCode, Mh.FullName, Sh.HospitalType FROM SubHospital "
                           "Sh LEFT JOIN MainHospital Mh ON Sh.MainHospitalCode = "
                           "Mh.MainHospitalCode WHERE Sh.ThisHospital = 1 AND Sh.HospitalType "
                           "<> 'MAIN' ORDER BY Sh.SubHospitalCode"));
        if (!own.next()) return;
        networkCode->setText(own.value(0).toString());
        networkName->setText(own.value(1).toString());
        // Column 2 is the main code stored on the own hospital's row. Column 3 is the joined
        // MainHospital's code, which the LEFT JOIN leaves null, and so an empty box, when that
        // code is not in MainHospital. The name in column 4 always comes from the join, so it can
        // be empty even when column 2 fills the code.
        mainCode->setText(own.value(from == OwnMainCode::FromOwnHospital ? 2 : 3).toString());
        mainName->setText(own.value(4).toString());
        hospitalType->setText(own.value(5).toString());
    });
}

void PatientHeader::openForEdition(const QList<QLineEdit*>& patientBoxes) {
    const SharedState& s = state();
    const bool agency = s.isAgency();
    const bool networkOpen = s.isMain();
    // The main hospital is never editable here. The network hospital opens only in the main
    // edition, and the card, its list button and the patient's boxes open in every edition except
    // the agency.
    mainCode->setEnabled(false);
    mainList->setEnabled(false);
    networkCode->setEnabled(networkOpen);
    networkList->setEnabled(networkOpen);
    cardNo->setEnabled(!agency);
    patientList->setEnabled(!agency);
    for (QLineEdit* box : patientBoxes) box->setEnabled(!agency);
    // Painting follows only the agency flag. The main code box is therefore greyed at the agency
    // and left unpainted elsewhere, even though it is disabled in every edition.
    for (QLineEdit* box : QList<QLineEdit*>{mainCode, networkCode, cardNo} + patientBoxes)
        PaintGrey(box, agency);
}

const QList<BilingualCaption>& HospitalHeaderCaptions() {
    static const QList<BilingualCaption> table{
        {"LabelMainHospitalCode", QStringLiteral("Main Hospital Code :"),
         QStringLiteral("โรงพยาบาลหลัก :")},
        {"LabelNetworkHospitalCode", QStringLiteral("Network Hospital Code :"),
         QStringLiteral("โรงพยาบาลที่ให้บริการ :")},
        {"LabelHospitalType", QStringLiteral("Hospital Type :"),
         QStringLiteral("ประเภทโรงพยาบาล :")},
        {"LabelCardNo", QStringLiteral("Identity Card No. :"),
         QStringLiteral("หมายเลขบัตรประชาชน :")},
    };
    return table;
}

const QList<BilingualCaption>& PatientEntryCaptions() {
    // The list is built once, on the first call. The header captions come first and the
    // transaction number and patient page captions follow, so LabelTrNo appears only in this list.
    static const QList<BilingualCaption> table = [] {
        QList<BilingualCaption> captions{
            {"LabelTrNo", QStringLiteral("Transaction No. :"), QStringLiteral("ลำดับที่ :")},
            {"LabelHospitalNumber", QStringLiteral("Hospital No. (HN) :"),
             QStringLiteral("เลขที่โรงพยาบาล (HN) :")},
            {"LabelBirthDate", QStringLiteral("Birth Date :"), QStringLiteral("วันเดือนปีเกิด :")},
            {"LabelAdmitDate", QStringLiteral("Admit Date :"), QStringLiteral("วันที่เข้ารับการรักษา :")},
            {"LabelTransferToHospitalCode", QStringLiteral("Transfer to Hospital :"),
             QStringLiteral("โรงพยาบาลที่ส่งไป :")},
            {"LabelTransferToHoapitalType", QStringLiteral("Hospital Type"),
             QStringLiteral("ประเภทโรงพยาบาล :")},
            {"LabelDiagnosisCode", QStringLiteral("Diagnosis Code"), QStringLiteral("รหัสของโรค")},
            {"LabelDescription", QStringLiteral("Diagnosis Description"),
             QStringLiteral("รายละเอียดของโรค")},
            {"LabelSurgeryCode", QStringLiteral("Surgery Code"), QStringLiteral("การผ่าตัด")},
            {"LabelSergeryDescription", QStringLiteral("Surgery Description"),
             QStringLiteral("รายละเอียดการผ่าตัด")},
            {"LabelSurgeryDate", QStringLiteral("Surgery Date"), QStringLiteral("วันที่ผ่าตัด")},
            {"LabelPhysicianCode", QStringLiteral("Physician Code"),
             QStringLiteral("เลขที่ใบประกอบ วิชาชีพเวชกรรม")},
            {"LabelPhysicianName", QStringLiteral("Physician Name"), QStringLiteral("ชื่อแพทย์")},
        };
        return HospitalHeaderCaptions() + captions;
    }();
    return table;
}

}  // namespace vx
