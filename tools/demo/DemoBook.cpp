// korvana-demo: generates the demo book from its text sources (books/demo/book.json, tips.txt):
// page images drawn with Qt, unit audio spoken by espeak-ng and encoded by lame with every
// stretch known exactly, sound effects made by sox, the tips file, and two short courseware
// animations protected with the animations' key: a video made by ffmpeg and a vector movie
// written by the SWF writer (tools/swf). It writes OUT/stage (the
// manifest for korvana-book build and its files) and OUT/dist (the program folder's files).
#include "content/CodePage936.h"
#include "content/mdlDesA.h"
#include "DemoMovie.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTextStream>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>

namespace {

// The WAV header written by writeWav declares this rate, and the sox effects are made at it too,
// so the samples read back from espeak-ng are treated as being at this rate as well.
constexpr int kRate = 22050;           // samples a second of the spoken audio
// That is 2205 samples. A length is rounded up to whole ticks: 11026 samples become 6 ticks, which
// is 13230 samples, or 0.6 s.
constexpr int kTick = kRate / 10;       // stretches start and end on tenths of a second
// Manifest coordinates are pixels times 15. A 1440-pixel-wide page image is recorded as 21600
// wide.
constexpr int kTwipsPerPixel = 15;

// Every failure in the tool ends here. It prints the message to stderr with the tool's prefix and
// exits with status 1, so callers never get a return on error.
[[noreturn]] void die(const QString &message)
{
    QTextStream(stderr) << "korvana-demo: " << message << '\n';
    std::exit(1);
}

// Standard output and standard error are merged, so a failure message carries whatever the program
// printed. The program gets 30 s to start and up to 300 s to finish, and a crash or any nonzero
// exit code stops the tool with the full command line.
void run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000))
        die(QStringLiteral("cannot start %1 (is it installed?)").arg(program));
    p.waitForFinished(300000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die(QStringLiteral("%1 %2 failed:\n%3").arg(program, args.join(u' '), QString::fromLocal8Bit(p.readAll())));
}

// Returns the whole file at once.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(path));
    return f.readAll();
}

// A write that stores fewer bytes than asked counts as a failure, just as a file that cannot be
// opened does.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        die(QStringLiteral("cannot write %1").arg(path));
}

// The 16-bit mono samples of a PCM WAV file as espeak-ng writes it.
std::vector<qint16> readWav(const QString &path)
{
    const QByteArray b = readFile(path);
    // Skips the 12-byte RIFF header (the "RIFF" tag, the size and the "WAVE" tag) and walks the
    // chunks that follow until it finds "data".
    qsizetype at = 12;
    while (at + 8 <= b.size()) {
        const QByteArray id = b.mid(at, 4);
        // Chunk sizes are little-endian 32-bit values that follow the 4-byte chunk id.
        qint64 size = qFromLittleEndian<quint32>(b.constData() + at + 4);
        at += 8;
        if (id == "data") {
            // The length is clamped to the bytes actually present, so a header that claims more
            // data than the file holds reads only what is there.
            size = std::min<qint64>(size, b.size() - at);
            // Dividing by 2 drops an odd trailing byte, because each sample is two bytes.
            std::vector<qint16> samples(static_cast<size_t>(size / 2));
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = qFromLittleEndian<qint16>(b.constData() + at + 2 * static_cast<qsizetype>(i));
            return samples;
        }
        // RIFF chunks are padded to an even length, so an odd size skips one more byte. A chunk of
        // size 17 advances 18 bytes.
        at += size + (size & 1);
    }
    // Reached when the chunks run out without a "data" chunk.
    die(QStringLiteral("%1 has no sound data").arg(path));
}

// Builds the 44-byte header of 16-bit mono PCM at kRate, followed by the samples.
void writeWav(const QString &path, const std::vector<qint16> &samples)
{
    QByteArray b;
    const auto u32 = [&](quint32 v) { b.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&](quint16 v) { b.append(reinterpret_cast<const char *>(&v), 2); };
    const quint32 dataBytes = static_cast<quint32>(samples.size() * 2);
    b.append("RIFF");
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
    u32(36 + dataBytes);
    b.append("WAVEfmt ");
    // The fmt chunk is 16 bytes long: format 1 (PCM), 1 channel, kRate, a byte rate of kRate × 2
    // (two bytes a sample, mono), a block align of 2 and 16 bits a sample.
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    b.append("data");
    u32(dataBytes);
    b.append(reinterpret_cast<const char *>(samples.data()), static_cast<qsizetype>(dataBytes));
    writeFile(path, b);
}

