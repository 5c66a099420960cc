/*
 * Reads a report template from its JSON file into ReportTemplate, and turns values into the text a
 * report prints. LoadReportTemplate opens the file and parses it. readTemplate then maps each key,
 * filling in its default. Finally the loader takes the name from the file and rejects a template
 * with no query or no columns. FormatReportValue renders one value by column format.
 * FillPlaceholders uses it, with a lookup that ignores case, to expand "{Name}" and
 * "{Name:format}" in texts.
 */
#include "reports/layer/reporttemplate.h"

#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

namespace vx {

namespace {

QStringList textList(const QJsonValue& value) {
    QStringList list;
    // A value that is not an array gives an empty list, and an item that is not a string becomes
    // an empty string.
    for (const QJsonValue& item : value.toArray()) list << item.toString();
    return list;
}

QString textOrLines(const QJsonValue& value) {
    // A query may be written as lines: ["SELECT a", "FROM t"] becomes "SELECT a FROM t".
    return value.isArray() ? textList(value).join(QLatin1Char(' ')) : value.toString();
}

QList<ReportLine> readLines(const QJsonValue& value) {
    QList<ReportLine> lines;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject o = item.toObject();
        // An object item gives the text and the column it needs; a plain string is a line that is
        // always printed.
        lines << (item.isObject()
                      ? ReportLine{o.value(u"text").toString(), o.value(u"whenFilled").toString()}
                      : ReportLine{item.toString(), QString()});
    }
    return lines;
}

QList<ReportColumn> readColumns(const QJsonArray& array) {
    QList<ReportColumn> columns;
    for (const QJsonValue& item : array) {
        const QJsonObject o = item.toObject();
        // Defaults apply when a key is absent: width 1, format "text", no total, no wrap.
        columns << ReportColumn{
            o.value(u"field").toString(),    o.value(u"caption").toString(),
            o.value(u"width").toDouble(1),   o.value(u"format").toString(QStringLiteral("text")),
            o.value(u"total").toBool(),      o.value(u"wrap").toBool(),
            o.value(u"whenEmpty").toString()};
    }
    return columns;
}

ReportTemplate readTemplate(const QJsonObject& o) {
    ReportTemplate t;
    t.title = o.value(u"title").toString();
    // Any orientation other than exactly "landscape", including none, is portrait.
    t.landscape = o.value(u"orientation").toString() == QLatin1String("landscape");
    t.tables = textList(o.value(u"tables"));
    const QJsonObject other = o.value(u"otherDataFile").toObject();
    for (auto it = other.begin(); it != other.end(); ++it)
        t.otherFileTables << TableRequest{it.key(), textList(it.value())};
    t.parameters = o.value(u"parameters").toObject().toVariantMap();
    t.query = textOrLines(o.value(u"query"));
    t.order = o.value(u"order").toString();
    t.headingQuery = textOrLines(o.value(u"headingQuery"));
    t.headingLines = readLines(o.value(u"headingLines"));
    t.closingLines = readLines(o.value(u"closingLines"));
    // The grand total is printed unless the template says false.
    t.grandTotal = o.value(u"grandTotal").toBool(true);
    t.emptyText = o.value(u"emptyText").toString(QStringLiteral("ไม่มีข้อมูล (no data)"));
    t.countField = o.value(u"countField").toString();
    for (const QJsonValue& item : o.value(u"groups").toArray()) {
        const QJsonObject g = item.toObject();
        t.groups << ReportGroup{g.value(u"field").toString(), g.value(u"orderBy").toString(),
                                g.value(u"header").toString()};
    }
    t.columns = readColumns(o.value(u"columns").toArray());
    for (const QJsonValue& item : o.value(u"subreports").toArray()) {
        const QJsonObject s = item.toObject();
        t.subreports << ReportSubreport{
            s.value(u"name").toString(),    s.value(u"caption").toString(),
            textOrLines(s.value(u"query")), textList(s.value(u"fields")),
            textList(s.value(u"formats")),  s.value(u"item").toString()};
    }
    return t;
}

}  // namespace

