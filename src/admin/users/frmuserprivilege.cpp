/*
 * Edits one user's privilege level for each program part through an eight-row scrolling grid whose
 * level boxes are read-only: a level changes only by a digit key or by a click in the drop-down
 * list. Leaving the user-name box looks the user up and loads the stored levels into levels_.
 * refreshCells then copies each part's title and level name from levels_ into the grid, and a part
 * index is topPart() plus the grid row. currentRow_, entered_ and dropRequested_ link the focus
 * handlers, the key filter and the list; entered_ is false while captions or a box are being set
 * up, so list clicks then are ignored. Saving checks the form privilege and the level-change rules
 * inside one write transaction before the UserPrivilege row is written.
 */
#include "admin/users/frmuserprivilege.h"

#include "admin/users/adminrules.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/data/systemdatabase.h"
#include "core/dispatch/privileges.h"
#include "core/forms/controls.h"
#include "core/forms/recordsave.h"
#include "core/grids/rowgrid.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>

namespace vx {

namespace {

const QString kCaption = QStringLiteral("MESSAGE");
constexpr int kUserField = 0;
constexpr int kLevelField = 1;
constexpr int kTitleColumn = 0;
constexpr int kLevelColumn = 1;
// Toolbar index of the delete button, which is hidden while a supervisor is on screen.
constexpr int kDeleteButton = 5;
// Toolbar index that ExtraCommand handles as the copy command.
constexpr int kCopyButton = 7;
// Row pitch in twips, passed to the grid's options.
constexpr int kRowPitchTwips = 360;
// Background of the current row's title; its text takes the edit boxes' base colour, so the row
// shows reversed.
const QColor kHighlight(0, 0, 128);

// Prompt for the level boxes, given both to the grid column and to FieldEnter.
const BilingualText kLevelPrompt{QStringLiteral("Privilege:"), QStringLiteral("ป้อน สิทธิการใช้งาน:")};

// A QLabel paints its Window colour only with autoFillBackground set, so both calls are needed for
// the highlight to show.
void paintTitle(QLabel* title, const QColor& background, const QColor& text) {
    QPalette palette = title->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    title->setAutoFillBackground(true);
    title->setPalette(palette);
}

}  // namespace

FrmUserPrivilege::FrmUserPrivilege(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmUserPrivilege"));
    // Rows are laid out in twips below the toolbar, one pitch of 405 twips apart; the grid's group
    // box starts two pitches down.
    const int top = toolbarMenu()->sizeHint().height() + TwipsToPixels(180);
    const int pitch = TwipsToPixels(405);
    lblUserCode_ = MakeLabel(this, QStringLiteral("LblUserCode"),
                             {TwipsToPixels(120), top, TwipsToPixels(1800), TwipsToPixels(315)});
    edtUserCode_ = MakeTextBox(this, QStringLiteral("EdtUserCode"));
    edtUserCode_->setGeometry(TwipsToPixels(1980), top, TwipsToPixels(2400), TwipsToPixels(315));
    lblName_ =
        MakeLabel(this, QStringLiteral("LblName"),
                  {TwipsToPixels(120), top + pitch, TwipsToPixels(1800), TwipsToPixels(315)});
    dspName_ =
        MakeValuePanel(this, QStringLiteral("DspName"),
                       {TwipsToPixels(1980), top + pitch, TwipsToPixels(5040), TwipsToPixels(315)});

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("FrameAccess"));
    frame_ = group;
    GridColumn titles{QStringLiteral("LblAccessName"), 5400, false, QStringLiteral("Trim"), {}, 0};
    grid_ = new RowGrid(this, 0,
                        {titles, GridColumn{QStringLiteral("EdtItemPriv"), 2400, true,
                                            QStringLiteral("Trim"), kLevelPrompt, 0}},
                        RowGrid::Options{kGridRows, kRowPitchTwips, false}, group);
    grid_->move(TwipsToPixels(60), TwipsToPixels(240));
    group->setGeometry(TwipsToPixels(120), top + 2 * pitch + TwipsToPixels(60),
                       grid_->width() + TwipsToPixels(120), grid_->height() + TwipsToPixels(300));
    headNumber_ = MakeLabel(grid_, QStringLiteral("LblHeadNumber"), TwipsRect(180, 180, 375, 315));
    headTitle_ = MakeLabel(grid_, QStringLiteral("LblHeadTitle"), TwipsRect(555, 180, 5400, 315));
    headLevel_ = MakeLabel(grid_, QStringLiteral("LblHeadLevel"), TwipsRect(5955, 180, 2400, 315));
    // Read-only boxes ignore typed text, so levelBoxKey is the only way a key changes a level; the
    // title labels are filtered so a click on one can move focus to its row.
    for (int r = 0; r < kGridRows; ++r) {
        grid_->box(kLevelColumn, r)->setReadOnly(true);
        grid_->descriptionLabel(kTitleColumn, r)->installEventFilter(this);
    }
    // Run after the grid builds its cells, since it resizes them.
    fitRowsToFont();

