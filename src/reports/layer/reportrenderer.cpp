/*
 * Lays a report's query result out on A4 pages and paints them. The constructor builds the SQL
 * from the template and the request, runs an optional heading query, and checks that every column
 * the template names exists. produce turns each fetched row into queued Blocks (group headers, a
 * detail band, group footers), and a State keeps the running totals. runPage takes blocks off that
 * queue until the page is full. layoutSome runs pages without a painter and saves a copy of the
 * State at each page start, so paintPage can reopen the query, skip to that page's row and paint
 * any single page. paintAll paints every page in one continuous pass.
 */
#include "reports/layer/reportrenderer.h"

#include "core/data/sqldialect.h"
#include "core/state/sharedstate.h"
#include "core/values/amounts.h"
#include "reports/layer/reportfilter.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextLayout>
#include <QtMath>

#include <stdexcept>

namespace vx {

namespace {

// Page measures in points: margin on every side, body font size, line pitch (8.5 × 1.55 = 13.175),
// title size, footer band, and subline indent.
constexpr double kMargin = 28;
constexpr double kBodyFont = 8.5;
constexpr double kLine = kBodyFont * 1.55;
constexpr double kTitleFont = 14;
constexpr double kFooterHeight = 22;
constexpr double kSubIndent = 24;

// Fonts are sized in page points; pixel sizes keep them independent of the device.
QFont pageFont(double points, bool bold = false) {
    QFont font;
    // Noto places Thai tone marks without substituting unmapped glyphs, so a PDF
    // keeps every character readable; Loma is the fallback of the Thai fonts.
    font.setFamilies(
        {QStringLiteral("Loma"), QStringLiteral("Garuda"), QStringLiteral("DejaVu Sans")});
    // Point sizes are rounded to whole pixels, so the 8.5 body size becomes 9, and kBodyFont + 0.5
    // is also 9.
    font.setPixelSize(qMax(1, qRound(points)));
    font.setBold(bold);
    return font;
}

bool isNumeric(const QString& format) {
    return format == QLatin1String("amount") || format == QLatin1String("number") ||
           format == QLatin1String("integer");
}

QStringList placeholderNames(const QString& sql) {
    // Matches ":name" only where the colon is not preceded by another colon or a word character.
    // So in "x = :Year AND y::text" only "Year" is found. Each name is listed once, in order of
    // first appearance.
    static const QRegularExpression pattern(QStringLiteral(R"((?<![:\w]):([A-Za-z_]\w*))"));
    QStringList names;
    auto it = pattern.globalMatch(sql);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (!names.contains(name)) names << name;
    }
    return names;
}

QVariant caseInsensitive(const QVariantMap& map, const QString& name) {
    const auto exact = map.constFind(name);
    // An exact key wins. Otherwise the first key in the map's sorted order that matches without
    // case is used, and an invalid QVariant is returned when none matches.
    if (exact != map.cend()) return exact.value();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return QVariant();
}

// Room left between a number and the text of the next column, so that "1" and
// "110000001" never read as one figure.
constexpr double kNumberGap = 10;
// A total's label keeps this much room even when a total stands in the first column.
constexpr double kMinLabelWidth = 90;

int smallestSize(const QFont& font) {
    // The smallest size drawFitted may shrink to: a 9-pixel font gives ceil(6.75) = 7.
    return qMax(1, qCeil(font.pixelSize() * 0.75));
}

// Draws text in rect in the painter's font, or in a size up to a quarter
// smaller when it is wider than the rect; only what even that size cannot hold
// is cut with an ellipsis.
void drawFitted(QPainter& painter, const QRectF& rect, Qt::Alignment align, const QString& text) {
    const QFont base = painter.font();
    QFont font = base;
    const int smallest = smallestSize(base);
    // Tries each whole pixel size from the base size down to the smallest, for example 9, 8, 7,
    // and stops at the first at which the text fits.
    for (int size = base.pixelSize(); size >= smallest; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= rect.width()) break;
    }
    painter.setFont(font);
    painter.drawText(rect, align | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()));
    // Restores the caller's font, since the loop may have changed the size.
    painter.setFont(base);
}

// A text broken where the line breaking rules allow (between letters where a
// word is wider than width).
QStringList brokenLines(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Each laid-out line is cut from the text and trimmed, and blank lines are dropped. If
        // nothing remains, the text is returned whole as one line.
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        if (!part.isEmpty()) lines << part;
    }
    layout.endLayout();
    return lines.isEmpty() ? QStringList{text} : lines;
}

