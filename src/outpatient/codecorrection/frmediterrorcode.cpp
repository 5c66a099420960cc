/*
 * Runs the code-correction window for one of four modes, chosen by the form key. It lists visits
 * or detail rows that fail a reference check and lets the clerk correct codes in the grid's code
 * column or remove the listed visits. It also exports the list to CSV and adds or drops the mode's
 * code relation. The filter boxes and pick lists narrow the listing, and LoadErrorRows opens the
 * reference file and fills rows_. The grid shows rows_, and edits return to it through
 * checkReferenceCode and pickCode. SaveRecord hands rows_ to WriteCorrections and replaces it with
 * the reloaded list. While problem_ is set, the filters, the export and two toolbar entries stay
 * disabled.
 */
#include "outpatient/codecorrection/frmediterrorcode.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/forms/codepicklists.h"
#include "core/forms/controls.h"
#include "core/forms/patientheader.h"
#include "core/forms/recordsave.h"
#include "core/grids/rowgrid.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"
#include "outpatient/codecorrection/correctionsave.h"
#include "outpatient/codecorrection/errorlistcsv.h"
#include "outpatient/codecorrection/referencecodes.h"

#include <QAction>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>

namespace vx {

using namespace codecorrection;

namespace {

// The field keyword given to every grid column and passed to FieldEnter and FieldLeave for the
// filter boxes.
const QString kTrimCaps = QStringLiteral("TrimCaps");
// The privilege key checked before any save or removal.
const QString kFormTemp = QStringLiteral("FormTemp");
const QString kCaption = QStringLiteral("MESSAGE");
// Grid lines on screen; the code pick buttons and the code-box event filters are made for this
// many lines, and later rows are reached by scrolling.
constexpr int kVisibleRows = 8;

// Grid columns.
enum { ColSubCode, ColSubName, ColMainCode, ColCardNo, ColAdmitDate, ColHN, ColCode, ColName };

// Where the grid's first column begins, after the row pointer and number (twips).
constexpr int kGridColumnsLeft = 555;
// The grid's top in twips; the problem notice is placed 600 twips below it.
constexpr int kGridTop = 1860;

// The hospital and card captions, then the grid's headings.
const QList<BilingualCaption>& captionTable() {
    // Built once. The hospital header captions come first and the grid headings follow;
    // SetCaptions looks each name up in captioned_ and skips names with no label.
    static const QList<BilingualCaption> table =
        HospitalHeaderCaptions() +
        QList<BilingualCaption>{
            {"LabelSubCode", QStringLiteral("Network Hospital Code"),
             QStringLiteral("รหัสโรงพยาบาล ที่ให้บริการ")},
            {"LabelSubName", QStringLiteral("Network Hospital Name"),
             QStringLiteral("ชื่อโรงพยาบาล ที่ให้บริการ")},
            {"LabelMainCode", QStringLiteral("Main Hospital Code"),
             QStringLiteral("รหัสโรงพยาบาล หลัก")},
            {"LabelIDCardNumber", QStringLiteral("Card No."), QStringLiteral("หมายเลข บัตรประชาชน")},
            {"LabelAdmitDate", QStringLiteral("Admit Date"), QStringLiteral("วันที่เข้ารักษา")},
            {"LabelHN", QStringLiteral("HN"), QStringLiteral("HN")},
        };
    return table;
}

// The network-code mode falls out of the switch to the last return, so each of the four modes has
// its own title.
QString windowCaption(ErrorMode mode) {
    switch (mode) {
        case ErrorMode::Icd10:
            return QStringLiteral("แก้ไขข้อมูลผิดพลาด ICD10");
        case ErrorMode::Icd9cm:
            return QStringLiteral("แก้ไขข้อมูลผิดพลาด ICD9CM");
        case ErrorMode::CauseCode:
            return QStringLiteral("แก้ไขข้อมูลผิดพลาด Cause Code");
        case ErrorMode::NetworkCode:
            break;
    }
    return QStringLiteral("ลบข้อมูล Network Hospital Code ที่ผิดพลาด");
}

// The Thai headings of the code and name columns, and of the code pick list.
std::pair<QString, QString> thaiCodeHeadings(ErrorMode mode, bool pickList) {
    // pickList chooses between the grid's spaced headings and the pick list's unspaced ones for
    // two modes. The network-code mode has no code column and gets two empty texts.
    switch (mode) {
        case ErrorMode::Icd10:
            return {QStringLiteral("รหัสโรค"), QStringLiteral("ชื่อโรค")};
        case ErrorMode::Icd9cm:
            return {pickList ? QStringLiteral("รหัสการวินิจฉัย") : QStringLiteral("รหัส การวินิจฉัย"),
                    QStringLiteral("ชื่อการวินิจฉัย")};
        case ErrorMode::CauseCode:
            return {pickList ? QStringLiteral("รหัสสาเหตุโรค") : QStringLiteral("รหัส สาเหตุโรค"),
                    QStringLiteral("ชื่อสาเหตุโรค")};
        case ErrorMode::NetworkCode:
            break;
    }
    return {};
}

// A code written into a pick list's fixed text only when it is plainly a code.
QString codeCondition(const QString& column, const QString& code) {
    // Only 0 to 20 ASCII letters and digits are written into the SQL text. Anything else gives 1 =
    // 0, so the pick list shows no rows; an empty code matches and gives column = ''.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{0,20}$"));
    if (!plain.match(code).hasMatch()) return QStringLiteral("1 = 0");
    return column + QStringLiteral(" = '") + code + QLatin1Char('\'');
}

QSqlQuery run(const QString& sql, const QVariantList& values) {
    return ExecuteSql(DataConnection(), sql, values);
}

void showFailure(const QString& english, const QString& thai) {
    // LanguageFlag 0 picks the English text, any other value the Thai.
    PlatformMessageBox(state().LanguageFlag == 0 ? english : thai, QStringLiteral("ZRN"),
                       QStringLiteral("critical"));
}

}  // namespace

// facts_ is set from the last form key before build and loadWindow, since the mode decides the
// captions and which controls show.
FrmEditErrorCode::FrmEditErrorCode(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmEditErrorCode"));
    facts_ = &FactsOfKey(state().LastFormKey);
    build();
    loadWindow();
}

FrmEditErrorCode::~FrmEditErrorCode() = default;

void FrmEditErrorCode::build() {
    buildFilters();
    auto* load = new QPushButton(QStringLiteral("Load"), this);
    load->setObjectName(QStringLiteral("btnOk"));
    load->setGeometry(TwipsRect(9600, 600, 1200, 375));
    // commitPendingField runs before the listing here and before the export below, ahead of any
    // read of the filters or rows.
    connect(load, &QPushButton::clicked, this, [this] {
        commitPendingField();
        LoadErrorRows();
    });
    btnExport_ = new QPushButton(QStringLiteral("Export"), this);
    btnExport_->setObjectName(QStringLiteral("BtnExport"));
    btnExport_->setGeometry(TwipsRect(10920, 600, 1200, 375));
    connect(btnExport_, &QPushButton::clicked, this, [this] {
        commitPendingField();
        exportList();
    });
    btnCreateRelation_ = new QPushButton(QStringLiteral("สร้าง Relation"), this);
    btnCreateRelation_->setObjectName(QStringLiteral("btnCreateRelation"));
    btnCreateRelation_->setGeometry(TwipsRect(9600, 1080, 1200, 375));
    // Both relation buttons are hidden again by ArrangeForMode in modes without a relation.
    connect(btnCreateRelation_, &QPushButton::clicked, this, &FrmEditErrorCode::CreateCodeRelation);
    btnDeleteRelation_ = new QPushButton(QStringLiteral("ลบ Relation"), this);
    btnDeleteRelation_->setObjectName(QStringLiteral("btnDeleteRelation"));
    btnDeleteRelation_->setGeometry(TwipsRect(10920, 1080, 1200, 375));
    connect(btnDeleteRelation_, &QPushButton::clicked, this, &FrmEditErrorCode::DropCodeRelation);
    buildGrid();
    // The problem notice stays hidden until showProblem reports a failed listing.
    problemNotice_ = MakeLabel(this, QStringLiteral("lblReferenceProblem"),
                               TwipsRect(600, kGridTop + 600, 13200, 750));
    problemNotice_->setWordWrap(true);
    problemNotice_->setStyleSheet(QStringLiteral("color: #c00000;"));
    problemNotice_->hide();
}

QLineEdit* FrmEditErrorCode::addFilter(const QString& box, const QString& label,
                                       const QString& button, const QString& name, int top) {
    // Each filter row is a caption, an edit box, a pick button and a name panel side by side at
    // the given top. The box name decides which name panel member the row fills and which picker
    // the button opens, so any name other than the two hospital boxes is treated as the card row.
    captioned_.insert(label, MakeLabel(this, label, TwipsRect(120, top, 2400, 315)));
    QLineEdit* edit = MakeTextBox(this, box);
    edit->setGeometry(TwipsRect(2580, top, 1500, 315));
    QToolButton* pick = MakePickButton(this, button, TwipsRect(4095, top, 315, 315));
    pick->setText(QStringLiteral("..."));
    QLabel* shown = MakeValuePanel(this, name, TwipsRect(4470, top, 4800, 315));
    // Kept so showProblem can enable or disable the boxes and their pick buttons together.
    filterControls_ << edit << pick;
    if (box == QStringLiteral("editMainHospitalCode")) {
        editMainHospitalName_ = shown;
        connect(pick, &QToolButton::clicked, this, [this] { pickHospital(true); });
    } else if (box == QStringLiteral("editNetworkHospitalCode")) {
        editNetworkHospitalName_ = shown;
        connect(pick, &QToolButton::clicked, this, [this] { pickHospital(false); });
    } else {
        editInpatientName_ = shown;
        connect(pick, &QToolButton::clicked, this, &FrmEditErrorCode::pickPatient);
    }
    return edit;
}

void FrmEditErrorCode::buildFilters() {
    editMainHospitalCode_ = addFilter(
        QStringLiteral("editMainHospitalCode"), QStringLiteral("LabelMainHospitalCode"),
        QStringLiteral("btnMainHospitalList"), QStringLiteral("editMainHospitalName"), 600);
    editNetworkHospitalCode_ = addFilter(
        QStringLiteral("editNetworkHospitalCode"), QStringLiteral("LabelNetworkHospitalCode"),
        QStringLiteral("btnNetworkHospitalList"), QStringLiteral("editNetworkHospitalName"), 1000);
    editCardNo_ =
        addFilter(QStringLiteral("editCardNo"), QStringLiteral("LabelCardNo"),
                  QStringLiteral("btnPatientList"), QStringLiteral("editInpatientName"), 1400);
    // The hospital type caption and panel are built hidden, though leaveNetworkHospital and
    // pickHospital still fill the type.
    QLabel* typeLabel =
        MakeLabel(this, QStringLiteral("LabelHospitalType"), TwipsRect(9300, 1500, 1500, 315));
    captioned_.insert(QStringLiteral("LabelHospitalType"), typeLabel);
    typeLabel->hide();
    editHospitalType_ =
        MakeValuePanel(this, QStringLiteral("editHospitalType"), TwipsRect(10800, 1500, 900, 315));
    editHospitalType_->hide();
}

void FrmEditErrorCode::buildGrid() {
    // Every column carries kTrimCaps, and only the code column is made editable.
    const auto column = [](const char* name, int width, bool editable = false) {
        GridColumn c;
        c.name = QString::fromLatin1(name);
        c.widthTwips = width;
        c.editable = editable;
        c.keyword = kTrimCaps;
        return c;
    };
    const QList<GridColumn> columns{column("DspSubCode", 1260),     column("DspSubName", 2565),
                                    column("DspMainCode", 1275),    column("DspCardNo", 1260),
                                    column("DspAdmitDate", 1260),   column("DspHN", 1260),
                                    column("editCode", 1065, true), column("DspName", 2910)};
    RowGrid::Options options;
    options.visibleRows = kVisibleRows;
    options.rowPointer = false;
    options.listOnly = true;
    options.numberWithStop = true;
    grid_ = new RowGrid(this, 0, columns, options, this);
    grid_->move(0, TwipsToPixels(kGridTop));
    // A row is editable only when it is in rows_ and has a network hospital code, so blank lines
    // below the list stay read-only.
    grid_->rowEditable = [this](int row) {
        return row < rows_.size() && !rows_.at(row).subHospitalCode.isEmpty();
    };
    // After a code cell's lookup, the typed code is checked against the reference file.
    grid_->lookup = [this](int row, int column) {
        if (column == ColCode) checkReferenceCode(row);
    };

    const QStringList headings{
        QStringLiteral("LabelSubCode"),   QStringLiteral("LabelSubName"),
        QStringLiteral("LabelMainCode"),  QStringLiteral("LabelIDCardNumber"),
        QStringLiteral("LabelAdmitDate"), QStringLiteral("LabelHN"),
        QStringLiteral("LabelCode"),      QStringLiteral("LabelName")};
    auto* index = MakeLabel(grid_, QStringLiteral("LabelIndex"), TwipsRect(180, 120, 375, 390));
    index->setText(QStringLiteral("#"));
    // Headings are laid out from kGridColumnsLeft, each as wide as its column, so left always
    // holds the start of column c.
    int left = kGridColumnsLeft;
    for (int c = 0; c < columns.size(); ++c) {
        QLabel* heading =
            MakeLabel(grid_, headings.at(c), TwipsRect(left, 60, columns.at(c).widthTwips, 450));
        heading->setWordWrap(true);
        heading->setAlignment(Qt::AlignCenter);
        captioned_.insert(headings.at(c), heading);
        if (c == ColCode) {
            for (int line = 0; line < kVisibleRows; ++line) {
                QToolButton* pick = MakePickButton(
                    grid_, QStringLiteral("btnCode_%1").arg(line),
                    TwipsRect(left + columns.at(c).widthTwips - 315, 525 + line * 405, 315, 315));
                pick->setText(QStringLiteral("..."));
                // Clicking it leaves the focus in the code box, whose rules then see the pick.
                pick->setFocusPolicy(Qt::NoFocus);
                pick->hide();
                // Buttons start hidden, and eventFilter shows a line's button while its code box
                // has the focus. line is the screen line, which pickCode turns into a row index.
                connect(pick, &QToolButton::clicked, this, [this, line] { pickCode(line); });
                codeButtons_.append(pick);
            }
        }
        left += columns.at(c).widthTwips;
    }
    for (int line = 0; line < kVisibleRows; ++line) {
        // The filter on each visible code box lets eventFilter show and hide that line's pick
        // button.
        grid_->box(ColCode, line)->installEventFilter(this);
        if (QLabel* number = grid_->rowNumberLabel(line))
            number->setObjectName(QStringLiteral("editSurgeryIndex_%1").arg(line));
    }
}

void FrmEditErrorCode::PlaceWindow() {
    resize(TwipsToPixels(14505), TwipsToPixels(6840));
    move(0, 0);
}

// The grid takes its field ids first; the code cell's id then becomes the current field and the
// one every filter box is bound to.
void FrmEditErrorCode::InitFieldIds() {
    NextControlNumber(0);
    grid_->takeFieldIds();
    codeField_ = grid_->cellFieldId(ColCode);
    setCurrentFieldId(codeField_);
    // The filter boxes have no id of their own: the focus always returns to the code cell.
    for (QLineEdit* box : {editMainHospitalCode_, editNetworkHospitalCode_, editCardNo_})
        bindField(
            box, codeField_,
            [this, box] {
                // Entering a filter box always succeeds.
                FieldEnter(box, codeField_, kTrimCaps, {});
                return true;
            },
            [this, box] {
                // Leaving a filter box looks its value up and fills or clears the name panel
                // beside it.
                FieldLeave(box, kTrimCaps);
                if (box == editMainHospitalCode_)
                    leaveMainHospital();
                else if (box == editNetworkHospitalCode_)
                    leaveNetworkHospital();
                else
                    leaveCard();
            });
}

void FrmEditErrorCode::ArrangeForMode() {
    // facts_ is read again from formKey(). Every mode but network code returns right after setting
    // the relation buttons; the network-code mode also hides the code and name columns with their
    // headings.
    facts_ = &FactsOfKey(formKey());
    const bool network = facts_->isNetworkCode();
    btnCreateRelation_->setVisible(facts_->hasRelation());
    btnDeleteRelation_->setVisible(facts_->hasRelation());
    if (!network) return;
    captioned_.value(QStringLiteral("LabelCode"))->hide();
    captioned_.value(QStringLiteral("LabelName"))->hide();
    for (int line = 0; line < kVisibleRows; ++line) {
        grid_->box(ColCode, line)->hide();
        grid_->descriptionLabel(ColName, line)->hide();
    }
}

QSet<int> FrmEditErrorCode::extraToolbarIndexes() const {
    // Only the network-code mode asks for the extra toolbar entry 5; before facts_ is set, none is
    // asked for.
    return facts_ && facts_->isNetworkCode() ? QSet<int>{5} : QSet<int>{};
}

void FrmEditErrorCode::SetCaptions() {
    RecordWindow::SetCaptions();
    // The network-code mode hides toolbar entry 2, and its removal runs through DeleteRecord.
    if (facts_->isNetworkCode())
        if (QAction* save = ToolbarButton(toolbarMenu(), 2)) save->setVisible(false);
    const bool english = state().LanguageFlag == 0;
    setWindowTitle(windowCaption(facts_->mode));
    // Called again so that the notice text follows the language just chosen.
    showProblem(problem_);
    for (const BilingualCaption& caption : captionTable())
        if (QLabel* label = captioned_.value(QString::fromLatin1(caption.name)))
            label->setText(english ? caption.english : caption.thai);
    // English uses plain Code and Name. In Thai the network-code mode leaves its hidden headings
    // as they were, since thaiCodeHeadings has nothing for it.
    if (english) {
        captioned_.value(QStringLiteral("LabelCode"))->setText(QStringLiteral("Code"));
        captioned_.value(QStringLiteral("LabelName"))->setText(QStringLiteral("Name"));
    } else if (!facts_->isNetworkCode()) {
        const auto [code, name] = thaiCodeHeadings(facts_->mode, false);
        captioned_.value(QStringLiteral("LabelCode"))->setText(code);
        captioned_.value(QStringLiteral("LabelName"))->setText(name);
    }
}

void FrmEditErrorCode::ResetForm() {
    // Clearing every filter before LoadErrorRows makes a new form list every row of the mode.
    for (QLineEdit* box : {editNetworkHospitalCode_, editMainHospitalCode_, editCardNo_})
        box->clear();
    for (QLabel* label :
         {editNetworkHospitalName_, editHospitalType_, editMainHospitalName_, editInpatientName_})
        label->clear();
    LoadErrorRows();
    setDirty(false);
}

// The file is opened when first needed and kept while the window is open; a
// file that could not be read is tried again at the next listing (New, Load).
std::optional<ReferenceProblem> FrmEditErrorCode::openReference() {
    // An open file is kept: nothing is reopened and no problem is reported.
    if (reference_) return std::nullopt;
    try {
        reference_ = std::make_unique<ReferenceCodes>(*facts_, DataConnection());
        return std::nullopt;
    } catch (const DataError& error) {
        // A failure to open becomes a ReferenceProblem naming the service year's reference file.
        // reference_ stays empty, so the next listing tries again.
        return ReferenceFileProblem(error, *facts_,
                                    ReferenceCodes::filePathFor(state().CurrentServiceYear));
    }
}

ErrorFilters FrmEditErrorCode::filters() const {
    // Order matches ErrorFilters: network hospital, main hospital, card number.
    return {editNetworkHospitalCode_->text(), editMainHospitalCode_->text(), editCardNo_->text()};
}

// A list that could not be made is no clean year: the window says why in place
// of its list, and offers no command that would write or export from it until
// a listing succeeds.
void FrmEditErrorCode::LoadErrorRows() {
    // lockDeclined records whether the last failure was a lock, which decides below whether the
    // reference file is kept and whether the clerk is told again.
    std::optional<ReferenceProblem> problem;
    bool lockDeclined = false;
    // rows_ is emptied first, so a failed listing leaves an empty grid rather than the previous
    // list.
    rows_.clear();
    {
        BusyCursor busy;
        problem = openReference();
    }
    // The loop repeats only when the query fails on a lock and the clerk agrees to retry. A
    // success breaks out, and any other outcome sets problem, which ends the loop.
    while (!problem) {
        std::optional<DataError> failure;
        {
            BusyCursor busy;
            try {
                rows_ = QueryErrorRows(*facts_, reference_->tableOnData(), filters());
                // Leaves the loop with rows_ filled and problem still unset.
                break;
            } catch (const DataError& error) {
                failure = error;
            }
        }
        // Another workstation holding the year is no fault of the reference
        // file: the clerk is asked to try again, as the other reads ask.
        lockDeclined = failure->isLocked();
        // failure is always set here, since a successful query has already broken out of the loop.
        if (lockDeclined && AskLockRetry()) continue;
        problem =
            ErrorListProblem(*failure, ReferenceCodes::filePathFor(state().CurrentServiceYear));
        // Opened afresh at the next listing: the file may be replaced meanwhile.
        if (!lockDeclined) reference_.reset();
    }
    {
        BusyCursor busy;
        // The grid is refreshed either way, and is empty when the listing failed.
        showRows();
        setDirty(false);
    }
    // An empty problem clears an earlier notice and enables the controls again.
    showProblem(problem);
    // A clerk who declined to wait has just been told; the notice stays in place of the list.
    if (problem_ && !lockDeclined) tellProblem();
}

void FrmEditErrorCode::showProblem(const std::optional<ReferenceProblem>& problem) {
    problem_ = problem;
    const bool usable = !problem_;
    // Toolbar entries 2 and 5 are disabled together with export and the filters while the list is
    // unusable; a missing entry is skipped.
    for (int index : {2, 5})
        if (QAction* button = ToolbarButton(toolbarMenu(), index)) button->setEnabled(usable);
    btnExport_->setEnabled(usable);
    for (QWidget* control : std::as_const(filterControls_)) control->setEnabled(usable);
    problemNotice_->setVisible(!usable);
    if (problem_)
        problemNotice_->setText(state().LanguageFlag == 0 ? problem_->englishNotice
                                                          : problem_->thaiNotice);
}

void FrmEditErrorCode::tellProblem() const {
    showFailure(problem_->english, problem_->thai);
}

void FrmEditErrorCode::showRows() {
    QList<QStringList> shown;
    shown.reserve(rows_.size());
    // Cells follow the Col enum order. Only the first 10 characters of the admit date are shown,
    // dropping any time GeneralDateText appended.
    for (const ErrorRow& row : rows_)
        shown.append({row.subHospitalCode, row.shortName, row.mainHospitalCode, row.idCardNumber,
                      row.admitDate.left(10), row.hn, row.dxCode, row.dxName});
    grid_->LoadRows(shown, false);
}

// The typed code is kept only when the reference file describes it. An empty code, no open file, a
// failed lookup or an unknown code all clear both code and name, and CheckRequiredFields then
// reports that row as incomplete.
void FrmEditErrorCode::checkReferenceCode(int row) {
    if (row < 0 || row >= rows_.size()) return;
    ErrorRow& entry = rows_[row];
    const QString code = grid_->cell(row, ColCode);
    std::optional<QString> name;
    if (!code.isEmpty() && reference_) {
        // A failed describe call resets name, so it is treated like an unknown code.
        if (!RunWriteStep([&] { name = reference_->describe(code); })) name.reset();
    }
    entry.dxCode = name ? code : QString();
    entry.dxName = name ? *name : QString();
    grid_->setCell(row, ColCode, entry.dxCode);
    grid_->setCell(row, ColName, entry.dxName);
}

bool FrmEditErrorCode::CheckRequiredFields(int& fieldId) {
    // The network-code mode removes visits and corrects no code, so nothing is required.
    if (facts_->isNetworkCode()) return true;
    const auto incomplete = std::find_if(rows_.cbegin(), rows_.cend(), [](const ErrorRow& row) {
        // A listed visit with an empty code is incomplete. Rows without a transaction number are
        // not checked, matching needsWrite, which never writes them.
        return !row.transactionNumber.isEmpty() && row.dxCode.isEmpty();
    });
    if (incomplete == rows_.cend()) return true;
    ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai,
                kCaption);
    // The row is brought into view, so that its code box takes the focus.
    const int index = static_cast<int>(incomplete - rows_.cbegin());
    // An off-screen row is scrolled into view, with the top row capped at the scroll bar's
    // maximum.
    if (index < grid_->topRow() || index >= grid_->topRow() + kVisibleRows) {
        grid_->SetTopRow(std::min(index, grid_->scrollBar()->maximum()));
        grid_->PaintRows(0, kVisibleRows - 1);
    }
    // The row pointer is placed by screen line, the row index less the top row.
    grid_->MoveRowPointer(index - grid_->topRow());
    // The caller receives the code field as the place to put the focus.
    fieldId = codeField_;
    return false;
}

