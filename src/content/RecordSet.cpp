/*
 * Keeps an in-memory table whose rows sit in a Data block shared through shared_ptr by a set and
 * its clones, while each set keeps its own filter text, sort text, view of row indices and cursor.
 * setFilter and setSort check their text, store it and call rebuildView. rebuildView parses the
 * stored filter with the Scanner-based parse, collects the matching row indices and stable-sorts
 * them by the sort keys. The cursor m_pos moves within -1..size() of the view, and value and
 * setValue reach a shared row through the view entry at m_pos. Refused criteria go through refuse.
 */
#include "content/RecordSet.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace korvana {

// One test of a single field, built by parse: field indexes the shared field list, and matches
// reads only the member that belongs to kind.
struct RecordSet::Comparison
{
    enum class Kind { TextEquals, NumberEquals, Like };
    int field = -1;
    Kind kind = Kind::TextEquals;
    QString text;          // TextEquals: the literal
    double number = 0;     // NumberEquals
    QRegularExpression like; // Like: "*" as any run, everything else literal
};

struct RecordSet::Criterion
{
    std::vector<Comparison> all; // empty: every row matches
};

namespace {

// Decides whether compareForSort compares two values as numbers; a QString such as "10", a bool or
// a char is not numeric here and sorts as text.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Reads criteria one token at a time.
class Scanner
{
public:
    // Holds a reference to the criterion text, so it must not outlive that text; parse builds it
    // on its own argument and drops it before returning.
    explicit Scanner(const QString &s) : m_s(s) {}

