#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace vx {

// One field of a recordset saved in the XML persistence format: its name, the
// attribute that carries its value in each row (differs from the name when the
// name is no XML name) and its declared data type.
struct PersistedField {
    QString name;
    QString attribute;
    QString type;
};

// A recordset saved in the XML persistence format: the fields of its schema
// section in their order, and the rows of its data section, each value a text
// or Null where the row has no attribute for the field.
struct PersistedRecordset {
    QList<PersistedField> fields;
    QList<QVariantList> rows;
};

// Reads a persisted recordset file. False with error set when the file cannot
// be read, is no well-formed XML (the line is named), or holds no rowset schema.
bool ReadPersistedRecordset(const QString& path, PersistedRecordset& recordset, QString& error);

}  // namespace vx
