/*
 * Runs a pick-list dialog that lays out a grid and search controls in twips and loads rows through
 * a PickRowsModel from the statement in PickListSql. It closes by recording a word such as
 * kPickOk. placeAndOpen must run before the dialog is shown, and the first show then makes the
 * first column the search column. Find, Filter, Sort and Expand rebuild the statement from
 * filters_ and sortColumn_ and reload. One event filter routes keys and clicks from the search
 * box, the grid and the header.
 */
#include "core/picklist/frmeditpopup.h"

#include "core/ui/windowhelpers.h"

#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/files/reporthandoff.h"
#include "core/picklist/picklist.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>

namespace vx {

using picklist::ColumnKind;
using picklist::FilterOutcome;
using picklist::FindCriterion;
using picklist::SearchOperator;

namespace {

// Sizes in twips. placeAndOpen flips the window above its point with kAboveGap and pulls it in
// from the right screen edge with kRightGap; kPrintMargin is the printed left and top margin, at
// 1440 twips an inch just under 0.7 inch.
constexpr int kWindowHeight = 3700;
constexpr int kGridHeight = 2565;
constexpr int kAboveGap = 345;
constexpr int kRightGap = 100;
constexpr int kPrintMargin = 1000;

// PopupContext values that widen the window; sizeByPopupContext clears HospitalList at once, while
// EditOutpatient stays set until layOutColumns has applied its fixed widths and clears it.
const QString kHospitalList = QStringLiteral("HospitalList");
const QString kEditOutpatient = QStringLiteral("EditOutpatient");

void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsRect(left, top, width, height));
}

// Every button sits on the bottom row at 3045 twips, 510 tall. autoDefault is off so focus landing
// on a button never makes it the Enter target; only OK is made default.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, int left,
                        int width) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    placeTwips(button, left, 3045, width, 510);
    return button;
}

// The style reads a standard icon from its image files each time it is asked
// for one; the list's own are kept on the style, read once.
QIcon keptStandardIcon(QStyle* style, QStyle::StandardPixmap which, const char* key) {
    // The first call finds no valid property and stores the icon; later dialogs on the same style
    // reuse the stored one.
    QVariant kept = style->property(key);
    if (!kept.isValid()) {
        kept = QVariant::fromValue(style->standardIcon(which));
        style->setProperty(key, kept);
    }
    return kept.value<QIcon>();
}

// Shown by filter whenever a condition is not added or the filtered list fails to load.
QString wrongTypeEnglish() {
    return QStringLiteral("Search data wrong type.");
}
QString wrongTypeThai() {
    return QStringLiteral("ชนิดข้อมูลที่ใช้ค้นหาผิด");
}

// The rest of a long list could not be read: a lock is asked about as a save
// asks, and a list left short says so, so that a row Find does not find among
// those listed is not taken for a row that does not exist.
bool askAboutUnreadRest(const DataError& error) {
    // A lock the user agrees to retry returns true, meaning read again; otherwise the message is
    // shown and false leaves the list short. The row count uses US English grouping, so 5000 reads
    // as 5,000, and a lock adds no description line.
    if (error.isLocked() && AskLockRetry()) return true;
    const QString shown = QLocale(QLocale::English, QLocale::UnitedStates)
                              .toString(picklist::PickRowsModel::kPageRows);
    const QString detail = error.isLocked() ? QString() : QLatin1Char('\n') + error.description();
    ShowMessage(
        BoxOk,
        QStringLiteral("Only the first %1 rows are listed: the rest of the list cannot be "
                       "read now.")
                .arg(shown) +
            detail,
        QStringLiteral("แสดงเพียง %1 รายการแรก เพราะขณะนี้อ่านรายการที่เหลือไม่ได้").arg(shown) + detail,
        QStringLiteral("MESSAGE"));
    return false;
}

}  // namespace