namespace {

// Names compare without case: the server folds the names of result columns.
QVariant lookup(const QVariantMap& values, const QString& name) {
    // An exact match wins. Otherwise the first key that matches without case in the map's sorted
    // order is used, so with "NAME" and "Name" present, "name" finds "NAME". No match returns a
    // null value, which prints as empty.
    const auto exact = values.constFind(name);
    if (exact != values.cend()) return exact.value();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return QVariant();
}

}  // namespace

QString ReportTemplatePath(const QString& reportFolder, const QString& name) {
    return QDir(reportFolder).filePath(name + QStringLiteral(".json"));
}

ReportTemplate LoadReportTemplate(const QString& path) {
    // Read only as the regular file at its name: a FIFO there would never
    // end, a link could lead anywhere.
    QString problem;
    // The descriptor goes to QFile with AutoCloseHandle, so QFile closes it.
    const int fd = OpenRegularFileToRead(path, &problem);
    QFile file;
    // The opener's problem text is added only when something is at the path (or a link is). A
    // plainly missing file just reads "cannot be found or read."
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw ReportTemplateError(QStringLiteral("The report template ") + path +
                                      QStringLiteral(" cannot be found or read.") +
                                      (QFileInfo::exists(path) || QFileInfo(path).isSymLink()
                                           ? QStringLiteral(" ") + problem
                                           : QString()),
                                  ReportErrorNumber::Template);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A file that parses to an array or a scalar fails here just as broken JSON does.
    if (!document.isObject())
        throw ReportTemplateError(QStringLiteral("The report template ") + path +
                                      QStringLiteral(" is damaged: ") + error.errorString(),
                                  ReportErrorNumber::Template);
    ReportTemplate t = readTemplate(document.object());
    // completeBaseName keeps inner dots, so Report/a.b.json is named "a.b".
    t.name = QFileInfo(path).completeBaseName();
    if (t.query.isEmpty() || t.columns.isEmpty())
        throw ReportTemplateError(QStringLiteral("The report template ") + path +
                                      QStringLiteral(" has no query or no columns."),
                                  ReportErrorNumber::Template);
    return t;
}

QString FormatReportValue(const QVariant& value, const QString& format) {
    // A null value prints as empty whatever the format.
    if (value.isNull()) return QString();
    if (format == QLatin1String("date")) return ToShortDateText(value);
    if (format == QLatin1String("month")) {
        const QDate date = ToDateOrEmpty(value);
        // The month is zero-padded to two digits and followed by whatever the short date shows
        // after its second "/", so month 3 gives "03/" plus that part.
        return date.isValid() ? QStringLiteral("%1/%2")
                                    .arg(date.month(), 2, 10, QLatin1Char('0'))
                                    .arg(ShortDateText(date).section(QLatin1Char('/'), 2))
                              : QString();
    }
    if (format == QLatin1String("amount")) return FormatSatang(AmountSatang(value));
    // Rounded and grouped in English: 1234.6 gives "1,235". "integer" rounds the same way but
    // without grouping, giving "1235". An unknown format falls back to the value's own text.
    if (format == QLatin1String("number"))
        return QLocale(QLocale::English).toString(qRound64(value.toDouble()));
    if (format == QLatin1String("integer")) return QString::number(qRound64(value.toDouble()));
    return value.toString();
}

QString FillPlaceholders(const QString& text, const QVariantMap& values) {
    // The name and the optional format are word characters only, as in "{Total:amount}". Text such
    // as "{a b}" does not match and is copied unchanged.
    static const QRegularExpression pattern(QStringLiteral(R"(\{(\w+)(?::(\w+))?\})"));
    QString result;
    qsizetype from = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The text between matches is copied as it is, and the rest after the last match is
        // appended on return.
        result += text.mid(from, m.capturedStart() - from);
        const QString format = m.captured(2).isEmpty() ? QStringLiteral("text") : m.captured(2);
        result += FormatReportValue(lookup(values, m.captured(1)), format);
        from = m.capturedEnd();
    }
    return result + text.mid(from);
}

}  // namespace vx
