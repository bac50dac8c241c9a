/*
 * Runs the ordering drill over one page's rows. nextQuestion draws an unused candidate at random,
 * and fillEntries must follow each call, because nextQuestion empties the entry list. The window
 * moves entries into the built text with insertWord and back with takeBack, and checkAnswer
 * compares the result with the English. A hint names the first remaining entry that continues a
 * correct start. With ignore case, a last character other than a to z becomes its own entry, and
 * matching ignores case and spaces.
 */
#include "drills/SentenceOrdering.h"

#include "audio/modBass.h"
#include "content/ProgramEnv.h"

#include <cmath>

namespace korvana::drills {
namespace {

const QChar kSpace = QLatin1Char(' ');

bool isLowerLatin(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

QString withoutSpaces(QString s)
{
    return s.remove(kSpace);
}

} // namespace

bool SentenceRow::isCandidate() const
{
    // Single-word rows, and rows with a zero start or end, are never asked and are left out of the
    // total.
    return english.split(kSpace).size() >= 2 && start != 0.0f && end != 0.0f;
}

SentenceOrdering::SentenceOrdering(DiaryWriter diary, QObject *parent) : DrillBackEnd(std::move(diary), parent)
{
}

void SentenceOrdering::setPage(std::vector<SentenceRow> rows, const QString &firstPage, const QString &lastPage)
{
    m_rows = std::move(rows);
    m_firstPage = firstPage;
    m_lastPage = lastPage;
    m_current = -1;
}

void SentenceOrdering::writeOpening() const
{
    writeDiary(records::ExerciseFeedback::openingLines(
        QStringLiteral("排序"), QStringLiteral("第") + m_firstPage + QStringLiteral("页～第") + m_lastPage + QStringLiteral("页")));
}

bool SentenceOrdering::start()
{
    m_feedback.reset();
    m_used.clear();
    m_current = -1;
    m_done = false;
    return nextQuestion();
}

bool SentenceOrdering::nextQuestion()
{
    m_feedback.resetHints();
    m_answeredRight = false;
    std::vector<int> available;
    int count = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].isCandidate())
            continue;
        ++count;
        const int position = static_cast<int>(i) + 1;
        // Positions are 1-based and stored as "|k|", so "|1|" is never found inside "|11|".
        if (!m_used.contains(QLatin1Char('|') + QString::number(position) + QLatin1Char('|')))
            available.push_back(position);
    }
    // The total counts every candidate, asked or not, and is set again on each call.
    m_feedback.setTotal(count);
    if (available.empty()) {
        m_done = true;
        m_current = -1;
        m_entries.clear();
        return false;
    }
    reseedRandomFromClock();
    const int position = available[static_cast<size_t>(randomBelow(static_cast<int>(available.size())))];
    m_used += QLatin1Char('|') + QString::number(position) + QLatin1Char('|');
    m_current = position - 1;
    m_entries.clear();
    writeAsked();
    return true;
}

void SentenceOrdering::writeAsked() const
{
    if (!hasCurrent())
        return;
    writeDiary(QStringLiteral("需要排序") + (m_ignoreCase ? QStringLiteral("（忽略了大写）") : QString())
               + QStringLiteral("：") + current().english);
}

QStringList SentenceOrdering::tokens(const QString &english, bool ignoreCase)
{
    QStringList out;
    for (QString token : english.split(kSpace)) {
        if (ignoreCase) {
            token = token.toLower();
            // Example: with ignore case, "World." becomes "world" and "."; a lone "." stays whole.
            if (token.size() >= 2 && !isLowerLatin(token.back())) {
                out << token.left(token.size() - 1) << token.right(1);
                continue;
            }
        }
        out << token;
    }
    return out;
}

QStringList SentenceOrdering::shuffledEntries() const
{
    QStringList list;
    if (!hasCurrent())
        return list;
    const QStringList pieces = current().english.split(kSpace);
    std::vector<int> left(static_cast<size_t>(pieces.size()));
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = static_cast<int>(i);
    while (!left.empty()) {
        reseedRandomFromClock();
        const auto at = static_cast<size_t>(randomBelow(static_cast<int>(left.size())));
        QString token = pieces[left[at]];
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
        if (m_ignoreCase) {
            token = token.toLower();
            if (token.size() >= 2 && !isLowerLatin(token.back())) {
                // The mark goes somewhere among the entries already listed.
                const auto index = static_cast<qsizetype>(std::lround(random().generateDouble() * static_cast<double>(list.size())));
                list.insert(index, token.right(1));
                token.chop(1);
            }
        }
        list << token;
    }
    return list;
}

QString SentenceOrdering::tidy(const QString &text)
{
    QString t = text;
    // Each pair of spaces becomes one, since a word is inserted with a space on each side, and
    // then the spaces at both ends are stripped.
    t.replace(QStringLiteral("  "), QStringLiteral(" "));
    while (t.startsWith(kSpace))
        t.remove(0, 1);
    while (t.endsWith(kSpace))
        t.chop(1);
    return t;
}

QString SentenceOrdering::insertWord(const BoxState &box, const QString &word)
{
    const QString &t = box.text;
    const int length = static_cast<int>(t.size());
    int at = length;
    if (box.selectionLength > 0) {
        // A selection is dropped and the word goes to the end, also when the selection
        // starts at the beginning: no word leaves the box without returning to the list.
        at = length;
    } else if (box.caret > 0 && box.caret <= length) {
        const bool spaceBefore = t.at(box.caret - 1) == kSpace;
        const bool spaceAfter = box.caret < length && t.at(box.caret) == kSpace;
        at = spaceBefore != spaceAfter ? box.caret : length;
    } else if (box.caret <= 0) {
        // A caret at or before 0 puts the word first; a caret past the end keeps the end.
        at = 0;
    }
    QString out = t;
    out.insert(at, kSpace + word + kSpace);
    return tidy(out);
}