    // The button is a child of the grid, so it uses the same coordinates as the level boxes that
    // placeDropDown reads.
    btnListSecurity_ = new QPushButton(QStringLiteral("▼"), grid_);
    btnListSecurity_->setObjectName(QStringLiteral("BtnListSecurity"));
    btnListSecurity_->resize(TwipsToPixels(255), TwipsToPixels(315));
    btnListSecurity_->installEventFilter(this);
    // The list is a child of the form rather than the grid, so it can extend past the grid's
    // edges.
    listSecurity_ = new QListWidget(this);
    listSecurity_->setObjectName(QStringLiteral("ListSecurity"));
    // Without focus, a click on the list does not take focus from the level box, whose leave
    // handler would otherwise hide the list before the click lands.
    listSecurity_->setFocusPolicy(Qt::NoFocus);
    listSecurity_->resize(TwipsToPixels(2400), TwipsToPixels(1100));
    listSecurity_->hide();
    // Beside the first level box until another row becomes current.
    placeDropDown(0);
    connect(listSecurity_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { listClicked(listSecurity_->row(item)); });
    // Scrolling changes which part each row shows, so an open list would belong to the wrong part.
    connect(grid_->scrollBar(), &QScrollBar::valueChanged, listSecurity_, &QWidget::hide);
    loadWindow();
}

// Any LanguageFlag other than 1 is treated as 0; the result indexes BilingualText and levelNames.
int FrmUserPrivilege::language() const {
    return state().LanguageFlag == 1 ? 1 : 0;
}

int FrmUserPrivilege::topPart() const {
    return grid_->topRow();
}

// Falls back to the digit when the setup has no name for that level, so level 2 with no entry
// shows "2".
QString FrmUserPrivilege::levelName(int level) const {
    return setup_.levelNames[language()].value(level, QString::number(level));
}

void FrmUserPrivilege::beep() {
    QApplication::beep();
    // Lets connected code notice each refused move or entry.
    emit beeped();
}

void FrmUserPrivilege::PlaceWindow() {
    // Size is given in twips and converted to pixels.
    resize(TwipsToPixels(9300), TwipsToPixels(5900));
    PlaceChildWindow(this, QStringLiteral("Mid"));
}

void FrmUserPrivilege::InitFieldIds() {
    bindField(edtUserCode_, kUserField, QStringLiteral("TrimCaps"),
              {QStringLiteral("User ID:"), QStringLiteral("ป้อน รหัสรหัสผู้ใช้งาน:")});
    // All eight level boxes share one field id; each enter callback is given its own row so that
    // enterLevelBox knows which part is meant.
    for (int r = 0; r < kGridRows; ++r)
        bindField(
            grid_->box(kLevelColumn, r), kLevelField, [this, r] { return enterLevelBox(r); },
            [this] { leaveLevelBox(); });
    // The shared id resolves to the current row's box, so FocusField(kLevelField) lands on the row
    // last entered.
    setFieldTarget(kLevelField, [this] { return grid_->box(kLevelColumn, currentRow_); });
}

void FrmUserPrivilege::ArrangeForMode() {
    LoadPrivilegeSetup();
}

