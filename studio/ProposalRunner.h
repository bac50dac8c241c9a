#pragma once
// Runs the proposals on a worker thread, one at a time, and reports on the window's thread:
// the sentences found on a page picture, and the stretches of texts in a track.

#include "authoring/RegionProposer.h"
#include "authoring/StretchAligner.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

namespace korvana::studio {

class ProposalRunner : public QObject
{
    Q_OBJECT
public:
    explicit ProposalRunner(QObject *parent = nullptr);
    ~ProposalRunner() override;

    bool busy() const { return m_worker.joinable(); }
    // False when a proposal is running already.
    bool proposeRegions(const QImage &page, int pageIndex);
    bool alignTexts(const QByteArray &audioFile, const QStringList &texts, int pageIndex);

signals:
    void regionsReady(int pageIndex, const QList<korvana::authoring::RegionProposal> &proposals, const QString &error);
    void stretchesReady(int pageIndex, const QList<korvana::authoring::Stretch> &stretches, const QString &error);

private:
    void run(std::function<void()> work);
    void joinWorker();

    std::thread m_worker;                                  // the running proposal
    std::unique_ptr<authoring::RegionProposer> m_proposer; // kept: loading the model takes long
};

} // namespace korvana::studio
