#include "exchange/checks/transferlog.h"

#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "core/values/datereading.h"

#include <QDir>

namespace vx {

TransferLog::TransferLog(const QString& path) : file_(path.isEmpty() ? defaultPath() : path) {
    file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

TransferLog::~TransferLog() {
    close();
}

void TransferLog::line(const QString& text) {
    if (!file_.isOpen()) return;
    file_.write(EncodeWindows874(text));
    file_.write("\r\n", 2);
}

void TransferLog::complete() {
    line(kLogComplete);
}

bool TransferLog::close() {
    if (!file_.isOpen()) return false;
    const bool flushed = file_.flush();
    file_.close();
    return flushed;
}

QString TransferLog::defaultPath() {
    return state().AppFolder + QStringLiteral("/TransferLog.txt");
}

QString TransferLog::namedInMessage() {
    return QDir::toNativeSeparators(defaultPath()) + QStringLiteral("' ");
}

QString GeneralDateText(const QVariant& value) {
    const std::optional<QDateTime> moment = ReadDate(value);
    if (!moment) return QString();
    QString text = ShortDateText(moment->date());
    const QTime time = moment->time();
    if (time.isValid() && time != QTime(0, 0))
        text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

}  // namespace vx