// The lines a wrapping column prints text on: one when drawFitted can draw it
// whole, else the text broken at its blanks, so that a first name and a
// surname keep to lines of their own, and only a part still too wide broken
// further; all at the font's own size.
QStringList wrappedLines(const QString& text, const QFont& font, double width) {
    QFont smallest = font;
    smallest.setPixelSize(smallestSize(font));
    // Checked at the smallest size because drawFitted will shrink a single line that far before
    // eliding it.
    if (QFontMetricsF(smallest).horizontalAdvance(text) <= width) return {text};
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString current;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        // Greedily joins words while they fit at full size. A word that does not fit starts a new
        // line.
        if (metrics.horizontalAdvance(joined) <= width) {
            current = joined;
            continue;
        }
        if (!current.isEmpty()) lines << current;
        // A word wider than the cell is broken by brokenLines. All its parts but the last become
        // lines, and the last part starts the next line so following words can join it.
        const QStringList parts = brokenLines(word, font, width);
        lines << parts.mid(0, parts.size() - 1);
        current = parts.last();
    }
    if (!current.isEmpty()) lines << current;
    return lines.isEmpty() ? QStringList{text} : lines;
}

// The lines with their placeholders filled, without those whose column is empty.
QStringList filledLines(const QList<ReportLine>& lines, const QVariantMap& values) {
    QStringList filled;
    for (const ReportLine& line : lines)
        if (line.whenFilled.isEmpty() ||
            !caseInsensitive(values, line.whenFilled).toString().isEmpty())
            filled << FillPlaceholders(line.text, values);
    return filled;
}

qint64 hundredths(const QVariant& value) {
    // Totals are kept as whole hundredths in a 64-bit integer and converted back to text only when
    // printed.
    return AmountSatang(value);
}

QString totalText(qint64 hundredths, const QString& format) {
    if (format == QLatin1String("amount")) return FormatSatang(hundredths);
    // A format other than "amount" divides by 100, so a sum of 12345 is formatted as 123.45 with
    // that format.
    return FormatReportValue(double(hundredths) / 100.0, format);
}

}  // namespace

// One unit of page content. runPage places a block as a whole and never splits it across pages.
struct ReportRenderer::Block {
    enum class Kind { GroupHeader, Detail, GroupFooter, GrandTotal, Closing, Empty };
    Kind kind = Kind::Detail;
    int level = 0;
    QVariantList row;
    QStringList lines;  // header text, sublines, closing lines
    Totals totals;
    int bandLines = 1;  // a detail row's lines before its sublines
};

struct ReportRenderer::State {
    // Rows taken from the query so far. paintPage skips this many rows to resume at a saved page
    // start.
    qint64 fetched = 0;
    bool exhausted = false;
    bool finished = false;
    // At most one row is read ahead. produce needs the next row to tell whether a group ends
    // before it is printed.
    bool hasLookahead = false;
    QVariantList lookahead;
    // Number of group levels currently open. keys and groupTotals hold the key and running totals
    // for each level.
    int openLevels = 0;
    QList<QVariantList> keys;
    QList<Totals> groupTotals;
    Totals grand;
    // Blocks produced but not yet placed on a page. runPage pushes a block back to the front when
    // it does not fit.
    std::deque<Block> pending;
    // The headings of the groups open on the page so far, outermost first: a
    // page that continues them repeats them.
    QStringList openHeadings;
};