bool FrmEditErrorCode::confirmRemoval() {
    // With no listed visit there is nothing to remove, so no question is asked.
    const RemovalSummary removal = SummariseRemoval(rows_);
    if (removal.visits == 0) return true;
    const QString hospitals = removal.hospitals.join(QStringLiteral(", "));
    const QString english =
        QStringLiteral(
            "Remove %1 visit(s) of network hospital(s) %2 with all their diagnosis, "
            "procedure and charge rows? They cannot be restored.")
            .arg(removal.visits)
            .arg(hospitals);
    const QString thai = QStringLiteral(
                             "ต้องการลบข้อมูลการรักษา %1 รายการ ของโรงพยาบาล %2 "
                             "พร้อมรายละเอียดทั้งหมด ใช่หรือไม่ (ไม่สามารถเรียกคืนได้)")
                             .arg(removal.visits)
                             .arg(hospitals);
    // Only a Yes answer goes on; the hospital codes appear comma-joined in first-seen order.
    return ShowMessage(BoxYesNo, english, thai, kCaption) == kResultYes;
}

bool FrmEditErrorCode::SaveRecord(int& fieldId) {
    // Without the list nothing is corrected or removed, and nothing is told saved.
    if (problem_ || !reference_) {
        if (problem_) tellProblem();
        return false;
    }
    // Checks run in order: required codes, then the removal question, then the privilege. A
    // refusal at any step writes nothing.
    if (!CheckRequiredFields(fieldId)) return false;
    const bool removal = facts_->isNetworkCode();
    if (removal && !confirmRemoval()) return false;
    // Asked before the write lock, so that no prompt holds other workstations.
    bool allowed = false;
    // Removing visits needs LevelAddDelete and correcting codes LevelChange. A failed privilege
    // lookup ends the save like a refusal.
    if (!RunWriteStep(
            [&] { allowed = CheckPrivilege(kFormTemp, removal ? LevelAddDelete : LevelChange); }))
        return false;
    if (!allowed) return false;
    ShowStatusMessage(QStringLiteral("Saving.......please wait."));
    QList<ErrorRow> reloaded;
    // The reload uses the current filters and the open reference table, so the list after saving
    // is the same listing the clerk made, as committed.
    const auto reload = [this] {
        return QueryErrorRows(*facts_, reference_->tableOnData(), filters());
    };
    // On failure the status text is cleared and rows_ keeps the clerk's edits, so the save can be
    // tried again.
    if (!WriteCorrections(*facts_, rows_, reload, reloaded)) {
        ShowStatusMessage(QString());
        return false;
    }
    // The committed list replaces the edited one, so corrected codes that now match drop out of
    // the grid.
    rows_ = reloaded;
    showRows();
    setDirty(false);
    ShowStatusMessage(QStringLiteral("Saving.......Completed."));
    // The focus stays on the field that was current.
    fieldId = currentFieldId();
    return true;
}

