/*
 * Builds and runs the parts that per-patient entry windows share. These are pages in a tab widget,
 * caption-and-box rows, sex options, the surgery grid with its cell pick buttons, and the fee
 * captions. Layout is given in twips and converted to pixels. Derived windows supply field ids,
 * read and show callbacks and LoadTransaction. The record flows take the key from header_, reset
 * the form, show the result and mark the window clean. The pick flows run a list, then give the
 * focus back to the field involved.
 */
#include "core/forms/patiententrywindow.h"

#include "core/forms/entryhelpers.h"
#include "core/forms/fieldkeywords.h"
#include "core/forms/recordsave.h"
#include "core/pickers/calendardialog.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/values/dateconversions.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace vx {

namespace {

// Date order passed to ParseDateText by dateIn for every box it reads.
const QString kDayOrder = QStringLiteral("D");

}  // namespace

bool IsExternalCauseCode(const QString& code) {
    return code.startsWith(QLatin1Char('V')) || code.startsWith(QLatin1Char('W')) ||
           code.startsWith(QLatin1Char('X')) ||
           (code.startsWith(QLatin1Char('Y')) && code != QStringLiteral("Y83.0"));
}

PatientEntryWindow::PatientEntryWindow(const QString& name, const EntryFieldIds& fields,
                                       QWidget* parent)
    : RecordWindow(parent), fields_(fields) {
    setObjectName(name);
}

void PatientEntryWindow::PlaceWindow() {
    // The same 7605-twip height bounds the tab widget that buildPages places.
    resize(TwipsToPixels(11925), TwipsToPixels(7605));
    move(0, 0);
}

// ---- building ----

QList<QWidget*> PatientEntryWindow::buildPages(const QString& name, int rowTop, int width,
                                               const QList<int>& targets) {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(name);
    // The tabs start 420 twips below rowTop and end 60 twips above the window's 7605-twip bottom.
    // Example: rowTop 1000 gives top 1420 and height 6125.
    tabs_->setGeometry(TwipsRect(60, rowTop + 420, width, 7605 - rowTop - 480));
    // NoFocus keeps the tab bar out of the tab order, so Tab moves only between fields and page
    // bridges.
    tabs_->setFocusPolicy(Qt::NoFocus);
    QList<QWidget*> pages;
    // One page per focus target. The tab texts stay empty until showEntryCaptions sets them.
    for (qsizetype i = 0; i < targets.size(); ++i) {
        pages << new QWidget;
        tabs_->addTab(pages.last(), QString());
    }
    // tabBarClicked gives -1 for a click beside the tabs. pageOpened still receives it, but the
    // bounds check keeps FocusField from indexing outside targets.
    connect(tabs_, &QTabWidget::tabBarClicked, this, [this, targets](int page) {
        // The last page holds the fees, so opening it makes the first fee row current before its
        // field takes the focus.
        if (page == targets.size() - 1) fees_->setCurrentFeeRow(0);
        pageOpened(page);
        if (page >= 0 && page < targets.size()) FocusField(targets.at(page));
    });
    return pages;
}

QLineEdit* PatientEntryWindow::buildBoxRow(QWidget* page, const CodeRowNames& names, int top,
                                           const CodeRowColumns& at) {
    // Each row is 315 twips high. The box's left and width also fix where buildPickRow puts the
    // button.
    controls_.caption(page, QString::fromLatin1(names.caption),
                      TwipsRect(at.captionLeft, top, at.captionWidth, 315));
    return controls_.box(page, QString::fromLatin1(names.box),
                         TwipsRect(at.boxLeft, top, at.boxWidth, 315));
}

QToolButton* PatientEntryWindow::buildPickRow(QWidget* page, const CodeRowNames& names, int top,
                                              const CodeRowColumns& at, QLineEdit*& box) {
    box = buildBoxRow(page, names, top, at);
    // The button stands 20 twips right of the box's edge and is 300 twips wide. Example: box left
    // 2000 with width 1200 puts it at 3220.
    return controls_.pickButton(page, QString::fromLatin1(names.button),
                                TwipsRect(at.boxLeft + at.boxWidth + 20, top, 300, 315));
}

