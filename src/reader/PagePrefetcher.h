#pragma once
// Page pictures made ready ahead of a page change: the pages the pupil is likely to see next
// (the neighbours of the shown page, the page a jump item points to while the mouse rests
// on it) are decoded and scaled to the displayed page's size in device pixels on a worker
// thread (crisp at any display scaling), so that a
// page change only swaps a ready picture in. A page asked for while the worker is making it
// is waited for rather than decoded twice; one still queued is taken back. A few pages are
// held, the least recently used dropped first; a new display size drops them all. The
// worker gets the picture bytes and never touches the page set.

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <vector>

class QWidget;

namespace korvana::reader {

class PagePrefetcher : public QObject
{
    Q_OBJECT
public:
    // Pages held at most.
    static constexpr size_t kHeld = 4;

    struct Request
    {
        QString key;        // 书页号
        QByteArray picture; // 书页图, the encoded picture
    };

    // Pictures are made at the size of page (imgShuYe) in device pixels, followed through its
    // resizes and its screen's scaling.
    explicit PagePrefetcher(QWidget *page, QObject *parent = nullptr);
    // Waits for the worker: no thread outlives the reader.
    ~PagePrefetcher() override;

    // The pages wanted now; work queued for pages wanted before and not yet begun is dropped.
    void want(const std::vector<Request> &pages);
    // One more page wanted, besides those asked for by want().
    void alsoWant(const Request &page);
    // The ready picture of a page at the present display size; null when it is not ready.
    QPixmap picture(const QString &key);
    // For a page change: the ready picture, or the one the worker is making now, waited for;
    // null when it is neither (one still queued is taken back: the caller decodes it).
    QPixmap pictureNow(const QString &key);
    // The display size the pictures are made at, in device pixels.
    QSize displaySize() const { return m_size; }
    // Nothing is queued or being made, and the worker runs nothing.
    bool idle() const { return m_pending.isEmpty() && m_worker.activeThreadCount() == 0; }

    // A page's picture decoded and scaled to size as the page picture shows it; null when the
    // bytes are not a picture. Thread-safe.
    static QImage decode(const QByteArray &bytes, QSize size);

signals:
    // A page's picture is ready.
    void ready(const QString &key);
    // The display size changed and every page held was dropped.
    void dropped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held
    {
        QString key;    // 书页号
        QPixmap picture; // at m_size, drawn at m_ratio
    };

    // A page queued or being made.
    struct Pending
    {
        enum State { Queued, Begun, TakenBack };

        quint64 request = 0;                          // its request number
        quint64 sizeGeneration = 0;                   // the display size it is made at
        std::shared_future<QImage> image;             // the picture, once made
        std::shared_ptr<std::atomic<int>> state;      // Queued, Begun by the worker, TakenBack by the caller
    };

    void enqueue(const Request &page);
    void arrived(const QString &key, quint64 request);
    void hold(const QString &key, const QPixmap &picture);
    void setDisplaySize(QSize size, qreal ratio);
    // A made picture as held: drawn at the page's device pixel ratio.
    QPixmap pictureOf(const QImage &image) const;
    void followPageSize();

    QWidget *m_page;                                // imgShuYe: its size is the display size
    QSize m_size;                                   // the display size the pictures are made at, device pixels
    qreal m_ratio = 1;                              // device pixels per logical pixel of the page
    std::deque<Held> m_held;                        // ready pictures, the most recently used last
    QHash<QString, Pending> m_pending;              // pages queued or being made, by key
    quint64 m_nextRequest = 1;                      // number of the next request
    quint64 m_sizeGeneration = 0;                   // bumped by each new display size
    std::shared_ptr<std::atomic<quint64>> m_wantedFrom; // requests below this number are no longer wanted
    QThreadPool m_worker;                           // one worker thread
};

} // namespace korvana::reader