// The network-code mode's Delete button runs its save, which removes the listed visits.
void FrmEditErrorCode::DeleteRecord() {
    // Outside the network-code mode Delete does nothing; fieldId is local, so the field SaveRecord
    // would point to is dropped.
    if (!facts_->isNetworkCode()) return;
    int fieldId = currentFieldId();
    SaveRecord(fieldId);
}

void FrmEditErrorCode::CreateCodeRelation() {
    // Modes without a relation, cause code and network code, do nothing here.
    if (!facts_->hasRelation()) return;
    const QString reason = codecorrection::CreateCodeRelation(*facts_);
    if (reason.isEmpty()) {
        ShowMessage(BoxOk, QStringLiteral("Create Relation Complete"),
                    QStringLiteral("สร้าง Relation เรียบร้อยแล้ว"), kCaption);
        return;
    }
    // A refusal shows the reason from codecorrection::CreateCodeRelation after a fixed Thai
    // lead-in, whatever the language setting.
    PlatformMessageBox(QStringLiteral("ไม่สามารถสร้าง Relation นี้ได้เนื่องจาก \r\n") + reason,
                       QStringLiteral("เกิดข้อผิดพลาด"), QStringLiteral("critical"));
}

void FrmEditErrorCode::DropCodeRelation() {
    if (!facts_->hasRelation()) return;
    // Same shape as CreateCodeRelation: an empty reason means the drop succeeded.
    const QString reason = codecorrection::DropCodeRelation(*facts_);
    if (reason.isEmpty()) {
        ShowMessage(BoxOk, QStringLiteral("Delete Relation Complete"),
                    QStringLiteral("ลบ Relation เรียบร้อยแล้ว"), kCaption);
        return;
    }
    PlatformMessageBox(QStringLiteral("ไม่สามารถลบ Relation นี้ได้เนื่องจาก \r\n") + reason,
                       QStringLiteral("เกิดข้อผิดพลาด"), QStringLiteral("critical"));
}

