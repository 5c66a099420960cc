// The inpatient window's controls: the header above the pages of the stay, the
// diagnoses, the surgeries and the fee rows.

#include "inpatient/admissions/frminpatient.h"

#include "core/forms/controls.h"
#include "core/forms/fieldkeywords.h"
#include "core/grids/feegrid.h"
#include "core/grids/rowgrid.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace vx {

using namespace admissions;

// Builds the whole window in one pass: it lays out the header, then the four pages in turn, and
// finally wires the header's "..." buttons to their fields. The surgery page attaches cell lookups
// to both grids, so it has to be built after the diagnosis page, which this order ensures.
void FrmInpatient::buildHeader() {
    // Positions are in twips. The rows below the number row start 390 twips lower, at 1230, and
    // the returned row3 becomes the top edge of the page tabs.
    const int top = 840;
    header_.buildNumberRow(this, controls_, top, 2400);
    const int row3 = header_.buildRows(
        this, controls_, top + 390,
        {QStringLiteral("LabelInpatientName"), QStringLiteral("editInpatientName"), 4900});
    // The card's dates are kept to be saved, not shown.
    for (const char* caption : {"LabelCardInspireDate", "LabelCardExpireDate"})
        controls_.caption(this, QString::fromLatin1(caption), QRect())->setVisible(false);
    editCardInspireDate_ = controls_.value(this, QStringLiteral("editCardInspireDate"), QRect());
    editCardExpireDate_ = controls_.value(this, QStringLiteral("editCardExpireDate"), QRect());
    editCardInspireDate_->setVisible(false);
    editCardExpireDate_->setVisible(false);

    // One field id per page, in the same order as the four build calls below. pages[0]..pages[3]
    // must stay in step with this list.
    const QList<QWidget*> pages =
        buildPages(QStringLiteral("tabInpatient"), row3, 11760,
                   {FieldBirthDate, FieldMainDiagnosis, FieldSurgeryCode, FieldSocialPaid});
    buildStayPage(pages[0]);
    buildDiagnosisPage(pages[1]);
    buildSurgeryPage(pages[2]);
    buildFeePage(pages[3]);

    // The header's network and card lists open the same pick path as the page buttons, keyed by
    // field id.
    connectPick(header_.networkList, FieldNetworkHospital);
    connectPick(header_.patientList, FieldCard);
    // The card's "..." follows it on the Tab road, so that a clerk at the
    // keyboard reaches the list of the insured with Space; disabled with the
    // card, it is passed by.
    header_.patientList->setFocusPolicy(Qt::TabFocus);
    // The main list button starts out disabled when the header is built.
    header_.mainList->setEnabled(false);
}