QToolButton* PatientEntryWindow::buildCodeRow(QWidget* page, const CodeRowNames& names, int top,
                                              const CodeRowColumns& at, QLineEdit*& box,
                                              QLabel*& name) {
    QToolButton* list = buildPickRow(page, names, top, at, box);
    name = controls_.value(page, QString::fromLatin1(names.name),
                           TwipsRect(at.nameLeft, top, at.nameWidth, 315));
    return list;
}

QLabel* PatientEntryWindow::buildSexOptions(QWidget* page, int left, int top) {
    QLabel* caption =
        controls_.caption(page, QStringLiteral("LabelSex"), TwipsRect(left, top, 600, 315));
    // The options stand 650 and 1500 twips right of the caption, each 800 wide. Example: left 100
    // gives the male option 750 to 1550 and the female option 1600 to 2400. sex_ owns them, and a
    // second call replaces the earlier object.
    sex_ = std::make_unique<SexOptions>(this, page, TwipsRect(left + 650, top, 800, 315),
                                        TwipsRect(left + 1500, top, 800, 315));
    return caption;
}

void PatientEntryWindow::buildTransferRow(QWidget* page, int top, const CodeRowColumns& at,
                                          const QRect& typeCaption, int typeLeft) {
    btnTransferToHospitalList_ =
        buildCodeRow(page,
                     {"LabelTransferToHospitalCode", "editTransferToHospitalCode",
                      "btnTransferToHospitalList", "editTransferToHospitalName"},
                     top, at, editTransferToHospitalCode_, editTransferToHospitalName_);
    // The caption's misspelt name is the one every caption table knows.
    controls_.caption(page, QStringLiteral("LabelTransferToHoapitalType"), typeCaption);
    // The type label is 1000 twips wide and is placed on the same top as the transfer code row.
    editTransferToHospitalType_ = controls_.value(
        page, QStringLiteral("editTransferToHospitalType"), TwipsRect(typeLeft, top, 1000, 315));
}

RowGrid* PatientEntryWindow::buildSurgeryGrid(QWidget* frame, const QList<int>& widths,
                                              const RowGrid::Options& options) {
    // widths must hold at least five entries, one per column in the order code, description, date,
    // physician code, physician name.
    return new RowGrid(
        this, 1,
        {{QStringLiteral("editSurgeryCode"), widths.at(0), true, kKeywordTrimCaps, {}, 8},
         {QStringLiteral("editSurgeryDescription"), widths.at(1), false, kKeywordTrimCaps, {}, 0},
         {QStringLiteral("editSurgeryDate"), widths.at(2), true, kKeywordDate, {}, 10},
         {QStringLiteral("editPhysicianCode"), widths.at(3), true, kKeywordTrimCaps, {}, 15},
         {QStringLiteral("editPhysicianName"), widths.at(4), false, kKeywordTrimCaps, {}, 0}},
        options, frame);
}

void PatientEntryWindow::addCellPickButtons(int grid, const QList<std::pair<int, QString>>& picks,
                                            const std::function<void(int column, int line)>& pick) {
    // grid indexes grids_: 0 is the diagnosis grid, 1 the surgery grid.
    RowGrid* g = grids_[grid];
    for (const auto& [column, name] : picks)
        for (int line = 0; line < g->visibleRows(); ++line) {
            QToolButton* button = MakeCellPickButton(g, column, line, name);
            // A structured binding cannot be captured by a lambda before C++20, hence the copy
            // into c. pick is captured by value in every button's lambda.
            const int c = column;
            connect(button, &QToolButton::clicked, this, [pick, c, line] { pick(c, line); });
        }
}

QList<FeePayer> PatientEntryWindow::feePayers(bool insurance) {
    // The list order fixes the fee columns, and each payer keeps its own number. Without insurance
    // there are three entries numbered 1, 2 and 4, so the numbers do not follow list positions.
    QList<FeePayer> payers{
        {QStringLiteral("editSocialPaid"), QStringLiteral("editTotalSocialPaid"),
         QStringLiteral("LabelSocialPaid"), 1, QStringLiteral("question")},
        {QStringLiteral("editPatientPaid"), QStringLiteral("editTotalPatientPaid"),
         QStringLiteral("LabelPatientPaid"), 2, QStringLiteral("information")}};
    if (insurance)
        payers.append({QStringLiteral("editInsurancePaid"),
                       QStringLiteral("editTotalInsurancePaid"),
                       QStringLiteral("LabelInsurancePaid"), 3, QStringLiteral("question")});
    payers.append({QStringLiteral("editOtherPaid"), QStringLiteral("editTotalOtherPaid"),
                   QStringLiteral("LabelOtherPaid"), 4, QStringLiteral("information")});
    return payers;
}

