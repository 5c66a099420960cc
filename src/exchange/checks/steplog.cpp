#include "exchange/checks/steplog.h"

namespace vx {

bool StepLog::publish() const {
    TransferLog log;
    // The log ends each line itself: the last line's end is left to it.
    if (!text_.isEmpty()) log.lineOf(QStringView(text_).chopped(2));
    return log.close();
}

}  // namespace vx