void FrmInpatient::buildStayPage(QWidget* page) {
    // Captions start at 120 and boxes at 2700, shared by every left-column row. The rows go down
    // the page in 390-twip steps: 120, 510, 900, 1290 and so on to 2850.
    const int captionLeft = 120;
    const int boxLeft = 2700;
    const CodeRowColumns at{captionLeft, 2500, boxLeft, 1300, 4400, 4500};
    btnDateList_[0] =
        buildPickRow(page, {"LabelBirthDate", "editBirthDate", "btnDateList_0", nullptr}, 120, at,
                     editBirthDate_);
    buildSexOptions(page, 4500, 120)->setText(QStringLiteral("เพศ :"));
    // The loop covers options 1 and 2. A click on either one marks the form changed directly.
    for (int i = 1; i <= 2; ++i)
        connect(sex_->option(i), &QRadioButton::clicked, this, [this] { setDirty(true); });

    editHospitalNo_ = buildBoxRow(page, {"LabelHospitalNumber", "editHospitalNo", nullptr, nullptr},
                                  510, {captionLeft, 2500, boxLeft, 1600, 0, 0});
    // Admit number sits on the same 510 row as the hospital number, in the right-hand column that
    // starts at 4500.
    editAdmitNo_ = buildBoxRow(page, {"LabelAdmitNo", "editAdmitNo", nullptr, nullptr}, 510,
                               {4500, 2300, 6900, 1600, 0, 0});

    btnDateList_[1] =
        buildPickRow(page, {"LabelAdmitDate", "editAdmitDate", "btnDateList_1", nullptr}, 900, at,
                     editAdmitDate_);
    // Out date shares row 900 with the admit date, in the right-hand column. The stay's day count
    // sits further right on that same row.
    btnDateList_[2] = buildPickRow(page, {"LabelOutDate", "editOutDate", "btnDateList_2", nullptr},
                                   900, {4500, 2300, 6900, 1300, 0, 0}, editOutDate_);
    controls_.caption(page, QStringLiteral("LabelNumberOfDays"), TwipsRect(8700, 900, 1700, 315));
    editNumberOfDays_ =
        controls_.value(page, QStringLiteral("editNumberOfDays"), TwipsRect(10450, 900, 800, 315));

    QToolButton* ward =
        buildCodeRow(page, {"LabelWard", "editWardCode", "btnWardList", "editWardName"}, 1290, at,
                     editWardCode_, editWardName_);
    QToolButton* status =
        buildCodeRow(page,
                     {"LabelDistributionStatus", "editDistributionStatusCode",
                      "btnDistributionStatusList", "editDistributionStatusName"},
                     1680, at, editDistributionStatusCode_, editDistributionStatusName_);
    QToolButton* type =
        buildCodeRow(page,
                     {"LabelDistributionType", "editDistributionTypeCode",
                      "btnDistributionTypeList", "editDistributionTypeName"},
                     2070, at, editDistributionTypeCode_, editDistributionTypeName_);
    // The hospital type stands as in the header, where its caption has room.
    buildTransferRow(page, 2460, {captionLeft, 2500, boxLeft, 1300, 4400, 3900},
                     TwipsRect(8400, 2460, 1650, 315), 10050);
    // The transfer caption is fetched by name after buildTransferRow has created it.
    labelTransfer_ = controls_.label(QStringLiteral("LabelTransferToHospitalCode"));
    QToolButton* physician =
        buildCodeRow(page,
                     {"LabelPhysicianPatientCode", "editPhysicianPatientCode",
                      "btnPhysicianPatientList", "editPhysicianPatientName"},
                     2850, at, editPhysicianPatientCode_, editPhysicianPatientName_);
    // On the Tab road as the card's is: the page's last stop before the next page.
    physician->setFocusPolicy(Qt::TabFocus);
    // Forward bridge from the last stay field to the main diagnosis. The diagnosis page adds the
    // matching back bridge with the same field pair.
    bridges_->add(page, QStringLiteral("SwitchTab_Main"), FieldPhysician, FieldMainDiagnosis);

    connectPick(ward, FieldWard);
    connectPick(status, FieldDistributionStatus);
    connectPick(type, FieldDistributionType);
    connectPick(btnTransferToHospitalList_, FieldTransfer);
    connectPick(physician, FieldPhysician);
    // Index i is captured by value, so button 0 picks the birth date, 1 the admit date and 2 the
    // out date.
    for (int i = 0; i < 3; ++i)
        connect(btnDateList_[i], &QToolButton::clicked, this, [this, i] { pickDate(i); });
}

// Builds a 420 by 1300 twip strip of three 360-twip buttons stacked 420 apart, at 30, 450 and 870.
// Object names get the grid number appended, for example BtnAddRow_1.
void FrmInpatient::buildRowButtons(QWidget* parent, int grid, const QPoint& at) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("FrameButton_%1").arg(grid));
    frame->setGeometry(at.x(), at.y(), TwipsToPixels(420), TwipsToPixels(1300));
    const QList<std::tuple<QString, QString, QString>> buttons{
        {QStringLiteral("BtnAddRow"), QStringLiteral("+"), QStringLiteral("Add New Row")},
        {QStringLiteral("BtnInstRow"), QStringLiteral("↳"), QStringLiteral("Insert New Row")},
        {QStringLiteral("BtnDelRow"), QStringLiteral("−"), QStringLiteral("Delete Current Row")}};
    for (int i = 0; i < buttons.size(); ++i) {
        const auto& [name, text, tip] = buttons.at(i);
        auto* button = new QToolButton(frame);
        button->setObjectName(name + QStringLiteral("_%1").arg(grid));
        button->setText(text);
        button->setToolTip(tip);
        // NoFocus keeps the row buttons off the Tab road, so keyboard travel moves between grid
        // cells only.
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(TwipsRect(30, 30 + i * 420, 360, 360));
        // The button's index picks the command: 0 adds, 1 inserts and any other index deletes. The
        // grid number comes captured from the caller.
        connect(button, &QToolButton::clicked, this, [this, grid, i] {
            if (i == 0)
                AddRow(grid);
            else if (i == 1)
                InsertRow(grid);
            else
                DeleteRow(grid);
        });
    }
}

