/*
 * Runs the word drill over the shared item set. prepare() filters the set to word items in page
 * order and lists unit names, then lesson names. choose() narrows the filter to one name, and
 * start() opens a test that nextQuestion() feeds. Each pick walks the whole filtered set, counting
 * 1-based positions over every row but offering only unused word rows, and readCurrent() copies
 * the picked row into m_current. judge(), hint() and advanceAfterRight() update the feedback
 * counters and the diary, and advanceAfterRight() ends the test with the summary when no word is
 * left.
 */
#include "drills/WordDrill.h"

#include "audio/modBass.h"
#include "content/ProgramEnv.h"
#include "content/RecordSet.h"
#include "content/mdlDataBase.h"

namespace korvana::drills {
namespace {

const QString kCategory = QStringLiteral("项目类别");
const QString kWord = QStringLiteral("单词");
// Sort by page key, then by order within the page; choose() changes only the filter, so this order
// holds for every pick.
const QString kTextbookSort = QStringLiteral("书页号, 顺序");

// A missing field and a database null both read as an empty string.
QString text(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

WordDrill::WordDrill(RecordSet &items, DiaryWriter diary, QObject *parent)
    : DrillBackEnd(std::move(diary), parent), m_items(items)
{
}

QStringList WordDrill::prepare()
{
    // A fresh drill: nothing chosen, nothing asked or counted.
    m_entry.clear();
    m_hasItems = false;
    m_feedback.reset();
    m_used.clear();
    m_current = {};
    m_countedPosition = 0;
    m_lastRight = false;
    m_items.setFilter(kCategory + QStringLiteral(" = ") + RecordSet::textLiteral(kWord));
    m_items.setSort(kTextbookSort);
    QStringList entries;
    // Because last is not reset between the two walks, a lesson equal to the final unit is
    // dropped: units A, A, B then lessons B, C give A, B, C. Repeats that are not consecutive
    // stay.
    QString last; // carries over from the units to the lessons
    for (const QString &field : {QStringLiteral("所属单元"), QStringLiteral("所属课文")}) {
        for (m_items.moveFirst(); !m_items.eof(); m_items.moveNext()) {
            const QString value = text(m_items.value(field));
            if (!value.isEmpty() && value != last) {
                entries << value;
                last = value;
            }
        }
    }
    return entries;
}

bool WordDrill::choose(const QString &entry)
{
    m_entry = entry;
    // The name goes into the criterion as a literal, so an apostrophe in it is a letter.
    m_items.setFilter(QStringLiteral("所属单元 = ") + RecordSet::textLiteral(entry));
    // A negative position means the unit filter matched no row, so the name is tried as a lesson;
    // if that matches nothing too, hasItems is false but start() still runs, writes the opening
    // lines and finds no word.
    if (m_items.absolutePosition() < 0)
        m_items.setFilter(QStringLiteral("所属课文 = ") + RecordSet::textLiteral(entry));
    m_hasItems = m_items.absolutePosition() >= 1;
    start();
    return m_hasItems;
}

bool WordDrill::start()
{
    m_feedback.reset();
    m_used.clear();
    m_current = {};
    m_countedPosition = 0;
    m_lastRight = false;
    writeDiary(records::ExerciseFeedback::openingLines(QStringLiteral("单词"), m_entry));
    return nextQuestion();
}

bool WordDrill::nextQuestion()
{
    std::vector<int> candidates;
    int count = 0;
    // Positions count every row of the filtered set, word or not, so each one stays valid for
    // setAbsolutePosition() in readCurrent(); the total counts only word rows.
    int position = 1;
    for (m_items.moveFirst(); !m_items.eof(); m_items.moveNext(), ++position) {
        if (text(m_items.value(kCategory)) != kWord)
            continue;
        ++count;
        // Bars on both sides keep |1| from matching inside |11|.
        if (!m_used.contains(QLatin1Char('|') + QString::number(position) + QLatin1Char('|')))
            candidates.push_back(position);
    }
    m_feedback.setTotal(count);
    if (candidates.empty())
        return false;
    // In textbook order the lowest unused position is taken, since rows are walked in sort order.
    int chosen = candidates.front();
    if (!m_textbookOrder) {
        reseedRandomFromClock();
        chosen = candidates[static_cast<size_t>(randomBelow(static_cast<int>(candidates.size())))];
    }
    m_used += QLatin1Char('|') + QString::number(chosen) + QLatin1Char('|');
    readCurrent(chosen);
    return true;
}

void WordDrill::readCurrent(int position)
{
    m_items.setAbsolutePosition(position);
    m_current.position = position;
    m_current.english = text(m_items.value(QStringLiteral("英文")));
    m_current.chinese = text(m_items.value(QStringLiteral("中文描述")));
    m_current.pageKey = text(m_items.value(QStringLiteral("书页号")));
    m_current.start = m_items.value(QStringLiteral("音频起点")).toFloat();
    m_current.end = m_items.value(QStringLiteral("音频终点")).toFloat();
}

WordDrill::Judgement WordDrill::judge(const QString &typed)
{
    Judgement j;
    if (typed.isEmpty()) {
        j.message = QStringLiteral("您没有输入单词。请拼写单词。");
        return j;
    }
    const QString &word = m_current.english;
    // A word without an English text can never be spelled right.
    if (hasCurrent() && !word.isEmpty() && typed == word) {
        j.verdict = Verdict::Right;
        // Each word is counted right once per test: pressing Enter again on the same word lands in
        // the else branch.
        if (m_current.position != m_countedPosition) {
            j.sound = m_feedback.answeredRight();
            m_countedPosition = m_current.position;
        } else {
            // Enter again on the word already counted: the sound of the running count,
            // nothing counted.
            j.sound = modBass::FeedbackSoundName(true, m_feedback.right());
        }
        m_lastRight = true;
        writeDiary(QStringLiteral("答对了：") + word);
        emit right(j.sound);
        return j;
    }
    // Case-only mistakes are found by comparing lower-cased texts; with no word asked or an empty
    // English text this never matches a nonempty entry, so it is plain Wrong. Every wrong Enter is
    // counted, unlike right ones.
    const bool caseOnly = typed.toLower() == word.toLower();
    j.verdict = caseOnly ? Verdict::WrongCase : Verdict::Wrong;
    j.message = caseOnly ? QStringLiteral("拼错了！请注意单词中字母的大小写。") : QStringLiteral("拼写错误。");
    j.sound = m_feedback.answeredWrong();
    m_lastRight = false;
    writeDiary(QStringLiteral("答错了：应答 ") + word + QStringLiteral("，错答了 ") + typed);
    emit wrongRetry(j.sound);
    return j;
}

std::optional<QString> WordDrill::hint(const QString &)
{
    if (!hasCurrent())
        return std::nullopt;
    // The hint is counted on every press, even for the same word; the box text is ignored.
    m_feedback.hintGiven();
    writeDiary(QStringLiteral("提示了，提示单词：") + m_current.english);
    return m_current.english;
}

bool WordDrill::advanceAfterRight()
{
    if (nextQuestion())
        return true;
    // The summary is built once, so the diary and the finished() payload carry the same text.
    const QString summary = summaryLine();
    writeDiary(records::ExerciseFeedback::closingLines(summary));
    emit finished(summary);
    return false;
}

QString WordDrill::summaryLine() const
{
    const records::ExerciseFeedback &f = m_feedback;
    QString line = QStringLiteral("停止测试（单词）,全部完成。本次累计：") + f.totalCaption() + QStringLiteral("，")
                   + f.rightCaption() + QStringLiteral("，") + f.wrongCaption() + QStringLiteral("，")
                   + f.hintsCaption() + QStringLiteral("；");
    if (const auto score = f.score(true))
        line += QStringLiteral("分数：") + *score;
    return line;
}

std::optional<QByteArray> WordDrill::audioOfPage(const QString &pageKey)
{
    RecordSet &pages = mdlDataBase::rsShuYe();
    // The search starts from the first page; the found page is left as the page set's current
    // record before ChoosePageAudio() is called, which takes no key.
    pages.moveFirst();
    if (!pages.find(QStringLiteral("书页号 = ") + RecordSet::textLiteral(pageKey)))
        return std::nullopt;
    const mdlDataBase::PageAudio audio = mdlDataBase::ChoosePageAudio();
    // An empty audio counts as none, so the audio loaded before is kept.
    if (audio.source == mdlDataBase::PageAudio::Source::None || audio.bytes.isEmpty())
        return std::nullopt;
    return audio.bytes;
}

} // namespace korvana::drills
