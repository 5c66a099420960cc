#include "imports/insuredpersons/insuredpersonfile.h"

#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"

#include <QStringDecoder>

namespace vx {

namespace {

// How much of the start of the file decides its encoding.
constexpr qint64 kSniffBytes = 64 * 1024;
const QString kNoBirthDate = QStringLiteral("01/01/2222");

QString field(const QString& line, int position, int length) {
    return line.mid(position - 1, length).trimmed();
}

// True when bytes (possibly cut inside a character at the end) are UTF-8 and
// hold at least one character beyond ASCII.
bool looksLikeUtf8(QByteArray bytes) {
    bool wide = false;
    for (char c : bytes) wide = wide || (static_cast<unsigned char>(c) & 0x80);
    if (!wide) return false;
    // Drop a character cut at the end of the sample.
    int back = 0;
    while (back < 3 && back < bytes.size() &&
           (static_cast<unsigned char>(bytes.at(bytes.size() - 1 - back)) & 0xC0) == 0x80)
        ++back;
    if (back < bytes.size() &&
        (static_cast<unsigned char>(bytes.at(bytes.size() - 1 - back)) & 0xC0) == 0xC0)
        bytes.chop(back + 1);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

}  // namespace

std::optional<InsuredPersonRecord> ParseInsuredPersonLine(const QString& line) {
    if (line.size() != kInsuredPersonLineLength) return std::nullopt;
    InsuredPersonRecord r;
    r.idCardNumber = field(line, 1, 13);
    r.prefixName = field(line, 27, 15);
    r.name = field(line, 42, 30);
    r.lastName = field(line, 72, 28);
    r.districtCode = field(line, 100, 4);
    r.hospitalCode7 = field(line, 104, 7);
    r.coverageYear = field(line, 119, 4);
    r.birthYear = field(line, 127, 4);
    r.birthMonth = field(line, 131, 2);
    r.birthDay = field(line, 133, 2);
    return r;
}

QString SexOfTitle(const QString& title) {
    if (title == QStringLiteral("นาย")) return QStringLiteral("1");
    if (title == QStringLiteral("นาง") || title == QStringLiteral("นางสาว"))
        return QStringLiteral("2");
    return QStringLiteral("0");
}

std::optional<int> ReadYearField(const QString& field) {
    bool ok = false;
    const int year = field.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return year;
}

BirthDate ReadBirthDate(const InsuredPersonRecord& record) {
    const std::optional<int> year = ReadYearField(record.birthYear);
    bool dayOk = false;
    bool monthOk = false;
    const int day = record.birthDay.toInt(&dayOk);
    const int month = record.birthMonth.toInt(&monthOk);
    if (!year || !dayOk || !monthOk) return {};
    const QString written = QStringLiteral("%1/%2/%3")
                                .arg(day, 2, 10, QLatin1Char('0'))
                                .arg(month, 2, 10, QLatin1Char('0'))
                                .arg(*year);
    if (written == kNoBirthDate) return {true, QDate()};
    const QDate date(*year - kBuddhistEraShift, month, day);
    if (!date.isValid()) return {};
    return {true, date};
}

InsuredPersonReader::InsuredPersonReader(const QString& path) : file_(path) {
    // Windows-874 is one byte a character: the table of its 256 characters once,
    // instead of a conversion per line.
    for (int b = 0; b < 256; ++b) {
        const QString c = DecodeWindows874(QByteArray(1, static_cast<char>(b)));
        codePage_[b] = c.isEmpty() ? QChar(QChar::ReplacementCharacter) : c.at(0);
    }
}

bool InsuredPersonReader::open() {
    if (!file_.open(QIODevice::ReadOnly)) return false;
    utf8_ = looksLikeUtf8(file_.peek(kSniffBytes));
    return true;
}

QString InsuredPersonReader::readLine() {
    QByteArray bytes = file_.readLine();
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    if (utf8_ && bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    if (utf8_) return QString::fromUtf8(bytes);
    QString line(bytes.size(), Qt::Uninitialized);
    QChar* out = line.data();
    for (char c : bytes) *out++ = codePage_[static_cast<unsigned char>(c)];
    return line;
}

}  // namespace vx
