#include "chronic/services/frmchronicpatient.h"

#include "chronic/register/registrationrecord.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/forms/controls.h"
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

enum FieldId : int {
    kMainId,
    kNetworkId,
    kCardId,
    kBirthId,
    kHnId,
    kAdmitId,
    kDiagnosisId,
    kMedicalId,
    kOtherId
};

const QString kMessage = QStringLiteral("MESSAGE");
const QString kTrimCaps = QStringLiteral("TRIMCAPS");
const QString kDateKeyword = QStringLiteral("DATE");
const QString kCurrency = QStringLiteral("CURRENCY");
const QString kInformation = QStringLiteral("information");
const QString kValueBackground = QStringLiteral("background-color: rgb(255, 255, 224);");
const QString kOneServiceADay = QStringLiteral("ไม่สามารถบันทึกการรักษาผู้ป่วยโรคเรื้อรังได้มากกว่า 1 ครั้งต่อวัน");
constexpr int kAmountTypingLength = 9;
constexpr int kAmountShownLength = 12;
constexpr qint64 kTotalNoticeSatang = 100000000;  // 1,000,000 baht

QString currency(qint64 satang) {
    return MultiFunction(kCurrency, SatangToAmount(satang)).toString();
}

}  // namespace

FrmChronicPatient::FrmChronicPatient(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmChronicPatient"));
    buildControls();
    loadWindow();
}

