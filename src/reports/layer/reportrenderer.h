#pragma once

#include "core/files/reporthandoff.h"
#include "reports/layer/reporttemplate.h"

#include <QRectF>
#include <QSizeF>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <deque>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QSqlQuery;

namespace vx {

// What the header and footer of every page show besides the template's own lines.
struct ReportPageInfo {
    QString title;
    QString hospital;
    QString serviceYear;
    QString printDate;  // short date in the era shown
};

// Lays a report out into A4 pages and paints them with QPainter, so that the
// preview, the printer and a PDF file show the same pages. Coordinates are
// points (1/72 inch) from the page's top left corner.
//
// layout() reads the query once, without painting, and keeps for each page only
// where it starts (the row reached, the open groups, the running totals), so
// memory does not grow with the rows (on the database server the driver holds
// each result whole); paintPage() reads the query again from
// that row on. Painting every page in order (paintAll) reads it once more. The
// preview lays pages out a few at a time (layoutSome), so its first page shows
// before the last is known; until then a footer says "page x / …".
class ReportRenderer {
public:
    // Throws ReportTemplateError when the query cannot be run.
    ReportRenderer(const ReportTemplate& report, const ReportRequest& request, QSqlDatabase db,
                   const ReportPageInfo& info);
    ~ReportRenderer();
    ReportRenderer(const ReportRenderer&) = delete;
    ReportRenderer& operator=(const ReportRenderer&) = delete;

    // Lays out every page.
    void layout();
    // Lays out up to pages further pages; false once the last page is laid out.
    bool layoutSome(int pages);
    // Lays out the pages up to page (or all there are).
    void layoutThrough(int page);
    bool isLaidOut() const { return laidOut_; }
    // The pages laid out so far (all of them once isLaidOut()).
    int pageCount() const;
    QSizeF pageSize() const;  // points
    bool landscape() const { return report_.landscape; }
    qint64 rowCount() const { return rowCount_; }

    // painter's coordinates must be points from the page's top left corner.
    void paintPage(QPainter& painter, int page);
    // Sets the device's page (A4, orientation, no margins) and paints every page.
    // Throws ReportTemplateError when the device cannot be painted on.
    void paintAll(QPagedPaintDevice& device);
    // Prepares a device for this report's pages (A4, orientation, no margins).
    void setUpDevice(QPagedPaintDevice& device) const;

    // The SQL the report runs and the values bound to it (for tests and benchmarks).
    const QString& sql() const { return sql_; }
    const QVariantMap& bindings() const { return bindings_; }

    struct Totals {
        qint64 rows = 0;
        qint64 count = 0;  // what "รวม N รายการ" says: the rows, or the count field's sum
        QList<qint64> sums;  // hundredths, per column
    };
    struct Block;
    struct State;

private:
    void prepareSql(const ReportRequest& request);
    void openQuery(QSqlQuery& query) const;
    bool nextBlock(State& state, QSqlQuery& query, Block& block);
    void fetch(State& state, QSqlQuery& query);
    void produce(State& state, QSqlQuery& query);
    bool runPage(QPainter* painter, State& state, QSqlQuery& query, int page);
    double closingTotalsHeight(State& state, QSqlQuery& query);
    double paintHeader(QPainter* painter) const;
    void paintFooter(QPainter* painter, int page) const;
    void paintBlock(QPainter& painter, const Block& block, double y) const;
    // Where the columns' texts go on a band from top, left to right.
    QList<QRectF> cellRects(double top, double height) const;
    Qt::Alignment alignmentOf(int column) const;
    // The text a column prints for a row.
    QString cellText(const QVariantList& row, int column) const;
    // How many lines the row's wrapping columns need.
    int bandLines(const QVariantList& row) const;
    QStringList sublines(const QVariantList& row);
    static QString subreportItem(const ReportSubreport& sub, const QSqlQuery& query);
    QVariantMap rowMap(const QVariantList& row) const;
    double blockHeight(const Block& block) const;

    ReportTemplate report_;
    QSqlDatabase db_;
    ReportPageInfo info_;
    QString sql_;
    QVariantMap bindings_;
    QVariantMap parameters_;
    QStringList headingLines_;
    QStringList closingLines_;
    QStringList fieldNames_;
    QList<int> columnIndex_;
    QList<int> groupIndex_;
    int countIndex_ = -1;
    std::vector<std::unique_ptr<QSqlQuery>> subqueries_;
    std::vector<State> pageStarts_;
    std::unique_ptr<QSqlQuery> layoutQuery_;
    std::unique_ptr<State> layoutState_;
    qint64 rowCount_ = 0;
    bool laidOut_ = false;
};

// The header facts of the open year: the hospital of this installation (read
// from the report's data when it has the hospital table), the service year and
// today in the era shown.
ReportPageInfo PageInfoFor(const ReportRequest& request, const QSqlDatabase& db);

}  // namespace vx
