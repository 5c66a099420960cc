/*
 * Builds filter terms from one parameter control at a time. SetFilter upper-cases the code, picks
 * the term builder for the control kind, and returns a copy of the incoming filter with the term
 * appended when one results. The widget overload only reads the widget's text or checked state and
 * forwards to the kind-based overload. MakeTerm splits "Table.Column" into the table and column of
 * each term.
 */
#include "reports/query/setfilter.h"

#include "core/state/sharedstate.h"
#include "core/values/amounts.h"
#include "core/values/datereading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace vx {

namespace {

using Op = FilterTerm::Op;

// Text that does not read as a date falls back to ReferenceToday, so a DATEFROM or DATETO term is
// always produced.
QDate dateOrToday(const QString& text) {
    const std::optional<QDateTime> date = ReadDate(text.trimmed());
    if (date) return date->date();
    return ReferenceToday();
}

QVariant number(const QString& text) {
    return RoundAmount(text);
}

bool isNumberCode(const QString& code) {
    return code == QLatin1String("INTEGER") || code == QLatin1String("CURRENCY") ||
           code == QLatin1String("CURRENCY4");
}

bool isTextCode(const QString& code) {
    return code == QLatin1String("TRIM") || code == QLatin1String("TRIMCAPS");
}

std::optional<FilterTerm> textBoxTerm(const QString& text, const QString& field,
                                      const QString& code) {
    // The date codes are tested before the empty check, so an empty date box still yields a term,
    // on today's date.
    if (code == QLatin1String("DATEFROM"))
        return MakeTerm(field, Op::GreaterOrEqual, dateOrToday(text));
    if (code == QLatin1String("DATETO")) return MakeTerm(field, Op::LessOrEqual, dateOrToday(text));
    if (text.isEmpty()) return std::nullopt;
    if (code == QLatin1String("TRFROM")) return MakeTerm(field, Op::GreaterOrEqual, number(text));
    if (code == QLatin1String("TRTO")) return MakeTerm(field, Op::LessOrEqual, number(text));
    if (isNumberCode(code)) return MakeTerm(field, Op::Equal, number(text));
    if (isTextCode(code)) return MakeTerm(field, Op::Like, text);
    // A code matching none of the known ones gives no term, even for a box that is not empty.
    return std::nullopt;
}

std::optional<FilterTerm> comboTerm(const QString& text, const QString& field,
                                    const QString& code) {
    // Combo boxes have no date or transaction-number codes; any code other than the text and
    // number ones gives nothing.
    if (text.isEmpty()) return std::nullopt;
    if (isTextCode(code)) return MakeTerm(field, Op::Like, text);
    if (isNumberCode(code)) return MakeTerm(field, Op::Equal, number(text));
    return std::nullopt;
}

std::optional<FilterTerm> choiceTerm(bool checked, const QString& field, const QString& code,
                                     const QVariant& value) {
    if (!checked) return std::nullopt;
    if (code == QLatin1String("NUMERIC")) return MakeTerm(field, Op::Equal, value);
    // For check boxes and option buttons, TRIM compares the value's text form for equality, not as
    // a Like pattern as it does for text boxes.
    if (code == QLatin1String("TRIM")) return MakeTerm(field, Op::Equal, value.toString());
    return std::nullopt;
}

}  // namespace

FilterTerm MakeTerm(const QString& field, FilterTerm::Op op, const QVariant& value) {
    QString name = field.trimmed();
    // Only one enclosing pair of braces is removed, and only when both are present; "{ A.B }"
    // gives table "A" and column "B".
    if (name.startsWith(QLatin1Char('{')) && name.endsWith(QLatin1Char('}')))
        name = name.mid(1, name.size() - 2).trimmed();
    FilterTerm term;
    term.table = name.section(QLatin1Char('.'), 0, 0).trimmed();
    // section from index 1 keeps everything after the first dot, so "A.B.C" gives column "B.C",
    // and a name without a dot gives an empty column.
    term.column = name.section(QLatin1Char('.'), 1).trimmed();
    term.op = op;
    term.value = value;
    return term;
}

Filter SetFilter(FilterControl kind, const QString& text, bool checked, const QString& field,
                 const QString& code, const Filter& filter, const QVariant& value) {
    // Codes are upper-cased once here, which makes "datefrom" and "DATEFROM" equivalent in every
    // builder.
    const QString upper = code.toUpper();
    std::optional<FilterTerm> term;
    switch (kind) {
        case FilterControl::TextBox:
            term = textBoxTerm(text, field, upper);
            break;
        case FilterControl::ComboBox:
            term = comboTerm(text, field, upper);
            break;
        case FilterControl::CheckBox:
        case FilterControl::OptionButton:
            term = choiceTerm(checked, field, upper, value);
            break;
        case FilterControl::Other:
            break;
    }
    // The incoming filter is copied and never changed, so callers chain calls by reassigning the
    // result.
    Filter result = filter;
    if (term) result << *term;
    return result;
}

Filter SetFilter(const QWidget* control, const QString& field, const QString& code,
                 const Filter& filter, const QVariant& value) {
    if (auto* box = qobject_cast<const QLineEdit*>(control))
        return SetFilter(FilterControl::TextBox, box->text(), false, field, code, filter, value);
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return SetFilter(FilterControl::ComboBox, combo->currentText(), false, field, code, filter,
                         value);
    if (auto* check = qobject_cast<const QCheckBox*>(control))
        return SetFilter(FilterControl::CheckBox, QString(), check->isChecked(), field, code,
                         filter, value);
    if (auto* option = qobject_cast<const QRadioButton*>(control))
        return SetFilter(FilterControl::OptionButton, QString(), option->isChecked(), field, code,
                         filter, value);
    // A widget of any other type leaves the filter as given.
    return filter;
}

}  // namespace vx
