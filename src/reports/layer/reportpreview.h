#pragma once

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;

namespace vx {

class PreparedReport;

// The pages of a report one under another; a page is painted only when it is
// scrolled into view, and the last few painted pages are kept.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    ReportPageView(PreparedReport& report, QWidget* parent = nullptr);
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    int pageAt(int y) const;
    // Fits the view to the pages laid out so far; the pages painted before the
    // last was laid out are painted again (their footers now know the count).
    void pagesGrew();
    int pagesPainted() const { return pagesPainted_; }
    // The page as the view shows it (painted when not yet kept).
    QImage pageImage(int page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize pagePixels() const;
    int pageStride() const;

    PreparedReport& report_;
    double zoom_ = 1.25;
    QMap<int, QImage> kept_;
    bool keptBeforeLastPage_ = false;
    QList<int> keptOrder_;
    int pagesPainted_ = 0;
};

// The preview window of the runner: maximised, titled by the report's title.
class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ReportPreviewDialog(std::unique_ptr<PreparedReport> report, const QString& title,
                        QWidget* parent = nullptr);
    ~ReportPreviewDialog() override;
    ReportPageView* pageView() const { return view_; }
    int pageCount() const;
    bool allPagesLaidOut() const;

private:
    void updatePageLabel();
    void layOutMore();

    std::unique_ptr<PreparedReport> report_;
    ReportPageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* pageLabel_ = nullptr;
};

}  // namespace vx