FrmEditPopUp::FrmEditPopUp(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmEditPopUp"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    setCursor(Qt::ArrowCursor);
    // sizeByPopupContext places tableData_, so it has to follow buildControls.
    buildControls();
    sizeByPopupContext();

    // Slot 1 holds the field names as a string list; slots 1 and 2 are then emptied so the next
    // user of the exchange finds them empty.
    fieldNames_ = ExchangeSlot(1).toStringList();
    ExchangeSlot(1) = QString();
    ExchangeSlot(2) = QString();
    firstActivation_ = true;
    gridEventsOn_ = true;
    filterText_.clear();
    // addItems already made item 0 current, so setCurrentIndex(0) emits no change and
    // operatorChosen is called by hand to set up the second search box.
    operatorList_->setCurrentIndex(0);
    operatorChosen(0);
}

void FrmEditPopUp::buildControls() {
    data_ = new picklist::PickRowsModel(this);
    data_->setRestUnread(askAboutUnreadRest);
    tableData_ = new QTableView(this);
    tableData_->setObjectName(QStringLiteral("TableData"));
    tableData_->setModel(data_);
    tableData_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableData_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableData_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableData_->setWordWrap(false);
    tableData_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableData_->verticalHeader()->setDefaultSectionSize(tableData_->fontMetrics().height() + 4);
    tableData_->horizontalHeader()->setSectionsClickable(true);
    tableData_->horizontalHeader()->setHighlightSections(false);

    cellName_ = new QLabel(this);
    cellName_->setObjectName(QStringLiteral("CellName"));
    cellName_->setFrameStyle(QFrame::Box | QFrame::Plain);
    placeTwips(cellName_, 30, 2655, 1260, 315);

    operatorList_ = new QComboBox(this);
    operatorList_->setObjectName(QStringLiteral("OperatorList"));
    operatorList_->addItems(picklist::OperatorTexts());
    placeTwips(operatorList_, 1335, 2655, 1110, 315);

    textSearch_ = new QLineEdit(this);
    textSearch_->setObjectName(QStringLiteral("TextSearch"));
    placeTwips(textSearch_, 2460, 2655, 1695, 315);

    btnClear_ = new QPushButton(QStringLiteral("Clear"), this);
    btnClear_->setObjectName(QStringLiteral("BtnClear"));
    btnClear_->setAutoDefault(false);
    placeTwips(btnClear_, 4140, 2655, 555, 330);

    textSearch2_ = new QLineEdit(this);
    textSearch2_->setObjectName(QStringLiteral("TextSearch2"));
    placeTwips(textSearch2_, 4665, 2655, 1215, 315);

    btnOk_ = makeButton(this, QStringLiteral("BtnOk"), QString(), 45, 615);
    btnOk_->setIcon(keptStandardIcon(style(), QStyle::SP_DialogOkButton, "vxPickListOkIcon"));
    btnOk_->setToolTip(QStringLiteral("OK"));
    btnOk_->setDefault(true);
    btnCancel_ = makeButton(this, QStringLiteral("BtnCancel"), QString(), 660, 615);
    btnCancel_->setIcon(
        keptStandardIcon(style(), QStyle::SP_DialogCancelButton, "vxPickListCancelIcon"));
    btnCancel_->setToolTip(QStringLiteral("Cancel"));
    btnSort_ = makeButton(this, QStringLiteral("BtnSort"), QStringLiteral("Sort"), 1410, 630);
    btnFind_ = makeButton(this, QStringLiteral("BtnFind"), QStringLiteral("Find"), 2040, 630);
    btnFilter_ = makeButton(this, QStringLiteral("BtnFilter"), QStringLiteral("Filter"), 2670, 630);
    btnEdit_ = makeButton(this, QStringLiteral("BtnEdit"), QStringLiteral("Edit"), 3300, 630);
    btnNew_ = makeButton(this, QStringLiteral("BtnNew"), QStringLiteral("New"), 3930, 630);
    btnPrint_ = makeButton(this, QStringLiteral("BtnPrint"), QStringLiteral("Print"), 4560, 630);
    btnExpand_ = makeButton(this, QStringLiteral("BtnExpand"), QStringLiteral("Expand"), 5190, 690);

    connect(btnOk_, &QPushButton::clicked, this, [this] { finish(kPickOk); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { finish(kPickCancel); });
    connect(btnEdit_, &QPushButton::clicked, this, [this] { finish(kPickEdit); });
    connect(btnNew_, &QPushButton::clicked, this, [this] { finish(kPickNew); });
    connect(btnFind_, &QPushButton::clicked, this, [this] {
        find();
        textSearch_->setFocus();
    });
    connect(btnFilter_, &QPushButton::clicked, this, &FrmEditPopUp::filter);
    connect(btnSort_, &QPushButton::clicked, this, &FrmEditPopUp::sort);
    connect(btnExpand_, &QPushButton::clicked, this, &FrmEditPopUp::expand);
    connect(btnPrint_, &QPushButton::clicked, this, &FrmEditPopUp::print);
    connect(btnClear_, &QPushButton::clicked, this, [this] {
        textSearch_->clear();
        textSearch_->setFocus();
    });
    connect(operatorList_, &QComboBox::currentIndexChanged, this, &FrmEditPopUp::operatorChosen);
    connect(tableData_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &FrmEditPopUp::chooseSearchColumn);
    // Clicking a cell makes its column the search column, but only while gridEventsOn_ is true.
    connect(tableData_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { gridCurrentChanged(current); });

    textSearch_->installEventFilter(this);
    tableData_->installEventFilter(this);
    tableData_->viewport()->installEventFilter(this);
    tableData_->horizontalHeader()->viewport()->installEventFilter(this);
}

// Window and grid widths per context; the default 6015 twips gives 401 pixels and the fixed height
// of 3700 twips rounds to 247.
void FrmEditPopUp::sizeByPopupContext() {
    int gridWidth = 5910;
    windowWidthTwips_ = 6015;
    if (state().PopupContext == kHospitalList) {
        windowWidthTwips_ = 9100;
        gridWidth = 8900;
        state().PopupContext.clear();
    } else if (state().PopupContext == kEditOutpatient) {
        windowWidthTwips_ = 11500;
        gridWidth = 11200;
    }
    setFixedSize(TwipsToPixels(windowWidthTwips_), TwipsToPixels(kWindowHeight));
    placeTwips(tableData_, 45, 45, gridWidth, kGridHeight);
}

// left and top are twips, compared with the screen size converted to twips. On a 1080-pixel-high
// screen (16200 twips), top 14000 plus the 3700 height overflows, so the window opens at 14000 -
// 3700 - 345 = 9955. With no screen an 800x600 area is assumed.
bool FrmEditPopUp::placeAndOpen(const QSqlDatabase& db, bool showHeaders, bool allowNewEdit,
                                double left, double top, QString* error) {
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const double screenHeight = static_cast<double>(area.height()) * kTwipsPerPixel;
    const double screenWidth = static_cast<double>(area.width()) * kTwipsPerPixel;
    if (top + kWindowHeight > screenHeight) top = top - kWindowHeight - kAboveGap;
    if (left + windowWidthTwips_ > screenWidth) left = screenWidth - windowWidthTwips_ - kRightGap;

    db_ = db;
    // The base statement is copied from PickListSql here; later reloads build on this copy, not on
    // the global.
    baseSql_ = PickListSql;
    if (!db_.isValid() || !db_.isOpen()) {
        if (error) *error = QStringLiteral("The database connection is not open.");
        return false;
    }
    if (!reload(error)) return false;
    tableData_->horizontalHeader()->setVisible(showHeaders);
    allowNewEdit_ = allowNewEdit;
    move(TwipsToPixels(left), TwipsToPixels(top));
    return true;
}

void FrmEditPopUp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstActivation();
}

