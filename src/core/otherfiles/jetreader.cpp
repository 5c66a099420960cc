#include "core/otherfiles/jetreader.h"

#include "core/data/dataerror.h"
#include "core/state/sharedstate.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <mdbtools.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vx {

namespace {

// The longest text one value may have once in UTF-8; a longer memo would be cut
// by libmdb, so it fails instead.
constexpr size_t kTextLimit = size_t(256) << 10;
constexpr size_t kCatalogBindSize = 4096;

const QDate kJetEpoch(1899, 12, 30);

[[noreturn]] void raiseDamaged(const QString& path, const QString& what) {
    RaiseDataError(DataErrorNumber::Damaged,
                   BilingualText{QStringLiteral("The file '%1' is damaged or is not a readable "
                                                "Access file. Ask its sender for it again. (%2)")
                                     .arg(path, what),
                                 QStringLiteral("ไฟล์ '%1' เสียหายหรือไม่ใช่ไฟล์ Access ที่อ่านได้ "
                                                "กรุณาขอไฟล์ใหม่จากผู้ส่ง (%2)")
                                     .arg(path, what)}
                       .pick());
}

struct TableDefDeleter {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TableDefPtr = std::unique_ptr<MdbTableDef, TableDefDeleter>;

struct GFreeDeleter {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

MdbColumn* columnAt(MdbTableDef* table, unsigned int index) {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, index));
}

QByteArray shortestText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, int(result.ptr - buffer));
}

}  // namespace

struct JetReader::Handle {
    MdbHandle* mdb = nullptr;
    // The tables of the file, read from MSysObjects without their properties.
    std::vector<std::unique_ptr<MdbCatalogEntry>> tables;
    ~Handle() {
        tables.clear();
        if (mdb) mdb_close(mdb);
    }
};

QString JetColumn::sqliteType() const {
    switch (jetType) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return QStringLiteral("INTEGER");
        case MDB_FLOAT:
        case MDB_DOUBLE:
            return QStringLiteral("REAL");
        case MDB_MONEY:
        case MDB_NUMERIC:
            // No affinity: an amount a double holds exactly is stored as a number,
            // any other as its exact text (numeric affinity would make it a double).
            return QString();
        case MDB_BINARY:
        case MDB_OLE:
            return QStringLiteral("BLOB");
        default:
            return QStringLiteral("TEXT");
    }
}

QByteArray JetDateTimeText(double days) {
    if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0) return {};
    const double whole = std::trunc(days);
    QDate date = kJetEpoch.addDays(qint64(whole));
    // The time of day counts forward from the date whatever the sign of days.
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    char text[32];
    int size =
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    if (seconds != 0)
        size += std::snprintf(text + size, sizeof text - size, " %02d:%02d:%02d",
                              int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return QByteArray(text, size);
}

QByteArray JetCurrencyText(qint64 tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Unsigned arithmetic reaches the most negative amount too.
    const quint64 magnitude =
        negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%04llu",
                  static_cast<unsigned long long>(magnitude % 10000));
    return (negative ? QByteArrayLiteral("-") : QByteArray()) +
           QByteArray::number(magnitude / 10000) + '.' + fraction;
}

