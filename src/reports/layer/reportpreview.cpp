/*
 * Shows a prepared report's pages in a scrolling, maximised dialog. ReportPageView is one tall
 * widget with the laid-out pages stacked under one another, separated by a gap. Its paint event
 * works out which pages the exposed rectangle crosses and draws each one from a small cache of
 * page images, asking the renderer to paint any page not in the cache. ReportPreviewDialog owns
 * the PreparedReport and puts the view in a scroll area with zoom, page-label and close controls.
 * It lays pages out in batches from the event loop and calls pagesGrew after each batch, so the
 * view grows and the label's page count keeps up.
 */
#include "reports/layer/reportpreview.h"

#include "reports/layer/reportoutput.h"

#include "core/ui/prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vx {

namespace {

// Pixels of dark background around each page; also the left offset and the top offset of the first
// page.
constexpr int kGap = 12;
// At most this many page images are cached. The oldest one inserted is dropped first, and a cache
// hit does not count as a new use.
constexpr int kKeptPages = 6;

}  // namespace

ReportPageView::ReportPageView(PreparedReport& report, QWidget* parent)
    : QWidget(parent), report_(report) {
    setObjectName(QStringLiteral("ReportPages"));
    // paintEvent fills its whole exposed rectangle itself, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Gives the widget its size at the starting zoom of 1.25. Without this call it would have no
    // size until the first layout batch.
    setZoom(zoom_);
}

// At zoom 1.25, a portrait A4 height of about 842 points gives 842 × 4/3 × 1.25 ≈ 1403 pixels.
QSize ReportPageView::pagePixels() const {
    const QSizeF points = report_.renderer().pageSize();
    // A point is 1/72 inch; the screen shows 96 pixels an inch at zoom 1.
    return (points * (96.0 / 72.0) * zoom_).toSize();
}

int ReportPageView::pageStride() const {
    // Distance from the top of one page to the top of the next: a page's height plus one gap (1403
    // + 12 = 1415 at zoom 1.25).
    return pagePixels().height() + kGap;
}

void ReportPageView::setZoom(double zoom) {
    // Cached images were painted at the old scale, so they are all dropped. pagesGrew then resizes
    // the view for the new page size.
    zoom_ = qBound(0.25, zoom, 4.0);
    kept_.clear();
    keptOrder_.clear();
    pagesGrew();
}

void ReportPageView::pagesGrew() {
    const ReportRenderer& renderer = report_.renderer();
    // Pages painted before layout finished show "…" in place of the page count. Once the renderer
    // reports it is laid out, the cache is cleared a single time so those pages are painted again
    // with the count.
    if (renderer.isLaidOut() && keptBeforeLastPage_) {
        kept_.clear();
        keptOrder_.clear();
        keptBeforeLastPage_ = false;
    }
    const QSize page = pagePixels();
    // Leaves room for at least one page while nothing is laid out yet. The width fits one page
    // with a gap on each side.
    setFixedSize(page.width() + 2 * kGap, kGap + qMax(1, renderer.pageCount()) * pageStride());
    update();
}

int ReportPageView::pageAt(int y) const {
    // Example at stride 1415: y = 1500 gives (1500 − 12) / 1415 = 1, the second page. The result
    // is clamped to existing pages, and a y inside the top gap maps to page 0.
    return qBound(0, (y - kGap) / pageStride(), qMax(0, report_.renderer().pageCount() - 1));
}

QImage ReportPageView::pageImage(int page) {
    const auto found = kept_.constFind(page);
    if (found != kept_.cend()) return found.value();
    // The image is made at device pixels and tagged with the ratio, so it stays sharp on
    // high-density screens but is drawn at its logical size.
    const qreal ratio = devicePixelRatioF();
    QImage image(pagePixels() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Maps the renderer's page points to logical pixels, matching pagePixels.
    const double scale = zoom_ * 96.0 / 72.0;
    painter.scale(scale, scale);
    report_.renderer().paintPage(painter, page);
    painter.end();
    // Marks that a cached page may carry the "…" page count, so pagesGrew knows to repaint it
    // later.
    if (!report_.renderer().isLaidOut()) keptBeforeLastPage_ = true;
    ++pagesPainted_;
    kept_.insert(page, image);
    keptOrder_.append(page);
    while (keptOrder_.size() > kKeptPages) kept_.remove(keptOrder_.takeFirst());
    return image;
}

void ReportPageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    // With no pages laid out yet there is nothing but the background to show.
    if (report_.renderer().pageCount() == 0) return;
    // Only the pages crossing the exposed rectangle are drawn, so scrolling paints at most the one
    // or two pages coming into view.
    const int first = pageAt(event->rect().top());
    const int last = pageAt(event->rect().bottom());
    for (int page = first; page <= last; ++page) {
        const QPoint at(kGap, kGap + page * pageStride());
        painter.drawImage(at, pageImage(page));
    }
}

