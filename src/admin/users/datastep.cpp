/*
 * Runs a write step with error handling that can repeat it; the loop ends on success or on any
 * failure that the handler does not retry.
 */
#include "admin/users/datastep.h"

#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"

namespace vx {

bool RunDataStep(const std::function<void()>& step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const DataError& error) {
            // A nonzero answer from HandleDataError ends the step; zero loops back and runs it
            // again.
            if (HandleDataError(error) != 0) return false;
        } catch (const PrivilegeError& error) {
            // The same text fills both language slots. The rollback runs because the step may have
            // left a write transaction open.
            const QString text = QString::number(error.number) + QLatin1Char(' ') + error.text;
            ShowMessage(BoxOk, text, text);
            RollbackWriteTransaction(DataConnection());
            return false;
        } catch (const std::exception& error) {
            // Any other standard exception is reported through the data-error handler as
            // Unspecified and is never retried.
            HandleDataError(
                DataError(DataErrorNumber::Unspecified, QString::fromLocal8Bit(error.what())));
            return false;
        }
    }
}

}  // namespace vx