// One touch area of a page image. Each becomes one row of the manifest's items.
struct DemoItem
{
    int id = 0;
    QString page;
    int order = 0;
    QRect rect; // pixels of the page image
    QString english;
    // An invalid QVariant means the source had no Chinese string; orNull writes it as JSON null.
    QVariant chinese;
    // The default action for every item. Jump blocks replace it.
    QString action = QStringLiteral("播放录音");
    int jumpTo = 0;
    // Zero means no sentence group, and the manifest writes it as null.
    int group = 0;
    QString category, unit, lesson, listening;
    QString speech;       // what is spoken for the stretch (empty: no audio)
    int speed = 140;      // words a minute
    int sharesWith = 0;   // a later member of a sentence group takes its first member's stretch
    // Seconds into the item's track, set by buildTrack. They are always multiples of 0.1, and both
    // stay 0 for an item with no speech that shares with no one.
    double start = 0, end = 0;
};

struct Fonts
{
    // The 1 is a point size, which the constructor replaces with a pixel size.
    QFont english{QStringLiteral("Comic Neue"), 1};
    QFont chinese{QStringLiteral("Noto Sans CJK SC"), 1};
    Fonts()
    {
        english.setPixelSize(28);
        english.setBold(true);
        chinese.setPixelSize(17);
    }
};

// Draws one page image and collects its items. nextId and nextGroup are references to counters
// held by main, so IDs and group numbers keep rising across pages. Call build once, then read
// image(). The page object is held by reference and must outlive the builder.
class PageBuilder
{
public:
    PageBuilder(const QJsonObject &page, QSize size, int &nextId, int &nextGroup)
        : m_page(page), m_size(size), m_nextId(nextId), m_nextGroup(nextGroup)
    {
        m_key = page[QStringLiteral("key")].toString();
        // Every page image of a book has one size (the reader fits every page to the
        // first one's): two columns wide. A page of one column fills the other with a picture.
        m_image = QImage(size.width() * 2, size.height(), QImage::Format_RGB32);
        // A page without a "colour" entry is white.
        m_image.fill(QColor(page[QStringLiteral("colour")].toString(QStringLiteral("#ffffff"))));
    }

    std::vector<DemoItem> build()
    {
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QJsonArray columns = m_page[QStringLiteral("columns")].toArray();
        const QJsonArray printed = m_page[QStringLiteral("printed")].toArray();
        // Column c starts at c × the page width. Only the first column carries the heading.
        for (int c = 0; c < columns.size(); ++c) {
            const int x0 = c * m_size.width();
            drawFrame(p, x0, c == 0 ? m_page[QStringLiteral("heading")].toString() : QString(),
                      printed.size() > c ? printed[c].toInt() : printed.last().toInt());
            // Each column's layout starts at y 150, below the heading band (y 45 to 125).
            m_y = 150;
            for (const QJsonValue &block : columns[c].toArray())
                layOut(p, x0 + 50, block.toObject());
        }
        // With one column the right half is still bare, so the illustration fills it at x = page
        // width.
        if (columns.size() == 1)
            drawIllustration(p, m_size.width());
        return m_items;
    }