void FrmUserPrivilege::LoadPrivilegeSetup() {
    // Reset first so a failed read leaves an empty setup rather than the previous one.
    setup_ = PrivilegeSetup();
    try {
        RunOnSystemDatabase([this](const QSqlDatabase& system) {
            setup_ = ReadPrivilegeSetup(system, DataConnection());
        });
    } catch (const DataError& error) {
        // On a data error the form carries on with no parts and an empty grid.
        setup_ = PrivilegeSetup();
        HandleDataError(error);
    }
    levels_.setParts(setup_.parts);
    // One blank two-column row per part; refreshCells fills in the titles and level names.
    grid_->LoadRows(QList<QStringList>(levels_.partCount(), QStringList{QString(), QString()}),
                    false);
    refreshCells();
}

void FrmUserPrivilege::SetCaptions() {
    // List clicks are ignored while the list is being cleared and refilled.
    entered_ = false;
    RecordWindow::SetCaptions();
    const int lang = language();
    setWindowTitle(
        BilingualText{QStringLiteral("Users Priviledge"), QStringLiteral("กำหนดสิทธิผู้ใช้")}[lang]);
    lblUserCode_->setText(
        BilingualText{QStringLiteral("User Name :"), QStringLiteral("ชื่อผู้ใช้ :")}[lang]);
    lblName_->setText(
        BilingualText{QStringLiteral("Full Name :"), QStringLiteral("ชื่อเต็มผู้ใช้ :")}[lang]);
    headNumber_->setText(QStringLiteral("#"));
    headTitle_->setText(BilingualText{QStringLiteral("Job Name"), QStringLiteral("ชื่องาน")}[lang]);
    headLevel_->setText(
        BilingualText{QStringLiteral("Privilege"), QStringLiteral("สิทธิการใช้งาน")}[lang]);
    frame_->setTitle(BilingualText{QStringLiteral(" Program Access "),
                                   QStringLiteral("สิทธิการใช้ในแต่ละส่วน")}[lang]);
    // listClicked and enterLevelBox use a list row index directly as the level, so items must be
    // added in ascending level order.
    listSecurity_->clear();
    for (int level = kLowestLevel; level <= kHighestLevel; ++level)
        listSecurity_->addItem(levelName(level));
    fitLevelList();
    refreshCells();
    PaintRows(0, kGridRows - 1);
    entered_ = true;
}

// Thai marks above and below the line need the font's whole height: where the
// boxes are shorter (a font chosen for another locale), they grow about their
// middle into the space between rows.
void FrmUserPrivilege::fitRowsToFont() {
    for (int r = 0; r < kGridRows; ++r) {
        for (QWidget* cell : std::initializer_list<QWidget*>{
                 grid_->box(kLevelColumn, r), grid_->descriptionLabel(kTitleColumn, r)}) {
            // Six pixels of margin above the font height; e.g. a font 20 high in a 22-pixel box
            // needs 26, so the box grows by 4 and moves up 2 to stay centred.
            const int needed = cell->fontMetrics().height() + 6;
            if (cell->height() >= needed) continue;
            const int grow = needed - cell->height();
            cell->setGeometry(cell->x(), cell->y() - grow / 2, cell->width(), needed);
        }
    }
}

// Every level name shows without scrolling, whatever the font's line height.
void FrmUserPrivilege::fitLevelList() {
    int rows = 0;
    for (int i = 0; i < listSecurity_->count(); ++i) rows += listSecurity_->sizeHintForRow(i);
    // The list keeps at least 1100 twips of height; the frame is counted on both top and bottom.
    listSecurity_->resize(listSecurity_->width(),
                          std::max(TwipsToPixels(1100), rows + 2 * listSecurity_->frameWidth()));
}