// Runs once, on the first show, after the model was loaded: the first column becomes the search
// field and the search box starts with the first row's first cell.
void FrmEditPopUp::firstActivation() {
    if (!firstActivation_) return;
    searchField_ = data_->columnCount() > 0 ? data_->columns().first().name : QString();
    enableButtons();
    layOutColumns();
    cellName_->setText(data_->headerData(0, Qt::Horizontal).toString());
    const bool hasRows = data_->rowCount() > 0;
    moveToRow(hasRows ? 0 : -1, 0);
    textSearch_->setText(hasRows ? data_->text(0, 0) : QString());
    firstActivation_ = false;
    textSearch_->setFocus();
}

// Each width is the wider of the ColumnCharacters count times the width of 'A' and the field
// name's length times that width plus 10 twips. With 'A' at 7 pixels (105 twips), 12 characters
// give 1260 twips and a 4-letter name 460, so the column gets 1260 twips, 84 pixels.
void FrmEditPopUp::layOutColumns() {
    const int letterTwips = fontMetrics().horizontalAdvance(QLatin1Char('A')) * kTwipsPerPixel;
    const QList<picklist::PickColumn>& columns = data_->columns();
    // The caption and field-name globals are grown to this count; padded captions are empty but
    // not null, so the isNull test below keeps them empty and only a caption given as a null
    // string takes the field name.
    const int count = static_cast<int>(columns.size());
    while (PickListCaptions.size() < count) PickListCaptions.append(QStringLiteral(""));
    while (PickListFieldNames.size() < count) PickListFieldNames.append(QString());
    // Sizing reads the current row, else the first row, else no row at all when the list is empty.
    const int row = currentRow() >= 0 ? currentRow() : (data_->rowCount() > 0 ? 0 : -1);
    for (int i = 0; i < count; ++i) {
        const picklist::PickColumn& column = columns.at(i);
        PickListFieldNames[i] = column.name;
        if (PickListCaptions.at(i).isNull()) PickListCaptions[i] = column.name;
        const int characters = picklist::ColumnCharacters(
            column.kind, row >= 0, data_->value(row, i), column.definedSize, column.withTime);
        const int twips = qMax(characters * letterTwips,
                               static_cast<int>(column.name.size()) * (letterTwips + 10));
        tableData_->setColumnWidth(i, TwipsToPixels(twips));
    }
    data_->setCaptions(PickListCaptions.mid(0, count));
    // The outpatient list overrides the first seven widths and clears the context, so a later
    // popup is sized by the default rules.
    if (state().PopupContext == kEditOutpatient) {
        static const int fixedWidths[] = {450, 1400, 3000, 1500, 2000, 750, 1700};
        for (int i = 0; i < count && i < 7; ++i)
            tableData_->setColumnWidth(i, TwipsToPixels(fixedWidths[i]));
        state().PopupContext.clear();
    }
    // Caption fitting runs last so it can widen even the fixed outpatient widths.
    fitCaptions();
}

