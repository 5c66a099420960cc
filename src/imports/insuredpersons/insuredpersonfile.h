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

// The two fields that decide whether a record is kept, trimmed, from a line of
// exactly 134 characters: the 7-digit hospital code and the last year of coverage.
QStringView InsuredPersonHospitalCode(QStringView line);
QStringView InsuredPersonCoverageYear(QStringView line);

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
// ASCII. Line ends (LF, CR LF) are not part of a line. The file is read in
// chunks and each line decoded into one reused buffer, so a line costs no
// allocation.
class InsuredPersonReader {
public:
    explicit InsuredPersonReader(const QString& path);
    bool open();
    QString errorString() const { return file_.errorString(); }
    qint64 size() const { return file_.size(); }
    bool isUtf8() const { return utf8_; }
    bool atEnd() const { return pos_ >= buffer_.size() && file_.atEnd(); }
    // The next line, valid until the next call.
    QStringView readLine();

private:
    QByteArrayView nextLineBytes();
    bool fill();

    QFile file_;
    bool utf8_ = false;
    std::array<QChar, 256> codePage_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    QString line_;
};

}  // namespace vx