void FrmEditErrorCode::exportList() {
    // An empty list exports nothing and asks for no file; an empty path ends the export without a
    // message.
    if (rows_.isEmpty()) return;
    const QString path = ChooseSaveFile(QString(), QString(), QStringLiteral("*.csv (*.csv)"));
    if (path.isEmpty()) return;
    ExportErrorRowsCsv(path);
}

void FrmEditErrorCode::ExportErrorRowsCsv(const QString& path) {
    QString error;
    bool written = false;
    {
        BusyCursor busy;
        // WriteErrorListCsv writes through QSaveFile, so a failed export leaves any earlier file
        // at that path as it was.
        written = WriteErrorListCsv(path, rows_, &error);
    }
    if (written)
        ShowMessage(BoxOk, QStringLiteral("Export Complete."), QStringLiteral("ส่งออกข้อมูลเสร็จสมบูรณ์"),
                    kCaption);
    else
        PlatformMessageBox(QStringLiteral("Err Save To CSV\r\n") + error,
                           QStringLiteral("Save Error"), QStringLiteral("critical"));
}

void FrmEditErrorCode::leaveMainHospital() {
    QString name;
    bool found = false;
    // A failed query leaves box and name untouched. An unknown code clears the box and the name,
    // and a known one shows its FullName.
    if (!RunWriteStep([&] {
            QSqlQuery q = run(QStringLiteral("SELECT FullName FROM MainHospital WHERE "
                                             "MainHospitalCode = ?"),
                              {editMainHospitalCode_->text()});
            found = q.next();
            if (found) name = q.value(0).toString();
        }))
        return;
    if (!found) editMainHospitalCode_->clear();
    editMainHospitalName_->setText(name);
}

