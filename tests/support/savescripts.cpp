#include "support/savescripts.h"

#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"

#include <QSqlQuery>

namespace vxtest {

CancelledLogin saveCancellingLogin(const QSqlDatabase& check, const Save& save) {
    CancelledLogin result;
    vx::Prompt::setHandler([&](const vx::PromptRequest& request) {
        ++result.asked;
        if (request.boxKind == vx::BoxLogin) {
            QSqlQuery q(check);
            result.otherCouldWrite =
                q.exec(QStringLiteral("UPDATE Doctor SET DoctorName = DoctorName"));
        }
        return vx::PromptAnswer{vx::kResultCancel, {}, {}, {}};
    });
    result.outcome = save();
    vx::Prompt::setHandler({});
    return result;
}

LockedSave saveWhileLocked(const QSqlDatabase& check, const QString& answer, const Save& save) {
    LockedSave result;
    QSqlQuery hold(check);
    result.held = hold.exec(QStringLiteral("BEGIN IMMEDIATE"));
    vx::Prompt::setHandler([&](const vx::PromptRequest& request) {
        result.shown << request.englishText;
        QSqlQuery q(check);
        q.exec(answer == vx::kResultYes ? QStringLiteral("COMMIT") : QStringLiteral("SELECT 1"));
        return vx::PromptAnswer{answer, {}, {}, {}};
    });
    result.outcome = save();
    vx::Prompt::setHandler({});
    QSqlQuery(check).exec(QStringLiteral("ROLLBACK"));
    return result;
}

QStringList columnValues(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    q.exec(sql);
    QStringList values;
    while (q.next()) values << q.value(0).toString();
    return values;
}

}  // namespace vxtest
