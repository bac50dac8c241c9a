#pragma once
// The daily tips, apart from their window: the tip file read line by line, each non-empty
// line one tip turned into its displayed text, and the number of the tip shown, which
// steps forward and back with wrapping.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace korvana::tips {

// The displayed text of one line of the tip file: with a full-width colon, every "："
// is followed by an empty line and an indent of two ideographic spaces, so the part
// before it stands as a heading; without one the line is indented as a whole. Control
// characters (from a damaged file) are dropped, and a line longer than kMaxShownChars
// is cut there with an ellipsis, so one tip can never flood the window.
QString displayText(const QString &line);
inline constexpr qsizetype kMaxShownChars = 600;

// The tips of one file. Only where each line starts and ends is kept; a tip is decoded
// when it is shown, so even a huge file opens at once.
class TipBook
{
public:
    // Takes the file's bytes: code page 936, or UTF-8 when the file carries the UTF-8 mark
    // or is valid UTF-8 with characters beyond ASCII.
    explicit TipBook(QByteArray bytes = {});

    qsizetype count() const { return static_cast<qsizetype>(m_lines.size()); }
    // The displayed text of tip `number` (1-based); empty outside 1..count().
    QString tip(qsizetype number) const;
    bool isUtf8() const { return m_utf8; }

private:
    QByteArray m_bytes;                                // the file's content
    std::vector<std::pair<qsizetype, qsizetype>> m_lines; // start and length of each non-empty line
    bool m_utf8 = false;                               // the file is read as UTF-8
};

// The number of the tip shown (dangqian), 1-based.
class TipSequence
{
public:
    // Starts from the number stored last (it is not shown itself).
    TipSequence(qsizetype count, qsizetype stored) : m_count(count), m_current(stored) {}

    qsizetype current() const { return m_current; }
    // The next tip; after the last (or from a number beyond it) the first.
    void next();
    // The previous tip; before the first the last.
    void previous();

private:
    qsizetype m_count;   // how many tips there are
    qsizetype m_current; // the number shown (or stored, before the first step)
};

} // namespace korvana::tips
