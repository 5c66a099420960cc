/*
 * Converts between bytes and text for Thai files. Windows-874 goes through iconv to UTF-8 and then
 * into QString, and text goes back through UTF-8 into Windows-874. DecodeThaiText chooses UTF-8 or
 * Windows-874 by whether the bytes decode as UTF-8 without error. Where iconv has no CP874
 * converter, both directions fall back to Latin-1.
 */
#include "core/files/thaitext.h"

#include <QStringDecoder>

#include <iconv.h>

#include <cerrno>

namespace vx {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// One iconv conversion descriptor per call; closed when the call ends.
class Converter {
public:
    Converter() : handle_(iconv_open("UTF-8", "CP874")) {}
    ~Converter() {
        if (valid()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts bytes, replacing each byte iconv refuses with U+FFFD.
    QByteArray toUtf8(const QByteArray& bytes) {
        QByteArray out;
        // Each input byte yields at most three UTF-8 bytes, so 100 bytes reserve 300.
        out.reserve(bytes.size() * 3);
        char buffer[4096];
        char* in = const_cast<char*>(bytes.constData());
        size_t inLeft = static_cast<size_t>(bytes.size());
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t done = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr - buffer);
            if (done != static_cast<size_t>(-1)) continue;
            // E2BIG only means the 4096-byte buffer filled: its bytes are already appended, and
            // the loop goes on from where iconv stopped.
            if (errno == E2BIG) continue;
            out.append("\xEF\xBF\xBD");  // EILSEQ or EINVAL: one byte undefined
            ++in;
            --inLeft;
            // Resets the descriptor's conversion state before the byte after the refused one is
            // converted.
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t handle_;
};

}  // namespace

QString DecodeWindows874(const QByteArray& bytes) {
    Converter converter;
    if (!converter.valid()) return QString::fromLatin1(bytes);
    return QString::fromUtf8(converter.toUtf8(bytes));
}

QByteArray EncodeWindows874(const QString& text) {
    iconv_t handle = iconv_open("CP874", "UTF-8");
    if (handle == reinterpret_cast<iconv_t>(-1)) return text.toLatin1();
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // The code page gives one byte per character and UTF-8 gives at least one, so the output never
    // outgrows the input.
    out.reserve(utf8.size());
    char buffer[4096];
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = static_cast<size_t>(utf8.size());
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // A character the code page lacks becomes '?': skip its UTF-8 bytes.
        out.append('?');
        // Example: a four-byte UTF-8 character the code page lacks. The first step passes its lead
        // byte, the loop passes its three 10xxxxxx bytes, and one '?' stands for all four.
        do {
            ++in;
            --inLeft;
        } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(handle);
    return out;
}

QString DecodeThaiText(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf8Mark)) return QString::fromUtf8(bytes.mid(kUtf8Mark.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // A single invalid sequence anywhere sends the whole input to Windows-874.
    if (!utf8.hasError()) return text;
    return DecodeWindows874(bytes);
}

}  // namespace vx
