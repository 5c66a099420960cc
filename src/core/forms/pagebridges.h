#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <utility>

class QWidget;

namespace vx {

class RecordWindow;

// The focus bridges at the boundaries of a record window's pages: a bridge
// takes the focus between a page's last field and the next page's first. From
// the last field the next page opens on its first field; from anywhere else a
// bridge of its own sends the focus back to the last field of the page before.
class PageBridges : public QObject {
public:
    explicit PageBridges(RecordWindow* window);

    // A bridge of its own on page, between the fields last and first.
    QWidget* add(QWidget* page, const QString& name, int last, int first);
    // A bridge built elsewhere (a grid's, after its last cell); from anywhere
    // but last it leaves the focus to its owner.
    void watch(QWidget* bridge, int last, int first);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecordWindow* window_;
    QHash<QWidget*, std::pair<int, int>> bridges_;  // last and first field
    QSet<QWidget*> own_;
};

}  // namespace vx