// A column is never narrower than its caption, Thai captions being often
// wider than the field names the widths are reckoned from.
void FrmEditPopUp::fitCaptions() {
    QHeaderView* header = tableData_->horizontalHeader();
    const QFontMetrics metrics(header->font());
    QStyle* style = header->style();
    // The needed width is the caption's text width plus two header margins, plus the sort mark's
    // size when the header shows one.
    const int margin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                       (header->isSortIndicatorShown()
                            ? style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header)
                            : 0);
    for (int i = 0; i < data_->columnCount(); ++i) {
        const QString caption = data_->headerData(i, Qt::Horizontal).toString();
        const int wanted = metrics.horizontalAdvance(caption) + margin;
        if (tableData_->columnWidth(i) < wanted) tableData_->setColumnWidth(i, wanted);
    }
}

// OK, Sort, Find and Print need at least one row, and Edit also needs allowNewEdit_; Filter,
// Expand and Clear stay enabled so a filter that empties the list can be undone with Expand.
void FrmEditPopUp::enableButtons() {
    const bool hasRows = data_->rowCount() > 0;
    for (QPushButton* button : {btnOk_, btnSort_, btnFind_, btnPrint_}) button->setEnabled(hasRows);
    btnNew_->setEnabled(allowNewEdit_);
    btnEdit_->setEnabled(allowNewEdit_ && hasRows);
    for (QPushButton* button : {btnFilter_, btnExpand_, btnClear_}) button->setEnabled(true);
}