void PatientEntryWindow::keepFeeCaptions() {
    // Labels are looked up by objectName among the fee grid's children, and a name with no
    // matching label is skipped rather than kept.
    for (const char* name : {"LabelMedicalServiceFee", "LabelSocialPaid", "LabelPatientPaid",
                             "LabelInsurancePaid", "LabelOtherPaid", "LabelTotal", "LabelNet"})
        if (auto* label = fees_->findChild<QLabel*>(QString::fromLatin1(name)))
            controls_.keep(QString::fromLatin1(name), label);
}

// ---- the load ----

void PatientEntryWindow::showEntryCaptions(const EntryCaptions& c) {
    // The shared captions are set first. c.own is applied after PatientEntryCaptions, so where
    // both name a control, the entry's own text is the one left.
    RecordWindow::SetCaptions();
    if (state().isAgency())
        if (QAction* button = ToolbarButton(toolbarMenu(), 3)) button->setVisible(false);
    // LanguageFlag 0 selects English, and any other value shows Thai.
    const bool english = state().LanguageFlag == 0;
    controls_.setTexts(c.fixedTexts);
    controls_.apply(PatientEntryCaptions(), english);
    controls_.apply(c.own, english);
    setWindowTitle(english ? c.title.english : c.title.thai);
    for (int i = 0; i < c.pages.size(); ++i)
        tabs_->setTabText(i, english ? c.pages.at(i).english : c.pages.at(i).thai);
    // The fee rows are named by the year's fee table, in numeric order of the code.
    NameFeeRows(fees_, c.feeTable, c.feeCodeColumn, c.feeRowCodes);
}

void PatientEntryWindow::limitKeyLengths(const std::function<int(const char* column)>& length) {
    // length maps a header table column to its width, so each key box refuses characters that the
    // stored column could not hold.
    header_.mainCode->setMaxLength(length("MainHospitalCode"));
    header_.networkCode->setMaxLength(length("SubHospitalCode"));
    editHospitalNo_->setMaxLength(length("HN"));
    // A longer card number could not be stored.
    header_.cardNo->setMaxLength(length("IDCardNumber"));
}

void PatientEntryWindow::clearEntry(const QList<QLineEdit*>& boxes, const QList<QLabel*>& labels) {
    // Only the boxes and labels the caller lists are emptied here, beyond the header, both grids
    // and the fees.
    header_.clear();
    for (QLineEdit* box : boxes) box->clear();
    for (QLabel* label : labels) label->clear();
    grids_[0]->Reset();
    grids_[1]->Reset();
    fees_->Reset();
}

void PatientEntryWindow::openForEdition(const QList<QLineEdit*>& patientBoxes) {
    header_.openForEdition(patientBoxes);
    const SharedState& s = state();
    // The edition's first field depends on the user's level. A main user starts at the network
    // hospital, a network user at the card, and anyone else at the birth date.
    setCurrentFieldId(s.isMain()      ? fields_.networkHospital
                      : s.isNetwork() ? fields_.card
                                      : fields_.birthDate);
}

// ---- the record ----

void PatientEntryWindow::loadStored(const std::function<bool(const TransactionKey& key)>& read,
                                    const std::function<void(bool found)>& show) {
    // The key is taken before ResetForm and put back with showKey after it, so the screen shows
    // the record under the key it was read by.
    const TransactionKey key = header_.key();
    bool found = false;
    // When RunWriteStep reports failure, the screen is neither reset nor reshown.
    if (!RunWriteStep([&] { found = read(key); })) return;
    // The stored record replaces the whole screen, never mixes with what was typed.
    ResetForm();
    header_.showKey(key);
    // show runs even when found is false, so a new record is prepared the same way before its key
    // is locked and the window marked clean.
    show(found);
    header_.lockKey();
    setDirty(false);
}

bool PatientEntryWindow::offerStoredRecord(const std::optional<TransactionKey>& found,
                                           const QString& title) {
    // With no stored record under the same key there is nothing to offer, and the caller goes on.
    if (!found) return true;
    // A refusal leaves the key and screen as typed. On acceptance the found key replaces the shown
    // one and LoadTransaction reads it.
    if (!AskToLoadStoredRecord(title)) return false;
    header_.showKey(*found);
    LoadTransaction();
    return true;
}

