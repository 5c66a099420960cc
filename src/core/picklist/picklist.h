#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vx {

// How the list was closed.
inline const QString kPickOk = QStringLiteral("OK");
inline const QString kPickEdit = QStringLiteral("EDIT");
inline const QString kPickNew = QStringLiteral("NEW");
inline const QString kPickCancel = QStringLiteral("CANCEL");

// State of the pick list, kept between calls and rewritten by each call.
extern QString PickListSql;
// Caption of each column in the language of the call; a null text takes the
// column's field name at the column layout.
extern QStringList PickListCaptions;
extern QStringList PickListFieldNames;

// Shows the pick list over the rows of sql and tells how it was closed.
// captions[i] holds column i's caption in English (index 0) and Thai (index 1).
// On "OK" and "EDIT" row receives the chosen row's values, a null as empty text
// (row grows when it is too short); otherwise it is left as it was. left and top
// are twips on the screen. The user needs level 1 of privilegeKey; a refusal
// gives "CANCEL" without a window. searchText is not used. connectionText empty
// means the open year's database (DataConnection); otherwise it names an
// existing, open QSqlDatabase connection. When the query cannot be opened the
// user is told and the result is "CANCEL". A failure while checking the
// privilege (PrivilegeError) reaches the caller.
QString ShowPickList(bool allowNewEdit, const QString& sql, const QStringList& fieldNames,
                     QVariantList& row, const QList<QStringList>& captions, bool showHeaders,
                     int lastColumn, double left, double top, const QString& privilegeKey,
                     const QString& searchText, const QString& connectionText = QString());

}  // namespace vx