void FrmEditErrorCode::leaveNetworkHospital() {
    QString name;
    QString type;
    bool found = false;
    if (!RunWriteStep([&] {
            QSqlQuery q = run(QStringLiteral("SELECT FullName, HospitalType FROM SubHospital "
                                             "WHERE SubHospitalCode = ?"),
                              {editNetworkHospitalCode_->text()});
            found = q.next();
            if (found) {
                name = q.value(0).toString();
                type = q.value(1).toString();
            }
        }))
        return;
    // As for the main hospital, plus the hospital type; an unknown code clears box, name and type.
    if (!found) editNetworkHospitalCode_->clear();
    editNetworkHospitalName_->setText(name);
    editHospitalType_->setText(type);
}

void FrmEditErrorCode::leaveCard() {
    // Looked up only when isChanged() reports a change, unlike the hospital boxes, which look up
    // on every leave.
    if (!isChanged()) return;
    QStringList parts;
    bool found = false;
    if (!RunWriteStep([&] {
            QSqlQuery q = run(QStringLiteral("SELECT PrefixName, Name, LastName FROM Patient "
                                             "WHERE IDCardNumber = ?"),
                              {editCardNo_->text()});
            found = q.next();
            if (!found) return;
            // Null name parts are skipped and the rest joined with single spaces, e.g. prefix
            // NULL, name A, last name B gives "A B".
            for (int i = 0; i < 3; ++i)
                if (!q.value(i).isNull()) parts << q.value(i).toString();
        }))
        return;
    if (!found) editCardNo_->clear();
    editInpatientName_->setText(parts.join(QLatin1Char(' ')).trimmed());
}

