#include "reader/PagePrefetcher.h"

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <algorithm>

namespace korvana::reader {

namespace {

// The page's size in device pixels: a picture made at it is drawn one to one, crisp at any
// display scaling.
QSize deviceSize(const QWidget &page)
{
    return (QSizeF(page.size()) * page.devicePixelRatioF()).toSize();
}

} // namespace

PagePrefetcher::PagePrefetcher(QWidget *page, QObject *parent)
    : QObject(parent), m_page(page), m_size(deviceSize(*page)), m_ratio(page->devicePixelRatioF()),
      m_wantedFrom(std::make_shared<std::atomic<quint64>>(0))
{
    setObjectName(QStringLiteral("PagePrefetcher"));
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("PagePrefetcher"));
    m_page->installEventFilter(this);
}

PagePrefetcher::~PagePrefetcher()
{
    m_worker.clear();
    m_worker.waitForDone();
}

QImage PagePrefetcher::decode(const QByteArray &bytes, QSize size)
{
    QImage image;
    if (size.isEmpty() || !image.loadFromData(bytes))
        return {};
    // The same smooth scaling the page picture uses when it scales a picture itself, in the
    // format it paints fastest.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == format ? image : image.convertToFormat(format);
}

void PagePrefetcher::want(const std::vector<Request> &pages)
{
    // Whatever was asked for before and has not begun is no longer wanted.
    m_wantedFrom->store(m_nextRequest);
    for (const Request &page : pages)
        enqueue(page);
}

void PagePrefetcher::alsoWant(const Request &page)
{
    enqueue(page);
}

void PagePrefetcher::enqueue(const Request &page)
{
    followPageSize();
    if (page.key.isEmpty() || m_size.isEmpty())
        return;
    auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Held &h) { return h.key == page.key; });
    if (held != m_held.end()) {
        // Wanted again: the least likely to be dropped now.
        std::rotate(held, held + 1, m_held.end());
        return;
    }
    const auto pending = m_pending.constFind(page.key);
    if (pending != m_pending.constEnd() && pending->request >= m_wantedFrom->load()
        && pending->sizeGeneration == m_sizeGeneration && pending->state->load() != Pending::TakenBack)
        return;
    auto promise = std::make_shared<std::promise<QImage>>();
    Pending entry{m_nextRequest++, m_sizeGeneration, promise->get_future().share(),
                  std::make_shared<std::atomic<int>>(Pending::Queued)};
    m_pending.insert(page.key, entry);
    m_worker.start([this, key = page.key, bytes = page.picture, size = m_size, request = entry.request,
                    state = entry.state, promise, wantedFrom = m_wantedFrom] {
        // A request overtaken by later ones, or taken back, before it began is skipped.
        int queued = Pending::Queued;
        const bool begin = request >= wantedFrom->load() && state->compare_exchange_strong(queued, Pending::Begun);
        promise->set_value(begin ? decode(bytes, size) : QImage());
        QMetaObject::invokeMethod(this, [this, key, request] { arrived(key, request); }, Qt::QueuedConnection);
    });
}

void PagePrefetcher::arrived(const QString &key, quint64 request)
{
    const auto pending = m_pending.constFind(key);
    if (pending == m_pending.constEnd() || pending->request != request)
        return; // taken already, or asked for again since
    const Pending entry = m_pending.take(key);
    const QImage image = entry.image.get();
    if (image.isNull() || entry.sizeGeneration != m_sizeGeneration)
        return;
    hold(key, pictureOf(image));
    emit ready(key);
}

void PagePrefetcher::hold(const QString &key, const QPixmap &picture)
{
    std::erase_if(m_held, [&](const Held &h) { return h.key == key; });
    m_held.push_back({key, picture});
    while (m_held.size() > kHeld)
        m_held.pop_front();
}

QPixmap PagePrefetcher::picture(const QString &key)
{
    followPageSize();
    auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Held &h) { return h.key == key; });
    if (held == m_held.end() || held->picture.size() != m_size)
        return {};
    std::rotate(held, held + 1, m_held.end());
    return m_held.back().picture;
}

QPixmap PagePrefetcher::pictureNow(const QString &key)
{
    followPageSize();
    const auto pending = m_pending.constFind(key);
    if (pending != m_pending.constEnd() && pending->sizeGeneration == m_sizeGeneration) {
        // Still queued: taken back, the caller decodes it at once. Begun: its end is nearer
        // than a decode of the caller's own.
        int queued = Pending::Queued;
        if (pending->state->compare_exchange_strong(queued, Pending::TakenBack))
            return {};
        if (pending->state->load() == Pending::Begun) {
            const Pending entry = m_pending.take(key);
            const QImage image = entry.image.get();
            if (!image.isNull())
                hold(key, pictureOf(image));
        }
    }
    return picture(key);
}

QPixmap PagePrefetcher::pictureOf(const QImage &image) const
{
    QPixmap picture = QPixmap::fromImage(image);
    picture.setDevicePixelRatio(m_ratio);
    return picture;
}

void PagePrefetcher::setDisplaySize(QSize size, qreal ratio)
{
    if (size == m_size && ratio == m_ratio)
        return;
    m_size = size;
    m_ratio = ratio;
    ++m_sizeGeneration;
    m_held.clear();
    m_wantedFrom->store(m_nextRequest);
    emit dropped();
}

void PagePrefetcher::followPageSize()
{
    // A hidden page is resized without a resize event until it shows: its size is looked at
    // before each use too.
    setDisplaySize(deviceSize(*m_page), m_page->devicePixelRatioF());
}

bool PagePrefetcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Resize)
        followPageSize();
    return QObject::eventFilter(watched, event);
}

} // namespace korvana::reader
