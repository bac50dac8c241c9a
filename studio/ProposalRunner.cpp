/*
 * Runs one long job at a time on a std::thread and hands its result back to this object's thread
 * as a queued call, which joins the thread and then emits the signal. busy() stays true from the
 * start of a job until that queued call joins it, so a second request meanwhile is refused. The
 * region proposer is made once and used by every proposal job.
 */
#include "ProposalRunner.h"

#include "authoring/SpeechSynthesizer.h"

#include <QMetaObject>

namespace korvana::studio {

ProposalRunner::ProposalRunner(QObject *parent)
    : QObject(parent), m_proposer(std::make_unique<authoring::RegionProposer>())
{
}

ProposalRunner::~ProposalRunner()
{
    // Waits for a job still running, since destroying a joinable std::thread ends the program.
    if (m_worker.joinable())
        m_worker.join();
}

void ProposalRunner::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void ProposalRunner::run(std::function<void()> work)
{
    // Callers check busy() first: assigning over a joinable std::thread calls std::terminate.
    m_worker = std::thread(std::move(work));
}

bool ProposalRunner::proposeRegions(const QImage &page, int pageIndex)
{
    if (busy())
        return false;
    run([this, page, pageIndex] {
        // Runs on the worker with its own copy of the page; m_proposer is used only here, one job
        // at a time.
        QList<authoring::RegionProposal> proposals = m_proposer->propose(page);
        // An error is read only when nothing was found.
        const QString error = proposals.isEmpty() ? m_proposer->errorString() : QString();
        // Reported on the window's thread; the destructor joins before this object goes.
        QMetaObject::invokeMethod(
            this,
            [this, pageIndex, proposals, error] {
                // Joining here is what makes busy() false, and it comes before the signal, so a
                // handler may start the next job at once.
                joinWorker();
                emit regionsReady(pageIndex, proposals, error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool ProposalRunner::alignTexts(const QByteArray &audioFile, const QStringList &texts, int pageIndex)
{
    if (busy())
        return false;
    run([this, audioFile, texts, pageIndex] {
        QList<authoring::Stretch> stretches;
        QString error;
        const std::optional<authoring::MonoAudio> track = authoring::decodeMono(audioFile);
        if (!track) {
            error = QStringLiteral("the track does not decode");
        } else {
            // The synthesizer and the aligner are made anew for each job, on the worker thread.
            authoring::EspeakSynthesizer voice;
            authoring::StretchAligner aligner(voice);
            if (const auto aligned = aligner.align(*track, texts))
                stretches = *aligned;
            else
                error = aligner.errorString();
        }
        QMetaObject::invokeMethod(
            this,
            [this, pageIndex, stretches, error] {
                joinWorker();
                emit stretchesReady(pageIndex, stretches, error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace korvana::studio