    void skipSpace()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
    }
    bool atEnd()
    {
        skipSpace();
        return m_i >= m_s.size();
    }
    // A keyword such as "and" or "like", followed by a space, "[", "'" or the end.
    bool keyword(QLatin1StringView word)
    {
        skipSpace();
        if (!m_s.mid(m_i, word.size()).startsWith(word, Qt::CaseInsensitive))
            return false;
        // The word must be followed by whitespace, "[", an apostrophe or the end: "likes" is not
        // the keyword, while "like'a*'" and "and[x]" are.
        const qsizetype after = m_i + word.size();
        if (after < m_s.size()) {
            const QChar c = m_s.at(after);
            if (!c.isSpace() && c != u'[' && c != u'\'')
                return false;
        }
        m_i = after;
        return true;
    }
    bool symbol(QChar c)
    {
        skipSpace();
        if (m_i < m_s.size() && m_s.at(m_i) == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    QString fieldName()
    {
        skipSpace();
        // A bracketed name runs to the next "]" and is trimmed, so "[ Word Count ]" gives "Word
        // Count"; without a closing bracket the name is empty.
        if (symbol(u'[')) {
            const qsizetype close = m_s.indexOf(u']', m_i);
            if (close < 0)
                return {};
            const QString name = m_s.mid(m_i, close - m_i).trimmed();
            m_i = close + 1;
            return name;
        }
        // An unbracketed name stops at whitespace, an apostrophe, "[" or one of = < >, so
        // "word='x'" yields "word".
        const qsizetype start = m_i;
        while (m_i < m_s.size()) {
            const QChar c = m_s.at(m_i);
            if (c.isSpace() || c == u'=' || c == u'<' || c == u'>' || c == u'\'' || c == u'[')
                break;
            ++m_i;
        }
        return m_s.mid(start, m_i - start);
    }
    // A text between apostrophes. '' stands for one apostrophe; a lone apostrophe that is
    // not followed by the end or by "and" belongs to the text, so "I'm" survives unquoted.
    bool literal(QString &out)
    {
        skipSpace();
        if (m_i >= m_s.size() || m_s.at(m_i) != u'\'')
            return false;
        ++m_i;
        out.clear();
        while (m_i < m_s.size()) {
            const QChar c = m_s.at(m_i);
            if (c != u'\'') {
                out.append(c);
                ++m_i;
                continue;
            }
            // Two apostrophes in a row are one apostrophe in the text and never close it:
            // 'O''Neil' reads as O'Neil.
            if (m_i + 1 < m_s.size() && m_s.at(m_i + 1) == u'\'') {
                out.append(u'\'');
                m_i += 2;
                continue;
            }
            // A single apostrophe closes only when closesLiteral sees the end of the text, or
            // whitespace and then "and"; in 'I'm here' the apostrophe before m is kept.
            if (closesLiteral(m_i + 1)) {
                ++m_i;
                return true;
            }
            out.append(c);
            ++m_i;
        }
        return false;
    }
    bool number(double &out)
    {
        skipSpace();
        const qsizetype start = m_i;
        // The token runs to the next whitespace, so "= 3 and" reads 3 while "= 3and" fails
        // conversion; an empty token is refused.
        while (m_i < m_s.size() && !m_s.at(m_i).isSpace())
            ++m_i;
        bool ok = false;
        out = m_s.mid(start, m_i - start).toDouble(&ok);
        return ok && m_i > start;
    }

private:
    bool closesLiteral(qsizetype after) const
    {
        qsizetype j = after;
        while (j < m_s.size() && m_s.at(j).isSpace())
            ++j;
        if (j >= m_s.size())
            return true;
        if (j == after) // text right after the apostrophe: not a closing one
            return false;
        if (!m_s.mid(j, 3).startsWith(QLatin1String("and"), Qt::CaseInsensitive))
            return false;
        // "and" counts only when whitespace or "[" follows it, so "'x' and [f] = 1" closes after
        // x.
        return j + 3 < m_s.size() && (m_s.at(j + 3).isSpace() || m_s.at(j + 3) == u'[');
    }

    const QString &m_s;
    qsizetype m_i = 0;
};

// Orders two field values: nulls (invalid variants) come first and equal each other, two numbers
// compare as doubles, and any other pair compares as case-insensitive text, so int 10 against the
// string "2" puts 10 first.
int compareForSort(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid(), nb = !b.isValid();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

} // namespace

RecordSet::RecordSet(QStringList fields, std::vector<QVariantList> rows)
    : m_data(std::make_shared<Data>(Data{std::move(fields), std::move(rows)}))
{
    // Short rows are padded with nulls so every at(f) in matches, the sort and value stays inside
    // the row.
    for (QVariantList &row : m_data->rows) {
        while (row.size() < m_data->fields.size())
            row.append(QVariant());
    }
    rebuildView();
}

void RecordSet::close()
{
    // Clones keep their own reference to the shared rows; only this set lets go. The empty view
    // makes bof and eof true.
    m_data.reset();
    m_filter.clear();
    m_sort.clear();
    m_view.clear();
    m_pos = 0;
}

QStringList RecordSet::fieldNames() const
{
    return m_data ? m_data->fields : QStringList();
}

int RecordSet::fieldIndex(const QString &field) const
{
    if (!m_data)
        return -1;
    const QStringList &f = m_data->fields;
    for (int i = 0; i < f.size(); ++i) {
        if (f.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void RecordSet::moveFirst()
{
    m_pos = 0;
}

void RecordSet::moveLast()
{
    // On an empty view 0 is already EOF, since eof is true whenever the view is empty.
    m_pos = m_view.empty() ? 0 : static_cast<int>(m_view.size()) - 1;
}

void RecordSet::moveNext()
{
    // Stops at size(), the EOF position; movePrevious likewise stops at -1, the BOF position.
    if (m_pos < static_cast<int>(m_view.size()))
        ++m_pos;
}

void RecordSet::movePrevious()
{
    if (m_pos >= 0)
        --m_pos;
}

int RecordSet::absolutePosition() const
{
    if (m_view.empty())
        return kPosEOF;
    if (m_pos < 0)
        return kPosBOF;
    if (m_pos >= static_cast<int>(m_view.size()))
        return kPosEOF;
    return m_pos + 1;
}

void RecordSet::setAbsolutePosition(int n)
{
    // With three visible rows, 0 or less gives -1 (BOF), 2 gives index 1 and 5 gives index 3
    // (EOF).
    if (n < 1)
        m_pos = -1;
    else if (n > static_cast<int>(m_view.size()))
        m_pos = static_cast<int>(m_view.size());
    else
        m_pos = n - 1;
}

QVariant RecordSet::value(const QString &field) const
{
    // A closed set has an empty view, so bof is true and m_data is never dereferenced.
    if (bof() || eof())
        return {};
    const int f = fieldIndex(field);
    if (f < 0)
        return {};
    return m_data->rows[static_cast<size_t>(m_view[static_cast<size_t>(m_pos)])].at(f);
}

void RecordSet::setReadOnly(bool readOnly)
{
    if (m_data)
        m_data->readOnly = readOnly;
}

bool RecordSet::setValue(const QString &field, const QVariant &v)
{
    // The bof and eof checks come first, so a closed set is refused before m_data->readOnly is
    // read.
    if (bof() || eof() || m_data->readOnly)
        return false;
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    // The write reaches the shared row, so clones see it; the view is not rebuilt, so the row
    // keeps its place even if it no longer fits this set's filter or sort.
    m_data->rows[static_cast<size_t>(m_view[static_cast<size_t>(m_pos)])][f] = v;
    return true;
}

bool RecordSet::setFilter(const QString &criterion)
{
    if (!m_data)
        return false;
    Criterion c;
    // Parsing here only checks the text; rebuildView parses the stored text again.
    if (!parse(criterion, c)) {
        refuse(QStringLiteral("filter"), criterion);
        return false;
    }
    m_filter = criterion.trimmed();
    rebuildView();
    return true;
}

bool RecordSet::setSort(const QString &fields)
{
    if (!m_data)
        return false;
    // This name handling must stay in step with rebuildView, which takes every key as a known
    // field. An empty list has no parts and is accepted, which restores table order.
    for (const QString &part : fields.split(u',', Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(u' ');
        if (words.size() > 1
            && (words.last().compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0
                || words.last().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0))
            words.removeLast();
        QString name = words.join(u' ');
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        if (fieldIndex(name) < 0) {
            refuse(QStringLiteral("sort"), fields);
            return false;
        }
    }
    m_sort = fields.trimmed();
    rebuildView();
    return true;
}

bool RecordSet::find(const QString &criterion)
{
    if (!m_data)
        return false;
    Criterion c;
    if (!parse(criterion, c)) {
        refuse(QStringLiteral("find"), criterion);
        m_pos = static_cast<int>(m_view.size());
        return false;
    }
    // The search includes the current row, so a second find without a move returns the same row;
    // from BOF it starts at the first row.
    for (int i = std::max(m_pos, 0); i < static_cast<int>(m_view.size()); ++i) {
        if (matches(c, m_data->rows[static_cast<size_t>(m_view[static_cast<size_t>(i)])])) {
            m_pos = i;
            return true;
        }
    }
    m_pos = static_cast<int>(m_view.size());
    return false;
}

RecordSet RecordSet::clone() const
{
    RecordSet other;
    // Sharing m_data shares the rows and the read-only flag; filter and sort start empty, so
    // rebuildView shows every row.
    other.m_data = m_data;
    other.rebuildView();
    return other;
}

QString RecordSet::quoted(const QString &text)
{
    QString s = text;
    // O'Neil becomes O''Neil, and textLiteral wraps it as 'O''Neil', which Scanner::literal reads
    // back as O'Neil.
    s.replace(u'\'', QLatin1String("''"));
    return s;
}

QString RecordSet::textLiteral(const QString &text)
{
    return QLatin1Char('\'') + quoted(text) + QLatin1Char('\'');
}

QString RecordSet::numberLiteral(double value)
{
    // Seventeen significant digits give back every double exactly; whole numbers within
    // that precision come out without a decimal point or an exponent.
    return QString::number(value, 'g', 17);
}

void RecordSet::rebuildView()
{
    m_view.clear();
    // Every rebuild, after a filter or sort change too, puts the cursor on the first visible row.
    m_pos = 0;
    if (!m_data)
        return;
    Criterion c;
    parse(m_filter, c); // the stored filter was checked when it was set
    for (int i = 0; i < static_cast<int>(m_data->rows.size()); ++i) {
        if (matches(c, m_data->rows[static_cast<size_t>(i)]))
            m_view.push_back(i);
    }
    if (m_sort.isEmpty())
        return;
    std::vector<std::pair<int, bool>> keys; // field index, descending
    for (const QString &part : m_sort.split(u',', Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(u' ');
        bool desc = false;
        // "Lesson DESC, Word" gives the keys (Lesson, descending) and (Word, ascending).
        if (words.size() > 1) {
            if (words.last().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0) {
                desc = true;
                words.removeLast();
            } else if (words.last().compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0) {
                words.removeLast();
            }
        }
        QString name = words.join(u' ');
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        keys.emplace_back(fieldIndex(name), desc);
    }
    const auto &rows = m_data->rows;
    // stable_sort keeps table order among rows equal on every key; keys are compared in turn, the
    // first difference decides, and DESC flips that key's direction.
    std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
        for (const auto &[f, desc] : keys) {
            const int r = compareForSort(rows[static_cast<size_t>(a)].at(f), rows[static_cast<size_t>(b)].at(f));
            if (r != 0)
                return desc ? r > 0 : r < 0;
        }
        return false;
    });
}

bool RecordSet::parse(const QString &criterion, Criterion &out) const
{
    out.all.clear();
    Scanner s(criterion);
    // Blank or whitespace-only text is the empty criterion, which matches every row.
    if (s.atEnd())
        return true;
    do {
        Comparison cmp;
        cmp.field = fieldIndex(s.fieldName());
        if (cmp.field < 0)
            return false;
        if (s.symbol(u'=')) {
            // A literal is tried before a number, so "= '5'" is a text comparison and "= 5" a
            // numeric one.
            if (s.literal(cmp.text)) {
                cmp.kind = Comparison::Kind::TextEquals;
            } else if (s.number(cmp.number)) {
                cmp.kind = Comparison::Kind::NumberEquals;
            } else {
                return false;
            }
        } else if (s.keyword(QLatin1StringView("like"))) {
            QString pattern;
            if (!s.literal(pattern))
                return false;
            cmp.kind = Comparison::Kind::Like;
            // Runs between stars are escaped and each star becomes ".*": '*cat?' becomes the
            // anchored ".*cat\?", so the whole value must match and ? stays literal.
            QStringList parts = pattern.split(u'*');
            for (QString &part : parts)
                part = QRegularExpression::escape(part);
            cmp.like = QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QLatin1String(".*"))),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
        } else {
            return false;
        }
        out.all.push_back(std::move(cmp));
    } while (s.keyword(QLatin1StringView("and")));
    return s.atEnd();
}

bool RecordSet::matches(const Criterion &c, const QVariantList &row) const
{
    for (const Comparison &cmp : c.all) {
        const QVariant &v = row.at(cmp.field);
        // A null value fails every kind of comparison, even a pattern of just "*".
        if (!v.isValid())
            return false;
        switch (cmp.kind) {
        case Comparison::Kind::TextEquals:
            if (v.toString().compare(cmp.text, Qt::CaseInsensitive) != 0)
                return false;
            break;
        case Comparison::Kind::NumberEquals: {
            bool ok = false;
            // Convertible text counts as a number: the string "5.0" matches = 5. Equality is
            // exact.
            const double d = v.toDouble(&ok);
            if (!ok || d != cmp.number)
                return false;
            break;
        }
        case Comparison::Kind::Like:
            if (!cmp.like.match(v.toString()).hasMatch())
                return false;
            break;
        }
    }
    return true;
}

void RecordSet::refuse(const QString &what, const QString &criterion)
{
#ifndef NDEBUG
    // qFatal ends a debug build; a release build only logs, and the caller returns false.
    qFatal("RecordSet: %s refused: \"%s\"", qPrintable(what), qPrintable(criterion));
#else
    qWarning("RecordSet: %s refused: \"%s\"", qPrintable(what), qPrintable(criterion));
#endif
}

} // namespace korvana