    const QImage &image() const { return m_image; }

private:
    // A friendly scene for the half of a page that has no text: sky, sun, hills and a tree.
    void drawIllustration(QPainter &p, int x0)
    {
        const int w = m_size.width();
        const int h = m_size.height();
        const QRect area(x0 + 25, 25, w - 50, h - 50);
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(area, 24, 24);
        p.setClipPath(clip);
        QLinearGradient sky(0, area.top(), 0, area.bottom());
        sky.setColorAt(0, QColor(0xb8, 0xe2, 0xff));
        sky.setColorAt(1, QColor(0xf2, 0xfa, 0xff));
        p.fillRect(area, sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xd1, 0x4d));
        p.drawEllipse(QPoint(x0 + w - 150, 150), 60, 60);
        p.setBrush(QColor(255, 255, 255, 220));
        for (const QPoint c : {QPoint(x0 + 180, 180), QPoint(x0 + 380, 260)}) {
            p.drawEllipse(c, 60, 30);
            p.drawEllipse(c + QPoint(45, -15), 45, 30);
            p.drawEllipse(c + QPoint(-45, 5), 40, 25);
        }
        p.setBrush(QColor(0x8c, 0xd4, 0x6a));
        p.drawEllipse(QRect(x0 - 150, h - 380, w + 100, 500));
        p.setBrush(QColor(0x6c, 0xc0, 0x4a));
        p.drawEllipse(QRect(x0 + w / 3, h - 330, w, 500));
        p.setBrush(QColor(0x8b, 0x5a, 0x2b));
        p.drawRect(QRect(x0 + w / 2 - 18, h - 470, 36, 160));
        p.setBrush(QColor(0x3f, 0xa3, 0x4d));
        p.drawEllipse(QPoint(x0 + w / 2, h - 500), 110, 100);
        p.restore();
    }

    void drawFrame(QPainter &p, int x0, const QString &heading, int printedPage)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        // A translucent white panel, inset 25 px, so the page colour shows through.
        p.drawRoundedRect(QRect(x0 + 25, 25, m_size.width() - 50, m_size.height() - 50), 24, 24);
        if (!heading.isEmpty()) {
            QFont f = m_fonts.english;
            f.setPixelSize(44);
            p.setFont(f);
            p.setPen(QColor(0x2a, 0x4d, 0x8f));
            p.drawText(QRect(x0 + 50, 45, m_size.width() - 100, 80), Qt::AlignLeft | Qt::AlignVCenter, heading);
        }
        QFont f = m_fonts.english;
        f.setPixelSize(20);
        p.setFont(f);
        p.setPen(QColor(0x66, 0x66, 0x66));
        // The contents page carries page number 0, which a book does not print.
        if (printedPage > 0)
            p.drawText(QRect(x0, m_size.height() - 60, m_size.width(), 30), Qt::AlignCenter,
                       QString::number(printedPage));
    }

    // Order is the item's 1-based position among this page's items. The returned reference points
    // into m_items and is valid only until the next push_back, so callers fill it in straight
    // away.
    DemoItem &newItem(const QRect &rect, const QString &english, const QJsonValue &chinese)
    {
        DemoItem item;
        item.id = m_nextId++;
        item.page = m_key;
        item.order = static_cast<int>(m_items.size()) + 1;
        item.rect = rect;
        item.english = english;
        // A missing or non-string "zh" becomes an invalid variant, which orNull writes as null.
        item.chinese = chinese.isString() ? QVariant(chinese.toString()) : QVariant();
        // Speech defaults to the English text. Jump items and later group members clear it, so
        // they get no audio.
        item.speech = english;
        // The unit is copied onto every item, but main writes it only for items that have a
        // category, which means only word cards.
        item.unit = m_page[QStringLiteral("unit")].toString();
        m_items.push_back(item);
        return m_items.back();
    }

    // The box is as wide as the wider of the two lines plus 12 px on each side, capped at the
    // column width minus the 50 px margins. English 200 px wide over Chinese 150 px gives a width
    // of 224. The height is the English line, plus the Chinese line and a 2 px gap when there is
    // one, plus 12. The caller advances m_y.
    QRect textLine(QPainter &p, int x, const QString &english, const QString &chinese, QColor colour)
    {
        const QFontMetrics fe(m_fonts.english), fc(m_fonts.chinese);
        const int width = std::max(fe.horizontalAdvance(english), chinese.isEmpty() ? 0 : fc.horizontalAdvance(chinese));
        const int height = fe.height() + (chinese.isEmpty() ? 0 : fc.height() + 2);
        const QRect r(x, m_y, std::min(width + 24, m_size.width() - 100), height + 12);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(r, 10, 10);
        p.setFont(m_fonts.english);
        p.setPen(QColor(0x22, 0x22, 0x22));
        p.drawText(r.adjusted(12, 6, -12, 0), Qt::AlignLeft | Qt::AlignTop, english);
        if (!chinese.isEmpty()) {
            p.setFont(m_fonts.chinese);
            p.setPen(QColor(0x55, 0x55, 0x55));
            p.drawText(r.adjusted(12, 6 + fe.height() + 2, -12, 0), Qt::AlignLeft | Qt::AlignTop, chinese);
        }
        return r;
    }

    // Each block kind draws itself at m_y, adds its items and moves m_y down. An unknown kind
    // stops the tool.
    void layOut(QPainter &p, int x, const QJsonObject &b)
    {
        const QString kind = b[QStringLiteral("kind")].toString();
        const QString en = b[QStringLiteral("en")].toString();
        const QJsonValue zh = b[QStringLiteral("zh")];
        // A block's "listen" flag sets the item's listening value. Without it the value stays
        // empty.
        const QString listening = b[QStringLiteral("listen")].toBool() ? QStringLiteral("可以选择") : QString();
        if (kind == QLatin1String("sentence") || kind == QLatin1String("label")) {
            const QRect r = textLine(p, x, en, zh.toString(), kind == QLatin1String("label") ? QColor(0xff, 0xe0, 0x8a)
                                                                                           : QColor(0xd8, 0xea, 0xff));
            // Sentences and labels differ only in box colour, and each makes one item.
            newItem(r, en, zh).listening = listening;
            m_y += r.height() + 14;
        } else if (kind == QLatin1String("group")) {
            // One sentence over two lines: two items with one group number; the first one
            // carries the whole sentence's text and stretch.
            const QJsonArray lines = b[QStringLiteral("en")].toArray();
            // The group number comes from the counter shared across pages, so it is unique in the
            // book.
            const int group = m_nextGroup++;
            int firstId = 0;
            for (int i = 0; i < lines.size(); ++i) {
                const bool last = i + 1 == lines.size();
                // Lines after the first are indented 30 px, and the Chinese is drawn only under
                // the last line.
                const QRect r = textLine(p, x + (i ? 30 : 0), lines[i].toString(), last ? zh.toString() : QString(),
                                         QColor(0xdc, 0xf5, 0xd6));
                QStringList whole;
                for (const QJsonValue &l : lines)
                    whole << l.toString();
                // The first item gets the whole sentence and its Chinese. The others get only
                // their own line and no Chinese.
                DemoItem &item = newItem(r, i == 0 ? whole.join(u' ') : lines[i].toString(), i == 0 ? zh : QJsonValue());
                item.group = group;
                item.listening = i == 0 ? QStringLiteral("可以选择") : QString();
                if (i == 0) {
                    item.speech = whole.join(u' ');
                    firstId = item.id;
                } else {
                    item.speech.clear();
                    // The first member's ID is resolved to its stretch in buildTrack, after
                    // everything has been spoken.
                    item.sharesWith = firstId;
                }
                m_y += r.height() + 6;
            }
            m_y += 10;
        } else if (kind == QLatin1String("words")) {
            // Cards are 140 × 130 with 14 px gaps and wrap when a card would pass the column's
            // right margin. For a 720-px column the cards start at x, x+154, x+308 and x+462; the
            // next would end at x+756, past x+620, so it starts a new row.
            int cx = x;
            const int cardW = 140, cardH = 130;
            for (const QJsonValue &w : b[QStringLiteral("list")].toArray()) {
                const QJsonObject word = w.toObject();
                if (cx + cardW > x + m_size.width() - 100) {
                    cx = x;
                    m_y += cardH + 12;
                }
                const QRect r(cx, m_y, cardW, cardH);
                p.setPen(QPen(QColor(0xf0, 0x9a, 0x3e), 3));
                p.setBrush(Qt::white);
                p.drawRoundedRect(r, 14, 14);
                p.setPen(Qt::NoPen);
                // The circle's hue is the word's length × 47 mod 360. For "apple" that is 5 × 47 =
                // 235.
                p.setBrush(QColor::fromHsv(static_cast<int>(word[QStringLiteral("en")].toString().size() * 47 % 360), 120, 240));
                p.drawEllipse(QRect(cx + 45, m_y + 10, 50, 50));
                p.setFont(m_fonts.english);
                p.setPen(Qt::white);
                p.drawText(QRect(cx + 45, m_y + 10, 50, 50), Qt::AlignCenter,
                           word[QStringLiteral("en")].toString().left(1).toUpper());
                p.setFont(m_fonts.english);
                p.setPen(QColor(0x22, 0x22, 0x22));
                p.drawText(QRect(cx, m_y + 62, cardW, 34), Qt::AlignCenter, word[QStringLiteral("en")].toString());
                p.setFont(m_fonts.chinese);
                p.setPen(QColor(0x55, 0x55, 0x55));
                p.drawText(QRect(cx, m_y + 96, cardW, 26), Qt::AlignCenter, word[QStringLiteral("zh")].toString());
                DemoItem &item = newItem(r, word[QStringLiteral("en")].toString(), word[QStringLiteral("zh")]);
                item.category = QStringLiteral("单词");
                item.lesson = b[QStringLiteral("lesson")].toString();
                item.listening = QStringLiteral("可以选择");
                // Word cards are spoken more slowly than the default of 140 words a minute.
                item.speed = 110;
                cx += cardW + 14;
            }
            m_y += cardH + 18;
        } else if (kind == QLatin1String("song")) {
            const QJsonArray lines = b[QStringLiteral("en")].toArray();
            const QFontMetrics fe(m_fonts.english);
            // The box is tall enough for the title line plus one line per song line, with 30 px of
            // padding.
            const QRect r(x, m_y, m_size.width() - 100, fe.height() * static_cast<int>(lines.size() + 1) + 30);
            p.setPen(QPen(QColor(0x8a, 0x5c, 0xd6), 3));
            p.setBrush(QColor(0xf3, 0xec, 0xff));
            p.drawRoundedRect(r, 16, 16);
            p.setFont(m_fonts.english);
            p.setPen(QColor(0x5a, 0x2d, 0xa6));
            p.drawText(r.adjusted(16, 10, -16, 0), Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("♪ ") + b[QStringLiteral("title")].toString());
            QStringList text;
            for (int i = 0; i < lines.size(); ++i) {
                text << lines[i].toString();
                p.setPen(QColor(0x22, 0x22, 0x22));
                p.drawText(r.adjusted(40, 10 + fe.height() * (i + 1), -16, 0), Qt::AlignLeft | Qt::AlignTop,
                           lines[i].toString());
            }
            // A whole song is one item, and its lines are spoken as one text.
            DemoItem &item = newItem(r, text.join(u' '), zh);
            item.listening = QStringLiteral("歌曲");
            item.speed = 105;
            m_y += r.height() + 16;
        } else if (kind == QLatin1String("jump")) {
            const int to = b[QStringLiteral("to")].toInt();
            // A target of 0 shows no arrow suffix, but 0 is still stored as the jump target.
            const QString target = to == 0 ? QString() : QStringLiteral("  → p. ") + QString::number(to);
            const QRect r = textLine(p, x, en + target, zh.toString(),
                                     QColor(0xff, 0xd6, 0xc9));
            DemoItem &item = newItem(r, en, zh);
            item.action = QStringLiteral("跳转书页");
            item.jumpTo = to;
            // A jump item has no audio.
            item.speech.clear();
            m_y += r.height() + 18;
        } else {
            die(QStringLiteral("page %1: unknown block kind \"%2\"").arg(m_key, kind));
        }
    }

    const QJsonObject &m_page;
    QSize m_size;
    int &m_nextId;
    int &m_nextGroup;
    QString m_key;
    QImage m_image;
    Fonts m_fonts;
    // The top of the next block in the current column.
    int m_y = 0;
    std::vector<DemoItem> m_items;
};