void FrmChronicPatient::buildControls() {
    const auto label = [this](const char* name, int l, int t, int w) {
        return MakeLabel(this, QString::fromLatin1(name), TwipsRect(l, t, w, 315));
    };
    const auto panel = [this](const char* name, int l, int t, int w) {
        QLabel* p = MakeValuePanel(this, QString::fromLatin1(name), TwipsRect(l, t, w, 315));
        p->setStyleSheet(kValueBackground);
        return p;
    };
    const auto box = [this](const char* name, int l, int t, int w) {
        QLineEdit* b = MakeTextBox(this, QString::fromLatin1(name));
        b->setGeometry(TwipsRect(l, t, w, 315));
        return b;
    };
    const auto button = [this](const char* name, int l, int t) {
        return MakePickButton(this, QString::fromLatin1(name), TwipsRect(l, t, 300, 315));
    };
    labelTrNo_ = label("LabelTrNo", 300, 1200, 2000);
    editTrNo_ = panel("editTrNo", 2400, 1200, 1200);
    labelMain_ = label("LabelMainHospitalCode", 300, 1560, 2000);
    editMain_ = box("editMainHospitalCode", 2400, 1560, 1200);
    btnMain_ = button("btnMainHospitalList", 3630, 1560);
    mainName_ = panel("editMainHospitalName", 3975, 1560, 3600);
    labelNetwork_ = label("LabelNetworkHospitalCode", 300, 1920, 2000);
    editNetwork_ = box("editNetworkHospitalCode", 2400, 1920, 1200);
    btnNetwork_ = button("btnNetworkHospitalList", 3630, 1920);
    networkName_ = panel("editNetworkHospitalName", 3975, 1920, 3600);
    labelType_ = label("LabelHospitalType", 7700, 1920, 1850);
    hospitalType_ = panel("editHospitalType", 9600, 1920, 1000);
    labelCard_ = label("LabelCardNo", 300, 2280, 2000);
    editCard_ = box("editCardNo", 2400, 2280, 1800);
    btnPatient_ = button("btnPatientList", 4230, 2280);
    labelHn_ = label("LabelHospitalNumber", 6000, 2280, 2000);
    editHn_ = box("editHospitalNo", 8100, 2280, 1500);
    editHn_->setReadOnly(true);
    editHn_->setFocusPolicy(Qt::ClickFocus);
    labelName_ = label("LabelInpatientName", 300, 2640, 2000);
    patientName_ = panel("editInpatientName", 2400, 2640, 3600);
    labelBirth_ = label("LabelBirthDate", 6000, 2640, 2000);
    editBirth_ = box("editBirthDate", 8100, 2640, 1200);
    btnBirth_ = button("btnDateList_0", 9330, 2640);
    labelSex_ = label("LabelSex", 300, 3000, 700);
    labelSex_->setText(QStringLiteral("เพศ :"));
    optMale_ = MakeOption(this, QStringLiteral("optSex_1"), QStringLiteral("ชาย"),
                          TwipsRect(1050, 3000, 700, 315));
    optFemale_ = MakeOption(this, QStringLiteral("optSex_2"), QStringLiteral("หญิง"),
                            TwipsRect(1800, 3000, 700, 315));
    optMale_->setEnabled(false);
    optFemale_->setEnabled(false);
    cardStart_ = panel("editCardInspireDate", 2400, 3360, 1200);
    cardExpiry_ = panel("editCardExpireDate", 5000, 3360, 1200);
    cardStart_->hide();
    cardExpiry_->hide();
    labelAdmit_ = label("LabelAdmitDate", 6000, 3000, 2000);
    editAdmit_ = box("editAdmitDate", 8100, 3000, 1200);
    btnAdmit_ = button("btnDateList_1", 9330, 3000);
    labelMedical_ = label("LabelMedicalFee", 6000, 3720, 2000);
    editMedical_ = box("editMedicalFee", 8100, 3720, 1500);
    labelOther_ = label("LabelOtherFee", 6000, 4080, 2000);
    editOther_ = box("editOtherFee", 8100, 4080, 1500);
    labelTotal_ = label("LabelTotalFee", 6000, 4440, 2000);
    editTotal_ = panel("editTotalFee", 8100, 4440, 1500);
    for (QWidget* amount : std::initializer_list<QWidget*>{editMedical_, editOther_, editTotal_})
        amount->setProperty("alignment", int(Qt::AlignRight | Qt::AlignVCenter));

    headCode_ = label("LabelDiagnosisCode", 700, 3720, 1500);
    headDescription_ = label("LabelDiagnosisDescription", 2300, 3720, 3000);
    grid_ =
        new RowGrid(this, 0,
                    {GridColumn{QStringLiteral("editDiagnosisCode"), 1500, true, kTrimCaps, {}, 0},
                     GridColumn{QStringLiteral("editDescription"), 3300, false, kTrimCaps, {}, 0}},
                    RowGrid::Options{4, 405, true}, this);
    grid_->move(TwipsToPixels(300), TwipsToPixels(4050));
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
    for (int i = 0; i < grid_->visibleRows(); ++i) {
        auto* pick = new QPushButton(QStringLiteral("..."), grid_);
        pick->setObjectName(QStringLiteral("btnDiagnosisList_") + QString::number(i));
        const QRect cell = grid_->box(0, i)->geometry();
        pick->setGeometry(cell.right() - TwipsToPixels(300), cell.top(), TwipsToPixels(300),
                          cell.height());
        pick->hide();
        rowButtons_ << pick;
    }
    for (const char* name : {"BtnAddRow", "BtnInstRow", "BtnDelRow"}) {
        auto* rowButton = new QPushButton(this);
        rowButton->setObjectName(QString::fromLatin1(name));
        rowButton->setGeometry(TwipsRect(300 + 400 * int(rowButtons_.size() - 4), 6960, 360, 360));
        rowButtons_ << rowButton;
    }
    rowButtons_.at(4)->setToolTip(QStringLiteral("Add New Row"));
    rowButtons_.at(5)->setToolTip(QStringLiteral("Insert New Row"));
    rowButtons_.at(6)->setToolTip(QStringLiteral("Delete Current Row"));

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
    bindField(editMain_, kMainId, kTrimCaps);
    bindField(editNetwork_, kNetworkId, kTrimCaps);
    bindField(editCard_, kCardId, kTrimCaps, {QString(), QStringLiteral("ป้อน หมายเลขบัตรประชาชน")});
    bindField(editBirth_, kBirthId, kDateKeyword);
    bindField(editHn_, kHnId, kTrimCaps);
    bindField(editAdmit_, kAdmitId, kDateKeyword);
    for (int id = kMainId; id < kAdmitId; ++id) NextControlNumber(1);
    grid_->takeFieldIds();
    for (auto [box, id] :
         {std::pair{editMedical_, int(kMedicalId)}, std::pair{editOther_, int(kOtherId)}}) {
        QLineEdit* amount = box;
        const int fieldId = id;
        bindField(
            amount, fieldId,
            [this, amount, fieldId] {
                // A shown amount is never cut by the shorter typing limit.
                amount->setMaxLength(std::max<int>(kAmountTypingLength, amount->text().size()));
                FieldEnter(amount, fieldId, kCurrency, {});
                return true;
            },
            [this, amount, fieldId] {
                FieldLeave(amount, kCurrency);
                amount->setMaxLength(kAmountShownLength);
                FieldLeft(fieldId);
            });
        setFieldTarget(fieldId, [amount] { return amount; });
    }
}

