/*
 * Runs the listening and recognition tests on the shown page. start resets the counts and cursors,
 * then draws a random askable region not yet asked and presents it through point reading.
 * regionClicked judges a click on a region showing the Choose cursor against the open question,
 * plays a feedback sound and writes the diary. effectEnded, once that sound ends, draws the next
 * question after a right answer, or presents the question again after a wrong one in the listening
 * test. stop clears the state, restores the ordinary cursors and writes the summary, then opens
 * the viewer when the test was complete.
 */
#include "reader/PageTest.h"

#include "content/ProgramEnv.h"
#include "reader/ItemQueries.h"
#include "reader/PointReading.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderMode.h"
#include "reader/RegionLayer.h"
#include "reader/frmDialog.h"
#include "reader/mdlDialog.h"
#include "ui/PushButton.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace korvana::reader {
namespace {

using records::ExerciseFeedback;

// The fixed captions of the counters before a test has counted anything.
const char *const kResetCaptions[] = {"0个选对", "0个选错", "共0个", "0次提示"};

// A printed page number as the diary writes it; nothing for a page without one.
QString printed(std::optional<int> n)
{
    return n ? QString::number(*n) : QString();
}

// One trailing Chinese full stop is removed, so "苹果。" and "苹果" compare equal; only one is removed.
QString withoutFullStop(QString text)
{
    if (text.endsWith(QStringLiteral("。")))
        text.chop(1);
    return text;
}

} // namespace

PageTest::PageTest(Context context, QObject *parent)
    : QObject(parent), m_context(std::move(context)), m_feedback(ExerciseFeedback::testTexts())
{
    tmrTingLiTiShiXiaoShi.setObjectName(QStringLiteral("tmrTingLiTiShiXiaoShi"));
    tmrTingLiTiShiXiaoShi.setInterval(1000);
    tmrTingLiTiShiXiaoShi.setSingleShot(true);
    connect(&tmrTingLiTiShiXiaoShi, &QTimer::timeout, this, [this] { m_context.regions->showFrames(false); });

    const ReaderControls &c = *m_context.controls;
    connect(c.cmdTingLi[0], &QPushButton::clicked, this, [this] { start(Listening); });
    connect(c.cmdTingLi[1], &QPushButton::clicked, this, [this] { start(Recognition); });
    connect(c.cmdTingLiTingZhi, &QPushButton::clicked, this, &PageTest::stop);
    connect(c.cmdTingLiChongDu, &QPushButton::clicked, this, &PageTest::presentAgain);
    connect(c.cmdTingLiTiShi, &QPushButton::clicked, this, &PageTest::hint);
}

void PageTest::resetCounters()
{
    for (size_t i = 0; i < 4; ++i)
        m_context.controls->lblDuiCuo[i]->setText(QString::fromUtf8(kResetCaptions[i]));
}

void PageTest::showCounts()
{
    const ReaderControls &c = *m_context.controls;
    // A counter keeps its reset caption until it counts something.
    if (m_feedback.right() > 0)
        c.lblDuiCuo[0]->setText(m_feedback.rightCaption());
    if (m_feedback.wrong() > 0)
        c.lblDuiCuo[1]->setText(m_feedback.wrongCaption());
    c.lblDuiCuo[2]->setText(m_feedback.totalCaption());
    if (m_feedback.hints() > 0)
        c.lblDuiCuo[3]->setText(m_feedback.hintsCaption());
}

QString PageTest::pageRange() const
{
    const std::optional<PageInfo> page = pages::current();
    return page ? ExerciseFeedback::pageRange(printed(page->firstPage), printed(page->lastPage))
                : ExerciseFeedback::pageRange({}, {});
}

// Regions are numbered from 1 to count. When not answering, only Play and Jump items get a cursor
// set, and other regions keep the one they had. When answering, every region gets Choose or
// Default.
void PageTest::setCursors(bool answering)
{
    const RegionLayer &regions = *m_context.regions;
    for (int i = 1; i <= regions.count(); ++i) {
        RegionWidget *r = regions.region(i);
        const std::optional<ItemInfo> item = regions.itemOf(i);
        if (!answering) {
            if (item && item->action == ItemAction::Play)
                r->setCursorKind(RegionWidget::CursorKind::Play);
            else if (item && item->action == ItemAction::Jump)
                r->setCursorKind(RegionWidget::CursorKind::Jump);
            continue;
        }
        // In the recognition test an item without Chinese answers only through its group.
        const bool mute = m_kind == Recognition && item && item->chinese.isEmpty() && item->group == 0;
        r->setCursorKind(mute ? RegionWidget::CursorKind::Default : RegionWidget::CursorKind::Choose);
    }
}