// Only Between uses the second box; for any other operator it is emptied so an old second value
// never reaches a find or a filter.
void FrmEditPopUp::operatorChosen(int index) {
    const bool between = index == static_cast<int>(SearchOperator::Between);
    textSearch2_->setEnabled(between);
    if (!between) textSearch2_->clear();
}

SearchOperator FrmEditPopUp::chosenOperator() const {
    return picklist::OperatorFromText(operatorList_->currentText()).value_or(SearchOperator::Equal);
}

int FrmEditPopUp::currentRow() const {
    const QModelIndex current = tableData_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// gridEventsOn_ is off while the current cell moves, so the resulting currentChanged does not call
// chooseSearchColumn, which calls back here. A row out of range clears the current cell; the
// column is clamped, so column 9 of 4 becomes 3.
void FrmEditPopUp::moveToRow(int row, int column) {
    gridEventsOn_ = false;
    if (row < 0 || row >= data_->rowCount()) {
        tableData_->setCurrentIndex(QModelIndex());
    } else {
        const QModelIndex index = data_->index(row, qBound(0, column, data_->columnCount() - 1));
        tableData_->setCurrentIndex(index);
        tableData_->scrollTo(index);
    }
    gridEventsOn_ = true;
}

// Makes column the search column: its caption goes to CellName and the search box takes that
// column's text in the current row, or empty text when no row is current.
void FrmEditPopUp::chooseSearchColumn(int column) {
    if (column < 0 || column >= data_->columnCount()) return;
    searchField_ = data_->columns().at(column).name;
    cellName_->setText(data_->headerData(column, Qt::Horizontal).toString());
    const int row = currentRow();
    textSearch_->setText(row >= 0 ? data_->text(row, column) : QString());
    searchColumn_ = column;
    moveToRow(row, column);
}

void FrmEditPopUp::gridCurrentChanged(const QModelIndex& current) {
    if (gridEventsOn_ && current.isValid()) chooseSearchColumn(current.column());
}

// Column widths are saved before the load and put back after it, so a filter or sort keeps the
// user's layout. On a failed load false returns before widths are restored or a row is chosen.
bool FrmEditPopUp::reload(QString* error) {
    QList<int> widths;
    for (int i = 0; i < data_->columnCount(); ++i) widths.append(tableData_->columnWidth(i));
    const picklist::PickStatement statement =
        picklist::BuildPickStatement(baseSql_, filters_, data_->columnNames(), sortColumn_);
    gridEventsOn_ = false;
    const bool loaded = data_->load(db_, statement, error);
    gridEventsOn_ = true;
    if (!loaded) return false;
    for (int i = 0; i < widths.size() && i < data_->columnCount(); ++i)
        tableData_->setColumnWidth(i, widths.at(i));
    moveToRow(data_->rowCount() > 0 ? 0 : -1, searchColumn_);
    return true;
}

QVariantList FrmEditPopUp::currentRowValues() const {
    return data_->rowValues(currentRow());
}

// Searches the search column with the chosen operator. Text that makes no criterion sends the
// cursor to row 0; a criterion that matches nothing leaves it on the remembered row, or on no row
// if none was current.
void FrmEditPopUp::find() {
    if (data_->rowCount() == 0) return;
    const int remembered = currentRow();
    const std::optional<FindCriterion> criterion = FindCriterion::make(
        data_->kindOf(searchColumn_), chosenOperator(), textSearch_->text(), textSearch2_->text());
    int target = 0;
    if (criterion) {
        target = data_->findFirst(searchColumn_, *criterion);
        if (target < 0) target = remembered;
    }
    moveToRow(target, searchColumn_);
}

// Empty search text does nothing. A condition is appended only for the reload and is removed again
// if that reload fails, so filters_ keeps matching what the grid lists. filterText_ joins every
// condition's SQL with " and ".
void FrmEditPopUp::filter() {
    if (textSearch_->text().isEmpty()) return;
    const picklist::FilterResult result = picklist::MakeFilterCondition(
        data_->columnNames(), searchColumn_, data_->kindOf(searchColumn_), chosenOperator(),
        textSearch_->text(), textSearch2_->text());
    bool applied = false;
    if (result.outcome == FilterOutcome::Added) {
        filters_.append(result.condition);
        QString error;
        applied = reload(&error);
        if (!applied) filters_.removeLast();
    }
    if (!applied) {
        ShowMessage(BoxOk, wrongTypeEnglish(), wrongTypeThai(), QStringLiteral("MESSAGE"));
    } else {
        QStringList conditions;
        for (const picklist::FilterCondition& condition : filters_)
            conditions.append(condition.sql);
        filterText_ = conditions.join(QStringLiteral(" and "));
    }
    textSearch_->setFocus();
    enableButtons();
}

// Sorts by the search column; the reload returns to row 0, so find then moves back to a row
// matching the search text.
void FrmEditPopUp::sort() {
    sortColumn_ = searchColumn_;
    QString error;
    if (reload(&error)) find();
    textSearch_->setFocus();
    textSearch_->selectAll();
}

// Drops every filter and the sort, reloads, and recomputes the column widths for the full list
// before finding the search text again.
void FrmEditPopUp::expand() {
    filters_.clear();
    sortColumn_ = -1;
    QString error;
    reload(&error);
    layOutColumns();
    enableButtons();
    textSearch_->setFocus();
    textSearch_->selectAll();
    find();
    filterText_.clear();
}

QStringList FrmEditPopUp::printLines() const {
    QStringList lines{QStringLiteral("  ")};
    const int row = currentRow();
    for (int i = 0; i < data_->columnCount(); ++i)
        lines.append(data_->headerData(i, Qt::Horizontal).toString() + QStringLiteral(" : ") +
                     data_->text(row, i));
    return lines;
}

void FrmEditPopUp::print() {
    if (data_->rowCount() == 0 || currentRow() < 0) return;
    const QString answer = PlatformMessageBox(
        QStringLiteral("Do you wish to print this record ?"), QStringLiteral("Print"),
        QStringLiteral("information"), {QStringLiteral("Ok"), QStringLiteral("Cancel")});
    if (answer != QLatin1String("Ok")) return;

    // Straight to the default printer, never into a file.
    const std::unique_ptr<QPagedPaintDevice> printer = OpenDefaultPrinter();
    if (!printer) {
        PlatformMessageBox(QStringLiteral("No default printer is set up on this computer."),
                           QStringLiteral("Print"), QStringLiteral("critical"));
        return;
    }
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(printer.get())) return;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(10);
    painter.setFont(font);
    // Twips to device units: a 600 dpi printer gives 600 / 1440, about 0.417 per twip, so the
    // 1000-twip margin is 417 units. The first baseline is the margin plus the ascent, which puts
    // the first line's top on the margin.
    const double perTwip = printer->logicalDpiY() / 1440.0;
    const int left = qRound(kPrintMargin * perTwip);
    int baseline = qRound(kPrintMargin * perTwip) + painter.fontMetrics().ascent();
    for (const QString& line : printLines()) {
        painter.drawText(left, baseline, line);
        baseline += painter.fontMetrics().lineSpacing();
    }
    painter.end();
}

