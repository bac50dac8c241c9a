#pragma once
// An in-memory, disconnected record set: rows of named fields with a cursor, a filter,
// a sort order, finds and clones. The book's three tables live in memory as these sets.
//
// Criteria understood by filter and find (field names without regard to case, optionally
// in [brackets]; text literals in apostrophes, with '' for an apostrophe inside):
//   field = 'text'          text equality, without regard to case
//   field = number          numeric equality
//   field like '*text*'     the field contains text, without regard to case
//                           ("*" is any run of characters, "?" only itself)
//   A and B                 both comparisons hold
//   ""                      no filter
// Anything else is refused: a debug build stops on it, a release build logs it and leaves
// the filter unchanged (filter) or ends after the last row (find).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace korvana {

class RecordSet
{
public:
    // Absolute positions reported when the cursor is on no row.
    static constexpr int kPosBOF = -2;
    static constexpr int kPosEOF = -3;

    // A closed set: no fields, no rows, every move is a no-op.
    RecordSet() = default;
    // An open set with these fields and rows (each row has one value per field;
    // an invalid QVariant is a null).
    RecordSet(QStringList fields, std::vector<QVariantList> rows);

    bool isOpen() const { return static_cast<bool>(m_data); }
    void close();

    QStringList fieldNames() const;
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }

    // Rows visible through the current filter.
    int recordCount() const { return static_cast<int>(m_view.size()); }
    bool bof() const { return m_view.empty() || m_pos < 0; }
    bool eof() const { return m_view.empty() || m_pos >= static_cast<int>(m_view.size()); }

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // 1-based; kPosBOF or kPosEOF when the cursor is before the first or after the last row.
    int absolutePosition() const;
    // Moves to row n (1-based) of the visible rows; out of range leaves the cursor after the last row.
    void setAbsolutePosition(int n);

    // Value of a field of the current row; null when there is no current row or no such field.
    QVariant value(const QString &field) const;
    bool isNull(const QString &field) const { return !value(field).isValid(); }
    // Changes a field of the current row (shared with clones). False without a current row
    // or on a read-only set.
    bool setValue(const QString &field, const QVariant &v);
    // A read-only set (and its clones) refuses setValue.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_data && m_data->readOnly; }

    // Hides rows that do not match; "" shows every row. Moves to the first visible row.
    // False (filter unchanged) when the criterion is not one of the understood forms.
    bool setFilter(const QString &criterion);
    QString filter() const { return m_filter; }

    // Orders the visible rows by a comma-separated list of fields, each optionally followed
    // by ASC or DESC; "" restores table order. Text sorts as text ("10" before "2"), numbers
    // as numbers, nulls first. Moves to the first row. False (unchanged) on an unknown field.
    bool setSort(const QString &fields);
    QString sort() const { return m_sort; }

    // Moves to the first row at or after the current one that matches; when none matches
    // the cursor ends after the last row. Returns whether a row was found.
    bool find(const QString &criterion);

    // A second cursor over the same rows (edits are shared), with its own filter, sort
    // order and current row; it starts without filter or sort, on the first row.
    RecordSet clone() const;

    // A text made safe to put between apostrophes in a criterion ('' for each ').
    static QString quoted(const QString &text);
    // A text literal for a criterion: the text in apostrophes, each apostrophe inside doubled.
    static QString textLiteral(const QString &text);
    // A number for a criterion, written so that it reads back as exactly the same value
    // (1234567 stays "1234567", never "1.23457e+06").
    static QString numberLiteral(double value);

private:
    struct Data
    {
        QStringList fields;
        std::vector<QVariantList> rows;
        bool readOnly = false;
    };
    struct Comparison;
    struct Criterion;

    int fieldIndex(const QString &field) const;
    void rebuildView();
    bool parse(const QString &criterion, Criterion &out) const;
    bool matches(const Criterion &c, const QVariantList &row) const;
    static void refuse(const QString &what, const QString &criterion);

    std::shared_ptr<Data> m_data;
    QString m_filter;
    QString m_sort;
    std::vector<int> m_view; // row indices visible, in cursor order
    int m_pos = 0;           // index into m_view; -1 BOF, size() EOF
};

} // namespace korvana