void FrmUserPrivilege::SetFieldLengths() {
    try {
        Recordset empty;
        // The condition matches no row, but the recordset still carries column sizes, so the
        // user-code box limit follows the UserName column.
        OpenRecordset(DataConnection(), empty, QStringLiteral("select * from Users where 1=2"));
        edtUserCode_->setMaxLength(FieldTextLength(empty, QStringLiteral("UserName")));
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

void FrmUserPrivilege::refreshCells() {
    // Writes every part, not just the visible rows; the grid's own scrolling decides what is
    // shown.
    for (int i = 0; i < levels_.partCount(); ++i) {
        const ProgramPart& part = levels_.part(i);
        grid_->setCell(i, kTitleColumn, language() == 1 ? part.titleThai : part.titleEnglish);
        grid_->setCell(i, kLevelColumn, levelName(levels_.level(i)));
    }
}

void FrmUserPrivilege::PaintRows(int first, int last) {
    grid_->PaintRows(first, last);
}

void FrmUserPrivilege::SetTopRow(int top) {
    // Negative tops are clamped to 0; the grid's current top feeds topPart().
    grid_->SetTopRow(std::max(top, 0));
}

void FrmUserPrivilege::HighlightRow(int gridRow) {
    // currentRow_ is updated even when the row is already highlighted; only repainting is skipped.
    currentRow_ = gridRow;
    if (gridRow == highlighted_) return;
    highlighted_ = gridRow;
    // Colours come from the user-code box, so the titles follow the edit boxes' palette;
    // highlighted_ starts at -1, so the first call paints every row.
    const QPalette user = edtUserCode_->palette();
    const QColor base = user.color(QPalette::Base);
    for (int r = 0; r < kGridRows; ++r) {
        QLabel* title = grid_->descriptionLabel(kTitleColumn, r);
        if (r == gridRow)
            paintTitle(title, kHighlight, base);
        else
            paintTitle(title, base, user.color(QPalette::Text));
    }
}

void FrmUserPrivilege::ClearAllLevels() {
    levels_.clear();
    refreshCells();
}

void FrmUserPrivilege::ResetForm() {
    edtUserCode_->clear();
    dspName_->clear();
    listSecurity_->hide();
    levels_.clear();
    // Scrolls back to part 0 so the cleared grid starts at the top.
    SetTopRow(0);
    refreshCells();
    PaintRows(0, kGridRows - 1);
}

bool FrmUserPrivilege::StartNew(int& fieldId) {
    // When NewAfterAsk refuses, the form is left as it is and focus does not move.
    if (!NewAfterAsk(fieldId)) return false;
    enterField(edtUserCode_);
    return true;
}

void FrmUserPrivilege::placeDropDown(int gridRow) {
    QLineEdit* box = grid_->box(kLevelColumn, gridRow);
    // The button sits inside the right end of the current level box.
    btnListSecurity_->move(box->x() + box->width() - btnListSecurity_->width(), box->y());
    btnListSecurity_->raise();
    // The list opens below the box where it fits inside the window, else above
    // it, so that its last level can always be clicked.
    const QPoint below = box->mapTo(this, QPoint(0, box->height()));
    const QPoint above = box->mapTo(this, QPoint(0, -listSecurity_->height()));
    // E.g. window 400 high, list 100, box bottom at 350: below would end at 450, so the list opens
    // above if the box top is at least 100; if neither side fits, it opens below.
    listSecurity_->move(below.y() + listSecurity_->height() <= height() || above.y() < 0 ? below
                                                                                         : above);
    listSecurity_->raise();
}

bool FrmUserPrivilege::enterLevelBox(int gridRow) {
    // Rows past the last part are blank; entering one beeps and returns focus to the current level
    // box when that row is valid and a level box was in use, otherwise to the user code. Returning
    // false rejects the entry.
    if (topPart() + gridRow >= levels_.partCount()) {
        beep();
        const bool levelUsable = topPart() + currentRow_ < levels_.partCount();
        FocusField(currentFieldId() == kLevelField && levelUsable ? kLevelField : kUserField);
        return false;
    }
    // Cleared so a list click during setup does not change a level.
    entered_ = false;
    HighlightRow(gridRow);
    placeDropDown(gridRow);
    FieldEnter(grid_->box(kLevelColumn, gridRow), kLevelField, QStringLiteral("Trim"),
               kLevelPrompt);
    // The flag is set only when focus came through the drop-down button while the list was hidden;
    // the list then opens at the part's current level.
    if (dropRequested_) {
        dropRequested_ = false;
        listSecurity_->setCurrentRow(levels_.level(topPart() + gridRow));
        listSecurity_->show();
    } else {
        listSecurity_->hide();
    }
    entered_ = true;
    return true;
}

// The list stays while the focus only passes through its button, which
// toggles it.
void FrmUserPrivilege::leaveLevelBox() {
    // Focus moving to the button keeps the list open so that eventFilter can toggle it.
    if (QApplication::focusWidget() != btnListSecurity_) listSecurity_->hide();
}

void FrmUserPrivilege::setCurrentLevel(int level) {
    const int part = topPart() + currentRow_;
    // A blank row has no part, so the level is left unchanged.
    if (part >= levels_.partCount()) return;
    levels_.setLevel(part, level);
    // Marks the form dirty so saving writes the change; all rows are repainted because any row may
    // show this part.
    setDirty(true);
    refreshCells();
    PaintRows(0, kGridRows - 1);
    listSecurity_->setCurrentRow(level);
}

void FrmUserPrivilege::listClicked(int level) {
    // Ignored while a box or the captions are being set up.
    if (!entered_) return;
    dropRequested_ = false;
    setCurrentLevel(level);
    listSecurity_->hide();
    // Returns focus to the level box so keys keep working on the same row.
    grid_->box(kLevelColumn, currentRow_)->setFocus(Qt::OtherFocusReason);
}

void FrmUserPrivilege::moveUp() {
    // Inside the visible rows the highlight moves; on row 0 the grid scrolls and currentRow_ stays
    // 0, so the current part still changes.
    if (currentRow_ > 0) {
        HighlightRow(currentRow_ - 1);
        grid_->box(kLevelColumn, currentRow_)->setFocus(Qt::OtherFocusReason);
    } else if (topPart() > 0) {
        SetTopRow(topPart() - 1);
        PaintRows(0, kGridRows - 1);
    } else {
        beep();
    }
}

void FrmUserPrivilege::moveDown() {
    // With 12 parts, top 4 and row 7, the part is 11, the last one, so this beeps; with no parts
    // the limit is -1 and any row beeps.
    if (topPart() + currentRow_ >= levels_.partCount() - 1) {
        beep();
    } else if (currentRow_ == kGridRows - 1) {
        SetTopRow(topPart() + 1);
        PaintRows(0, kGridRows - 1);
    } else {
        HighlightRow(currentRow_ + 1);
        grid_->box(kLevelColumn, currentRow_)->setFocus(Qt::OtherFocusReason);
    }
}

// Returns true when the key is consumed; Up and Down move between parts, and the digits 0 to 3 set
// the level directly.
bool FrmUserPrivilege::levelBoxKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_Up) {
        moveUp();
        return true;
    }
    if (key->key() == Qt::Key_Down) {
        moveDown();
        return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('3')) {
        setCurrentLevel(text.at(0).digitValue());
        return true;
    }
    // Other printable keys are swallowed so they have no effect; Tab, Enter and other non-printing
    // keys return false and go on to the base filter.
    return !text.isEmpty() && text.at(0).isPrint();
}

