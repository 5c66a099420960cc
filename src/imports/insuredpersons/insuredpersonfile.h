#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vx {

// A record of the insured-person list is a line of exactly this many characters.
inline constexpr int kInsuredPersonLineLength = 134;

// The fields of one record as the line holds them, trimmed.
struct InsuredPersonRecord {
    QString idCardNumber;
    QString prefixName;
    QString name;
    QString lastName;
    QString districtCode;
    QString hospitalCode7;  // the 7-digit code of the person's main hospital
    QString coverageYear;   // last year of coverage, Buddhist era
    QString birthYear;      // Buddhist era
    QString birthMonth;
    QString birthDay;
};

// The same fields as views on the line they were read from, trimmed; for
// deciding about a line without copying its text.
struct InsuredPersonFields {
    QStringView idCardNumber;
    QStringView prefixName;
    QStringView name;
    QStringView lastName;
    QStringView districtCode;
    QStringView hospitalCode7;
    QStringView coverageYear;
    QStringView birthYear;
    QStringView birthMonth;
    QStringView birthDay;
};

// The fields of a line; none when the line is not exactly 134 characters.
std::optional<InsuredPersonFields> SplitInsuredPersonLine(QStringView line);

// Where a field stands in a line: its first position (from 1) and its length.
struct InsuredPersonFieldSpan {
    int position;
    int length;
};
// The two fields that decide whether a record is kept.
inline constexpr InsuredPersonFieldSpan kInsuredPersonHospitalCode{104, 7};
inline constexpr InsuredPersonFieldSpan kInsuredPersonCoverageYear{119, 4};

// The record a line holds; none when the line is not exactly 134 characters.
std::optional<InsuredPersonRecord> ParseInsuredPersonLine(const QString& line);

// The Sex code of a title: "1" for "นาย", "2" for "นาง" and "นางสาว", "0" else.
QString SexOfTitle(QStringView title);

// A whole Buddhist-era year written in a field; none when the field holds no number.
std::optional<int> ReadYearField(QStringView field);

// What the birth date fields give: no date for the mark 01/01/2222 (as the file
// writes it, whatever the calendar), the date otherwise; none when the fields
// are no valid date.
struct BirthDate {
    bool valid = false;
    QDate date;  // null for the "no birth date" mark
};
BirthDate ReadBirthDate(QStringView year, QStringView month, QStringView day);
BirthDate ReadBirthDate(const InsuredPersonRecord& record);

// Reads the text of the list line by line, never whole: Thai Windows-874 as the
// list comes, or UTF-8 when the start of the file is UTF-8 holding other than
// ASCII. Line ends (LF, CR LF, a lone CR) are not part of a line. The file is
// read in chunks into one reused buffer, and no more of a line is held than a
// record can take; a Windows-874 line (one byte a character) is
// decoded only as far as it is asked for, so most lines, which are not kept,
// cost a few characters of decoding and no allocation.
class InsuredPersonReader {
public:
    explicit InsuredPersonReader(const QString& path);
    bool open();
    QString errorString() const { return file_.errorString(); }
    qint64 size() const { return file_.size(); }
    bool isUtf8() const { return utf8_; }
    bool atEnd() const { return pos_ >= buffer_.size() && file_.atEnd(); }
    // Moves to the next line.
    void nextLine();
    // The current line's length in characters; a line too long to be a record
    // counts one character beyond a record, whatever its length.
    qsizetype lineLength() const {
        if (overLong_) return kInsuredPersonLineLength + 1;
        return utf8_ ? line_.size() : bytes_.size();
    }
    // One field of the current line, trimmed; within the line.
    QStringView field(InsuredPersonFieldSpan span);
    // The whole current line. Views are valid until the next line.
    QStringView line();

private:
    QByteArrayView nextLineBytes();
    bool fill();
    void decode(qsizetype from, qsizetype count);

    QFile file_;
    bool utf8_ = false;
    std::array<QChar, 256> codePage_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    QByteArrayView bytes_;
    QString line_;
    bool overLong_ = false;
};

}  // namespace vx
