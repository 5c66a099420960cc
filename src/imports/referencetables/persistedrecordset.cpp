#include "imports/referencetables/persistedrecordset.h"

#include <QFile>
#include <QXmlStreamReader>

namespace vx {

namespace {

const QString kSchemaNs = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kDataTypeNs = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString kRowsetNs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString kRowNs = QStringLiteral("#RowsetSchema");

class Parser {
public:
    Parser(QIODevice* device, PersistedRecordset& out) : xml_(device), out_(out) {}

    bool run(QString& error) {
        while (!xml_.atEnd()) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement)
                startElement();
            else if (token == QXmlStreamReader::EndElement)
                endElement();
            else if (token == QXmlStreamReader::DTD)
                // A saved recordset never declares a document type; its
                // entities would be text the file does not hold.
                xml_.raiseError(QStringLiteral("The file declares a document type."));
        }
        if (xml_.hasError()) {
            error = QStringLiteral("XML error at line %1: %2")
                        .arg(xml_.lineNumber())
                        .arg(xml_.errorString());
            return false;
        }
        if (!sawSchema_) {
            error = QStringLiteral("The file holds no recordset schema.");
            return false;
        }
        return true;
    }

private:
    void startElement() {
        const QStringView ns = xml_.namespaceUri();
        const QStringView name = xml_.name();
        if (ns == kSchemaNs && name == u"Schema") {
            if (sawSchema_) xml_.raiseError(QStringLiteral("The file holds a second schema."));
            sawSchema_ = true;
        } else if (ns == kSchemaNs && name == u"AttributeType") {
            if (!out_.rows.isEmpty())
                xml_.raiseError(QStringLiteral("A field is declared after the rows."));
            else
                addField();
        } else if (ns == kSchemaNs && name == u"datatype" && !out_.fields.isEmpty() &&
                   inAttributeType_) {
            out_.fields.last().type =
                xml_.attributes().value(kDataTypeNs, QStringLiteral("type")).toString();
        } else if (ns == kRowsetNs && (name == u"delete" || name == u"original")) {
            ++skipped_;
        } else if (ns == kRowNs && name == u"row" && skipped_ == 0) {
            addRow();
        }
    }

    void endElement() {
        const QStringView ns = xml_.namespaceUri();
        const QStringView name = xml_.name();
        if (ns == kSchemaNs && name == u"AttributeType") inAttributeType_ = false;
        if (ns == kRowsetNs && (name == u"delete" || name == u"original")) --skipped_;
    }

    void addField() {
        inAttributeType_ = true;
        const QXmlStreamAttributes attributes = xml_.attributes();
        PersistedField field;
        field.attribute = attributes.value(QStringLiteral("name")).toString();
        field.name = attributes.hasAttribute(kRowsetNs, QStringLiteral("name"))
                         ? attributes.value(kRowsetNs, QStringLiteral("name")).toString()
                         : field.attribute;
        out_.fields.append(field);
    }

    // A row takes its values from the attributes of the schema's fields; a
    // field without its attribute is Null. A row before the fields, or with an
    // attribute the schema does not declare, makes the file unreadable.
    void addRow() {
        const qsizetype number = out_.rows.size() + 1;
        if (out_.fields.isEmpty())
            return xml_.raiseError(
                QStringLiteral("Row %1 stands before the schema's fields.").arg(number));
        QVariantList row(out_.fields.size());
        const QXmlStreamAttributes attributes = xml_.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            if (!attribute.namespaceUri().isEmpty()) continue;
            const int column = columnOf(attribute.name());
            if (column < 0)
                return xml_.raiseError(
                    QStringLiteral("Row %1 has the attribute %2, which no field declares.")
                        .arg(number)
                        .arg(attribute.name()));
            row[column] = attribute.value().toString();
        }
        out_.rows.append(row);
    }

    // The field an attribute of a row fills: the last one of that attribute name.
    int columnOf(QStringView attribute) const {
        for (qsizetype i = out_.fields.size() - 1; i >= 0; --i)
            if (out_.fields.at(i).attribute == attribute) return static_cast<int>(i);
        return -1;
    }

    QXmlStreamReader xml_;
    PersistedRecordset& out_;
    bool sawSchema_ = false;
    bool inAttributeType_ = false;
    int skipped_ = 0;
};

}  // namespace

bool ReadPersistedRecordset(const QString& path, PersistedRecordset& recordset, QString& error) {
    recordset = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    Parser parser(&file, recordset);
    if (parser.run(error)) return true;
    recordset = {};
    return false;
}

}  // namespace vx
