#include "exchange/checks/steplog.h"

#include <QRegularExpression>

namespace vx {

void StepLog::failed(const QString& why) {
    if (failed_) return;
    failed_ = true;
    line(QStringLiteral("ไม่สามารถนำเข้าข้อมูลได้"));
    for (const QString& part : why.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        line(part);
}

bool StepLog::publish(const QString& path) const {
    TransferLog log(path);
    // The log ends each line itself: the last line's end is left to it.
    if (!text_.isEmpty()) log.lineOf(QStringView(text_).chopped(2));
    return log.close();
}

}  // namespace vx