void PatientEntryWindow::listAndLoad(const QString& sql, const QList<ListColumn>& columns,
                                     bool resetFirst) {
    PickListSource list{sql, {}, {}};
    int mainColumn = 0;
    for (const ListColumn& column : columns) {
        // Example: with the main hospital code as the fifth column, mainColumn is 4. With no such
        // column it stays 0, and the main code box would receive the first column's value.
        if (qstrcmp(column.field, "MainHospitalCode") == 0) mainColumn = int(list.fields.size());
        list.fields << QString::fromLatin1(column.field);
        list.captions << QStringList{column.english, column.thai};
    }
    QVariantList row;
    QString answer;
    // A failed list, or any answer but kPickOk, leaves the form exactly as it was.
    if (!RunRecordList(list, this, toolbarMenu(), row, answer)) return;
    if (answer != kPickOk) return;
    if (resetFirst) ResetForm();
    // Row positions follow the columns' order: 0 is the number, 1 the network code and 3 the card.
    // Position 2, the network hospital's name, is not copied here.
    header_.trNo->setText(row.value(0).toString());
    header_.networkCode->setText(row.value(1).toString());
    header_.cardNo->setText(row.value(3).toString());
    header_.mainCode->setText(row.value(mainColumn).toString());
    LoadTransaction();
    setCurrentFieldId(fields_.birthDate);
}

void PatientEntryWindow::deleteShown(
    const std::function<bool(const TransactionKey& key, const QString& formKey)>& remove) {
    const BilingualText& ask = state().MsgConfirmDelete;
    // Only an explicit Yes goes on to delete. Both message texts come from the shared state.
    if (ShowMessage(BoxYesNo, ask.english, ask.thai) != kResultYes) return;
    // When remove returns false, the record stays on screen untouched.
    if (!remove(header_.key(), formKey())) return;
    ResetForm();
}

void PatientEntryWindow::showRefusalMessage(int grid, int row, const BilingualText& message) {
    // A negative grid means the refusal is not tied to a grid row, so only the message shows.
    if (grid >= 0) BringRowIntoView(grids_[grid], row);
    ShowMessage(BoxOk, message.english, message.thai);
}

bool PatientEntryWindow::finishSave(NumberedSaveOutcome outcome) {
    // Any outcome but Saved leaves the window dirty and returns false.
    if (outcome != NumberedSaveOutcome::Saved) return false;
    setDirty(false);
    return true;
}

void PatientEntryWindow::showStoredPatient(const StoredPatient& stored) {
    header_.showKey(stored.key);
    header_.mainName->setText(stored.mainHospitalName);
    header_.networkName->setText(stored.subHospitalName);
    header_.hospitalType->setText(stored.hospitalType);
    editHospitalNo_->setText(stored.hn);
    header_.patientName->setText(stored.name);
    editBirthDate_->setText(ToShortDateText(stored.birthDate));
}

QDate PatientEntryWindow::dateIn(const QLineEdit* box) {
    // A text that does not parse gives whatever ParseDateText returns for it. leaveBirthDate tests
    // that result with isValid.
    return ParseDateText(box->text(), kDayOrder);
}

// ---- field rules ----

void PatientEntryWindow::leaveBirthDate() {
    // An empty box is left alone, so only typed text is checked.
    if (editBirthDate_->text().isEmpty()) return;
    const QDate born = dateIn(editBirthDate_);
    // The patient is 15 within the service year, or the date is not kept.
    if (!born.isValid() || born.year() + 15 > state().ServiceYearNumber) editBirthDate_->clear();
}

void PatientEntryWindow::leaveTransferHospital() {
    // The shared hospital lookup receives the code box together with the name and type labels
    // beside it.
    LookUpHospital(editTransferToHospitalCode_, editTransferToHospitalName_,
                   editTransferToHospitalType_);
}