namespace {

constexpr unsigned long kCatalogPage = 2;
constexpr guint32 kSystemObjectFlags = 0x80000002;

TableDefPtr readTableDef(MdbCatalogEntry* entry, const QString& path) {
    TableDefPtr table(mdb_read_table(entry));
    // A table whose page map is missing would send libmdb off the end of it.
    if (!table || !table->usage_map || !mdb_read_columns(table.get()))
        raiseDamaged(path, QStringLiteral("table ") + QString::fromUtf8(entry->object_name));
    return table;
}

// The catalog as libmdb reads it, less the objects' property blobs, whose
// parser does not survive a damaged blob (it never returns).
std::vector<std::unique_ptr<MdbCatalogEntry>> readTables(MdbHandle* mdb, const QString& path) {
    MdbCatalogEntry objects{};
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = kCatalogPage;
    std::snprintf(objects.object_name, sizeof objects.object_name, "MSysObjects");
    const TableDefPtr table = readTableDef(&objects, path);
    // Names are short: small buffers, restored to the text limit afterwards.
    const size_t bindSize = kCatalogBindSize;
    mdb_set_bind_size(mdb, bindSize);
    std::vector<char> id(bindSize), name(bindSize), type(bindSize), flags(bindSize);
    char idName[] = "Id", nameName[] = "Name", typeName[] = "Type", flagsName[] = "Flags";
    if (mdb_bind_column_by_name(table.get(), idName, id.data(), nullptr) < 0 ||
        mdb_bind_column_by_name(table.get(), nameName, name.data(), nullptr) < 0 ||
        mdb_bind_column_by_name(table.get(), typeName, type.data(), nullptr) < 0 ||
        mdb_bind_column_by_name(table.get(), flagsName, flags.data(), nullptr) < 0)
        raiseDamaged(path, QStringLiteral("catalog"));
    std::vector<std::unique_ptr<MdbCatalogEntry>> tables;
    quint64 rowsRead = 0;
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        ++rowsRead;
        if ((std::atoi(type.data()) & 0x7f) != MDB_TABLE) continue;
        auto entry = std::make_unique<MdbCatalogEntry>();
        entry->mdb = mdb;
        entry->object_type = MDB_TABLE;
        entry->table_pg = std::strtoul(id.data(), nullptr, 10) & 0x00ffffff;
        entry->flags = int(std::strtol(flags.data(), nullptr, 10));
        std::snprintf(entry->object_name, sizeof entry->object_name, "%s", name.data());
        tables.push_back(std::move(entry));
    }
    // libmdb skips catalog pages it cannot read: a table lost that way would
    // pass for one the file lacks.
    if (rowsRead < table->num_rows) raiseDamaged(path, QStringLiteral("catalog"));
    mdb_set_bind_size(mdb, kTextLimit);
    return tables;
}

TableDefPtr openTable(const std::vector<std::unique_ptr<MdbCatalogEntry>>& tables,
                      const QString& path, const QString& name) {
    const QByteArray wanted = name.toUtf8();
    for (const auto& entry : tables)
        if (wanted == entry->object_name) return readTableDef(entry.get(), path);
    RaiseDataError(
        DataErrorNumber::ItemNotFound,
        BilingualText{
            QStringLiteral("The file '%1' has no table '%2'. Check that the "
                           "right file was chosen.")
                .arg(path, name),
            QStringLiteral("ไฟล์ '%1' ไม่มีตาราง '%2' กรุณาตรวจสอบว่าเลือกไฟล์ถูกต้อง").arg(path, name)}
            .pick());
}

}  // namespace

JetReader::JetReader(const QString& path, OtherFileFormat format, const QString& shownPath)
    : handle_(std::make_unique<Handle>()), shownPath_(shownPath.isEmpty() ? path : shownPath) {
    const qint64 pageSize = JetPageSize(format);
    const qint64 size = QFileInfo(path).size();
    // libmdb reads page by page: a file cut off inside a page, or shorter than the
    // header, catalog and first table pages, is refused before it gets there.
    if (size < 3 * pageSize || size % pageSize != 0)
        raiseDamaged(shownPath_, QStringLiteral("size"));
    handle_->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!handle_->mdb) raiseDamaged(shownPath_, QStringLiteral("header"));
    MdbHandle* mdb = handle_->mdb;
    if (format == OtherFileFormat::Jet3) {
        // Thai sites wrote their Jet 3 files in the Windows Thai code page.
        mdb_iconv_close(mdb);
        mdb->iconv_in = iconv_open("UTF-8", "CP874");
        mdb->iconv_out = iconv_open("CP874", "UTF-8");
        if (mdb->iconv_in == iconv_t(-1)) raiseDamaged(shownPath_, QStringLiteral("code page"));
    }
    mdb_set_bind_size(mdb, kTextLimit);
    mdb_set_boolean_fmt_numbers(mdb);
    handle_->tables = readTables(mdb, shownPath_);
}

JetReader::~JetReader() = default;

QStringList JetReader::tableNames() const {
    QStringList names;
    for (const auto& entry : handle_->tables)
        if (!(guint32(entry->flags) & kSystemObjectFlags))
            names.append(QString::fromUtf8(entry->object_name));
    return names;
}

