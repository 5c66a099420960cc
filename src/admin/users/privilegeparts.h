#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

namespace vx {

// A program part listed on the privilege screen: its form key, its titles and
// the UserPrivilege column (as the table spells it) that holds its level.
struct ProgramPart {
    QString name;
    QString titleEnglish;
    QString titleThai;
    QString column;
};

inline constexpr int kLowestLevel = 0;
inline constexpr int kHighestLevel = 3;

// The levels of one user for the listed parts. A level belongs to a column,
// not to a part: parts that name the same column show and keep one level.
class PrivilegeLevels {
public:
    void setParts(const QList<ProgramPart>& parts);
    int partCount() const { return static_cast<int>(parts_.size()); }
    const ProgramPart& part(int index) const { return parts_.at(index); }

    int level(int partIndex) const;
    // Sets the level of the part's column; a level outside 0 to 3 is ignored.
    void setLevel(int partIndex, int level);
    void clear();

    // The distinct columns of the listed parts, in the order first listed.
    const QStringList& columns() const { return columns_; }
    int columnLevel(int columnIndex) const { return levels_.at(columnIndex); }
    // Every column with its level, keyed by the column name in lower case.
    QHash<QString, int> byColumn() const;
    // Takes each column's level from a stored row: Null and anything that is no
    // number read as 0, numbers outside 0 to 3 are brought into that range.
    void load(const std::function<QVariant(const QString& column)>& storedValue);

private:
    QList<ProgramPart> parts_;
    QList<int> columnOfPart_;
    QStringList columns_;
    QList<int> levels_;
};

// What the privilege screen lists, read once when it opens.
struct PrivilegeSetup {
    QList<ProgramPart> parts;
    // Level names by level 0 to 3; index 0 English, 1 Thai.
    std::array<QStringList, 2> levelNames;
    // FldName values that name no column of UserPrivilege; their parts are not listed.
    QStringList unknownColumns;
};

// Reads the parts (FormProperties rows with an ID above 0, by ID) and the level
// names (SysPop 'Security' by ReturnVal) from system, and checks every part's
// column against the real columns of UserPrivilege in data. Missing level names
// are shown as the level's digit. Throws DataError.
PrivilegeSetup ReadPrivilegeSetup(const QSqlDatabase& system, const QSqlDatabase& data);

// The columns of UserPrivilege as the table spells them. Throws DataError.
QStringList UserPrivilegeColumns(const QSqlDatabase& data);
// The column of columns that equals name without regard to case; empty when none.
QString MatchColumn(const QStringList& columns, const QString& name);

}  // namespace vx