void FrmChronicPatient::SetCaptions() {
    RecordWindow::SetCaptions();
    ToolbarButton(toolbarMenu(), 4)->setText(QStringLiteral("ค้นหา"));
    if (state().isAgency()) ToolbarButton(toolbarMenu(), 3)->setVisible(false);
    const bool english = state().LanguageFlag == 0;
    const auto pick = [english](const char* en, const char* th) {
        return english ? QString::fromUtf8(en) : QString::fromUtf8(th);
    };
    setWindowTitle(pick("Chronic Patient", "บันทึกผู้ป่วยโรคเรื้อรัง"));
    labelTrNo_->setText(pick("Transaction No. :", "ลำดับที่ :"));
    labelMain_->setText(pick("Main Hospital Code :", "โรงพยาบาลหลัก :"));
    labelNetwork_->setText(pick("Network Hospital Code :", "โรงพยาบาลที่ให้บริการ :"));
    labelType_->setText(pick("Hospital Type :", "ประเภทโรงพยาบาล :"));
    labelCard_->setText(pick("Identity Card No. :", "หมายเลขบัตรประชาชน :"));
    labelHn_->setText(pick("Hospital No. (HN) :", "เลขที่โรงพยาบาล (HN) :"));
    labelName_->setText(pick("Inpatient Name :", "ชื่อ-สกุล ผู้ป่วย :"));
    labelBirth_->setText(pick("Birth Date :", "วันเดือนปีเกิด :"));
    labelAdmit_->setText(pick("Admit Date :", "วันที่เข้ารับการรักษา :"));
    labelMedical_->setText(QStringLiteral("ค่ายาและเวชภัณฑ์ :"));
    labelOther_->setText(QStringLiteral("ค่าใช้จ่ายอื่นๆ :"));
    labelTotal_->setText(QStringLiteral("รวม :"));
    headCode_->setText(pick("Diagnosis Code", "รหัสของโรค"));
    headDescription_->setText(pick("Diagnosis Description", "รายละเอียดของโรค"));
    const QString blue = QStringLiteral("color: rgb(0, 0, 255);");
    for (QLabel* key : {labelMain_, labelNetwork_, labelCard_, labelBirth_, labelAdmit_})
        key->setStyleSheet(blue);
}

void FrmChronicPatient::SetFieldLengths() {
    try {
        Recordset empty;
        OpenRecordset(DataConnection(), empty,
                      QStringLiteral("SELECT * FROM ChronicPayment WHERE MainHospitalCode = '0'"));
        editMain_->setMaxLength(FieldTextLength(empty, QStringLiteral("MainHospitalCode")));
        editNetwork_->setMaxLength(FieldTextLength(empty, QStringLiteral("SubHospitalCode")));
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    editMedical_->setMaxLength(kAmountShownLength);
    editOther_->setMaxLength(kAmountShownLength);
}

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
    QLineEdit* first = state().isAgency()    ? editBirth_
                       : state().isNetwork() ? editCard_
                                             : editNetwork_;
    enterField(first);
}

