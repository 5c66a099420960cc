/*
 * Stores a list's cells in flat, row-major arrays. Each cell gets a one-byte tag in tags_ and an
 * eight-byte payload in payloads_, both at index row times column count plus column. A text is
 * copied into the narrow or wide buffer, and its payload keeps the offset and length. A value that
 * no tag covers goes into others_, and its payload keeps the index. cell reverses the tagging;
 * value, row and firstRow read through it, and sameRow reads the raw payloads and falls back to
 * it.
 */
#include "core/picklist/pickcells.h"

#include <QStringAlgorithms>

#include <cstring>
#include <limits>

namespace vx::picklist {

namespace {

// Grows buffer (its size is its room) to hold needed, at least doubling it.
template <typename Buffer>
void makeRoom(Buffer& buffer, qsizetype needed) {
    // The buffer only grows. From empty, needing 103 resizes it to 4096; needing 4100 later gives
    // max(4100, 8192) = 8192, so appending stays cheap on average.
    if (buffer.size() < needed)
        buffer.resize(qMax(needed, qMax<qsizetype>(4096, 2 * buffer.size())));
}

// Span offsets and lengths are quint32, so a buffer's used part may not pass this. A text that
// would cross it goes to others_.
constexpr qsizetype kLongestSpan = std::numeric_limits<quint32>::max();

}  // namespace

qsizetype PickCells::capacity() const {
    // The text buffers count their size rather than their capacity, because their size is their
    // room: one byte a character in narrow_, two in wide_.
    return tags_.capacity() + payloads_.capacity() * qsizetype(sizeof(Payload)) + narrow_.size() +
           wide_.size() * qsizetype(sizeof(QChar)) +
           others_.capacity() * qsizetype(sizeof(QVariant));
}

void PickCells::clear(int columns) {
    // Only the text buffers' used counts are reset; their bytes stay and are overwritten by the
    // next texts.
    columns_ = columns;
    tags_.clear();
    payloads_.clear();
    narrowUsed_ = 0;
    wideUsed_ = 0;
    others_.clear();
}

void PickCells::append(const QVariant& value) {
    // A null QString becomes NullText so it comes back as a null QString; any other null goes to
    // others_ so its type survives.
    if (value.isNull()) {
        if (value.metaType() == QMetaType::fromType<QString>()) return appendNullText();
        return appendOther(value);
    }
    switch (value.metaType().id()) {
        case QMetaType::LongLong:
            return appendInteger(value.toLongLong());
        case QMetaType::Int: {
            // A server's integer column comes as int.
            Payload payload;
            // The value is held in the 64-bit field but tagged Int32, so cell returns a QVariant
            // of type int, not qlonglong.
            payload.integer = value.toInt();
            return appendTagged(Int32, payload);
        }
        case QMetaType::Double:
            return appendReal(value.toDouble());
        case QMetaType::QString:
            return appendText(*static_cast<const QString*>(value.constData()));
        default:
            return appendOther(value);
    }
}

void PickCells::appendInteger(qint64 value) {
    Payload payload;
    payload.integer = value;
    appendTagged(Integer, payload);
}

void PickCells::appendReal(double value) {
    Payload payload;
    payload.real = value;
    appendTagged(Real, payload);
}

void PickCells::appendNullText() {
    appendTagged(NullText, Payload{});
}

void PickCells::appendText(const QString& text) {
    const qsizetype size = text.size();
    // An empty text is kept as it came, null or not.
    if (size == 0) return appendOther(text);
    Payload payload;
    // When every character fits in one byte, each is stored as one byte. For example, "abc"
    // appended when narrowUsed_ is 100 gets span {100, 3}, and narrowUsed_ becomes 103.
    if (QtPrivate::isLatin1(text)) {
        if (narrowUsed_ + size > kLongestSpan) return appendOther(text);
        makeRoom(narrow_, narrowUsed_ + size);
        char* out = narrow_.data() + narrowUsed_;
        const QChar* in = text.constData();
        for (qsizetype i = 0; i < size; ++i) out[i] = char(in[i].unicode());
        payload.text = {quint32(narrowUsed_), quint32(size)};
        narrowUsed_ += size;
        return appendTagged(Narrow, payload);
    }
    if (wideUsed_ + size > kLongestSpan) return appendOther(text);
    makeRoom(wide_, wideUsed_ + size);
    std::memcpy(wide_.data() + wideUsed_, text.constData(), size_t(size) * sizeof(QChar));
    payload.text = {quint32(wideUsed_), quint32(size)};
    wideUsed_ += size;
    appendTagged(Wide, payload);
}

void PickCells::appendTagged(Tag tag, Payload payload) {
    tags_.append(tag);
    payloads_.append(payload);
}

void PickCells::appendOther(const QVariant& value) {
    Payload payload;
    // The payload holds the index the value receives in others_, which is the list's size before
    // the append.
    payload.other = quint64(others_.size());
    others_.append(value);
    appendTagged(Other, payload);
}

QStringView PickCells::wideText(const Span& span) const {
    return QStringView(wide_.constData() + span.at, qsizetype(span.size));
}

QLatin1StringView PickCells::narrowText(const Span& span) const {
    return QLatin1StringView(narrow_.constData() + span.at, qsizetype(span.size));
}

QVariant PickCells::cell(qsizetype index, QString* scratch) const {
    const Payload& payload = payloads_.at(index);
    switch (tags_.at(index)) {
        case Integer:
            return QVariant(qlonglong(payload.integer));
        case Int32:
            return QVariant(int(payload.integer));
        case Real:
            return QVariant(payload.real);
        case NullText:
            return QVariant(QMetaType::fromType<QString>());
        case Narrow: {
            const QLatin1StringView text = narrowText(payload.text);
            if (!scratch) return QString(text);
            // The scratch text is no longer shared once the last value is gone:
            // widening into it allocates nothing.
            scratch->resize(text.size());
            char16_t* out = reinterpret_cast<char16_t*>(scratch->data());
            for (qsizetype i = 0; i < text.size(); ++i) out[i] = uchar(text.data()[i]);
            return *scratch;
        }
        case Wide: {
            const QStringView text = wideText(payload.text);
            // With scratch, the result shares wide_'s memory, so it is valid only while wide_ is
            // unchanged; without scratch, it gets its own copy.
            return scratch ? QString::fromRawData(text.data(), text.size()) : text.toString();
        }
        default:
            return others_.at(qsizetype(payload.other));
    }
}

QVariant PickCells::value(int row, int column) const {
    // An out-of-range row or column gives an invalid QVariant. Row 2, column 1 with 3 columns
    // reads cell 7.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_) return {};
    return cell(qsizetype(row) * columns_ + column);
}

QVariantList PickCells::row(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    QVariantList values;
    values.reserve(columns_);
    for (int column = 0; column < columns_; ++column)
        values.append(cell(qsizetype(row) * columns_ + column));
    return values;
}

bool PickCells::sameRow(int row, const PickCells& other, int otherRow) const {
    // Lists with different column counts never hold the same row.
    if (columns_ != other.columns_) return false;
    for (int column = 0; column < columns_; ++column) {
        const qsizetype mine = qsizetype(row) * columns_ + column;
        const qsizetype theirs = qsizetype(otherRow) * other.columns_ + column;
        const quint8 tag = tags_.at(mine);
        const Payload& a = payloads_.at(mine);
        const Payload& b = other.payloads_.at(theirs);
        // When the tags match, integer and text cells are compared on raw payloads or buffer views
        // without building QVariants. Real, Other and cells with differing tags, such as Narrow
        // against Wide, fall through to a QVariant comparison.
        if (tag == other.tags_.at(theirs)) {
            switch (tag) {
                case Integer:
                case Int32:
                    if (a.integer != b.integer) return false;
                    continue;
                case NullText:
                    continue;
                case Narrow:
                    if (narrowText(a.text) != other.narrowText(b.text)) return false;
                    continue;
                case Wide:
                    if (wideText(a.text) != other.wideText(b.text)) return false;
                    continue;
                default:
                    break;
            }
        }
        if (cell(mine) != other.cell(theirs)) return false;
    }
    return true;
}

int PickCells::firstRow(int column, const std::function<bool(const QVariant&)>& test) const {
    if (column < 0 || column >= columns_) return -1;
    // One scratch string serves every row, so Narrow cells are widened into the same memory and
    // Wide cells are not copied.
    QString scratch;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row)
        if (test(cell(qsizetype(row) * columns_ + column, &scratch))) return row;
    return -1;
}

}  // namespace vx::picklist
