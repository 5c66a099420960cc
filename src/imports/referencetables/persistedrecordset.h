#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <QXmlStreamReader>

namespace vx {

// One field of a recordset saved in the XML persistence format: its name, the
// attribute that carries its value in each row (differs from the name when the
// name is no XML name) and its declared data type.
struct PersistedField {
    QString name;
    QString attribute;
    QString type;
};

// Reads a persisted recordset file row by row, holding one row at a time. A
// row's values are texts, or Null where the row has no attribute for the
// field. The file is refused (failed() and error() say why, naming the line)
// when it cannot be read, is no well-formed XML, declares a document type,
// holds no rowset schema or a second one, declares fields after its rows, or
// has a row before the fields or with an attribute no field declares.
class PersistedRowReader {
public:
    explicit PersistedRowReader(const QString& path);
    // Moves to the next row; false at the end of the rows or on a refusal.
    // The schema stands before the rows, so fields() is known after the first.
    bool next();
    const QList<PersistedField>& fields() const { return fields_; }
    // How far the reading has come through the file, in bytes, for progress.
    qint64 bytesRead() const { return file_.pos(); }
    qint64 bytesTotal() const { return file_.size(); }
    const QVariantList& row() const { return row_; }
    bool failed() const { return !error_.isEmpty(); }
    const QString& error() const { return error_; }

private:
    void startElement();
    void endElement();
    void addField();
    bool readRow();
    int columnOf(QStringView attribute) const;
    void finish();
    QString whatWentWrong() const;

    QFile file_;
    QXmlStreamReader xml_;
    QList<PersistedField> fields_;
    QVariantList row_;
    qsizetype rows_ = 0;
    bool sawSchema_ = false;
    bool inAttributeType_ = false;
    bool done_ = false;
    int skipped_ = 0;
    QString error_;
};

}  // namespace vx