// Speaks every item of one track on its own and joins them with silences, so that each
// stretch starts and ends on a tenth of a second. Returns the MP3 file.
QString buildTrack(const QString &name, std::vector<DemoItem *> &items, const QString &voice, const QDir &work)
{
    // Half a second of silence before the first item, which is 5 ticks.
    std::vector<qint16> track(static_cast<size_t>(kTick * 5), 0); // half a second of lead-in
    QHash<int, DemoItem *> byId;
    for (DemoItem *item : items) {
        // Every item is indexed, silent ones included, so the second pass can look up any member.
        byId.insert(item->id, item);
        if (item->speech.isEmpty())
            continue;
        // Each item's raw speech is written to the work folder under its ID.
        const QString wav = work.filePath(QStringLiteral("item-%1.wav").arg(item->id));
        run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), voice, QStringLiteral("-s"), QString::number(item->speed),
                                          QStringLiteral("-w"), wav, item->speech});
        const std::vector<qint16> speech = readWav(wav);
        // Pads up to the next tick before the speech and again after it. The half-second lead-in
        // (11025 samples) gives a start of 5 ticks, or 0.5 s. 20000 samples of speech end at
        // 31025, which rounds up to 15 ticks, an end of 1.5 s. The 4-tick pause then makes the
        // next item start at 1.9 s.
        const size_t startTicks = (track.size() + kTick - 1) / kTick;
        track.resize(startTicks * kTick, 0);
        track.insert(track.end(), speech.begin(), speech.end());
        const size_t endTicks = (track.size() + kTick - 1) / kTick;
        track.resize(endTicks * kTick, 0);
        item->start = static_cast<double>(startTicks) / 10.0;
        item->end = static_cast<double>(endTicks) / 10.0;
        // The track is already on a tick boundary here, so the next item's rounding adds nothing
        // and the gap is exactly 0.4 s.
        track.resize(track.size() + static_cast<size_t>(kTick * 4), 0); // a pause between items
    }
    // The second pass runs after all speaking, because a first member's times are known only then.
    // Group members share a page, so the first member is in the same track.
    for (DemoItem *item : items) {
        if (item->sharesWith) {
            item->start = byId.value(item->sharesWith)->start;
            item->end = byId.value(item->sharesWith)->end;
        }
    }
    const QString wav = work.filePath(name + QStringLiteral(".wav"));
    const QString mp3 = work.filePath(name + QStringLiteral(".mp3"));
    writeWav(wav, track);
    // CBR with the LAME tag, so a gapless decoder puts every stretch exactly where it was made.
    run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"),
                                 QStringLiteral("48"), wav, mp3});
    // The MP3 path in the work folder, named after the track.
    return mp3;
}

