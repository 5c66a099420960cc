/*
 * Streams the rows of a recordset saved as XML. AttributeType elements in the schema namespace
 * declare the fields, and each row element in the row namespace becomes one vector of values
 * ordered by field. next() pulls tokens until one row is read or the document ends; finish() then
 * runs once and sets error_ from any XML error or a missing schema. Rows nested inside delete or
 * original elements are skipped by keeping a depth count. If the file cannot open, the reader is
 * finished from the start.
 */
#include "imports/referencetables/persistedrecordset.h"

namespace vx {

namespace {

// Namespace URIs compared against element and attribute namespaces.
const QString kSchemaNs = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kDataTypeNs = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString kRowsetNs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString kRowNs = QStringLiteral("#RowsetSchema");

}  // namespace

PersistedRowReader::PersistedRowReader(const QString& path) : file_(path) {
    // done_ makes next() return false at once, and finish() then returns early, so the open error
    // is kept.
    if (!file_.open(QIODevice::ReadOnly)) {
        error_ = file_.errorString();
        done_ = true;
        return;
    }
    xml_.setDevice(&file_);
}

bool PersistedRowReader::next() {
    while (!done_ && !xml_.atEnd()) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView ns = xml_.namespaceUri();
            // A row inside delete or original falls through to startElement, which ignores it.
            if (ns == kRowNs && xml_.name() == u"row" && skipped_ == 0) {
                // readRow returns false only after raising an error, which ends the loop.
                if (readRow()) return true;
            } else {
                startElement();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            endElement();
        } else if (token == QXmlStreamReader::DTD) {
            // A saved recordset never declares a document type; its entities
            // would be text the file does not hold.
            xml_.raiseError(QStringLiteral("ไฟล์ประกาศ DOCTYPE ซึ่งไฟล์ปรับปรุงข้อมูลไม่มี"));
        }
    }
    finish();
    return false;
}

// Runs once, and clears the row so no stale values remain after the end.
void PersistedRowReader::finish() {
    if (done_) return;
    done_ = true;
    row_.clear();
    // An XML error takes precedence. A document that ended cleanly but never declared a Schema
    // still gets an error.
    if (xml_.hasError())
        error_ = QStringLiteral("ไฟล์ XML ผิดพลาดที่บรรทัด %1: %2")
                     .arg(xml_.lineNumber())
                     .arg(whatWentWrong());
    else if (!sawSchema_)
        error_ = QStringLiteral("ไฟล์ไม่มีโครงสร้างของชุดข้อมูล (Schema)");
}

void PersistedRowReader::startElement() {
    const QStringView ns = xml_.namespaceUri();
    const QStringView name = xml_.name();
    if (ns == kSchemaNs && name == u"Schema") {
        // A second Schema is refused.
        if (sawSchema_) xml_.raiseError(QStringLiteral("ไฟล์มีโครงสร้างชุดข้อมูล (Schema) ชุดที่สอง"));
        sawSchema_ = true;
    } else if (ns == kSchemaNs && name == u"AttributeType") {
        // A field declared after rows have been read is refused.
        if (rows_ > 0)
            xml_.raiseError(QStringLiteral("มีการประกาศ Field หลังแถวข้อมูล"));
        else
            addField();
    } else if (ns == kSchemaNs && name == u"datatype" && !fields_.isEmpty() && inAttributeType_) {
        fields_.last().type =
            xml_.attributes().value(kDataTypeNs, QStringLiteral("type")).toString();
    } else if (ns == kRowsetNs && (name == u"delete" || name == u"original")) {
        // Counted as depth so that nested delete and original elements unwind correctly in
        // endElement.
        ++skipped_;
    }
}

void PersistedRowReader::endElement() {
    const QStringView ns = xml_.namespaceUri();
    const QStringView name = xml_.name();
    if (ns == kSchemaNs && name == u"AttributeType") inAttributeType_ = false;
    if (ns == kRowsetNs && (name == u"delete" || name == u"original")) --skipped_;
}

// attribute is the name rows use for the value. name prefers the rowset name and falls back to the
// attribute.
void PersistedRowReader::addField() {
    inAttributeType_ = true;
    const QXmlStreamAttributes attributes = xml_.attributes();
    PersistedField field;
    field.attribute = attributes.value(QStringLiteral("name")).toString();
    field.name = attributes.hasAttribute(kRowsetNs, QStringLiteral("name"))
                     ? attributes.value(kRowsetNs, QStringLiteral("name")).toString()
                     : field.attribute;
    fields_.append(field);
}

// Our own refusals are written in the clerk's language; the parser's words for
// a file that is no XML at all follow a Thai sentence as its detail.
QString PersistedRowReader::whatWentWrong() const {
    // Custom errors are already our own text; other parser errors are wrapped in a Thai sentence.
    switch (xml_.error()) {
        case QXmlStreamReader::CustomError:
            return xml_.errorString();
        case QXmlStreamReader::PrematureEndOfDocumentError:
            return QStringLiteral("ไฟล์จบก่อนที่ข้อมูลจะครบ");
        default:
            return QStringLiteral("ไฟล์ไม่ใช่ XML ที่ถูกต้อง (") + xml_.errorString() + QLatin1Char(')');
    }
}

// A row takes its values from the attributes of the schema's fields; a field
// without its attribute is Null.
bool PersistedRowReader::readRow() {
    // Counts rows read, not skipped ones; the 1-based number appears in messages.
    const qsizetype number = ++rows_;
    if (fields_.isEmpty()) {
        xml_.raiseError(QStringLiteral("แถวที่ %1 อยู่ก่อนการประกาศ Field ของ Schema").arg(number));
        return false;
    }
    // Every field starts as Null, so fields absent from the row stay Null.
    row_.fill(QVariant(), fields_.size());
    const QXmlStreamAttributes attributes = xml_.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        // Attributes with a namespace are skipped; only plain ones carry values.
        if (!attribute.namespaceUri().isEmpty()) continue;
        const int column = columnOf(attribute.name());
        if (column < 0) {
            xml_.raiseError(QStringLiteral("แถวที่ %1 มีค่า %2 ซึ่งไม่มี Field ใดประกาศไว้")
                                .arg(number)
                                .arg(attribute.name()));
            return false;
        }
        // Values are kept as strings, and the declared types are not applied here.
        row_[column] = attribute.value().toString();
    }
    return true;
}

// The field an attribute of a row fills: the last one of that attribute name.
int PersistedRowReader::columnOf(QStringView attribute) const {
    // Searching from the end makes a duplicated attribute name fill the last field declared with
    // it.
    for (qsizetype i = fields_.size() - 1; i >= 0; --i)
        if (fields_.at(i).attribute == attribute) return static_cast<int>(i);
    return -1;
}

}  // namespace vx