void FrmInpatient::buildDiagnosisPage(QWidget* page) {
    // Shift+Tab from the page's first field goes back to the previous page.
    bridges_->add(page, QStringLiteral("SwitchTabBack_0"), FieldPhysician, FieldMainDiagnosis);
    // Wider description column than the stay page's, because diagnosis names run long.
    const CodeRowColumns at{120, 2000, 2200, 1200, 3800, 7200};
    QToolButton* mainList = buildCodeRow(
        page,
        {"LabelDiagnosis", "editMainDiagnosisCode", "btnMainDiagnosisList", "editMainDescription"},
        120, at, editMainDiagnosisCode_, editMainDescription_);
    QToolButton* causeList = buildCodeRow(
        page, {"LabelExtCause", "editExtCauseCode", "btnCauseList", "editCauseDescription"}, 510,
        at, editExtCauseCode_, editCauseDescription_);
    connectPick(mainList, FieldMainDiagnosis);
    connectPick(causeList, FieldExtCause);

    controls_.caption(page, QStringLiteral("LabelSubDiagnosis"), TwipsRect(120, 900, 3000, 255));
    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("FrameDiagnosis"));
    frame->setGeometry(TwipsRect(540, 1160, 11100, 2300));
    controls_.caption(frame, QStringLiteral("LabelDiagnosisCode"), TwipsRect(555, 200, 1200, 255));
    controls_.caption(frame, QStringLiteral("LabelDescription"), TwipsRect(1755, 200, 3500, 255));
    controls_.caption(frame, QStringLiteral("LabelDiagnosisType"), TwipsRect(5655, 200, 1500, 255));
    controls_.caption(frame, QStringLiteral("LabelTypeDescription"),
                      TwipsRect(7155, 200, 2600, 255));
    // The four cells follow the column enum order: code, description, type and type description.
    grids_[0] =
        new RowGrid(this, 0,
                    {{QStringLiteral("editDiagnosisCode"), 1200, true, kKeywordTrimCaps, {}, 8},
                     {QStringLiteral("editDescription"), 3900, false, kKeywordTrimCaps, {}, 0},
                     {QStringLiteral("editDiagnosisType"), 1500, true, kKeywordTrimCaps, {}, 5},
                     {QStringLiteral("editTypeDescription"), 2820, false, kKeywordTrimCaps, {}, 0}},
                    {4, 405, true, false, false, false, true}, frame);
    // The grid sits 60 twips into the frame. Its row buttons go at 60 twips on the page, left of
    // the frame, which starts at 540.
    grids_[0]->move(0, TwipsToPixels(60));
    buildRowButtons(page, 0, QPoint(TwipsToPixels(60), TwipsToPixels(1700)));
}

void FrmInpatient::buildSurgeryPage(QWidget* page) {
    bridges_->add(page, QStringLiteral("SwitchTabBack_1"), FieldDiagnosisType, FieldSurgeryCode);
    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("FrameSurgery"));
    // The grid stands lower than the diagnoses' to leave room above its border
    // for the first line of the physician's caption: the Thai one is wider than
    // its column. The other headings stand beside its second line.
    const int shift = 240;
    // The frame grows by the shift, so the grid keeps its full height: 2400 + 240 = 2640 twips.
    frame->setGeometry(TwipsRect(540, 120, 11100, 2400 + shift));
    // Worked example: 60 + 240 + 15 = 315 twips, the top shared by every heading except the
    // physician's.
    const int head = 60 + shift + 15;
    controls_.caption(frame, QStringLiteral("LabelSurgeryCode"), TwipsRect(555, head, 1200, 255));
    controls_.caption(frame, QStringLiteral("LabelSergeryDescription"),
                      TwipsRect(1755, head, 3200, 255));
    controls_.caption(frame, QStringLiteral("LabelSurgeryDate"), TwipsRect(5155, head, 1400, 255));
    // The physician caption runs from the frame's top with height 2 × (60 + 240) = 600 twips and
    // wraps. Its second line lines up with the other headings.
    controls_
        .caption(frame, QStringLiteral("LabelPhysicianCode"),
                 TwipsRect(6555, 0, 1400, 2 * (60 + shift)))
        ->setWordWrap(true);
    controls_.caption(frame, QStringLiteral("LabelPhysicianName"),
                      TwipsRect(7955, head, 2200, 255));
    grids_[1] = buildSurgeryGrid(frame, {1200, 3400, 1400, 1400, 2305},
                                 {4, 405, true, false, false, false, true});
    // Grid top and row buttons both move down by the shift: the grid to 300 twips, the buttons to
    // 900.
    grids_[1]->move(0, TwipsToPixels(60 + shift));
    buildRowButtons(page, 1, QPoint(TwipsToPixels(60), TwipsToPixels(660 + shift)));

    for (int g = 0; g < 2; ++g) {
        // g is captured by value, so each grid's lookup reports its own index to lookUpCell.
        grids_[g]->lookup = [this, g](int row, int column) { lookUpCell(g, row, column); };
    }
    // The grids' bridges after their last cells open the next page.
    bridges_->watch(grids_[0]->switchTab(), FieldDiagnosisType, FieldSurgeryCode);
    // These pairs match the back bridges added on the surgery and fee pages, so Tab and Shift+Tab
    // cross the same boundary.
    bridges_->watch(grids_[1]->switchTab(), FieldSurgeon, FieldSocialPaid);
    addCellPickButtons(0,
                       {{ColCode, QStringLiteral("btnDiagnosisList")},
                        {ColType, QStringLiteral("btnDiagnosisTypeList")}},
                       [this](int column, int line) { pickCell(0, column, line); });
    // ColSurgeryDate and ColType are both 2. In grid 1, column 2 is the date, so it goes to the
    // date picker instead of pickCell.
    addCellPickButtons(1,
                       {{ColCode, QStringLiteral("btnSurgeryList")},
                        {ColSurgeryDate, QStringLiteral("btnSugeryDateList")},
                        {ColSurgeon, QStringLiteral("btnPhysicianList")}},
                       [this](int column, int line) {
                           if (column == ColSurgeryDate)
                               pickSurgeryDate(line);
                           else
                               pickCell(1, column, line);
                       });
}

