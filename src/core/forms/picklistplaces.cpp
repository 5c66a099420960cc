/*
 * Places and opens the program's pick lists. ToolbarListPlace turns a window's toolbar position
 * into twips just below it. ChooseStoredRecord opens a record list at that place and turns its
 * answer into true or false, and ShowHospitalPickList opens the main or network hospital list
 * below a button. Both lists get their position in twips and the FormTemp privilege key.
 */
#include "core/forms/picklistplaces.h"

#include "core/dispatch/privileges.h"
#include "core/forms/recordwindow.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/windowhelpers.h"

#include <QToolBar>

namespace vx {

namespace {

// Any table but Main reads SubHospital. Both queries return code, name, type and regiment
// description in the order of the field names ShowHospitalPickList passes, and the LEFT JOIN keeps
// hospitals that have no regiment row.
QString hospitalListSql(HospitalTable table) {
    if (table == HospitalTable::Main)
        return QStringLiteral(
            "select MainHospital.MainHospitalCode, MainHospital.FullName, "
            "MainHospital.HospitalType, Regiment.Description from MainHospital "
            "left join Regiment on MainHospital.RegimentCode = Regiment.RegimentCode");
    return QStringLiteral(
        "select SubHospital.SubHospitalCode, SubHospital.FullName, "
        "SubHospital.HospitalType, Regiment.Description from SubHospital "
        "left join Regiment on SubHospital.RegimentCode = Regiment.RegimentCode");
}

}  // namespace

QPointF ToolbarListPlace(const RecordWindow* window) {
    const QPoint toolbar = window->toolbarMenu()->pos();
    // The toolbar's pixel position, taken 500 twips below its top, goes through PopupLeft and
    // PopupTop and is then multiplied by kTwipsPerPixel to give twips.
    return {double(PopupLeft(window, toolbar.x())) * kTwipsPerPixel,
            double(PopupTop(window, toolbar.y() + TwipsToPixels(500))) * kTwipsPerPixel};
}

bool ChooseStoredRecord(const RecordWindow* window, const QString& sql, const QStringList& fields,
                        QVariantList& row, const QList<QStringList>& captions, int lastColumn,
                        const QString& caption) {
    const QPointF place = ToolbarListPlace(window);
    QString result;
    try {
        result = ShowPickList(false, sql, fields, row, captions, true, lastColumn, place.x(),
                              place.y(), QStringLiteral("FormTemp"), QString());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, caption);
        return false;
    }
    // The answer is upper-cased before the comparison, so any letter case of the OK answer counts
    // as a choice.
    return result.toUpper() == kPickOk;
}

QString ShowHospitalPickList(HospitalTable table, const QWidget* button, QVariantList& row,
                             const QString& searchText) {
    // row is reset to four empty strings, one per column, before the list fills it. No
    // PrivilegeError is caught here.
    row = {QString(), QString(), QString(), QString()};
    const QString code = table == HospitalTable::Main ? QStringLiteral("MainHospitalCode")
                                                      : QStringLiteral("SubHospitalCode");
    return ShowPickList(false, hospitalListSql(table),
                        {code, QStringLiteral("FullName"), QStringLiteral("HospitalType"),
                         QStringLiteral("Description")},
                        row,
                        {{QStringLiteral("Hospital Code"), QStringLiteral("รหัส")},
                         {QStringLiteral("Hospital Name"), QStringLiteral("ชื่อโรงพยาบาล")},
                         {QStringLiteral("Hospital Type"), QStringLiteral("ประเภท")},
                         {QStringLiteral("Regiment"), QStringLiteral("สังกัด")}},
                        true, 3, PopupLeftTwips(button), PopupTopTwips(button),
                        QStringLiteral("FormTemp"), searchText);
}

}  // namespace vx
