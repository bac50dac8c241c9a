#include "extras/VideoPlayer.h"

#include "audio/AudioLibrary.h"
#include "extras/VideoDecoder.h"

#include <QPainter>
#include <QPointer>

#include <chrono>
#include <vector>

namespace korvana::extras {
namespace {
// How far the sound track is decoded ahead of the picture, so the device never waits for it.
constexpr double kSoundLeadSeconds = 0.5;
} // namespace

// The decoding thread and the state it shares with the user-interface side. Everything
// below the mutex is guarded by it; the decoders belong to the thread alone once it runs.
struct VideoPlayer::Worker
{
    // How far opening the movie got; the user-interface side waits for its verdict.
    enum class Opening { Pending, Opened, Failed };

    VideoPlayer *owner = nullptr;
    QByteArray bytes;                       // the movie, shared with the caller
    std::unique_ptr<VideoDecoder> picture;  // the picture track
    std::unique_ptr<VideoDecoder> sound;    // the sound track, null without sound
    bass::Handle soundChannel = 0;          // where the samples go
    std::int64_t soundLeadBytes = 0;        // bytes of samples to keep queued

    std::mutex mutex;
    std::condition_variable wake;
    Opening opening = Opening::Pending; // the decoders' verdict
    bool started = false;  // the user-interface side took the verdict (and made the sound channel)
    bool quit = false;     // the thread ends
    bool playing = false;  // frames advance on the clock
    bool loop = false;     // the movie starts over at its end (the player's Loop when played)
    bool finished = false; // it stopped by itself at its end: Play starts it over
    int seekTo = -1;       // a frame to show next, -1 for none
    bool redraw = false;   // convert the shown frame again (the size changed)
    QSize box;             // the widget's size
    QImage shown;          // the picture to paint

    std::atomic<int> frame{-1};           // FrameNum
    std::atomic<bool> playingFlag{false}; // Playing
    bool soundDone = false;               // the sound track is all queued (the thread's own)
    std::thread thread;

    void run();
    bool open();
    void play();
    void present();
    void topUpSound();
    void restartSound(double seconds);
};

void VideoPlayer::Worker::present()
{
    QSize size;
    {
        const std::lock_guard lock(mutex);
        size = box;
    }
    QImage image = picture->currentImage(size);
    const int number = picture->currentFrame();
    {
        const std::lock_guard lock(mutex);
        // A seek asked for meanwhile makes this frame stale: FrameNum already names the
        // frame asked for and must not go back.
        if (seekTo >= 0)
            return;
        shown = std::move(image);
        frame = number;
    }
    emit owner->frameShown(number);
}

void VideoPlayer::Worker::topUpSound()
{
    if (!sound || soundDone)
        return;
    std::vector<std::int16_t> samples;
    while (bass::StreamPutData(soundChannel, nullptr, 0) < soundLeadBytes) {
        samples.clear();
        if (!sound->nextSamples(samples)) {
            // The decoder stays: a seek, or playing again from the start, needs it.
            bass::StreamPutData(soundChannel, nullptr, bass::STREAMPROC_END);
            soundDone = true;
            return;
        }
        // Under the mutex, so a seek that emptied the queue never receives stale samples.
        const std::lock_guard lock(mutex);
        if (seekTo >= 0 || quit)
            return;
        bass::StreamPutData(soundChannel, samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    }
}

bool VideoPlayer::Worker::open()
{
    // FFmpeg's probing runs here, off the user-interface thread; the decoders' own deadlines
    // bound how long it can take.
    auto pictureTrack = std::make_unique<VideoDecoder>(bytes, VideoDecoder::Track::Picture);
    if (!pictureTrack->isOpen() || pictureTrack->frameCount() == 0)
        return false;
    auto soundTrack = std::make_unique<VideoDecoder>(bytes, VideoDecoder::Track::Sound);
    picture = std::move(pictureTrack);
    if (soundTrack->isOpen())
        sound = std::move(soundTrack);
    return true;
}

void VideoPlayer::Worker::run()
{
    const bool opened = open();
    {
        std::unique_lock lock(mutex);
        opening = opened ? Opening::Opened : Opening::Failed;
        wake.notify_all();
        if (!opened)
            return;
        wake.wait(lock, [this] { return started || quit; });
        if (quit)
            return;
    }
    play();
}

void VideoPlayer::Worker::play()
{
    using Clock = std::chrono::steady_clock;
    bool clockSet = false;   // the clock runs from clockStart at the time clockBase
    Clock::time_point clockStart;
    double clockBase = 0;
    bool pending = false;    // a decoded frame waits for its time
    bool atEnd = false;

    if (picture->nextFrame())
        present();
    std::unique_lock lock(mutex);
    while (!quit) {
        if (seekTo >= 0) {
            const int n = seekTo;
            seekTo = -1;
            lock.unlock();
            if (sound && !sound->seekSeconds(picture->frameSeconds(n)))
                sound.reset();
            soundDone = false;
            atEnd = !picture->seekToFrame(n);
            if (!atEnd)
                present();
            pending = false;
            clockSet = false;
            lock.lock();
            continue;
        }
        if (!playing) {
            if (redraw) {
                redraw = false;
                lock.unlock();
                present();
                lock.lock();
                continue;
            }
            wake.wait(lock);
            clockSet = false;
            continue;
        }
        lock.unlock();
        topUpSound();
        if (!pending && !atEnd) {
            atEnd = !picture->nextFrame();
            pending = !atEnd;
        }
        if (atEnd) {
            lock.lock();
            playing = false;
            playingFlag = false;
            finished = true;
            if (loop)
                QMetaObject::invokeMethod(owner, [p = QPointer<VideoPlayer>(owner)] { if (p) { p->setFrameNum(0); p->Play(); } }, Qt::QueuedConnection);
            continue;
        }
        const double at = picture->frameSeconds(picture->currentFrame());
        if (!clockSet) {
            clockStart = Clock::now();
            clockBase = at;
            clockSet = true;
        }
        const auto due = clockStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at - clockBase));
        lock.lock();
        if (wake.wait_until(lock, due, [this] { return quit || seekTo >= 0 || !playing; }))
            continue;
        lock.unlock();
        present();
        pending = false;
        lock.lock();
    }
}

