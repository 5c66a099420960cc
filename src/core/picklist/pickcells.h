#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <functional>

namespace vx::picklist {

// The values of a list's rows, kept compactly: a national list holds tens of
// thousands of rows, and a QVariant and a QString of its own for each cell cost
// about three times the text itself, most of it memory the process touches for
// the first time, which is slow. Texts go into two buffers (one byte a
// character when every character fits in one, two otherwise), numbers beside a
// one-byte tag; any other value is kept as it came. Each cell gives back
// exactly the QVariant it was given.
class PickCells {
public:
    explicit PickCells(int columns = 0) : columns_(columns) {}

    int columnCount() const { return columns_; }
    int rowCount() const { return columns_ > 0 ? static_cast<int>(tags_.size()) / columns_ : 0; }
    // Bytes held for rows, used or not.
    qsizetype capacity() const;
    // Empties the rows and sets the columns, keeping the memory for the next rows.
    void clear(int columns);

    // Cells are appended row after row, each row's columns in order.
    void append(const QVariant& value);
    void appendInteger(qint64 value);
    void appendReal(double value);
    void appendNullText();
    void appendText(const QString& text);

    QVariant value(int row, int column) const;
    QVariantList row(int row) const;
    // Whether row holds the same values as other's otherRow.
    bool sameRow(int row, const PickCells& other, int otherRow) const;
    // Calls test with each row's value in column, from the first row; the first
    // row it holds for, or -1. The value lives only during the call.
    int firstRow(int column, const std::function<bool(const QVariant&)>& test) const;

private:
    enum Tag : quint8 { Integer, Int32, Real, NullText, Narrow, Wide, Other };
    // A text's place in its buffer.
    struct Span {
        quint32 at;
        quint32 size;
    };
    union Payload {
        qint64 integer;
        double real;
        Span text;
        quint64 other;  // index into others_
    };
    // The cell's value; a text without a copy of its own when scratch is given.
    QVariant cell(qsizetype index, QString* scratch = nullptr) const;
    QStringView wideText(const Span& span) const;
    QLatin1StringView narrowText(const Span& span) const;
    void appendTagged(Tag tag, Payload payload);
    void appendOther(const QVariant& value);

    int columns_ = 0;
    QList<quint8> tags_;
    QList<Payload> payloads_;
    QByteArray narrow_;  // used up to narrowUsed_; the rest is room
    qsizetype narrowUsed_ = 0;
    QString wide_;  // used up to wideUsed_
    qsizetype wideUsed_ = 0;
    QVariantList others_;
};

}  // namespace vx::picklist