void FrmEditErrorCode::pickHospital(bool main) {
    QLineEdit* box = main ? editMainHospitalCode_ : editNetworkHospitalCode_;
    // main picks the table and which name panel is filled; only the network hospital also fills
    // the type.
    const PickListSource source =
        HospitalPickList(main ? QStringLiteral("MainHospital") : QStringLiteral("SubHospital"));
    QVariantList row;
    QString answer;
    // When RunPickList returns false, box and focus stay as they were. Otherwise the focus returns
    // to the box, and only an OK answer fills it.
    if (!RunPickList(source, box, row, answer)) return;
    box->setFocus(Qt::OtherFocusReason);
    if (answer != kPickOk) return;
    box->setText(row.value(0).toString());
    if (main) {
        editMainHospitalName_->setText(row.value(1).toString());
    } else {
        editNetworkHospitalName_->setText(row.value(1).toString());
        editHospitalType_->setText(row.value(2).toString());
    }
}

void FrmEditErrorCode::pickPatient() {
    // The patient list is limited to the main hospital in the filter box through codeCondition, so
    // a box that is not plainly a code lists no patient.
    const PickListSource source = PatientPickList(
        codeCondition(QStringLiteral("MainHospitalCode"), editMainHospitalCode_->text()),
        {QStringLiteral("Identity Card No."), QStringLiteral("Prefix"), QStringLiteral("Name"),
         QStringLiteral("Last Name"), QStringLiteral("Birth Date"), QStringLiteral("Sex"),
         QStringLiteral("Card Issue Date"), QStringLiteral("Card Expiry Date")});
    QVariantList row;
    QString answer;
    if (!RunPickList(source, editCardNo_, row, answer)) return;
    editCardNo_->setFocus(Qt::OtherFocusReason);
    if (answer != kPickOk) return;
    editCardNo_->setText(row.value(0).toString());
    // Prefix, name and last name are joined by single spaces even when a part is empty, unlike
    // leaveCard.
    editInpatientName_->setText(row.value(1).toString() + QLatin1Char(' ') +
                                row.value(2).toString() + QLatin1Char(' ') +
                                row.value(3).toString());
}