QJsonValue orNull(const QVariant &v)
{
    // An invalid variant becomes JSON null, and anything else becomes a string.
    return v.isValid() ? QJsonValue(v.toString()) : QJsonValue(QJsonValue::Null);
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts and QPainter need a Qt GUI platform. Offscreen is used unless the caller already chose
    // one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly three arguments: the book JSON, "-o" and the output folder.
    if (args.size() != 4 || args.at(2) != QLatin1String("-o"))
        die(QStringLiteral("usage: korvana-demo BOOK.json -o OUTDIR"));
    const QString source = args.at(1);
    const QDir sourceDir = QFileInfo(source).absoluteDir();
    QDir out(args.at(3));
    // Old stage and dist folders are removed so no files from an earlier run remain. Anything else
    // in OUT is left alone.
    QDir(out.filePath(QStringLiteral("stage"))).removeRecursively();
    QDir(out.filePath(QStringLiteral("dist"))).removeRecursively();
    for (const char *sub : {"stage", "dist/xiaoguo", "dist/donghua"})
        out.mkpath(QString::fromLatin1(sub));
    const QDir stage(out.filePath(QStringLiteral("stage")));
    const QDir dist(out.filePath(QStringLiteral("dist")));

    QJsonParseError error;
    const QJsonObject book = QJsonDocument::fromJson(readFile(source), &error).object();
    if (error.error != QJsonParseError::NoError)
        die(QStringLiteral("%1: %2").arg(source, error.errorString()));
    const QJsonArray sizeArray = book[QStringLiteral("pageSize")].toArray();
    // Each column is 720 × 1000 unless the book gives a size, and the page image is twice that
    // width.
    const QSize pageSize(sizeArray[0].toInt(720), sizeArray[1].toInt(1000));
    const QString voice = book[QStringLiteral("voice")].toString(QStringLiteral("en-us"));

    // Pages and their items.
    int nextId = 1, nextGroup = 1;
    std::vector<DemoItem> items;
    QJsonArray pages;
    // QMap sorts the tracks by name, so tracks are built in name order. Within a track, pages keep
    // book order.
    QMap<QString, std::vector<QString>> trackPages; // track -> page keys, in book order
    int order = 0;
    for (const QJsonValue &pv : book[QStringLiteral("pages")].toArray()) {
        const QJsonObject page = pv.toObject();
        // The builder and the page object it refers to both live only for this iteration.
        PageBuilder builder(page, pageSize, nextId, nextGroup);
        std::vector<DemoItem> pageItems = builder.build();
        const QString key = page[QStringLiteral("key")].toString();
        const QString picture = QStringLiteral("page-%1.png").arg(key);
        if (!builder.image().save(stage.filePath(picture)))
            die(QStringLiteral("cannot write %1").arg(picture));
        // Items are appended in book order, so IDs run in the same order as the rows.
        items.insert(items.end(), pageItems.begin(), pageItems.end());

        const QJsonArray printed = page[QStringLiteral("printed")].toArray();
        const QString audio = page[QStringLiteral("audio")].toString();
        // A page with no audio or its own audio gets a null unit-audio value. The page's area
        // covers the whole image in twips.
        QJsonObject row{{"书页号", key},
                        {"顺序", ++order},
                        {"书页图", picture},
                        {"单元音频号", audio.isEmpty() || audio == QLatin1String("own") ? QJsonValue() : QJsonValue(audio)},
                        {"起始页数", printed.first().toInt()},
                        {"结束页数", printed.last().toInt()},
                        {"坐标左", 0},
                        {"坐标上", 0},
                        {"坐标宽", builder.image().width() * kTwipsPerPixel},
                        {"坐标高", builder.image().height() * kTwipsPerPixel}};
        if (!audio.isEmpty())
            trackPages[audio == QLatin1String("own") ? QStringLiteral("page-") + key : audio].push_back(key);
        if (audio == QLatin1String("own"))
            row.insert(QStringLiteral("音频"), QStringLiteral("page-%1.mp3").arg(key));
        pages.append(row);
    }

    // Audio: one track per unit, and the pages that have their own.
    QJsonArray audio;
    for (auto it = trackPages.begin(); it != trackPages.end(); ++it) {
        std::vector<DemoItem *> trackItems;
        for (const QString &key : it.value()) {
            // Pointers into items stay valid, because items is not resized after the pages loop.
            for (DemoItem &item : items) {
                if (item.page == key)
                    trackItems.push_back(&item);
            }
        }
        const QString mp3 = buildTrack(it.key(), trackItems, voice, stage);
        // Tracks belonging to a single page are not listed in the audio array; the page row names
        // their file instead.
        if (!it.key().startsWith(QLatin1String("page-")))
            audio.append(QJsonObject{{"单元音频号", it.key()}, {"单元音频", QFileInfo(mp3).fileName()}});
    }

    QJsonArray itemRows;
    // Coordinates are converted from pixels to twips: a rect at x 50 is written as 750.
    for (const DemoItem &item : items) {
        const QRect r = item.rect;
        itemRows.append(QJsonObject{
            {"ID", item.id},
            {"书页号", item.page},
            {"顺序", item.order},
            {"坐标左", r.x() * kTwipsPerPixel},
            {"坐标上", r.y() * kTwipsPerPixel},
            {"坐标宽", r.width() * kTwipsPerPixel},
            {"坐标高", r.height() * kTwipsPerPixel},
            {"音频起点", item.start},
            {"音频终点", item.end},
            {"英文", item.english},
            {"中文描述", orNull(item.chinese)},
            {"点击执行", item.action},
            {"跳转页数", item.jumpTo},
            {"关联序号", item.group ? QJsonValue(item.group) : QJsonValue()},
            {"项目类别", item.category},
            {"所属单元", item.category.isEmpty() ? QString() : item.unit},
            {"所属课文", item.lesson},
            {"听力考核", item.listening},
        });
    }
    // The manifest goes into stage beside the page images and MP3s that it names.
    writeFile(stage.filePath(QStringLiteral("manifest.json")),
              QJsonDocument(QJsonObject{{"pages", pages}, {"items", itemRows}, {"audio", audio}}).toJson());

    // Sound effects.
    const QJsonObject effects = book[QStringLiteral("effects")].toObject();
    // Each key is an output file name under xiaoguo. Its value is a space-separated list of sox
    // arguments appended after the output, and sox starts from its null input at the same rate,
    // with mono 16-bit samples.
    for (auto it = effects.begin(); it != effects.end(); ++it) {
        QStringList soxArgs{QStringLiteral("-n"), QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"),
                            QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                            dist.filePath(QStringLiteral("xiaoguo/") + it.key())};
        soxArgs << it.value().toString().split(u' ', Qt::SkipEmptyParts);
        run(QStringLiteral("sox"), soxArgs);
    }

    // Tips: one a line, in code page 936 with Windows line ends.
    QByteArray tips;
    // Blank lines are dropped and each remaining line is trimmed before it is encoded.
    for (const QString &line : QString::fromUtf8(readFile(sourceDir.filePath(QStringLiteral("tips.txt")))).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            tips += korvana::cp936::encode(line.trimmed()) + "\r\n";
    }
    // Written even when no tips remain, so the file always exists.
    writeFile(dist.filePath(QStringLiteral("korvana.tip")), tips);

    // Courseware animations, protected with the animations' key: videos made by ffmpeg,
    // vector movies written by the SWF writer.
    for (const QJsonValue &av : book[QStringLiteral("animations")].toArray()) {
        const QJsonObject a = av.toObject();
        const QString target = dist.filePath(QStringLiteral("donghua/") + a[QStringLiteral("name")].toString());
        // A file shorter than two regions would be stored plain.
        const qint64 regions = 2 * mdlDesA::kRegionUnit * mdlDesA::kAnimationSizeFactor;
        QString plain;
        if (a[QStringLiteral("kind")].toString() == QLatin1String("vector")) {
            plain = stage.filePath(QStringLiteral("animation.swf"));
            // The vector movie is asked for regions + 1, one more than the threshold checked
            // below.
            writeFile(plain, korvana::demo::demoMovie(regions + 1));
        } else {
            // The book gives the animation's lavfi picture source. The length defaults to 4 s, the
            // tone to 440 Hz and the video bitrate to 1600k.
            const QString seconds = QString::number(a[QStringLiteral("seconds")].toDouble(4));
            plain = stage.filePath(QStringLiteral("animation.flv"));
            run(QStringLiteral("ffmpeg"),
                {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"), a[QStringLiteral("picture")].toString(), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=%1:sample_rate=22050").arg(a[QStringLiteral("tone")].toInt(440)),
                 QStringLiteral("-t"), seconds, QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-b:v"),
                 a[QStringLiteral("bitrate")].toString(QStringLiteral("1600k")), QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                 QStringLiteral("flv"), plain});
        }
        // The size is checked after writing, for both kinds of animation.
        if (QFileInfo(plain).size() < regions)
            die(QStringLiteral("%1 is %2 bytes; below %3 bytes it would be stored unprotected: raise its bitrate "
                               "or length").arg(plain).arg(QFileInfo(plain).size()).arg(regions));
        // A last chunk of exactly two regions would not decipher back (one more byte avoids
        // it; both kinds of movie ignore what follows their end).
        if (QFileInfo(plain).size() % mdlDesA::kChunkSize == regions) {
            // Appending one byte moves the remainder off that value.
            QFile f(plain);
            if (f.open(QIODevice::Append))
                f.write(QByteArray(1, '\0'));
        }
        // The target is created empty, which clears any leftover, before CipherFile writes into
        // it.
        writeFile(target, QByteArray());
        mdlDesA::CipherFile(plain, mdlDesA::AnimationKeyHex(), 1, mdlDesA::kAnimationSizeFactor, target);
        // The protected file must be exactly as long as the plain one. Any other size is treated
        // as a failure.
        if (QFileInfo(target).size() != QFileInfo(plain).size())
            die(QStringLiteral("protecting %1 failed").arg(target));
    }

    // The track count covers only unit tracks; tracks of pages with their own audio are not
    // counted.
    QTextStream(stdout) << "Demo book sources written to " << out.absolutePath() << ": " << pages.size() << " pages, "
                        << items.size() << " items, " << audio.size() << " unit tracks\n";
    return 0;
}