ReportRenderer::ReportRenderer(const ReportTemplate& report, const ReportRequest& request,
                               QSqlDatabase db, const ReportPageInfo& info)
    : report_(report), db_(std::move(db)), info_(info) {
    // An empty title from the caller falls back to the template's title.
    if (info_.title.isEmpty()) info_.title = report_.title;
    prepareSql(request);

    // Heading placeholders are bound from the merged parameters. Columns of the heading query's
    // first row are then added to these values, overriding a parameter of the same name.
    QVariantMap headingValues = parameters_;
    if (!report_.headingQuery.isEmpty()) {
        QSqlQuery heading(db_);
        heading.setForwardOnly(true);
        if (!heading.prepare(report_.headingQuery))
            throw ReportTemplateError(QStringLiteral("The report's heading query failed: ") +
                                      heading.lastError().text());
        for (const QString& name : placeholderNames(report_.headingQuery))
            heading.bindValue(QLatin1Char(':') + name, caseInsensitive(headingValues, name));
        if (!heading.exec())
            throw ReportTemplateError(QStringLiteral("The report's heading query failed: ") +
                                      heading.lastError().text());
        if (heading.next()) {
            const QSqlRecord record = heading.record();
            for (int i = 0; i < record.count(); ++i)
                headingValues.insert(record.fieldName(i), heading.value(i));
            const QVariant hospital =
                caseInsensitive(headingValues, QStringLiteral("HospitalName"));
            // A HospitalName column from the heading query, if it is not null, replaces the
            // hospital name given in the page info.
            if (!hospital.isNull()) info_.hospital = hospital.toString();
        }
    }
    headingLines_ = filledLines(report_.headingLines, headingValues);
    closingLines_ = filledLines(report_.closingLines, headingValues);

    // The result's columns, found by name without regard to case.
    QSqlQuery probe(db_);
    // Runs the main query once only to read its column names. A query that cannot run fails here,
    // in the constructor, rather than while pages are laid out.
    openQuery(probe);
    const QSqlRecord record = probe.record();
    for (int i = 0; i < record.count(); ++i) fieldNames_ << record.fieldName(i);
    auto indexOf = [&](const QString& field) {
        const int index = record.indexOf(field);
        if (index < 0)
            throw ReportTemplateError(QStringLiteral("The report template ") + report_.name +
                                      QStringLiteral(" names a column its query lacks: ") + field);
        return index;
    };
    // Columns, groups and the count field are found once, so rows are later read by position.
    for (const ReportColumn& column : report_.columns) columnIndex_ << indexOf(column.field);
    for (const ReportGroup& group : report_.groups) groupIndex_ << indexOf(group.field);
    if (!report_.countField.isEmpty()) countIndex_ = indexOf(report_.countField);
    for (const ReportSubreport& sub : report_.subreports) {
        // Each subreport query is prepared once and executed again for every detail row by
        // sublines.
        auto query = std::make_unique<QSqlQuery>(db_);
        query->setForwardOnly(true);
        if (!query->prepare(sub.query))
            throw ReportTemplateError(QStringLiteral("The subreport ") + sub.name +
                                      QStringLiteral(" cannot be run: ") +
                                      query->lastError().text());
        subqueries_.push_back(std::move(query));
    }
}

ReportRenderer::~ReportRenderer() {
    // Releases an unfinished layout query in the destructor body, so it is gone before any member,
    // the connection handle among them, is destroyed.
    layoutQuery_.reset();
}

void ReportRenderer::prepareSql(const ReportRequest& request) {
    const SqlDialect dialect(db_);
    CompiledFilter filter;
    QString sortFields;
    try {
        filter = CompileFilter(request.filter, dialect);
        sortFields = CompileSortFields(request.sortFields);
    } catch (const std::invalid_argument&) {
        // A filter or sort field that CompileFilter or CompileSortFields rejects becomes a report
        // error the callers already handle.
        throw ReportTemplateError(
            QStringLiteral("The report's selection names a field that is not a "
                           "plain table and column name."));
    }
    QStringList order;
    // Group fields come first in the ordering, so each group's rows arrive together. produce
    // relies on this, since it detects a new group by comparing consecutive rows.
    for (const ReportGroup& group : report_.groups)
        order << (group.orderBy.isEmpty() ? group.field : group.orderBy);
    if (!sortFields.isEmpty())
        order << sortFields;
    else if (!report_.order.isEmpty())
        order << report_.order;
    // With no grouping and no sort, "1" (the first column) keeps the ORDER BY clause valid.
    if (order.isEmpty()) order << QStringLiteral("1");
    sql_ = report_.query;
    sql_.replace(QStringLiteral("{selection}"),
                 QLatin1Char('(') + filter.condition + QLatin1Char(')'));
    sql_.replace(QStringLiteral("{order}"), order.join(QStringLiteral(", ")));

    QVariantMap& values = parameters_;
    // The template's parameters are the defaults. A request parameter with the same key replaces
    // them.
    values = report_.parameters;
    for (auto it = request.parameters.cbegin(); it != request.parameters.cend(); ++it)
        values.insert(it.key(), it.value());
    for (const QString& name : placeholderNames(sql_)) {
        const QString key = QLatin1Char(':') + name;
        // A name bound by the filter takes precedence over a request or template parameter with
        // the same name.
        bindings_.insert(key, filter.bindings.contains(key) ? filter.bindings.value(key)
                                                            : caseInsensitive(values, name));
    }
}

void ReportRenderer::openQuery(QSqlQuery& query) const {
    // The server's driver reads a forward-only result row by row from the
    // connection, and loses the rest when another statement runs on it (a
    // subreport, the next page painted while the preview lays pages out): there
    // the whole result is taken at once.
    query.setForwardOnly(db_.driverName() != QLatin1String("QPSQL"));
    if (!query.prepare(sql_))
        throw ReportTemplateError(QStringLiteral("The report's query failed: ") +
                                  query.lastError().text());
    for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec())
        throw ReportTemplateError(QStringLiteral("The report's query failed: ") +
                                  query.lastError().text());
}

