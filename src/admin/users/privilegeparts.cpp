/*
 * Builds the list of program parts shown on a privilege screen and keeps one user's privilege
 * level for each column. ReadPrivilegeSetup reads the level names and the parts, using
 * UserPrivilegeColumns and MatchColumn to match each part's FldName to a real column. A
 * PrivilegeLevels needs its parts from setParts before level, setLevel, load or byColumn are used,
 * because setParts sizes the level list and maps each part to its column. Every path that writes a
 * level keeps it between kLowestLevel and kHighestLevel.
 */
#include "admin/users/privilegeparts.h"

#include "core/data/dataaccess.h"
#include "core/data/recordset.h"

namespace vx {

// Columns are matched without regard to case, and the first spelling seen is kept. For example,
// parts with columns A, B and a give columns_ {A, B} and columnOfPart_ {0, 1, 0}.
void PrivilegeLevels::setParts(const QList<ProgramPart>& parts) {
    parts_ = parts;
    columns_.clear();
    columnOfPart_.clear();
    for (const ProgramPart& part : parts_) {
        qsizetype index = -1;
        for (qsizetype i = 0; i < columns_.size() && index < 0; ++i)
            if (columns_.at(i).compare(part.column, Qt::CaseInsensitive) == 0) index = i;
        if (index < 0) {
            index = columns_.size();
            columns_.append(part.column);
        }
        columnOfPart_.append(static_cast<int>(index));
    }
    // All levels start again at the lowest, so a new part list drops any levels set before it.
    levels_ = QList<int>(columns_.size(), kLowestLevel);
}

int PrivilegeLevels::level(int partIndex) const {
    // An index outside the parts reads as the lowest level instead of failing.
    if (partIndex < 0 || partIndex >= parts_.size()) return kLowestLevel;
    return levels_.at(columnOfPart_.at(partIndex));
}

void PrivilegeLevels::setLevel(int partIndex, int level) {
    if (partIndex < 0 || partIndex >= parts_.size()) return;
    if (level < kLowestLevel || level > kHighestLevel) return;
    // The level is written through the column, so every part that shares the column shows the new
    // value.
    levels_[columnOfPart_.at(partIndex)] = level;
}

void PrivilegeLevels::clear() {
    // Only the levels are reset; the parts, the columns and the mapping between them stay as they
    // are.
    levels_.fill(kLowestLevel);
}

QHash<QString, int> PrivilegeLevels::byColumn() const {
    QHash<QString, int> result;
    for (qsizetype i = 0; i < columns_.size(); ++i)
        result.insert(columns_.at(i).toLower(), levels_.at(i));
    return result;
}

void PrivilegeLevels::load(const std::function<QVariant(const QString&)>& storedValue) {
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        bool number = false;
        // toInt reports failure for Null and for text, so those fall back to the lowest level; a
        // stored 7 becomes 3 and a stored -1 becomes 0.
        const int value = storedValue(columns_.at(i)).toInt(&number);
        levels_[i] = number ? std::clamp(value, kLowestLevel, kHighestLevel) : kLowestLevel;
    }
}

QStringList UserPrivilegeColumns(const QSqlDatabase& data) {
    Recordset empty;
    // The condition matches no row, so the query yields only the table's field list and leaves the
    // recordset empty.
    OpenRecordset(data, empty, QStringLiteral("select * from UserPrivilege where 1=2"));
    QStringList columns;
    for (int i = 0; i < empty.fieldCount(); ++i) columns << empty.fieldName(i);
    return columns;
}

QString MatchColumn(const QStringList& columns, const QString& name) {
    // Only the wanted name is trimmed; the table's column names are compared as they are.
    const QString wanted = name.trimmed();
    for (const QString& column : columns)
        if (column.compare(wanted, Qt::CaseInsensitive) == 0) return column;
    return {};
}

PrivilegeSetup ReadPrivilegeSetup(const QSqlDatabase& system, const QSqlDatabase& data) {
    PrivilegeSetup setup;
    Recordset names;
    OpenRecordset(
        system, names,
        QStringLiteral("Select * From SysPop Where PopName = 'Security' Order By ReturnVal"));
    // Level names are taken one row per level, in ReturnVal order. With only two rows, levels 2
    // and 3 show their digit in both languages. The recordset moves on only while rows remain.
    for (int level = kLowestLevel; level <= kHighestLevel; ++level) {
        const bool stored = level < names.recordCount();
        setup.levelNames[0] << (stored ? GetFieldValue(names, QStringLiteral("English")).toString()
                                       : QString::number(level));
        setup.levelNames[1] << (stored ? GetFieldValue(names, QStringLiteral("Thai")).toString()
                                       : QString::number(level));
        if (stored) names.moveNext();
    }
    names.close();

    const QStringList columns = UserPrivilegeColumns(data);
    Recordset forms;
    OpenRecordset(system, forms,
                  QStringLiteral("Select * From FormProperties Where ID> 0 Order By ID"));
    for (; !forms.eof(); forms.moveNext()) {
        const QString named = GetFieldValue(forms, QStringLiteral("FldName")).toString();
        const QString column = MatchColumn(columns, named);
        // Form0 is every row's own entry level, never a part's.
        if (column.isEmpty() ||
            column.compare(QLatin1String("UserName"), Qt::CaseInsensitive) == 0 ||
            column.compare(QLatin1String("Form0"), Qt::CaseInsensitive) == 0) {
            // UserName holds the row's key, so like Form0 and unmatched names it is reported here
            // and never listed as a part.
            setup.unknownColumns << named;
            continue;
        }
        // The part stores the table's spelling of the column rather than FldName's, so later reads
        // and writes name the column exactly as the table does.
        setup.parts << ProgramPart{GetFieldValue(forms, QStringLiteral("Name")).toString(),
                                   GetFieldValue(forms, QStringLiteral("TitleEnglish")).toString(),
                                   GetFieldValue(forms, QStringLiteral("TitleThai")).toString(),
                                   column};
    }
    return setup;
}

}  // namespace vx