SentenceOrdering::TakeBack SentenceOrdering::takeBack(const BoxState &box)
{
    const QString &t = box.text;
    if (t.isEmpty())
        return {t, std::nullopt};
    const auto length = t.size();
    const qsizetype start = std::clamp<qsizetype>(box.selectionStart, 0, length);
    const qsizetype end = std::clamp<qsizetype>(start + box.selectionLength, start, length);
    QString w = t.mid(start, end - start);
    // The selection is widened by one character on each side that lacks a space (the start of the
    // text counts as a space), so a whole word shows as " word ".
    if (!w.startsWith(kSpace))
        w.prepend(start > 0 ? t.at(start - 1) : kSpace);
    if (!w.endsWith(kSpace) && end < length)
        w.append(t.at(end));
    const QString whole = w.trimmed();
    if (w.startsWith(kSpace) && w.endsWith(kSpace) && !whole.isEmpty()) {
        QString out = t;
        out.replace(start, end - start, kSpace);
        return {tidy(out), whole};
    }
    // Nothing that is a whole word is selected (also the caret just after a space, which
    // yields no letters): the last word goes back, so every entry of the list stays a word.
    const QStringList pieces = t.split(kSpace);
    const QString last = pieces.back();
    // The text after the last space goes back, and tidy strips the space left in front of it.
    return {tidy(t.left(length - last.size())), last};
}

bool SentenceOrdering::matches(const QString &built, const QString &answer, bool ignoreCase)
{
    // Example: with ignore case, "Hello , world" matches "Hello, world"; without it, the texts
    // must be equal character for character.
    if (ignoreCase)
        return withoutSpaces(built.toLower()) == withoutSpaces(answer.toLower());
    return built == answer;
}

void SentenceOrdering::checkAnswer(const QString &built)
{
    // A sentence answered right counts once: 确定 again (during its success sound) judges nothing.
    if (!hasCurrent() || m_answeredRight)
        return;
    if (matches(built, current().english, m_ignoreCase)) {
        m_answeredRight = true;
        m_feedback.answeredRight();
        writeDiary(QStringLiteral("答对了，有") + m_feedback.hintsCaption());
        m_lastRight = true;
        // Each right or wrong answer advances its own tally, which picks the sound name.
        emit right(modBass::FeedbackSoundName(true, ++m_rightTally));
    } else {
        // A wrong answer leaves m_answeredRight unset, so the same sentence can be tried again.
        m_feedback.answeredWrong();
        writeDiary(QStringLiteral("答错了：") + built);
        m_lastRight = false;
        emit wrongRetry(modBass::FeedbackSoundName(false, ++m_wrongTally));
    }
}

SentenceOrdering::Hint SentenceOrdering::findHint(const QString &built, const QString &answer, const QStringList &entries)
{
    Hint h;
    if (entries.isEmpty())
        return h;
    const QString builtKey = withoutSpaces(built).toLower();
    const QString answerKey = withoutSpaces(answer).toLower();
    if (!answerKey.startsWith(builtKey)) {
        h.kind = Hint::Kind::WrongStart;
        return h;
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (answerKey.startsWith(builtKey + entries[i].toLower())) {
            h.kind = Hint::Kind::Entry;
            h.entry = i;
            return h;
        }
    }
    return h;
}

SentenceOrdering::Hint SentenceOrdering::hintFor(const QString &built)
{
    if (!hasCurrent())
        return {};
    const Hint h = findHint(built, current().english, m_entries);
    // Only a hint that names an entry is counted and written; a wrong start costs nothing.
    if (h.kind == Hint::Kind::Entry) {
        m_feedback.hintGiven();
        writeDiary(QStringLiteral("提示") + QString::number(m_feedback.hints()) + QStringLiteral("次，提示单词：")
                   + m_entries[h.entry]);
    }
    return h;
}

std::optional<QString> SentenceOrdering::hint(const QString &built)
{
    const Hint h = hintFor(built);
    if (h.kind != Hint::Kind::Entry)
        return std::nullopt;
    return m_entries[h.entry];
}

const QStringList &SentenceOrdering::fillEntries()
{
    m_entries = shuffledEntries();
    return m_entries;
}

QString SentenceOrdering::takeEntry(int index)
{
    // An index out of range returns empty text and leaves the list as it is; a taken entry is no
    // longer offered by hints.
    if (index < 0 || index >= m_entries.size())
        return {};
    return m_entries.takeAt(index);
}

QString SentenceOrdering::summaryLine() const
{
    const records::ExerciseFeedback &f = m_feedback;
    QString line = (m_done ? QStringLiteral("停止测试（排序）,全部完成。") : QStringLiteral("停止测试（排序）,没有全部完成。"))
                   + records::ExerciseFeedback::pageRange(m_firstPage, m_lastPage) + QStringLiteral("本次累计：")
                   + f.totalCaption() + QStringLiteral("，") + f.rightCaption() + QStringLiteral("，")
                   + f.wrongCaption() + QStringLiteral("。");
    if (const auto score = f.score(false))
        line += QStringLiteral("分数：") + *score;
    return line;
}

void SentenceOrdering::close()
{
    // The closing lines are written before finished is emitted, so listeners find them already in
    // the diary.
    const QString summary = summaryLine();
    writeDiary(records::ExerciseFeedback::closingLines(summary));
    emit finished(summary);
}

} // namespace korvana::drills
