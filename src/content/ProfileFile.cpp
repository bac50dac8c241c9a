/*
 * Reads and writes one key of an INI file by splitting its bytes into lines that keep their own
 * line ends, then finding the first matching section and key with locate. read returns the value
 * of the key's line. write edits, inserts or appends a line, joins every line back with its
 * original end and commits the result through QSaveFile. Only the lines that write adds get CRLF
 * ends.
 */
#include "content/ProfileFile.h"

#include <QFile>
#include <QSaveFile>

#include <vector>

namespace korvana {
namespace {

// One line of the file without its line end, and the line end it had.
struct Line
{
    QByteArray text;
    QByteArray end;
};

// A last line without '\n' gets an empty end, and empty data gives no lines; for example, "a\r\nb"
// splits into {"a", "\r\n"} and {"b", ""}.
std::vector<Line> splitLines(const QByteArray &data)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype nl = data.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back({data.mid(start), {}});
            break;
        }
        qsizetype textEnd = nl;
        if (textEnd > start && data.at(textEnd - 1) == '\r')
            --textEnd;
        lines.push_back({data.mid(start, textEnd - start), data.mid(textEnd, nl + 1 - textEnd)});
        start = nl + 1;
    }
    return lines;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, trimmed; nothing for other lines.
std::optional<QByteArray> sectionOf(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    // A "[name" line without a closing bracket still counts as a section, named by everything
    // after the bracket.
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// The key of a "key=value" line, trimmed; nothing for lines without "=".
std::optional<QByteArray> keyOf(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return line.left(eq).trimmed();
}

QByteArray valueOf(const QByteArray &line)
{
    QByteArray v = line.mid(line.indexOf('=') + 1).trimmed();
    // Quotes are stripped only when both ends hold the same quote, so 'x' becomes x but "x' stays
    // as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

struct Place
{
    qsizetype sectionLine = -1; // index of the "[section]" line
    qsizetype keyLine = -1;     // index of the key's line
    // The index is set to the section line when the section is found, so an empty section gets new
    // keys right below its header.
    qsizetype lastEntry = -1;   // last non-blank line of the section
};

Place locate(const std::vector<Line> &lines, const QByteArray &section, const QByteArray &key)
{
    Place p;
    bool inside = false;
    for (qsizetype i = 0; i < static_cast<qsizetype>(lines.size()); ++i) {
        const QByteArray &text = lines[static_cast<size_t>(i)].text;
        if (const auto s = sectionOf(text)) {
            if (inside)
                break; // the first section of that name is the one that counts
            if (sameName(*s, section)) {
                inside = true;
                p.sectionLine = p.lastEntry = i;
            }
            continue;
        }
        if (!inside)
            continue;
        if (!text.trimmed().isEmpty())
            p.lastEntry = i;
        // The keyLine < 0 test keeps the first of duplicate keys.
        if (const auto k = keyOf(text); k && p.keyLine < 0 && sameName(*k, key))
            p.keyLine = i;
    }
    return p;
}

QByteArray readFile(const QString &path, bool *exists)
{
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

} // namespace

std::optional<QByteArray> ProfileFile::read(const QString &path, const QByteArray &section, const QByteArray &key)
{
    bool exists = false;
    // A missing file reads as no lines, so nothing is found and read returns nothing.
    const std::vector<Line> lines = splitLines(readFile(path, &exists));
    const Place p = locate(lines, section.trimmed(), key.trimmed());
    if (p.keyLine < 0)
        return std::nullopt;
    return valueOf(lines[static_cast<size_t>(p.keyLine)].text);
}

bool ProfileFile::write(const QString &path, const QByteArray &section, const QByteArray &key,
                        const QByteArray &value)
{
    bool exists = false;
    const QByteArray data = readFile(path, &exists);
    if (!exists && QFile::exists(path))
        return false; // present but unreadable: never overwrite what could not be read
    std::vector<Line> lines = splitLines(data);
    const QByteArray crlf("\r\n");
    const QByteArray entry = key.trimmed() + '=' + value;
    const Place p = locate(lines, section.trimmed(), key.trimmed());

    if (p.keyLine >= 0) {
        // Only the text is replaced, so the line keeps its original line end.
        lines[static_cast<size_t>(p.keyLine)].text = entry;
    } else if (p.sectionLine >= 0) {
        // The entry goes after the last non-blank line, so blank lines that close the section stay
        // below it. A line with no end is the file's last, and it gets CRLF so the entries do not
        // run together.
        Line &after = lines[static_cast<size_t>(p.lastEntry)];
        if (after.end.isEmpty())
            after.end = crlf;
        lines.insert(lines.begin() + p.lastEntry + 1, Line{entry, crlf});
    } else {
        // With no such section, a new one is appended at the file's end after the last line is
        // closed with CRLF.
        if (!lines.empty() && lines.back().end.isEmpty())
            lines.back().end = crlf;
        lines.push_back({'[' + section.trimmed() + ']', crlf});
        lines.push_back({entry, crlf});
    }

    QByteArray out;
    // The reservation is only a size hint; out grows as needed.
    out.reserve(data.size() + entry.size() + section.size() + 8);
    for (const Line &l : lines)
        out += l.text + l.end;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return false;
    return file.commit();
}

} // namespace korvana