QSizeF ReportRenderer::pageSize() const {
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    // Landscape swaps the A4 width and height.
    return report_.landscape ? a4.transposed() : a4;
}

int ReportRenderer::pageCount() const {
    return int(pageStarts_.size());
}

QVariantMap ReportRenderer::rowMap(const QVariantList& row) const {
    QVariantMap map;
    // A column with no value in the row maps to an invalid QVariant. If two columns share a name,
    // the later one's value is kept.
    for (int i = 0; i < fieldNames_.size(); ++i) map.insert(fieldNames_.at(i), row.value(i));
    return map;
}

QString ReportRenderer::subreportItem(const ReportSubreport& sub, const QSqlQuery& query) {
    // An item template is filled from the subreport row's own columns. Otherwise the listed fields
    // are formatted (as "text" where no format is given) and the non-empty ones are joined with
    // spaces.
    if (!sub.item.isEmpty()) {
        QVariantMap values;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) values.insert(record.fieldName(i), query.value(i));
        return FillPlaceholders(sub.item, values);
    }
    QStringList parts;
    for (int i = 0; i < sub.fields.size(); ++i) {
        const QString text = FormatReportValue(query.value(sub.fields.at(i)),
                                               sub.formats.value(i, QStringLiteral("text")));
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

QStringList ReportRenderer::sublines(const QVariantList& row) {
    QStringList lines;
    for (size_t s = 0; s < subqueries_.size(); ++s) {
        const ReportSubreport& sub = report_.subreports.at(int(s));
        QSqlQuery& query = *subqueries_[s];
        for (const QString& name : placeholderNames(sub.query)) {
            // A placeholder is bound from the row's column of the exact name, else from a column
            // matching without case, else a null value.
            const int index = fieldNames_.indexOf(name);
            QVariant value;
            for (int i = 0; i < fieldNames_.size() && index < 0; ++i)
                if (fieldNames_.at(i).compare(name, Qt::CaseInsensitive) == 0) value = row.value(i);
            query.bindValue(QLatin1Char(':') + name, index >= 0 ? row.value(index) : value);
        }
        if (!query.exec())
            throw ReportTemplateError(QStringLiteral("The subreport ") + sub.name +
                                      QStringLiteral(" failed: ") + query.lastError().text());
        QStringList items;
        while (query.next()) items << subreportItem(sub, query);
        // finish frees the result before the same query is executed for the next row.
        query.finish();
        // A subreport with no rows adds no line. Otherwise it gives one line of "caption: item,
        // item".
        if (!items.isEmpty())
            lines << sub.caption + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    return lines;
}

void ReportRenderer::fetch(State& state, QSqlQuery& query) {
    // Reads a row only when none is held ahead and the result is not exhausted, so repeated calls
    // take each row exactly once.
    if (state.hasLookahead || state.exhausted) return;
    if (!query.next()) {
        state.exhausted = true;
        return;
    }
    ++state.fetched;
    state.lookahead.clear();
    const int n = query.record().count();
    state.lookahead.reserve(n);
    // The row is copied by position, in the order of the query's columns.
    for (int i = 0; i < n; ++i) state.lookahead << query.value(i);
    state.hasLookahead = true;
}

void ReportRenderer::produce(State& state, QSqlQuery& query) {
    fetch(state, query);
    const int levels = int(groupIndex_.size());
    const int columns = int(report_.columns.size());
    auto emptyTotals = [columns] {
        Totals t;
        t.sums = QList<qint64>(columns, 0);
        return t;
    };
    if (state.grand.sums.isEmpty()) state.grand = emptyTotals();
    // Closes levels from the innermost outwards down to level, queuing a footer with each level's
    // key and totals.
    auto closeTo = [&](int level) {
        while (state.openLevels > level) {
            --state.openLevels;
            Block footer{Block::Kind::GroupFooter,
                         state.openLevels,
                         state.keys.value(state.openLevels),
                         {},
                         state.groupTotals.value(state.openLevels)};
            state.pending.push_back(footer);
        }
    };
    // With no row left: footers for every open group, then the grand total if there were rows and
    // the template wants it, the empty-report block if there were none, and the closing lines.
    // After this, produce queues nothing more.
    if (!state.hasLookahead) {
        closeTo(0);
        if (state.grand.rows > 0 && report_.grandTotal)
            state.pending.push_back(Block{Block::Kind::GrandTotal, 0, {}, {}, state.grand});
        else if (state.grand.rows == 0)
            state.pending.push_back(Block{Block::Kind::Empty, 0, {}, {report_.emptyText}, {}});
        if (!closingLines_.isEmpty())
            state.pending.push_back(Block{Block::Kind::Closing, 0, {}, closingLines_, {}});
        state.finished = true;
        return;
    }
    const QVariantList row = state.lookahead;
    state.hasLookahead = false;
    int changed = state.openLevels;
    // Finds the outermost level whose key changed. Example with groups Region, Ward: rows (N, A)
    // then (N, B) give changed = 1, so the Ward footer is queued and a new Ward header follows,
    // while Region stays open.
    for (int level = 0; level < state.openLevels; ++level)
        if (row.value(groupIndex_.at(level)) != state.keys.value(level).value(0)) {
            changed = level;
            break;
        }
    closeTo(changed);
    while (state.keys.size() < levels) state.keys << QVariantList();
    while (state.groupTotals.size() < levels) state.groupTotals << emptyTotals();
    for (int level = state.openLevels; level < levels; ++level) {
        state.keys[level] = QVariantList{row.value(groupIndex_.at(level))};
        state.groupTotals[level] = emptyTotals();
        const QString header = FillPlaceholders(report_.groups.at(level).header, rowMap(row));
        state.pending.push_back(Block{Block::Kind::GroupHeader, level, {}, {header}, {}});
    }
    state.openLevels = levels;
    auto add = [&](Totals& totals) {
        ++totals.rows;
        // A count field adds its value rounded to a whole number. Without one each row counts 1.
        totals.count += countIndex_ < 0 ? 1 : qRound64(row.value(countIndex_).toDouble());
        for (int c = 0; c < columns; ++c)
            if (report_.columns.at(c).total)
                totals.sums[c] += hundredths(row.value(columnIndex_.at(c)));
    };
    add(state.grand);
    for (int level = 0; level < levels; ++level) add(state.groupTotals[level]);
    // The detail row is queued after any headers it opens, with its subreport lines and wrapped
    // band height computed now.
    state.pending.push_back(Block{Block::Kind::Detail, 0, row, sublines(row), {}, bandLines(row)});
}

bool ReportRenderer::nextBlock(State& state, QSqlQuery& query, Block& block) {
    // A new row is produced only when the queue is empty, so footers and headers already queued
    // keep their order.
    if (state.pending.empty() && !state.finished) produce(state, query);
    if (state.pending.empty()) return false;
    block = std::move(state.pending.front());
    state.pending.pop_front();
    return true;
}

double ReportRenderer::blockHeight(const Block& block) const {
    switch (block.kind) {
        case Block::Kind::Detail:
            // A detail band of two wrapped lines and one subline is 3 × 13.175 ≈ 39.5 points.
            return kLine * double(block.bandLines + block.lines.size());
        case Block::Kind::GroupHeader:
            return kLine * 1.4;
        case Block::Kind::GroupFooter:
        case Block::Kind::GrandTotal:
            return kLine * 1.5;
        case Block::Kind::Closing:
            return kLine * (0.5 + block.lines.size());
        case Block::Kind::Empty:
            return kLine * 3;
    }
    return kLine;
}

// With a null painter only the height is computed, so layout and painting find the same body top.
double ReportRenderer::paintHeader(QPainter* painter) const {
    const QSizeF page = pageSize();
    const double width = page.width() - 2 * kMargin;
    double y = kMargin;
    const double titleHeight = kTitleFont * 1.6;
    if (painter) {
        painter->setFont(pageFont(kTitleFont, true));
        painter->drawText(QRectF(kMargin, y, width, titleHeight),
                          Qt::AlignHCenter | Qt::AlignVCenter, info_.title);
    }
    y += titleHeight;
    if (painter) painter->setFont(pageFont(kBodyFont + 1));
    for (const QString& line : headingLines_) {
        if (painter)
            painter->drawText(QRectF(kMargin, y, width, kLine * 1.2),
                              Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += kLine * 1.2;
    }
    if (painter) {
        painter->setFont(pageFont(kBodyFont));
        painter->drawText(QRectF(kMargin, y, width, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("โรงพยาบาล: ") + info_.hospital);
        painter->drawText(QRectF(kMargin, y, width, kLine), Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("ปีบริการ: ") + info_.serviceYear);
    }
    y += kLine * 1.3;
    // A caption may be given on several lines ("\n"); the band is as tall as the
    // tallest, and shorter captions stand on its last lines.
    qsizetype captionLines = 1;
    // The tallest caption sets the band height: captions of one and three lines give kLine × 3.4.
    for (const ReportColumn& column : report_.columns)
        captionLines = qMax(captionLines, column.caption.count(QLatin1Char('\n')) + 1);
    const double band = kLine * (0.4 + double(captionLines));
    if (painter) {
        painter->setFont(pageFont(kBodyFont, true));
        painter->drawLine(QPointF(kMargin, y), QPointF(kMargin + width, y));
        const QList<QRectF> cells = cellRects(y + kLine * 0.2, kLine);
        for (int c = 0; c < report_.columns.size(); ++c) {
            const QStringList lines = report_.columns.at(c).caption.split(QLatin1Char('\n'));
            // Shorter captions are moved down so that they end on the band's last line.
            const double first = double(captionLines - lines.size());
            for (int l = 0; l < lines.size(); ++l)
                drawFitted(*painter, cells.at(c).translated(0, (first + l) * kLine), alignmentOf(c),
                           lines.at(l));
        }
        painter->drawLine(QPointF(kMargin, y + band), QPointF(kMargin + width, y + band));
    }
    return y + band + 2;
}

void ReportRenderer::paintFooter(QPainter* painter, int page) const {
    if (!painter) return;
    const QSizeF size = pageSize();
    const double width = size.width() - 2 * kMargin;
    const double y = size.height() - kMargin - kFooterHeight;
    painter->setFont(pageFont(kBodyFont));
    painter->drawLine(QPointF(kMargin, y), QPointF(kMargin + width, y));
    const QRectF line(kMargin, y + 2, width, kFooterHeight - 2);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("พิมพ์วันที่ ") + info_.printDate);
    painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                      QStringLiteral("หน้า %1 / %2")
                          .arg(page + 1)
                          .arg(laidOut_ ? QString::number(pageCount()) : QStringLiteral("…")));
}

QList<QRectF> ReportRenderer::cellRects(double top, double height) const {
    const double width = pageSize().width() - 2 * kMargin;
    double total = 0;
    for (const ReportColumn& column : report_.columns) total += column.width;
    QList<QRectF> cells;
    double x = kMargin;
    for (int c = 0; c < report_.columns.size(); ++c) {
        // Widths are shares of the printable width, so widths 1 and 3 on 540 points give 135 and
        // 405.
        const double w = width * report_.columns.at(c).width / total;
        // Text that follows a numeric column gets a 10-point left gap rather than 2, so a
        // right-aligned number does not run into it.
        const bool afterNumber = c > 0 && isNumeric(report_.columns.at(c - 1).format) &&
                                 !isNumeric(report_.columns.at(c).format);
        const double left = afterNumber ? kNumberGap : 2;
        cells << QRectF(x + left, top, w - left - 2, height);
        x += w;
    }
    return cells;
}

QString ReportRenderer::cellText(const QVariantList& row, int column) const {
    const ReportColumn& c = report_.columns.at(column);
    const QString text = FormatReportValue(row.value(columnIndex_.at(column)), c.format);
    // A value that formats to empty text is shown as the column's whenEmpty text.
    return text.isEmpty() ? c.whenEmpty : text;
}

int ReportRenderer::bandLines(const QVariantList& row) const {
    int lines = 1;
    const QFont font = pageFont(kBodyFont);
    QList<QRectF> cells;
    for (int c = 0; c < report_.columns.size(); ++c) {
        if (!report_.columns.at(c).wrap) continue;
        // Cell rectangles are computed only when some column wraps. A row with no wrapping columns
        // has one band line.
        if (cells.isEmpty()) cells = cellRects(0, kLine);
        lines = qMax(lines, int(wrappedLines(cellText(row, c), font, cells.at(c).width()).size()));
    }
    return lines;
}

Qt::Alignment ReportRenderer::alignmentOf(int column) const {
    return isNumeric(report_.columns.at(column).format) ? Qt::AlignRight : Qt::AlignLeft;
}

void ReportRenderer::paintBlock(QPainter& painter, const Block& block, double y) const {
    const double width = pageSize().width() - 2 * kMargin;
    switch (block.kind) {
        case Block::Kind::Detail: {
            painter.setFont(pageFont(kBodyFont));
            const QList<QRectF> cells = cellRects(y, kLine);
            for (int c = 0; c < report_.columns.size(); ++c) {
                const QString text = cellText(block.row, c);
                const QStringList lines =
                    report_.columns.at(c).wrap
                        ? wrappedLines(text, painter.font(), cells.at(c).width())
                        : QStringList{text};
                // A single line may shrink to fit. Lines of a wrapped cell keep full size and are
                // cut with an ellipsis only if still too wide.
                if (lines.size() == 1) {
                    drawFitted(painter, cells.at(c), alignmentOf(c), text);
                    continue;
                }
                const QFontMetricsF cellMetrics(painter.font());
                for (int l = 0; l < lines.size(); ++l)
                    painter.drawText(
                        cells.at(c).translated(0, l * kLine), alignmentOf(c) | Qt::AlignVCenter,
                        cellMetrics.elidedText(lines.at(l), Qt::ElideRight, cells.at(c).width()));
            }
            // Sublines use a smaller font, indented under the row and cut at the right margin.
            painter.setFont(pageFont(kBodyFont - 0.5));
            const QFontMetricsF metrics(painter.font());
            double sy = y + kLine * block.bandLines;
            for (const QString& line : block.lines) {
                painter.drawText(QRectF(kMargin + kSubIndent, sy, width - kSubIndent, kLine),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 metrics.elidedText(line, Qt::ElideRight, width - kSubIndent));
                sy += kLine;
            }
            break;
        }
        case Block::Kind::GroupHeader:
            painter.setFont(pageFont(kBodyFont + 0.5, true));
            painter.drawText(QRectF(kMargin, y + kLine * 0.2, width, kLine),
                             Qt::AlignLeft | Qt::AlignVCenter, block.lines.value(0));
            break;
        case Block::Kind::GroupFooter:
        case Block::Kind::GrandTotal: {
            const bool grand = block.kind == Block::Kind::GrandTotal;
            painter.drawLine(QPointF(kMargin, y + 1), QPointF(kMargin + width, y + 1));
            const QString label =
                (grand ? QStringLiteral("รวมทั้งสิ้น %1 รายการ") : QStringLiteral("รวม %1 รายการ"))
                    .arg(QLocale(QLocale::English).toString(block.totals.count));
            painter.setFont(pageFont(kBodyFont, true));
            const QList<QRectF> cells = cellRects(y + kLine * 0.2, kLine);
            // The label takes the room left of the first total.
            double labelRight = kMargin + width / 2;
            // Walking from the last column to the first leaves labelRight at the leftmost total
            // column. With no total column the label reaches the middle of the page.
            for (int c = report_.columns.size() - 1; c >= 0; --c)
                if (report_.columns.at(c).total) labelRight = cells.at(c).left() - 4;
            for (int c = 0; c < report_.columns.size(); ++c)
                if (report_.columns.at(c).total)
                    drawFitted(painter, cells.at(c), Qt::AlignRight,
                               totalText(block.totals.sums.value(c), report_.columns.at(c).format));
            drawFitted(painter,
                       QRectF(kMargin + 2, cells.value(0).top(),
                              qMax(labelRight - kMargin - 2, kMinLabelWidth), kLine),
                       Qt::AlignLeft, label);
            break;
        }
        case Block::Kind::Closing: {
            painter.setFont(pageFont(kBodyFont + 0.5));
            double ly = y + kLine * 0.5;
            for (const QString& line : block.lines) {
                painter.drawText(QRectF(kMargin, ly, width, kLine),
                                 Qt::AlignLeft | Qt::AlignVCenter, line);
                ly += kLine;
            }
            break;
        }
        case Block::Kind::Empty:
            painter.setFont(pageFont(kBodyFont + 2, true));
            painter.drawText(QRectF(kMargin, y + kLine, width, kLine * 1.5),
                             Qt::AlignHCenter | Qt::AlignVCenter, block.lines.value(0));
            break;
    }
}

// The height of the totals that close the groups (and the report) right after
// the next block: they stay on the page of the row they follow.
double ReportRenderer::closingTotalsHeight(State& state, QSqlQuery& query) {
    while (state.pending.empty() && !state.finished) produce(state, query);
    double height = 0;
    for (const Block& next : state.pending) {
        if (next.kind != Block::Kind::GroupFooter && next.kind != Block::Kind::GrandTotal) break;
        height += blockHeight(next);
    }
    return height;
}

bool ReportRenderer::runPage(QPainter* painter, State& state, QSqlQuery& query, int page) {
    // The header is computed on every page, even while laying out, since it fixes where the body
    // starts.
    double y = paintHeader(painter);
    const double bottom = pageSize().height() - kMargin - kFooterHeight - 2;
    // Groups still open from the previous page are repeated at the top with "(ต่อ)" appended.
    for (int level = 0; level < state.openHeadings.size(); ++level) {
        const Block continued{Block::Kind::GroupHeader,
                              level,
                              {},
                              {state.openHeadings.at(level) + QStringLiteral(" (ต่อ)")},
                              {}};
        if (painter) paintBlock(*painter, continued, y);
        y += blockHeight(continued);
    }
    bool any = false;
    Block block;
    while (nextBlock(state, query, block)) {
        double need = blockHeight(block);
        // A group header needs room for one more line, so it never stands alone at the foot of a
        // page.
        if (block.kind == Block::Kind::GroupHeader) need += kLine;  // never alone at a page's foot
        // A detail row needs room for the totals that follow it, so a group's last row and its
        // footer stay on the same page.
        if (block.kind == Block::Kind::Detail) need += closingTotalsHeight(state, query);
        // The first block is placed even if it does not fit, so a block taller than a page cannot
        // stop layout from advancing.
        if (any && y + need > bottom) {
            // A block that does not fit goes back to the front of the queue and starts the next
            // page.
            state.pending.push_front(std::move(block));
            break;
        }
        if (painter) paintBlock(*painter, block, y);
        y += blockHeight(block);
        any = true;
        if (block.kind == Block::Kind::GroupHeader) {
            // A header replaces the headings at its level and deeper. A footer removes its own
            // level, so only the groups still open continue onto the next page.
            state.openHeadings = state.openHeadings.mid(0, block.level);
            state.openHeadings << block.lines.value(0);
        } else if (block.kind == Block::Kind::GroupFooter) {
            state.openHeadings = state.openHeadings.mid(0, block.level);
        }
    }
    paintFooter(painter, page);
    // Returns true while rows or queued blocks remain, that is, while another page is needed.
    return !(state.finished && state.pending.empty());
}

void ReportRenderer::layout() {
    // Batches of 1 << 20 pages; the loop ends when layoutSome reports no more pages.
    while (layoutSome(1 << 20)) {
    }
}

bool ReportRenderer::layoutSome(int pages) {
    if (laidOut_) return false;
    // The first call opens the query used for layout and starts a fresh State. Later calls
    // continue from where they stopped.
    if (!layoutQuery_) {
        pageStarts_.clear();
        layoutQuery_ = std::make_unique<QSqlQuery>(db_);
        openQuery(*layoutQuery_);
        layoutState_ = std::make_unique<State>();
    }
    for (int n = 0; n < pages; ++n) {
        // The State is copied before the page runs, so pageStarts_ holds exactly what paintPage
        // needs to replay that page.
        pageStarts_.push_back(*layoutState_);
        if (!runPage(nullptr, *layoutState_, *layoutQuery_, int(pageStarts_.size()) - 1)) {
            // When the last page is done, the row count is recorded and the layout query and state
            // are released. Later calls then return false at once.
            rowCount_ = layoutState_->grand.rows;
            laidOut_ = true;
            layoutQuery_.reset();
            layoutState_.reset();
            return false;
        }
    }
    return true;
}

void ReportRenderer::layoutThrough(int page) {
    while (!laidOut_ && pageCount() <= page) layoutSome(1);
}

void ReportRenderer::paintPage(QPainter& painter, int page) {
    layoutThrough(page);
    // A page outside the pages laid out is not painted.
    if (page < 0 || page >= pageCount()) return;
    State state = pageStarts_.at(size_t(page));
    QSqlQuery query(db_);
    openQuery(query);
    // The query is reopened and the rows consumed before this page are skipped. A row the saved
    // State holds ahead is among them, so painting resumes after it.
    for (qint64 i = 0; i < state.fetched; ++i)
        if (!query.next()) break;
    // The painter's state is saved and restored so the caller's settings survive the page.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    runPage(&painter, state, query, page);
    painter.restore();
}

void ReportRenderer::setUpDevice(QPagedPaintDevice& device) const {
    device.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4),
        report_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

void ReportRenderer::paintAll(QPagedPaintDevice& device) {
    // Layout is completed first, so footers can print the final page count.
    if (!laidOut_) layout();
    setUpDevice(device);
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportTemplateError(QStringLiteral("The report cannot be sent to its output."));
    // Scales page points to device units: at 1200 dpi, one point is 1200 / 72 ≈ 16.7 device units.
    const double scale = device.logicalDpiX() / 72.0;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QSqlQuery query(db_);
    openQuery(query);
    State state;
    // One query and State run through all pages in order, repeating the breaks layout found.
    for (int page = 0; page < pageCount(); ++page) {
        if (page > 0) device.newPage();
        runPage(&painter, state, query, page);
    }
    painter.end();
}

ReportPageInfo PageInfoFor(const ReportRequest& request, const QSqlDatabase& db) {
    const SharedState& s = state();
    ReportPageInfo info;
    info.title = request.title;
    info.serviceYear = s.CurrentServiceYear;
    // Falls back to the system date when the shared state holds no valid date.
    info.printDate = ShortDateText(s.Today.isValid() ? s.Today : QDate::currentDate());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.prepare(
            QStringLiteral("SELECT FullName FROM SubHospital WHERE SubHospitalCode = ?"))) {
        query.addBindValue(s.ThisSubHospitalCode);
        // If the hospital lookup fails or finds no row, the hospital name stays empty. A
        // HospitalName column from a heading query can still replace it.
        if (query.exec() && query.next()) info.hospital = query.value(0).toString();
    }
    return info;
}

}  // namespace vx
