#include "reader/PagePrefetcher.h"

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <algorithm>

namespace korvana::reader {

PagePrefetcher::PagePrefetcher(QWidget *page, QObject *parent)
    : QObject(parent), m_page(page), m_size(page->size()),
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
    if (page.key.isEmpty() || m_size.isEmpty())
        return;
    auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Held &h) { return h.key == page.key; });
    if (held != m_held.end()) {
        // Wanted again: the least likely to be dropped now.
        std::rotate(held, held + 1, m_held.end());
        return;
    }
    const auto pending = m_pending.constFind(page.key);
    if (pending != m_pending.constEnd() && *pending >= m_wantedFrom->load())
        return;
    const quint64 request = m_nextRequest++;
    m_pending.insert(page.key, request);
    const QSize size = m_size;
    const quint64 generation = m_sizeGeneration;
    std::shared_ptr<std::atomic<quint64>> wantedFrom = m_wantedFrom;
    m_worker.start([this, key = page.key, bytes = page.picture, size, generation, request, wantedFrom] {
        // A request overtaken by later ones before it began is skipped.
        const QImage image = request >= wantedFrom->load() ? decode(bytes, size) : QImage();
        QMetaObject::invokeMethod(
            this, [this, key, request, generation, image] { arrived(key, request, generation, image); },
            Qt::QueuedConnection);
    });
}

void PagePrefetcher::arrived(const QString &key, quint64 request, quint64 sizeGeneration, const QImage &image)
{
    if (m_pending.value(key) == request)
        m_pending.remove(key);
    if (image.isNull() || sizeGeneration != m_sizeGeneration)
        return;
    hold(key, QPixmap::fromImage(image));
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
    auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Held &h) { return h.key == key; });
    if (held == m_held.end() || held->picture.size() != m_page->size())
        return {};
    std::rotate(held, held + 1, m_held.end());
    return m_held.back().picture;
}

void PagePrefetcher::setDisplaySize(QSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    ++m_sizeGeneration;
    m_held.clear();
    m_wantedFrom->store(m_nextRequest);
    emit dropped();
}

bool PagePrefetcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Resize)
        setDisplaySize(m_page->size());
    return QObject::eventFilter(watched, event);
}

} // namespace korvana::reader