void FrmChronicPatient::presetEdition() {
    try {
        if (state().isAgency()) {
            for (QLineEdit* key : {editMain_, editNetwork_, editCard_}) {
                key->setEnabled(false);
                key->setStyleSheet(kValueBackground);
            }
            return;
        }
        const auto own = LoadOwnMainHospital();
        if (!own) return;
        editMain_->setText(own->first);
        mainName_->setText(own->second);
        if (state().isNetwork()) {
            editNetwork_->setText(state().ThisSubHospitalCode);
            lookUpServiceHospital();
        } else {
            editNetwork_->clear();
            networkName_->clear();
            hospitalType_->clear();
        }
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    editMain_->setEnabled(false);
    editNetwork_->setEnabled(state().isMain());
    editCard_->setEnabled(true);
}

// Nothing is typed in this window: its services come from the record operations.
void FrmChronicPatient::makeReadOnly() {
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->setReadOnly(true);
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (!qobject_cast<QRadioButton*>(button) && !toolbarMenu()->isAncestorOf(button))
            button->setEnabled(false);
    newButton()->setEnabled(true);
}

void FrmChronicPatient::setupDiseaseGrid() {
    gridDisease_->clear();
    gridDisease_->setColumnCount(3);
    gridDisease_->setRowCount(8);
    gridDisease_->setHorizontalHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("รหัส"), QStringLiteral("โรคเรื้อรัง")});
    const int widths[] = {420, 600, 2400};
    for (int c = 0; c < 3; ++c) gridDisease_->setColumnWidth(c, TwipsToPixels(widths[c]));
    gridDisease_->setGeometry(TwipsToPixels(6000), TwipsToPixels(4920),
                              TwipsToPixels(420 + 600 + 2400 + 270),
                              TwipsToPixels(8 * 240 + 300 + 15));
}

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
        gridDisease_->setItem(k, 1, new QTableWidgetItem(rows.at(k).value(0)));
        gridDisease_->setItem(k, 2, new QTableWidgetItem(rows.at(k).value(1)));
    }
}

void FrmChronicPatient::showPatient(const RegisteredPatient& p) {
    patientName_->setText(p.name);
    cardStart_->setText(ToShortDateText(p.cardStartDate));
    cardExpiry_->setText(ToShortDateText(p.cardExpiryDate));
    editBirth_->setText(ToShortDateText(p.birthDate));
    editHn_->setText(p.hn);
    optMale_->setChecked(p.sex == QLatin1String("1"));
    optFemale_->setChecked(p.sex == QLatin1String("2"));
    if (p.sex != QLatin1String("1") && p.sex != QLatin1String("2")) {
        for (QRadioButton* option : {optMale_, optFemale_}) {
            option->setAutoExclusive(false);
            option->setChecked(false);
            option->setAutoExclusive(true);
        }
    }
}

void FrmChronicPatient::clearPatient() {
    editCard_->clear();
    showPatient(RegisteredPatient{});
}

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
            lookUpCard(editCard_->text());
            break;
        case kBirthId:
            if (!editBirth_->text().isEmpty() &&
                !BirthDateAccepted(ParseDateText(editBirth_->text(), QStringLiteral("D"))))
                editBirth_->clear();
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
    const QString name = HospitalFullName(editMain_->text());
    if (name.isEmpty()) editMain_->clear();
    mainName_->setText(name);
}

void FrmChronicPatient::lookUpServiceHospital() {
    QSqlQuery q = ExecuteSql(DataConnection(),
                             QStringLiteral("SELECT FullName, HospitalType FROM SubHospital WHERE "
                                            "SubHospitalCode = ?"),
                             {editNetwork_->text()});
    if (q.next()) {
        networkName_->setText(q.value(0).toString());
        hospitalType_->setText(q.value(1).toString());
        return;
    }
    editNetwork_->clear();
    networkName_->clear();
    hospitalType_->clear();
}

