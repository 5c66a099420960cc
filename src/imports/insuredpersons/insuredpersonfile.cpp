#include "imports/insuredpersons/insuredpersonfile.h"

#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace vx {

namespace {

// How much of the start of the file decides its encoding.
constexpr qint64 kSniffBytes = 64 * 1024;
// Read in chunks of this size.
constexpr qsizetype kChunkBytes = 64 * 1024;
// A line is held no further than this: a record's 134 characters take at most
// three bytes each in UTF-8, after a byte-order mark.
constexpr qsizetype kLineCapBytes = 3 + 3 * kInsuredPersonLineLength;
// The mark for "no birth date", as day, month and year.
constexpr int kNoBirthDay = 1;
constexpr int kNoBirthMonth = 1;
constexpr int kNoBirthYear = 2222;

QStringView field(QStringView line, int position, int length) {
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

std::optional<InsuredPersonFields> SplitInsuredPersonLine(QStringView line) {
    if (line.size() != kInsuredPersonLineLength) return std::nullopt;
    InsuredPersonFields f;
    f.idCardNumber = field(line, 1, 13);
    f.prefixName = field(line, 27, 15);
    f.name = field(line, 42, 30);
    f.lastName = field(line, 72, 28);
    f.districtCode = field(line, 100, 4);
    f.hospitalCode7 =
        field(line, kInsuredPersonHospitalCode.position, kInsuredPersonHospitalCode.length);
    f.coverageYear =
        field(line, kInsuredPersonCoverageYear.position, kInsuredPersonCoverageYear.length);
    f.birthYear = field(line, 127, 4);
    f.birthMonth = field(line, 131, 2);
    f.birthDay = field(line, 133, 2);
    return f;
}

std::optional<InsuredPersonRecord> ParseInsuredPersonLine(const QString& line) {
    const std::optional<InsuredPersonFields> f = SplitInsuredPersonLine(line);
    if (!f) return std::nullopt;
    InsuredPersonRecord r;
    r.idCardNumber = f->idCardNumber.toString();
    r.prefixName = f->prefixName.toString();
    r.name = f->name.toString();
    r.lastName = f->lastName.toString();
    r.districtCode = f->districtCode.toString();
    r.hospitalCode7 = f->hospitalCode7.toString();
    r.coverageYear = f->coverageYear.toString();
    r.birthYear = f->birthYear.toString();
    r.birthMonth = f->birthMonth.toString();
    r.birthDay = f->birthDay.toString();
    return r;
}

QString SexOfTitle(QStringView title) {
    if (title == u"นาย") return QStringLiteral("1");
    if (title == u"นาง" || title == u"นางสาว") return QStringLiteral("2");
    return QStringLiteral("0");
}

std::optional<int> ReadYearField(QStringView field) {
    field = field.trimmed();
    // Plain digits, as nearly every line writes its years, read without the
    // general conversion; anything else as toInt reads it.
    if (!field.isEmpty() && field.size() <= 9 &&
        std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        int year = 0;
        for (const QChar c : field) year = year * 10 + (c.unicode() - u'0');
        return year;
    }
    bool ok = false;
    const int year = field.toInt(&ok);
    if (!ok) return std::nullopt;
    return year;
}

BirthDate ReadBirthDate(QStringView yearField, QStringView monthField, QStringView dayField) {
    const std::optional<int> year = ReadYearField(yearField);
    bool dayOk = false;
    bool monthOk = false;
    const int day = dayField.toInt(&dayOk);
    const int month = monthField.toInt(&monthOk);
    if (!year || !dayOk || !monthOk) return {};
    // The mark as the fields write it (01/01/2222), whatever the calendar.
    if (day == kNoBirthDay && month == kNoBirthMonth && *year == kNoBirthYear)
        return {true, QDate()};
    const QDate date(*year - kBuddhistEraShift, month, day);
    if (!date.isValid()) return {};
    return {true, date};
}

BirthDate ReadBirthDate(const InsuredPersonRecord& record) {
    return ReadBirthDate(record.birthYear, record.birthMonth, record.birthDay);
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
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    while (buffer_.size() < kSniffBytes && fill()) {
    }
    utf8_ = looksLikeUtf8(buffer_.first(std::min<qsizetype>(buffer_.size(), kSniffBytes)));
    return true;
}

// Appends the next chunk of the file to the buffer; false when nothing more came.
bool InsuredPersonReader::fill() {
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    const qsizetype had = buffer_.size();
    buffer_.resize(had + kChunkBytes);
    const qint64 got = file_.read(buffer_.data() + had, kChunkBytes);
    buffer_.resize(had + std::max<qint64>(got, 0));
    return got > 0;
}

namespace {

// The first line end (LF or CR) in bytes; -1 when there is none. memchr looks
// at many bytes a step, which a byte-by-byte loop over each line does not.
qsizetype lineEnd(const char* bytes, qsizetype count) {
    const auto* lf = static_cast<const char*>(std::memchr(bytes, '\n', size_t(count)));
    const qsizetype before = lf ? lf - bytes : count;
    const auto* cr = static_cast<const char*>(std::memchr(bytes, '\r', size_t(before)));
    if (cr) return cr - bytes;
    return lf ? before : -1;
}

}  // namespace

QByteArrayView InsuredPersonReader::nextLineBytes() {
    overLong_ = false;
    for (qsizetype searched = 0;;) {
        const char* begin = buffer_.constData() + pos_;
        const qsizetype left = buffer_.size() - pos_;
        const qsizetype found = lineEnd(begin + searched, left - searched);
        if (found >= 0) {
            const qsizetype length = searched + found;
            // CR LF is one line end; a CR at the end of what was read waits for
            // the next byte.
            if (begin[length] == '\r' && length + 1 == left && fill()) {
                searched = length;
                continue;
            }
            const bool crlf =
                begin[length] == '\r' && length + 1 < left && begin[length + 1] == '\n';
            pos_ += length + (crlf ? 2 : 1);
            return {begin, overLong_ ? 0 : length};
        }
        searched = left;
        if (left > kLineCapBytes) {
            // No record is this long: forget the line's bytes up to its end.
            overLong_ = true;
            buffer_.clear();
            pos_ = 0;
            searched = 0;
        }
        if (!fill()) {  // the last line has no line end
            pos_ = buffer_.size();
            return {buffer_.constData() + pos_ - searched, overLong_ ? 0 : searched};
        }
    }
}

void InsuredPersonReader::nextLine() {
    QByteArrayView bytes = nextLineBytes();
    if (bytes.endsWith('\r')) bytes.chop(1);
    if (utf8_) {
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
        line_ = QString::fromUtf8(bytes);
        return;
    }
    bytes_ = bytes;
    line_.resize(bytes.size());
}

// Windows-874 characters from..from+count of the current line into its text.
void InsuredPersonReader::decode(qsizetype from, qsizetype count) {
    QChar* out = line_.data() + from;
    for (const char c : bytes_.sliced(from, count)) *out++ = codePage_[static_cast<uchar>(c)];
}

QStringView InsuredPersonReader::field(InsuredPersonFieldSpan span) {
    const qsizetype from = span.position - 1;
    const qsizetype count = std::min<qsizetype>(span.length, lineLength() - from);
    if (from < 0 || count <= 0) return {};
    if (!utf8_) decode(from, count);
    return QStringView(line_).sliced(from, count).trimmed();
}

QStringView InsuredPersonReader::line() {
    if (!utf8_) decode(0, bytes_.size());
    return line_;
}

}  // namespace vx