void FrmInpatient::buildFeePage(QWidget* page) {
    bridges_->add(page, QStringLiteral("SwitchTabBack_2"), FieldSurgeon, FieldSocialPaid);
    FeeGridOptions options;
    // Only nine rows show at once, so the remaining fee rows are reached by scrolling.
    options.payers = feePayers(true);
    options.rows = kFeeRows;
    options.visibleRows = 9;
    options.lastRowOnlyColumn = 1;
    // Room for the words of the day rows.
    options.captionWidthTwips = 5820;
    options.dayRows = {
        {kIcuRow, QStringLiteral("editNumberOfPatient"), QStringLiteral("editPatientService")},
        {kRoomRow, QStringLiteral("editNumberOfRoom"), QStringLiteral("editRoomService")}};
    // The running total of column 0 is shown between the prefix and the baht suffix.
    options.watchedTotal = 0;
    options.watchedPrefix = QStringLiteral("ค่าใช้จ่ายประกันสังคม รวม : ");
    options.watchedSuffix = QStringLiteral("  บาท");
    fees_ = new FeeGrid(this, options, page);
    fees_->move(TwipsToPixels(60), TwipsToPixels(60));
    // Every row caption starts empty. Only the two day rows get text here.
    QStringList design(kFeeRows);
    design[kIcuRow] = QStringLiteral("ค่าบริการห้องผู้ป่วยหนัก");
    design[kRoomRow] = QStringLiteral("ค่าห้องและอาหาร");
    fees_->setRowCaptions(design);
    // The day rows read "count ... days, per day ... baht" between their boxes.
    for (int d = 0; d < 2; ++d) {
        // Positions come from the boxes FeeGrid has already placed. The words are children of the
        // boxes' own frame, so both use the same coordinates.
        const QRect days = fees_->daysBox(d)->geometry();
        const QRect rate = fees_->rateBox(d)->geometry();
        QWidget* frame = fees_->daysBox(d)->parentWidget();
        // The first word ends 20 twips before the days box. The middle word fills the gap between
        // the boxes, leaving 4 pixels on the left and 2 on the right. For example, a days box
        // ending at 200 with the rate box at 260 gives x 204 and width 54.
        const QList<std::pair<QString, QRect>> words{
            {QStringLiteral("จำนวน"), QRect(days.left() - TwipsToPixels(600), days.top(),
                                            TwipsToPixels(580), days.height())},
            {QStringLiteral("วัน  วันละ"),
             QRect(days.right() + 4, days.top(), rate.left() - days.right() - 6, days.height())},
            {QStringLiteral("บาท"),
             QRect(rate.right() + 4, rate.top(), TwipsToPixels(400), rate.height())}};
        for (int i = 0; i < words.size(); ++i) {
            // Label names encode the day row and the word index, from LabelDays0_0 to
            // LabelDays1_2.
            QLabel* word = MakeLabel(frame, QStringLiteral("LabelDays%1_%2").arg(d).arg(i),
                                     words.at(i).second);
            word->setText(words.at(i).first);
        }
    }
    // Runs last, after the row captions and the day words are all in place.
    keepFeeCaptions();
}

}  // namespace vx