// Only the Cancel word rejects; Edit and New end the dialog as accepted, and closingWord_ tells
// them apart.
void FrmEditPopUp::finish(const QString& word) {
    closingWord_ = word;
    done(word == kPickCancel ? QDialog::Rejected : QDialog::Accepted);
}

void FrmEditPopUp::reject() {
    finish(kPickCancel);
}

// lastMouseY_ is in grid coordinates with the header included. A release on the header, or below
// the last row, returns without closing; a hit row closes as OK, or as Cancel when OK is disabled.
// Enter in the grid also uses the last recorded mouse position.
void FrmEditPopUp::closeFromGrid() {
    const QHeaderView* header = tableData_->horizontalHeader();
    const int headerHeight = header->isVisible() ? header->height() : 0;
    if (lastMouseY_ < headerHeight || tableData_->rowAt(lastMouseY_ - headerHeight) < 0) return;
    finish(btnOk_->isEnabled() ? kPickOk : kPickCancel);
}

// Space runs find and returns false, so the space is still typed afterwards; the search uses the
// text as it was before the space.
bool FrmEditPopUp::searchBoxKey(QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Space:
            find();
            return false;
        // Page keys move focus to the grid and send it a copy of the key, so the grid pages while
        // the original key is consumed.
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            tableData_->setFocus();
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(tableData_, &copy);
            return true;
        }
        // Arrow keys step one row, kept inside the list, and show the new row's search-column
        // value; with no current row they are swallowed.
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int row = currentRow();
            if (row < 0) return true;
            const int step = key->key() == Qt::Key_Up ? -1 : 1;
            const int next = qBound(0, row + step, data_->rowCount() - 1);
            moveToRow(next, tableData_->currentIndex().column());
            textSearch_->setText(data_->text(next, searchColumn_));
            return true;
        }
        // Enter closes as OK, or as Cancel when OK is disabled because the list is empty.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            finish(btnOk_->isEnabled() ? kPickOk : kPickCancel);
            return true;
        default:
            return false;
    }
}