void PageTest::start(Kind kind)
{
    const ReaderControls &c = *m_context.controls;
    // Whatever runs is stopped before the mode becomes Test.
    m_context.stopAll();
    // The Kind values 0 and 1 index cmdTingLi. txtTing keeps the button's caption, which the diary
    // later uses as the test's name.
    c.txtTing->setText(c.cmdTingLi[static_cast<size_t>(kind)]->text());
    m_kind = kind;
    m_context.mode->set(ReaderMode::Mode::Test);
    if (kind == Listening) {
        c.cmdTingLiChongDu->setText(QStringLiteral("重读"));
        c.cmdTingLiChongDu->setToolTip(QStringLiteral("再读一次刚刚读过的内容。"));
    } else {
        c.cmdTingLiChongDu->setText(QStringLiteral("重看"));
        c.cmdTingLiChongDu->setToolTip(QStringLiteral("再看一次刚刚看过的内容。"));
    }
    m_feedback.reset();
    m_asked.clear();
    m_waiting = false;
    // A sound still playing from before (a test or a full reading) goes on to nothing here.
    m_lastRight = false;
    m_soundPending = false;
    resetCounters();
    setCursors(true);
    drawNext();
    // drawNext has set the total. With no askable item, the test stops at once, and stop then
    // writes no ending text, since the total is 0.
    if (m_feedback.total() == 0) {
        stop();
        return;
    }
    const QString name = c.txtTing->text();
    const std::optional<PageInfo> page = pages::current();
    ExerciseFeedback::write(ExerciseFeedback::openingLines(
        name, QStringLiteral("第") + printed(page ? page->firstPage : std::nullopt) + QStringLiteral("页～第")
                  + printed(page ? page->lastPage : std::nullopt) + QStringLiteral("页")));
}

// Only items marked "可以选择" are asked. The listening test also needs English, and the recognition
// test needs Chinese.
bool PageTest::askable(int index) const
{
    const std::optional<ItemInfo> item = m_context.regions->itemOf(index);
    if (!item || item->listening != QStringLiteral("可以选择"))
        return false;
    return m_kind == Listening ? !item->english.isEmpty() : !item->chinese.isEmpty();
}

// The total is counted again on each draw, and the candidates leave out asked regions. For
// example, 5 askable regions with 2 already asked give a total of 5 and 3 candidates, so
// randomBelow(3) picks candidate 0, 1 or 2.
bool PageTest::drawNext()
{
    std::vector<int> candidates;
    int total = 0;
    for (int i = 1; i <= m_context.regions->count(); ++i) {
        if (!askable(i))
            continue;
        ++total;
        if (!m_asked.contains(i))
            candidates.push_back(i);
    }
    m_feedback.setTotal(total);
    showCounts();
    if (candidates.empty()) {
        m_question = 0;
        return false;
    }
    korvana::reseedRandomFromClock();
    m_question = candidates[static_cast<size_t>(korvana::randomBelow(static_cast<int>(candidates.size())))];
    m_asked.insert(m_question);
    presentAgain();
    // The waiting flag is set only after presenting, so a click that arrives during the draw is
    // not taken as an answer.
    m_waiting = true;
    return true;
}

void PageTest::presentAgain()
{
    if (m_question == 0)
        return;
    // With no open question, nothing is presented. The recognition test presents the item as a
    // recognition question rather than as a normal click.
    m_context.pointReading->clickRegion(m_question, m_kind == Recognition ? PointReading::Presenting::RecognitionQuestion
                                                                          : PointReading::Presenting::Normally);
}