bool FrmUserPrivilege::eventFilter(QObject* watched, QEvent* event) {
    for (int r = 0; r < kGridRows; ++r) {
        // The form's own key handling runs first; the base filter sees the key only when it was
        // not consumed.
        if (event->type() == QEvent::KeyPress && watched == grid_->box(kLevelColumn, r))
            return levelBoxKey(static_cast<QKeyEvent*>(event)) ||
                   RecordWindow::eventFilter(watched, event);
        // A click on another row's title sends focus to that row's level box, which runs
        // enterLevelBox; the click itself still goes through.
        if (event->type() == QEvent::MouseButtonPress &&
            watched == grid_->descriptionLabel(kTitleColumn, r) && r != currentRow_) {
            grid_->box(kLevelColumn, r)->setFocus(Qt::MouseFocusReason);
            return false;
        }
    }
    // Focus on the button toggles the list: if the list is hidden the flag asks enterLevelBox to
    // open it, otherwise the flag stays false and enterLevelBox hides it.
    if (watched == btnListSecurity_ && event->type() == QEvent::FocusIn) {
        if (listSecurity_->isHidden()) dropRequested_ = true;
        grid_->box(kLevelColumn, currentRow_)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return RecordWindow::eventFilter(watched, event);
}

void FrmUserPrivilege::FieldLeft(int fieldId) {
    if (fieldId == kUserField) userCodeLeft();
}

void FrmUserPrivilege::userCodeLeft() {
    // Only a changed name is looked up again. An unknown name clears the form and leaves it clean.
    if (!isChanged()) return;
    const QString name = edtUserCode_->text();
    QString fullName;
    bool found = false;
    try {
        Recordset row;
        found =
            OpenRecordset(DataConnection(), row,
                          QStringLiteral("select UserName, FullName from Users where UserName = ?"),
                          {name}) > 0;
        if (found) fullName = GetFieldValue(row, QStringLiteral("FullName")).toString();
    } catch (const DataError& error) {
        HandleDataError(error);
        return;
    }
    if (found) {
        dspName_->setText(fullName);
        LoadPrivileges(name);
    } else {
        ResetForm();
        setDirty(false);
    }
}

bool FrmUserPrivilege::LoadPrivileges(const QString& userName) {
    try {
        // Loading needs the open privilege on this form; a refusal arrives as PrivilegeError and
        // is shown below.
        if (!CheckPrivilege(formKey(), LevelOpen)) return false;
        Recordset row;
        if (OpenRecordset(DataConnection(), row,
                          QStringLiteral("select * from UserPrivilege where UserName = ?"),
                          {userName}) == 0)
            levels_.clear();
        else
            levels_.load([&row](const QString& column) { return GetFieldValue(row, column); });
    } catch (const DataError& error) {
        HandleDataError(error);
        return false;
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kCaption);
        return false;
    }
    SetTopRow(0);
    refreshCells();
    PaintRows(0, kGridRows - 1);
    // Freshly loaded levels are clean; entered_ stays false until a level box is entered again.
    setDirty(false);
    entered_ = false;
    // The delete button is hidden for a supervisor and shown for anyone else.
    ToolbarButton(toolbarMenu(), kDeleteButton)->setVisible(!IsSupervisor(edtUserCode_->text()));
    return true;
}

