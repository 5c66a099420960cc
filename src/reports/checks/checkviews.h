#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vx {

// One incomplete-data check: its option button, the view of the open year that
// lists its records and the template that prints them.
struct IncompleteCheck {
    int option = 0;
    QString view;
    QString templateName;
    QString caption;
    bool visible = true;
};

// The twelve checks in the order their views are created.
const QList<IncompleteCheck>& IncompleteChecks();
// The check of an option button (nullptr for an unknown one).
const IncompleteCheck* IncompleteCheckOfOption(int option);
// The SELECT a check view is defined by (empty for an unknown view).
QString IncompleteViewSql(const QString& view);
// Creates each missing check view on the connection; an existing view of the
// name stays as it is. Failures are told per view and the next view is tried.
// Returns the names of the views created.
QStringList CreateMissingCheckViews(const QSqlDatabase& connection);

}  // namespace vx
