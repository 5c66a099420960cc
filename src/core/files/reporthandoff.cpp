#include "core/files/reporthandoff.h"

#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "reports/frmreports.h"

#include <QApplication>

#include <memory>

namespace vx {

bool IsList(const QVariant& value) {
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

QVariantList AsList(const QVariant& value) {
    if (IsList(value)) return value.toList();
    return QVariantList{value};
}

namespace {

QVariant listSlot(const QVariant& value) {
    return IsList(value) ? value : QVariant(AsList(value));
}

}  // namespace

void RunReport(const QString& title, const QString& report, const QString& connection,
               const QVariant& dataFiles, const QString& selection, const QVariant& formulas,
               const QVariant& sortFields, const QVariant& subreports) {
    ExchangeSlot(1) = QVariantList{report, connection, selection};
    ExchangeSlot(2) = listSlot(dataFiles);
    ExchangeSlot(3) = listSlot(formulas);
    ExchangeSlot(4) = listSlot(sortFields);
    ExchangeSlot(5) = subreports.isValid() ? listSlot(subreports) : QVariant(QVariantList());

    auto dialog = std::make_unique<frmReports>(QApplication::activeWindow());
    dialog->setTitleText(title);
    dialog->setReportFileText(QStringLiteral("Report File: ") + report);
    Prompt::execDialog(dialog.get());
}

}  // namespace vx
