#pragma once
// The listening test (听力) and the recognition test (认知) on the shown page: the system
// reads an item aloud, or shows its Chinese, chosen at random among the items the test may
// ask and not asked yet; the pupil clicks the region of that item. A wrong answer counts
// and the question stays open; each answer is acknowledged with a feedback sound, counted
// on the four counter labels and written to the diary, with a summary and a score at the
// end. While a test runs, region clicks come here as answers.

#include "reader/ReaderActivity.h"
#include "records/ExerciseFeedback.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

namespace korvana::reader {

class PointReading;
class ReaderMode;
class RegionLayer;
struct ReaderControls;

class PageTest : public QObject, public ReaderActivity
{
    Q_OBJECT
public:
    // CeShiLeiXing: which test runs.
    enum Kind { Listening = 0, Recognition = 1 };

    struct Context
    {
        const ReaderControls *controls = nullptr;          // test buttons, counter labels, txtTing
        RegionLayer *regions = nullptr;                    // the regions answered and their cursors
        ReaderMode *mode = nullptr;                        // a test runs while the mode says so
        PointReading *pointReading = nullptr;              // presents a question through the ordinary click
        std::function<void()> stopAll;                     // imgSound_Click
        std::function<void(const QString &)> playEffect;   // the reader's effect player
        std::function<void()> openViewer;                  // the study-record viewer after a complete test
    };

    explicit PageTest(Context context, QObject *parent = nullptr);

    // cmdTingLi_Click: starts a test of this kind.
    void start(Kind kind);
    // cmdTingLiTingZhi_Click: stops the test and writes the summary.
    void stop();
    // cmdTingLiChongDu_Click: presents the question again.
    void presentAgain();
    // cmdTingLiTiShi_Click: shows the frames of the question for a second.
    void hint();
    // tmrWavOver's continuation: the acknowledging sound has ended. A sound this test did
    // not play for an answer (one from before its start) leads nowhere.
    void effectEnded();
    // QingLingTongJi: the four counter labels back to their reset captions.
    void resetCounters();

    // An answer.
    void regionClicked(int index) override;
    void regionHovered(int) override {}
    void regionReleased(int, Qt::MouseButton) override {}
    void pageHovered() override {}
    void stretchEnded() override {}

    int questionRegion() const { return m_question; }

private:
    // ChouQuXiaTi: draws and presents the next question; false when none is left.
    bool drawNext();
    bool askable(int index) const;
    void setCursors(bool answering);
    void showCounts();
    QString pageRange() const;

    Context m_context;                      // what the test works with
    records::ExerciseFeedback m_feedback;   // counts, captions, sounds and score
    Kind m_kind = Listening;                // CeShiLeiXing
    int m_question = 0;                     // TiMuQu: region of the open question, 0 none
    bool m_waiting = false;                 // DengDaiHuiDa: the question is not answered right yet
    bool m_lastRight = false;               // ShangCiDaDui: the last answer was right
    bool m_soundPending = false;            // this test's answer sound plays; its end goes on
    QSet<int> m_asked;                      // YiChouLieBiao: the regions asked in this test
    QTimer tmrTingLiTiShiXiaoShi;           // ends a hint after one second
};

} // namespace korvana::reader