namespace {

JetValue fixedValue(MdbHandle* mdb, const MdbColumn* column, const MdbField& field) {
    const unsigned char* buffer = mdb->pg_buf;
    const int start = field.start;
    JetValue value;
    switch (column->col_type) {
        case MDB_BYTE:
            value.kind = JetValue::Kind::Integer;
            value.integer = mdb_get_byte(mdb->pg_buf, start);
            break;
        case MDB_INT:
            value.kind = JetValue::Kind::Integer;
            value.integer = qint16(mdb_get_int16(mdb->pg_buf, start));
            break;
        case MDB_LONGINT:
        case MDB_COMPLEX:
            value.kind = JetValue::Kind::Integer;
            value.integer = qint32(mdb_get_int32(mdb->pg_buf, start));
            break;
        case MDB_FLOAT:
            // The shortest text of the single-precision value, so 1.1 stays 1.1.
            value.kind = JetValue::Kind::Real;
            value.real = shortestText(mdb_get_single(mdb->pg_buf, start)).toDouble();
            break;
        case MDB_DOUBLE:
            value.kind = JetValue::Kind::Real;
            value.real = mdb_get_double(mdb->pg_buf, start);
            break;
        case MDB_DATETIME:
            value.bytes = JetDateTimeText(mdb_get_double(mdb->pg_buf, start));
            if (!value.bytes.isEmpty()) value.kind = JetValue::Kind::Text;
            break;
        case MDB_MONEY: {
            qint64 amount = 0;
            std::memcpy(&amount, buffer + start, sizeof amount);
            value.kind = JetValue::Kind::Number;
            value.bytes = JetCurrencyText(qFromLittleEndian(amount));
            break;
        }
        case MDB_NUMERIC: {
            GText text(mdb_numeric_to_string(mdb, start, column->col_scale, column->col_prec));
            value.kind = JetValue::Kind::Number;
            value.bytes = QByteArray(text.get());
            break;
        }
        default:
            break;
    }
    return value;
}

}  // namespace

QList<JetColumn> JetReader::columns(const QString& table) const {
    const TableDefPtr def = openTable(handle_->tables, shownPath_, table);
    QList<JetColumn> result;
    for (unsigned int i = 0; i < def->num_cols; ++i) {
        const MdbColumn* column = columnAt(def.get(), i);
        result.append({QString::fromUtf8(column->name), column->col_type});
    }
    return result;
}

void JetReader::readRows(const QString& table,
                         const std::function<void(const QList<JetValue>&)>& onRow) const {
    MdbHandle* mdb = handle_->mdb;
    const TableDefPtr def = openTable(handle_->tables, shownPath_, table);
    const unsigned int count = def->num_cols;
    std::vector<MdbField> fields(count);
    QList<JetValue> row(count);
    quint64 rowsRead = 0;
    mdb_rewind_table(def.get());
    while (mdb_fetch_row(def.get())) {
        // The fetch leaves the row's page in pg_buf; cracking it again gives each
        // field's place and whether it is Null, which the bound text cannot tell
        // from an empty text.
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb, int(def->cur_row) - 1, &start, &size) != 0)
            raiseDamaged(shownPath_, QStringLiteral("row of ") + table);
        start &= 0x1fff;
        if (mdb_crack_row(def.get(), start, size, fields.data()) < 0)
            raiseDamaged(shownPath_, QStringLiteral("row of ") + table);
        for (unsigned int i = 0; i < count; ++i) {
            const MdbField& field = fields[i];
            const MdbColumn* column = columnAt(def.get(), unsigned(field.colnum));
            JetValue& value = row[field.colnum];
            value = JetValue();
            if (column->col_type == MDB_BOOL) {
                // A Yes/No value lives in the row's null mask: a set bit is Yes.
                value.kind = JetValue::Kind::Integer;
                value.integer = field.is_null ? 0 : 1;
                continue;
            }
            if (field.is_null) continue;
            switch (column->col_type) {
                case MDB_TEXT:
                case MDB_MEMO:
                case MDB_REPID: {
                    GText text(mdb_col_to_string(mdb, mdb->pg_buf, field.start, column->col_type,
                                                 field.siz));
                    value.kind = JetValue::Kind::Text;
                    value.bytes = QByteArray(text ? text.get() : "");
                    if (size_t(value.bytes.size()) + 8 >= kTextLimit)
                        raiseDamaged(shownPath_, QStringLiteral("text too long in ") + table +
                                                     QLatin1Char('.') +
                                                     QString::fromUtf8(column->name));
                    break;
                }
                case MDB_BINARY:
                    value.kind = JetValue::Kind::Blob;
                    value.bytes = QByteArray(
                        reinterpret_cast<const char*>(mdb->pg_buf) + field.start, field.siz);
                    break;
                case MDB_OLE:
                    break;  // pictures and documents are not data the system reads
                default:
                    value = fixedValue(mdb, column, field);
                    break;
            }
        }
        ++rowsRead;
        onRow(row);
    }
    // A data page that cannot be read ends the fetch early, as the end would.
    if (rowsRead < def->num_rows)
        raiseDamaged(shownPath_, QStringLiteral("rows missing in ") + table);
}

}  // namespace vx
