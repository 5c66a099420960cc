#pragma once

// Reference update files in the XML persistence layout, written by the tests.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace importtest {

// A field of a test file: its name, and the attribute name the rows use when
// the name needs one of its own.
struct Field {
    Field(const char* n, const char* t = "string", const char* a = "")
        : name(n), type(t), attribute(a) {}
    Field(const QString& n) : name(n), type("string") {}
    QString name;
    QString type;
    QString attribute;
};

inline QString quoted(QString value) {
    value.replace("&", "&amp;").replace("'", "&apos;").replace("<", "&lt;");
    return "'" + value + "'";
}

// A recordset in the XML persistence layout; "<null>" leaves a value out.
inline QByteArray recordsetXml(const QList<Field>& fields, const QList<QStringList>& rows) {
    QString xml =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
        "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
        "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
        "\txmlns:z='#RowsetSchema'>\n"
        "<s:Schema id='RowsetSchema'>\n"
        "\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\n";
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = fields.at(i);
        xml += "\t\t<s:AttributeType name=" + quoted(f.attribute.isEmpty() ? f.name : f.attribute);
        if (!f.attribute.isEmpty()) xml += " rs:name=" + quoted(f.name);
        xml += QString(" rs:number='%1' rs:nullable='true'>\n").arg(i + 1);
        xml += "\t\t\t<s:datatype dt:type='" + f.type + "' dt:maxLength='255'/>\n";
        xml += "\t\t</s:AttributeType>\n";
    }
    xml += "\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n<rs:data>\n";
    for (const QStringList& row : rows) {
        xml += "\t<z:row";
        for (int i = 0; i < row.size(); ++i) {
            if (row.at(i) == "<null>") continue;
            const Field& f = fields.at(i);
            xml += " " + (f.attribute.isEmpty() ? f.name : f.attribute) + "=" + quoted(row.at(i));
        }
        xml += "/>\n";
    }
    xml += "</rs:data>\n</xml>\n";
    return xml.toUtf8();
}

inline QList<Field> names(const QStringList& list) {
    QList<Field> fields;
    for (const QString& n : list) fields.append(Field{n});
    return fields;
}

}  // namespace importtest