void PageTest::regionClicked(int index)
{
    const RegionWidget *r = m_context.regions->region(index);
    // After a right answer m_waiting is false, so further clicks are ignored until the sound ends
    // and the next question is drawn.
    if (!r || r->cursorKind() != RegionWidget::CursorKind::Choose || !m_waiting)
        return;
    std::optional<ItemInfo> chosen = m_context.regions->itemOf(index);
    const std::optional<ItemInfo> expected = m_context.regions->itemOf(m_question);
    if (!chosen || !expected)
        return;
    // An item without one of its texts answers with its group's first item's texts.
    if ((chosen->english.isEmpty() || chosen->chinese.isEmpty()) && chosen->group != 0)
        chosen = items::stretchSource(*chosen);
    // The answer is right when the English matches, or when the Chinese matches apart from a
    // trailing full stop. So another item with the same English also counts as right.
    const bool right = chosen->english == expected->english
                       || withoutFullStop(chosen->chinese) == withoutFullStop(expected->chinese);
    if (right) {
        m_waiting = false;
        m_lastRight = true;
        const QString sound = m_feedback.answeredRight();
        showCounts();
        // The flag is set before the sound plays, so that effectEnded acts on this sound's end.
        m_soundPending = true;
        m_context.playEffect(sound);
        ExerciseFeedback::write(QStringLiteral("答对了：") + expected->english);
    } else {
        // m_waiting stays true, so the same question can be answered again.
        m_lastRight = false;
        const QString sound = m_feedback.answeredWrong();
        showCounts();
        m_soundPending = true;
        m_context.playEffect(sound);
        ExerciseFeedback::write(QStringLiteral("答错了：应选 ") + expected->english + QStringLiteral("，错选了 ")
                                + chosen->english);
    }
}

void PageTest::effectEnded()
{
    // Only the end of this test's own answer sound goes on.
    if (!m_context.mode->isTestRunning() || !m_soundPending)
        return;
    // The flag is cleared first, so a second end for the same sound leads nowhere.
    m_soundPending = false;
    if (m_lastRight) {
        // When nothing is left, the test stops. stop clears m_soundPending, so the end of the
        // completion sound is ignored.
        if (!drawNext()) {
            mdlDialog::HideBubble();
            m_context.playEffect(QStringLiteral("全部完成.wav"));
            stop();
        }
    } else if (m_kind == Listening) {
        presentAgain();
    }
}

void PageTest::hint()
{
    if (!m_context.mode->isTestRunning())
        return;
    m_feedback.hintGiven();
    showCounts();
    if (const std::optional<ItemInfo> item = m_context.regions->itemOf(m_question)) {
        // The listening test writes the English of the item's stretch source, and the recognition
        // test writes the item's own English.
        const ItemInfo shown = m_kind == Listening ? items::stretchSource(*item) : *item;
        ExerciseFeedback::write(QStringLiteral("提示了，提示内容：") + shown.english);
    }
    // Restarting the single-shot timer on a repeated hint keeps the frames up for one second from
    // the latest hint.
    m_context.regions->showFrames(true);
    tmrTingLiTiShiXiaoShi.start();
}

void PageTest::stop()
{
    const ReaderControls &c = *m_context.controls;
    m_asked.clear();
    m_question = 0;
    m_waiting = false;
    m_lastRight = false;
    m_soundPending = false;
    m_context.mode->set(ReaderMode::Mode::Idle);
    c.cmdTingLiChongDu->setText(QStringLiteral("重复"));
    setCursors(false);

    const QString name = c.txtTing->text();
    QString summary;
    // The feedback is not reset here, so its counts and score remain valid for the summary below.
    const bool complete = m_feedback.complete();
    if (m_feedback.total() != 0)
        summary = m_feedback.endingText(name);
    // The summary is built from the label texts. A counter that counted nothing still reads its
    // reset caption, for example "0个选错".
    summary += pageRange() + QStringLiteral("本次累计：") + c.lblDuiCuo[2]->text() + QStringLiteral("，")
               + c.lblDuiCuo[0]->text() + QStringLiteral("，") + c.lblDuiCuo[1]->text() + QStringLiteral("，")
               + c.lblDuiCuo[3]->text() + QStringLiteral("；");
    if (const std::optional<QString> score = m_feedback.score())
        summary += QStringLiteral("分数：") + *score;
    ExerciseFeedback::write(ExerciseFeedback::closingLines(summary));
    // The viewer opens only after the closing lines are written to the diary.
    if (complete)
        m_context.openViewer();
}

} // namespace korvana::reader
