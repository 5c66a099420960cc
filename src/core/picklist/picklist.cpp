/*
 * Runs one pick list call. It resolves the connection and checks the open privilege. Then it
 * publishes the query, field names and captions in shared globals and exchange slots, opens
 * FrmEditPopUp over them and waits for the window to close. The window's closing word becomes the
 * result, and on OK or EDIT the current row's values are copied into the caller's row.
 */
#include "core/picklist/picklist.h"

#include "core/dispatch/privileges.h"
#include "core/pickers/busywindows.h"
#include "core/picklist/frmeditpopup.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QWidget>

namespace vx {

QString PickListSql;
QStringList PickListCaptions;
QStringList PickListFieldNames;

namespace {

// The wide sizes are asked for one call at a time: whatever way the call ends,
// the next list does not inherit them.
class PopupContextReset {
public:
    PopupContextReset() = default;
    ~PopupContextReset() {
        // Only these two contexts are cleared; any other context stays for the next call.
        QString& context = state().PopupContext;
        if (context == QLatin1String("HospitalList") || context == QLatin1String("EditOutpatient"))
            context.clear();
    }
    PopupContextReset(const PopupContextReset&) = delete;
    PopupContextReset& operator=(const PopupContextReset&) = delete;
};

QSqlDatabase connectionFor(const QString& connectionText) {
    if (connectionText.isEmpty()) return DataConnection();
    // An unknown connection name gives a default-constructed, invalid QSqlDatabase; a known one is
    // fetched without being opened.
    if (!QSqlDatabase::contains(connectionText)) return {};
    return QSqlDatabase::database(connectionText, false);
}

QVariantList captionsForSlot(const QList<QStringList>& captions) {
    QVariantList list;
    for (const QStringList& pair : captions) list.append(pair);
    return list;
}

void reportUnopenedList(const QString& error) {
    ShowMessage(BoxOk, QStringLiteral("The list cannot be opened.\n") + error,
                QStringLiteral("ไม่สามารถเปิดรายการได้\n") + error, QStringLiteral("MESSAGE"));
}

void copyRow(const QVariantList& values, QVariantList& row) {
    // row only grows. With five entries and three values, the first three are replaced and the
    // last two stay.
    if (row.size() < values.size()) row.resize(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        row[i] = values.at(i).isNull() ? QVariant(QStringLiteral("")) : values.at(i);
}

}  // namespace

QString ShowPickList(bool allowNewEdit, const QString& sql, const QStringList& fieldNames,
                     QVariantList& row, const QList<QStringList>& captions, bool showHeaders,
                     int lastColumn, double left, double top, const QString& privilegeKey,
                     const QString& /*searchText*/, const QString& connectionText) {
    const QSqlDatabase db = connectionFor(connectionText);
    BusyWindows busy;
    // Both guards are built before the privilege check, so the context is reset after a refusal or
    // a thrown failure as well.
    PopupContextReset contextReset;
    if (!CheckPrivilege(privilegeKey, LevelOpen)) return kPickCancel;

    // These are set before the window opens, because placeAndOpen runs PickListSql.
    PickListSql = sql;
    PickListFieldNames.clear();
    ExchangeSlot(1) = fieldNames;
    ExchangeSlot(2) = captionsForSlot(captions);

    FrmEditPopUp window(QApplication::activeWindow());
    QString error;
    if (!window.placeAndOpen(db, showHeaders, allowNewEdit, left, top, &error)) {
        reportUnopenedList(error);
        return kPickCancel;
    }
    // A LanguageFlag of 0 picks the English caption and any other value picks the Thai one. A
    // missing column or pair gives a null text through value.
    const int language = state().LanguageFlag == 0 ? 0 : 1;
    PickListCaptions.clear();
    for (int i = 0; i <= lastColumn; ++i)
        PickListCaptions.append(captions.value(i).value(language));

    Prompt::execDialog(&window);
    // A window closed without a word counts as CANCEL.
    const QString result = window.closingWord().isEmpty() ? kPickCancel : window.closingWord();
    if (result == kPickOk || result == kPickEdit) copyRow(window.currentRowValues(), row);
    return result;
}

}  // namespace vx