bool FrmUserPrivilege::CheckUserCode(int& fieldId) {
    // Only emptiness is checked here; whether the user exists is settled when the name box is
    // left.
    if (!edtUserCode_->text().isEmpty()) return true;
    ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai,
                kCaption);
    fieldId = kUserField;
    return false;
}

bool FrmUserPrivilege::showRefusal(const BilingualText& refusal) {
    // An empty English text means no refusal; returns true only when a message was shown.
    if (refusal.english.isEmpty()) return false;
    ShowMessage(BoxOk, refusal.english, refusal.thai, kCaption);
    return true;
}

namespace {

// Form0 is every user's entry level and always 3.
QHash<QString, int> writtenLevels(const PrivilegeLevels& levels) {
    QHash<QString, int> written = levels.byColumn();
    written.insert(QStringLiteral("form0"), kHighestLevel);
    return written;
}

}  // namespace

// Adds a row when the user has none, then writes Form0 at the highest level and each column of
// levels_ with its level.
bool FrmUserPrivilege::writeLevels(const QString& userName) {
    return RunWriteStep([&] {
        Recordset row;
        if (OpenRecordset(DataConnection(), row,
                          QStringLiteral("select * from UserPrivilege where UserName = ?"),
                          {userName}) == 0)
            row.addNew();
        SetFieldValue(row, QStringLiteral("UserName"), userName);
        SetFieldValue(row, QStringLiteral("Form0"), kHighestLevel);
        for (int i = 0; i < levels_.columns().size(); ++i)
            SetFieldValue(row, levels_.columns().at(i), levels_.columnLevel(i));
        row.update();
        row.close();
    });
}

bool FrmUserPrivilege::SavePrivileges(int& fieldId) {
    if (!CheckUserCode(fieldId)) return false;
    const QString name = edtUserCode_->text();
    const QSqlDatabase db = DataConnection();
    // The privilege check and the level-change rules run inside the same transaction as the write,
    // so they see the data the write will change.
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return false;
    bool allowed = false;
    if (!RunWriteStep([&] { allowed = CheckPrivilege(formKey(), LevelAddDelete); })) return false;
    BilingualText refusal;
    if (allowed &&
        !RunWriteStep([&] { refusal = LevelChangeRefusal(name, writtenLevels(levels_)); }))
        return false;
    // A refusal or a missing privilege rolls back the open transaction before the message is
    // shown.
    if (!allowed || !refusal.english.isEmpty()) {
        RollbackWriteTransaction(db);
        showRefusal(refusal);
        return false;
    }
    ShowStatusMessage(QStringLiteral("Saving.......please wait."));
    if (!writeLevels(name) || !RunWriteStep([&] { CommitWriteTransaction(db); })) {
        // The progress message is cleared when writing or committing fails.
        ShowStatusMessage(QString());
        return false;
    }
    setDirty(false);
    ShowStatusMessage(QStringLiteral("Saving.......Completed."));
    return true;
}