bool PatientEntryWindow::lookUpCellCode(int grid, int row, int column, int nameColumn,
                                        const QString& sql, QVariantList* values) {
    RowGrid* g = grids_[grid];
    const QString code = g->cell(row, column);
    QVariantList found;
    bool exists = false;
    // A failed read returns false and leaves the cells as they were. Only a read that succeeds
    // without finding the code empties them.
    if (!ReadFirstRow(sql, {code}, found, exists)) return false;
    // The name cell is the one nameColumn gives, and it is set only when nameColumn is
    // non-negative.
    g->setCell(row, column, exists ? code : QString());
    if (nameColumn >= 0)
        g->setCell(row, nameColumn, exists ? found.value(0).toString() : QString());
    // values receives found as ReadFirstRow left it, whether or not a row existed.
    if (values) *values = found;
    return true;
}

// ---- pick lists ----

bool PatientEntryWindow::pickFor(int fieldId, const PickListSource& source, const QWidget* anchor,
                                 QVariantList& row, QString& answer, const QString& privilegeKey,
                                 bool newEdit) {
    // A failed list leaves the current field and the focus untouched.
    if (!RunPickList(source, anchor, row, answer, privilegeKey, newEdit)) return false;
    // The focus returns to the field even when the clerk cancelled, and answer tells the caller
    // which it was.
    setCurrentFieldId(fieldId);
    FocusField(fieldId);
    return true;
}

PickListSource PatientEntryWindow::patientList(const QStringList& englishCaptions) const {
    // A main code that is empty or not plain gives 1 = 0, which no row meets, so the list opens
    // empty. Example: H01 gives MainHospitalCode = 'H01'.
    const QString main = PlainCodeLiteral(header_.mainCode->text());
    return PatientPickList(
        main.isEmpty() ? QStringLiteral("1 = 0") : QStringLiteral("MainHospitalCode = ") + main,
        englishCaptions);
}

PickListSource PatientEntryWindow::transferHospitalList() const {
    // Any hospital but a sub-hospital, and not the one that gives the service.
    QString condition = QStringLiteral(" WHERE SubHospital.HospitalType <> 'SUB'");
    // The network hospital's own code is left out only when it is plain. Otherwise every non-sub
    // hospital is listed, including its own.
    const QString own = PlainCodeLiteral(header_.networkCode->text());
    if (!own.isEmpty()) condition += QStringLiteral(" AND SubHospital.SubHospitalCode <> ") + own;
    return HospitalPickList(QStringLiteral("SubHospital"), condition);
}

void PatientEntryWindow::showPickedPatient(const QVariantList& row) {
    header_.cardNo->setText(row.value(0).toString());
    // Positions 1 to 3 are joined by single spaces, and an empty part keeps its spaces. Example:
    // A, an empty part and C give "A  C" with two spaces.
    header_.patientName->setText(row.value(1).toString() + QLatin1Char(' ') +
                                 row.value(2).toString() + QLatin1Char(' ') +
                                 row.value(3).toString());
    editBirthDate_->setText(ToShortDateText(row.value(4)));
}

void PatientEntryWindow::showPickedTransfer(const QVariantList& row) {
    editTransferToHospitalCode_->setText(row.value(0).toString());
    editTransferToHospitalName_->setText(row.value(1).toString());
    editTransferToHospitalType_->setText(row.value(2).toString());
}

void PatientEntryWindow::pickDateInto(QLineEdit* box, int fieldId, bool runRules) {
    const QString chosen =
        PickDate(box->text(), PopupTop(box) * kTwipsPerPixel, PopupLeft(box) * kTwipsPerPixel);
    // The field is made current and focused before the text is written, so the date lands in the
    // field the window now counts as current.
    setCurrentFieldId(fieldId);
    FocusField(fieldId);
    box->setText(chosen);
    // Without runRules the new date stays unchecked until the clerk leaves the box.
    if (!runRules) return;
    // The pending field is committed before the box is entered again.
    commitPendingField();
    enterField(box);
}

bool PatientEntryWindow::pickCellCode(int grid, int column, int line, const PickListSource& source,
                                      bool physicians, bool named) {
    QVariantList row;
    // A pick that the grid refuses or that is not chosen returns false and leaves the description
    // as it was.
    if (!PickForCell(grids_[grid], column, line, source, physicians, row)) return false;
    // The description goes to the label of the next column on the same line and takes the second
    // value of the picked row. Where there is no label, nothing is shown.
    if (named)
        if (QLabel* label = grids_[grid]->descriptionLabel(column + 1, line))
            label->setText(row.value(1).toString());
    return true;
}

}  // namespace vx