ReportPreviewDialog::ReportPreviewDialog(std::unique_ptr<PreparedReport> report,
                                         const QString& title, QWidget* parent)
    : QDialog(parent), report_(std::move(report)) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(title);
    // Adds the minimise and maximise buttons that a dialog lacks by default.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* zoomOut = new QPushButton(QStringLiteral("−"));
    zoomOut->setObjectName(QStringLiteral("ZoomOut"));
    auto* zoomIn = new QPushButton(QStringLiteral("+"));
    zoomIn->setObjectName(QStringLiteral("ZoomIn"));
    pageLabel_ = new QLabel;
    pageLabel_->setObjectName(QStringLiteral("PageLabel"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("ClosePreview"));
    bar->addWidget(zoomOut);
    bar->addWidget(zoomIn);
    bar->addWidget(pageLabel_);
    bar->addStretch();
    bar->addWidget(close);
    layout->addLayout(bar);
    // The view keeps a reference to the report owned by report_.
    view_ = new ReportPageView(*report_);
    scroll_ = new QScrollArea;
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scroll_);
    // Each press scales the zoom by 1.25. setZoom clamps the result, so repeated presses stop at 4
    // (zoom in) or 0.25 (zoom out).
    connect(zoomIn, &QPushButton::clicked, this, [this] {
        view_->setZoom(view_->zoom() * 1.25);
        updatePageLabel();
    });
    connect(zoomOut, &QPushButton::clicked, this, [this] {
        view_->setZoom(view_->zoom() / 1.25);
        updatePageLabel();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Keeps the "page n / count" label following the scroll position.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { updatePageLabel(); });
    updatePageLabel();
    // Where no window manager maximises it, the window takes the screen itself.
    if (const QScreen* where = screen()) setGeometry(where->availableGeometry());
    // Asks the window system to maximise the window as well, after the geometry has been set to
    // the screen's available area.
    setWindowState(Qt::WindowMaximized);
    // The rest of the pages are laid out while the first ones are already shown.
    QTimer::singleShot(0, this, &ReportPreviewDialog::layOutMore);
}

void ReportPreviewDialog::layOutMore() {
    ReportRenderer& renderer = report_->renderer();
    bool more = false;
    try {
        // Lays out 20 pages per turn of the event loop, so the window stays responsive on long
        // reports. The call returns whether pages remain.
        more = renderer.layoutSome(20);
    } catch (const ReportTemplateError& error) {
        // A failure is reported once and no further batch is scheduled. Pages laid out so far
        // remain viewable.
        PlatformMessageBox(ReportFailureText(error), QString(), QStringLiteral("critical"));
        return;
    }
    view_->pagesGrew();
    updatePageLabel();
    // Schedules the next batch only while the renderer has more to lay out.
    if (more) QTimer::singleShot(0, this, &ReportPreviewDialog::layOutMore);
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

bool ReportPreviewDialog::allPagesLaidOut() const {
    return report_->renderer().isLaidOut();
}

int ReportPreviewDialog::pageCount() const {
    return report_->renderer().pageCount();
}

void ReportPreviewDialog::updatePageLabel() {
    // Takes the page at the top edge of the visible area. The "…" suffix marks a count that is
    // still growing.
    const int page = view_->pageAt(scroll_->verticalScrollBar()->value() + 1);
    const bool all = report_->renderer().isLaidOut();
    pageLabel_->setText(QStringLiteral("หน้า %1 / %2%3")
                            .arg(page + 1)
                            .arg(pageCount())
                            .arg(all ? QString() : QStringLiteral("…")));
}

}  // namespace vx
