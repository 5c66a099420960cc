#include "outpatient/codecorrection/errorlistcsv.h"

#include "core/files/thaitext.h"

#include <QSaveFile>
#include <QStringList>

namespace vx::codecorrection {

namespace {

const QString kHeading =
    QStringLiteral("Network Code,Hospital Name,Main Code,Card No,Admit Date,HN,Code,Name");

QString quoted(const QString& value) {
    QString inner = value;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// A field as a CSV reader takes it whole: quoted when it holds a separator.
QString field(const QString& cell) {
    const bool plain = !cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('\r')) &&
                       !cell.contains(QLatin1Char('\n'));
    return plain ? cell : quoted(cell);
}

// ="value": a spreadsheet shows the value as text, leading zeros kept.
QString textFormula(const QString& value) {
    return field(QLatin1Char('=') + quoted(value));
}

// A name a spreadsheet would take for a formula is written as text too.
QString nameCell(const QString& value) {
    static const QString formulaStarts = QStringLiteral("=+-@");
    if (!value.isEmpty() && formulaStarts.contains(value.front())) return textFormula(value);
    return quoted(value);
}

QString line(const ErrorRow& row) {
    return QStringList{textFormula(row.subHospitalCode),
                       nameCell(row.shortName),
                       textFormula(row.mainHospitalCode),
                       textFormula(row.idCardNumber),
                       field(row.admitDate),
                       textFormula(row.hn),
                       textFormula(row.dxCode),
                       nameCell(row.dxName)}
        .join(QLatin1Char(','));
}

}  // namespace

QByteArray ErrorListCsv(const QList<ErrorRow>& rows) {
    QString text = kHeading + QStringLiteral("\r\n");
    for (const ErrorRow& row : rows) text += line(row) + QStringLiteral("\r\n");
    return EncodeWindows874(text);
}

bool WriteErrorListCsv(const QString& path, const QList<ErrorRow>& rows, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ErrorListCsv(rows)) < 0 || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace vx::codecorrection