// In the grid, Enter closes through closeFromGrid, and any printable key replaces the search text
// with that character and moves focus to the search box. Escape and other keys go on, so Escape
// reaches the dialog's reject.
bool FrmEditPopUp::gridKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        closeFromGrid();
        return true;
    }
    const QString text = key->text();
    if (key->key() == Qt::Key_Escape || text.isEmpty() || !text.at(0).isPrint()) return false;
    textSearch_->setText(text);
    textSearch_->setFocus();
    return true;
}

bool FrmEditPopUp::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == textSearch_) {
        if (type == QEvent::KeyPress) return searchBoxKey(static_cast<QKeyEvent*>(event));
        // The line edit handles the focus event itself, then the cursor goes to the end with
        // nothing selected; returning true stops the event being handled a second time.
        if (type == QEvent::FocusIn) {
            textSearch_->event(event);
            textSearch_->end(false);
            return true;
        }
        return false;
    }
    if (watched == tableData_ && type == QEvent::KeyPress)
        return gridKey(static_cast<QKeyEvent*>(event));
    const QHeaderView* header = tableData_->horizontalHeader();
    // Releases are recorded, never consumed: on the header viewport y already counts from the
    // grid's top, and on the grid viewport the header height is added.
    if (type == QEvent::MouseButtonRelease) {
        const int y = static_cast<QMouseEvent*>(event)->position().toPoint().y();
        if (watched == header->viewport()) lastMouseY_ = y;
        if (watched == tableData_->viewport())
            lastMouseY_ = y + (header->isVisible() ? header->height() : 0);
        return false;
    }
    // A double click on the grid's rows records its position and closes through closeFromGrid,
    // consuming the click.
    if (watched == tableData_->viewport() && type == QEvent::MouseButtonDblClick) {
        lastMouseY_ = static_cast<QMouseEvent*>(event)->position().toPoint().y() +
                      (header->isVisible() ? header->height() : 0);
        closeFromGrid();
        return true;
    }
    return false;
}

}  // namespace vx