// The card is looked up as it is stored: trimmed, in capitals.
void FrmChronicPatient::lookUpCard(const QString& card) {
    QString sql = QStringLiteral(
        "SELECT Name, CardStartDate, CardExpiryDate, BirthDate, HN, Sex FROM ChronicPatient "
        "WHERE IDCardNumber = ? AND COALESCE(Deleted, 0) = 0");
    QVariantList values{card};
    if (!editMain_->text().isEmpty()) {
        sql += QStringLiteral(" AND MainHospitalCode = ?");
        values << editMain_->text();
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
    clearPatient();
    setupDiseaseGrid();
}

void FrmChronicPatient::leaveServiceDate() {
    if (editAdmit_->text().isEmpty()) return;
    const QDate date = ParseDateText(editAdmit_->text(), QStringLiteral("D"));
    QString refusal;
    try {
        refusal = ServiceDateRefusal(date, editCard_->text());
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    if (refusal.isEmpty()) return;
    editAdmit_->clear();
    PlatformMessageBox(refusal, QString(), kInformation);
}

void FrmChronicPatient::leaveAmount(QLineEdit* box, const QString& label) {
    setTotal(currency(AmountSatang(editMedical_->text()) + AmountSatang(editOther_->text())));
    if (isChanged() && AmountSatang(box->text()) < 0)
        PlatformMessageBox(label + box->text() + QLatin1Char('\t'), QStringLiteral("KOV"),
                           QStringLiteral("question"));
}

void FrmChronicPatient::setTotal(const QString& text) {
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
    s.transactionNumber = editTrNo_->text().toInt();
    s.mainHospitalCode = editMain_->text();
    s.subHospitalCode = editNetwork_->text();
    s.hospitalType = hospitalType_->text();
    s.idCardNumber = editCard_->text();
    s.hn = editHn_->text();
    s.serviceDate = ParseDateText(editAdmit_->text(), QStringLiteral("D"));
    // Amounts are read as shown, thousands separators included.
    s.medicalFeeSatang = AmountSatang(editMedical_->text());
    s.othersFeeSatang = AmountSatang(editOther_->text());
    for (int r = 0; r < grid_->rowCount(); ++r) s.diagnosisCodes << grid_->cell(r, 0);
    return s;
}

bool FrmChronicPatient::refuse(ServiceGap gap, int& fieldId) {
    if (gap == ServiceGap::None) return false;
    if (gap == ServiceGap::SecondServiceOnDay) {
        PlatformMessageBox(kOneServiceADay, QString(), kInformation);
        return true;
    }
    const BilingualText& incomplete = state().MsgIncompleteField;
    ShowMessage(BoxOk, incomplete.english, incomplete.thai, kMessage);
    switch (gap) {
        case ServiceGap::MainHospitalCode:
            fieldId = kMainId;
            break;
        case ServiceGap::SubHospitalCode:
            fieldId = kNetworkId;
            break;
        case ServiceGap::IdCardNumber:
            fieldId = kCardId;
            break;
        case ServiceGap::HN:
            fieldId = kHnId;
            break;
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
        gap = CheckChronicService(service, state().isAgency() || editing_);
    } catch (const DataError& error) {
        HandleDataError(error);
        return false;
    }
    if (refuse(gap, fieldId)) return false;
    if (!SaveChronicService(service)) return false;
    editTrNo_->setText(QString::number(service.transactionNumber));
    setDirty(false);
    return true;
}

void FrmChronicPatient::ListRecords() {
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
    const QString sql = QStringLiteral(
        "SELECT p.TransactionNumber AS TransactionNumber, p.SubHospitalCode AS SubHospitalCode, "
        "s.FullName AS SubHospitalName, p.IDCardNumber AS IDCardNumber, c.Name AS PatientName, "
        "c.HN AS HN, p.ServiceDate AS ServiceDate, p.MainHospitalCode AS MainHospitalCode "
        "FROM ChronicPayment p LEFT JOIN SubHospital s ON s.SubHospitalCode = p.SubHospitalCode "
        "LEFT JOIN ChronicPatient c ON c.IDCardNumber = p.IDCardNumber "
        "WHERE COALESCE(p.Deleted, 0) = 0 "
        "ORDER BY p.SubHospitalCode, p.TransactionNumber DESC");
    const QPoint toolbar = toolbarMenu()->pos();
    const double left = double(PopupLeft(this, toolbar.x())) * kTwipsPerPixel;
    const double top = double(PopupTop(this, toolbar.y() + TwipsToPixels(500))) * kTwipsPerPixel;
    QString result;
    try {
        result = ShowPickList(false, sql, fields, row, captions, true, 7, left, top,
                              QStringLiteral("FormTemp"), QString());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kMessage);
        return;
    }
    if (result.toUpper() != kPickOk) return;
    ResetForm();
    commitPendingField();
    editTrNo_->setText(row.value(0).toString());
    editMain_->setText(row.value(7).toString());
    editNetwork_->setText(row.value(1).toString());
    editCard_->setText(row.value(3).toString());
    try {
        LoadChronicPayment();
    } catch (const DataError& error) {
        HandleDataError(error);
    }
    enterField(editBirth_);
}

// A service whose card is not in the register shows nothing of the patient or
// the service; it is still the stored service on screen.
void FrmChronicPatient::LoadChronicPayment() {
    const QString card = editCard_->text();
    const auto patient = FindRegisteredPatient(card);
    if (patient) {
        showPatient(*patient);
        showStoredService(card);
        for (QWidget* key :
             std::initializer_list<QWidget*>{editNetwork_, editCard_, btnNetwork_, btnPatient_})
            key->setEnabled(false);
    }
    setDirty(false);
    editing_ = true;
}

void FrmChronicPatient::showStoredService(const QString& card) {
    lookUpMainHospital();
    const auto stored =
        LoadChronicService(editTrNo_->text().toInt(), editMain_->text(), editNetwork_->text());
    if (stored) {
        networkName_->setText(HospitalFullName(stored->subHospitalCode));
        editAdmit_->setText(ToShortDateText(stored->serviceDate));
        editMedical_->setText(currency(stored->medicalFeeSatang));
        editOther_->setText(currency(stored->othersFeeSatang));
        hospitalType_->setText(stored->hospitalType);
        setTotal(currency(stored->totalSatang()));
    }
    fillDiseaseGrid(card);
    if (!stored || stored->diagnosisCodes.isEmpty()) return;
    QList<QStringList> rows;
    for (const QString& code : stored->diagnosisCodes)
        rows << QStringList{code, Icd10Description(code, false).value_or(QString())};
    grid_->LoadRows(rows);
}

void FrmChronicPatient::DeleteRecord() {
    if (ShowMessage(BoxYesNo, state().MsgConfirmDelete.english, state().MsgConfirmDelete.thai,
                    kMessage) != kResultYes)
        return;
    if (!editTrNo_->text().isEmpty() &&
        !WithdrawChronicService(editTrNo_->text().toInt(), editMain_->text(), editNetwork_->text(),
                                formKey()))
        return;
    ResetForm();
    setDirty(false);
}

void FrmChronicPatient::FocusField(int fieldId) {
    QWidget* targets[] = {editMain_, editNetwork_, editCard_, editBirth_, editHn_, editAdmit_};
    if (fieldId >= kMainId && fieldId <= kAdmitId) {
        QWidget* target = targets[fieldId];
        if (!target->isEnabled() || !target->isVisibleTo(this)) {
            PlatformMessageBox(QStringLiteral("Error SetFous"), QStringLiteral("SetFocus"),
                               QStringLiteral("warning"));
            return;
        }
    }
    RecordWindow::FocusField(fieldId);
}

}  // namespace vx