VideoPlayer::VideoPlayer(QWidget *parent)
    : MoviePlayer(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &VideoPlayer::frameShown, this, [this] { update(); }, Qt::QueuedConnection);
}

VideoPlayer::~VideoPlayer()
{
    unload();
}

void VideoPlayer::unload()
{
    if (m_worker) {
        {
            const std::lock_guard lock(m_worker->mutex);
            m_worker->quit = true;
        }
        m_worker->wake.notify_all();
        if (m_worker->thread.joinable())
            m_worker->thread.join();
        m_worker.reset();
    }
    if (m_sound != 0) {
        bass::StreamFree(m_sound);
        m_sound = 0;
    }
    m_name.clear();
    m_totalFrames = -1;
    update();
}

bool VideoPlayer::LoadMovie(int, const QString &name, const QByteArray &bytes)
{
    unload();
    if (bytes.isEmpty())
        return true;
    auto worker = std::make_unique<Worker>();
    worker->owner = this;
    worker->box = size();
    worker->bytes = bytes;
    worker->thread = std::thread([w = worker.get()] { w->run(); });
    {
        std::unique_lock lock(worker->mutex);
        worker->wake.wait(lock, [&worker] { return worker->opening != Worker::Opening::Pending; });
        if (worker->opening == Worker::Opening::Failed) {
            lock.unlock();
            worker->thread.join();
            return false;
        }
        // The thread waits for `started` and touches nothing meanwhile.
        m_totalFrames = worker->picture->frameCount();
        m_name = name;
        if (VideoDecoder *sound = worker->sound.get()) {
            m_sound = bass::StreamCreatePush(sound->sampleRate(), sound->channels(), 0);
            if (m_sound != 0) {
                worker->soundChannel = m_sound;
                worker->soundLeadBytes = static_cast<std::int64_t>(kSoundLeadSeconds * sound->sampleRate())
                                         * sound->channels() * 2;
            } else {
                worker->sound.reset();
            }
        }
        worker->started = true;
    }
    worker->wake.notify_all();
    m_worker = std::move(worker);
    if (autostart())
        Play();
    return true;
}

int VideoPlayer::FrameNum() const
{
    return m_worker ? m_worker->frame.load() : -1;
}

void VideoPlayer::setFrameNum(int frame)
{
    if (!m_worker)
        return;
    frame = std::clamp(frame, 0, m_totalFrames - 1);
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->seekTo = frame;
        m_worker->frame = frame;
        m_worker->finished = false;
        // What was queued belongs to the old position.
        if (m_sound != 0)
            bass::ChannelSetPosition(m_sound, 0);
    }
    m_worker->wake.notify_all();
    if (m_sound != 0 && Playing())
        bass::ChannelPlay(m_sound, false);
}

bool VideoPlayer::Playing() const
{
    return m_worker && m_worker->playingFlag.load();
}

void VideoPlayer::Play()
{
    if (!m_worker)
        return;
    // After the end it plays from the start, as a vector movie does.
    bool startOver = false;
    {
        const std::lock_guard lock(m_worker->mutex);
        startOver = m_worker->finished;
    }
    if (startOver)
        setFrameNum(0);
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->playing = true;
        m_worker->playingFlag = true;
        m_worker->loop = loop();
    }
    m_worker->wake.notify_all();
    if (m_sound != 0)
        bass::ChannelPlay(m_sound, false);
}

void VideoPlayer::StopPlay()
{
    if (!m_worker)
        return;
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->playing = false;
        m_worker->playingFlag = false;
    }
    m_worker->wake.notify_all();
    if (m_sound != 0)
        bass::ChannelStop(m_sound);
}

QImage VideoPlayer::shownImage() const
{
    if (!m_worker)
        return {};
    const std::lock_guard lock(m_worker->mutex);
    return m_worker->shown;
}

void VideoPlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
    const QImage image = shownImage();
    if (image.isNull())
        return;
    // Centred, at the size it was converted to.
    painter.drawImage(QPoint((width() - image.width()) / 2, (height() - image.height()) / 2), image);
}

void VideoPlayer::resizeEvent(QResizeEvent *event)
{
    MoviePlayer::resizeEvent(event);
    if (!m_worker)
        return;
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->box = size();
        m_worker->redraw = true;
    }
    m_worker->wake.notify_all();
}

} // namespace korvana::extras