void FrmUserPrivilege::DeletePrivileges() {
    const QString name = edtUserCode_->text();
    int fieldId = kUserField;
    if (!CheckUserCode(fieldId)) return;
    // A supervisor is refused before the confirmation question.
    if (IsSupervisor(name)) {
        showRefusal(UserTexts::SupervisorNotCleared);
        return;
    }
    if (ShowMessage(BoxYesNo, state().MsgConfirmDelete.english, state().MsgConfirmDelete.thai,
                    kCaption) != kResultYes)
        return;
    // The rules are checked against an all-cleared copy before anything on screen changes;
    // SavePrivileges checks them again inside its transaction.
    PrivilegeLevels none = levels_;
    none.clear();
    BilingualText refusal;
    bool allowed = false;
    try {
        allowed = CheckPrivilege(formKey(), LevelAddDelete);
        if (allowed) refusal = LevelChangeRefusal(name, writtenLevels(none));
    } catch (const DataError& error) {
        HandleDataError(error);
        return;
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kCaption);
        return;
    }
    if (!allowed || showRefusal(refusal)) return;
    ClearAllLevels();
    // Clearing is saved as an ordinary save; on success the form starts a new entry.
    if (SavePrivileges(fieldId)) {
        StartNew(fieldId);
    } else {
        // The screen goes back to what is stored, not to levels that were never saved.
        LoadPrivileges(name);
    }
    PaintRows(0, kGridRows - 1);
    enterField(edtUserCode_);
}

QString FrmUserPrivilege::pickUser(const QString& searchText, QVariantList& row) {
    // Two empty values, one for each picked column: user name and full name.
    row = {QString(), QString()};
    const QList<QStringList> captions{{QStringLiteral("User Name"), QStringLiteral("ชื่อผู้ใช้")},
                                      {QStringLiteral("Full Name"), QStringLiteral("ชื่อเต็ม")}};
    const QPoint toolbar = toolbarMenu()->pos();
    // The pick list takes its position in twips, so pixel positions are converted.
    const double left = double(PopupLeft(this, toolbar.x())) * kTwipsPerPixel;
    const double top = double(PopupTop(this, toolbar.y() + TwipsToPixels(500))) * kTwipsPerPixel;
    // Stays cancelled when the pick list raises a privilege error.
    QString result = kPickCancel;
    try {
        result = ShowPickList(false, QStringLiteral("select UserName,FullName From Users"),
                              {QStringLiteral("UserName"), QStringLiteral("FullName")}, row,
                              captions, true, 1, left, top, formKey(), searchText);
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kCaption);
    }
    // Focus goes back to the user-code box whether or not a user was picked.
    enterField(edtUserCode_);
    return result;
}

void FrmUserPrivilege::ListRecords() {
    QVariantList row;
    if (pickUser(edtUserCode_->text(), row) != kPickOk) return;
    edtUserCode_->setText(row.value(0).toString());
    dspName_->setText(row.value(1).toString());
    // The name box is filled directly, so the field-leave lookup does not run; the levels are
    // loaded here instead.
    LoadPrivileges(row.value(0).toString());
}

void FrmUserPrivilege::CopyPrivileges() {
    QVariantList row;
    if (pickUser(QString(), row) != kPickOk) return;
    // The levels loaded are the other user's: unsaved for the user on screen.
    if (LoadPrivileges(row.value(0).toString())) setDirty(true);
}

void FrmUserPrivilege::ExtraCommand(int index) {
    if (index == kCopyButton) {
        CopyPrivileges();
        FocusField(kUserField);
    }
}

}  // namespace vx