void FrmEditErrorCode::pickCode(int line) {
    const int index = grid_->topRow() + line;
    if (index >= rows_.size() || !reference_) return;
    const auto [thaiCode, thaiName] = thaiCodeHeadings(facts_->mode, true);
    const QList<QStringList> captions{{QStringLiteral("Code"), thaiCode},
                                      {QStringLiteral("Name"), thaiName}};
    QVariantList row;
    QString answer;
    QLineEdit* box = grid_->box(ColCode, line);
    // The pick list runs on the reference file's connection as connectionName gives it, with the
    // mode's key. A failed step ends the pick with nothing changed.
    if (!RunWriteStep([&] {
            answer = ShowPickList(false, reference_->pickListSql(),
                                  {facts_->referenceKey, QStringLiteral("Description")}, row,
                                  captions, true, 1, PopupLeftTwips(box), PopupTopTwips(box),
                                  facts_->key, QString(), reference_->connectionName());
        }))
        return;
    // The pointer and focus go back to the code cell whatever the answer; the answer is compared
    // in upper case.
    grid_->MoveRowPointer(line);
    FocusField(codeField_);
    if (answer.toUpper() != kPickOk) return;
    // The picked row comes from the reference file's own list, so no lookup runs. rows_, the
    // grid's cells, the visible box and the name label are all set.
    ErrorRow& entry = rows_[index];
    entry.dxCode = row.value(0).toString();
    entry.dxName = row.value(1).toString();
    grid_->setCell(index, ColCode, entry.dxCode);
    grid_->setCell(index, ColName, entry.dxName);
    box->setText(entry.dxCode);
    grid_->descriptionLabel(ColName, line)->setText(entry.dxName);
}

bool FrmEditErrorCode::eventFilter(QObject* watched, QEvent* event) {
    // The base filter runs first and its result is returned unchanged, so showing or hiding a pick
    // button never consumes an event.
    const bool result = RecordWindow::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (int line = 0; line < kVisibleRows; ++line) {
            if (watched != grid_->box(ColCode, line)) continue;
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Losing the focus to another window or to a popup, such as the pick list itself,
            // leaves the button shown; any other loss hides it.
            if (event->type() == QEvent::FocusIn)
                codeButtons_.at(line)->show();
            else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                codeButtons_.at(line)->hide();
        }
    }
    return result;
}

}  // namespace vx
