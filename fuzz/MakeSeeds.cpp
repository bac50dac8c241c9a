// Writes the seed corpus of every fuzz target into the folder given (one subfolder per
// target): a few valid and nearly valid inputs each, made here so that no binary input
// lives in the repository.
#include "JetWriter.h"

#include "content/ProgramEnv.h"
#include "content/SwfWriter.h"
#include "records/StudyRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QDir g_root;

void seed(const char *target, const QString &name, const QByteArray &bytes)
{
    g_root.mkpath(QString::fromLatin1(target));
    QFile f(g_root.filePath(QString::fromLatin1(target) + QLatin1Char('/') + name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write seed %s/%s\n", target, qPrintable(name));
        std::exit(1);
    }
}

QByteArray utf8(const char8_t *text)
{
    return QByteArray(reinterpret_cast<const char *>(text));
}

// A short tone, 16-bit, `channels` channels.
std::vector<short> tone(int rate, int channels, double seconds)
{
    std::vector<short> s;
    const int frames = static_cast<int>(rate * seconds);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * (c + 1) * i / rate)));
    return s;
}

// The tone encoded by libsndfile in `format`; empty when this libsndfile cannot write it.
QByteArray encoded(int format, int rate, int channels, double seconds, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("audio"));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *sf = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!sf)
        return {};
    const std::vector<short> s = tone(rate, channels, seconds);
    sf_writef_short(sf, s.data(), static_cast<sf_count_t>(s.size() / static_cast<std::size_t>(channels)));
    sf_close(sf);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray header(qint64 length, unsigned char flags, const QByteArray &pattern)
{
    QByteArray b;
    b.append(static_cast<char>(flags));
    b.append(static_cast<char>((length >> 16) & 0xFF));
    b.append(static_cast<char>((length >> 8) & 0xFF));
    b.append(static_cast<char>(length & 0xFF));
    return b + pattern;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    g_root = QDir(QFile::decodeName(argv[1]));
    g_root.mkpath(QStringLiteral("."));
    QTemporaryDir scratch;

    // Protected files: flags (bit 0 encipher, bit 1 animation regions, bit 2 long), a
    // 24-bit length and the pattern the file repeats.
    seed("protected_file", QStringLiteral("short-plain"), header(100, 0x00, "abc"));
    seed("protected_file", QStringLiteral("content-regions"), header(330'000, 0x05, "Hello, point reader."));
    seed("protected_file", QStringLiteral("two-regions-exactly"), header(320'000, 0x05, "x"));
    seed("protected_file", QStringLiteral("animation-decipher"), header(970'000, 0x06, QByteArray("\x00\xFF\x10", 3)));
    seed("protected_file", QStringLiteral("regions-sharing-a-byte-read-in-place"),
         header(320'000, 0x04, QByteArray("\x02\x71\x00\x07\x04\xE1\xFF\x10\x00\x00\x00\xFF\x01\x38\x7F\x22", 16)));

    // Criteria, as the program writes them and some it refuses.
    const QList<QByteArray> criteria = {"ID = 1", utf8(u8"[书页号] = 'p1'"), utf8(u8"英文 like '*ell*'"),
                                        utf8(u8"ID = 2 and 书页号 = 'P1'"), "", utf8(u8"起始页数 = 2.5"),
                                        utf8(u8"关联序号 = 1234567 and [书页号] = 'it''s'"), "ID > 1", "ID = "};
    for (int i = 0; i < criteria.size(); ++i)
        seed("criteria", QStringLiteral("c%1").arg(i), criteria.at(i));

    // A real diary day and a damaged copy of it.
    {
        korvana::setProgramFolder(scratch.path());
        korvana::FakeClock clock(QDateTime(QDate(2024, 3, 15), QTime(8, 30, 0)));
        korvana::setClock(&clock);
        mdlFileBinText::FixStudyDay();
        mdlFileBinText::WriteStudyRecord(QStringLiteral("开始学习"));
        mdlFileBinText::WriteStudyRecord(QStringLiteral("学习第 12 页 Good morning, Miss Li."));
        korvana::setClock(nullptr);
        QFile day(QDir(scratch.path()).filePath(QStringLiteral("xuexijilu/2024_03_15.txt")));
        if (!day.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no diary was written\n");
            return 1;
        }
        const QByteArray bytes = day.readAll();
        seed("diary", QStringLiteral("day"), bytes);
        QByteArray changed = bytes;
        changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'B' : 'A';
        seed("diary", QStringLiteral("changed"), changed);
        korvana::setProgramFolder({});
    }

    // Settings files.
    seed("settings_file", QStringLiteral("plain"), "[shuye]\r\nyeshu=3\r\ntiaoye=5\r\n[danci]\r\nlijuyingwen=1\r\n");
    seed("settings_file", QStringLiteral("hand-edited"),
         "; comment\n  [ ShuYe ]  \n  TIAOYE =  \"  26  \"\nyeshu\n[shuye]\nyeshu=9\n[danci\nx=\xC3\xBB\xD1\xA1\n");
    seed("settings_file", QStringLiteral("empty"), "");

    // Manifests.
    seed("manifest", QStringLiteral("readme"), utf8(u8R"({
  "audio": [ {"单元音频号": "U1", "单元音频": "audio/unit1.mp3"} ],
  "pages": [
    {"书页号": "1", "顺序": 1, "书页图": "pages/001.png", "单元音频号": "U1",
     "起始页数": 2, "结束页数": 3, "坐标左": 0, "坐标上": 0, "坐标宽": 21600, "坐标高": 15000}
  ],
  "items": [
    {"ID": 1, "书页号": "1", "顺序": 1, "坐标左": 750, "坐标上": 2100, "坐标宽": 4200, "坐标高": 900,
     "音频起点": 3.3, "音频终点": 5.5, "英文": "Good morning, Miss Li.", "中文描述": "早上好，李老师。",
     "点击执行": "播放录音", "关联序号": null, "项目类别": "", "所属单元": "", "所属课文": "",
     "听力考核": "可以选择"},
    {"ID": 2, "书页号": "1", "坐标左": 0, "坐标上": 0, "坐标宽": 10, "坐标高": 10, "点击执行": "跳转书页", "跳转页数": 3}
  ]
})"));
    // A page whose picture is the manifest itself (a file that exists but is no picture).
    seed("manifest", QStringLiteral("self-picture"),
         utf8(u8R"({"pages": [{"书页号": "a", "书页图": "book.json", "起始页数": 0, "结束页数": 0, "坐标左": 0, "坐标上": 0, "坐标宽": 1, "坐标高": 1}]})"));
    seed("manifest", QStringLiteral("broken"), "{\"pages\": [ {\"");

    // Button strings.
    const QList<QByteArray> buttons = {utf8(u8"^确定&^取消&@0#"), utf8(u8"^是&^否&@1#"), "", "@#", "^A&@9#",
                                       utf8(u8"^再来一次&^下一题&^退出&@-1#"), "^&^&&@"};
    for (int i = 0; i < buttons.size(); ++i)
        seed("message_box_buttons", QStringLiteral("b%1").arg(i), buttons.at(i));

    // Audio in the four formats the program plays.
    seed("audio_decoders", QStringLiteral("tone.wav"), encoded(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 0.2, scratch));
    seed("audio_decoders", QStringLiteral("tone.flac"), encoded(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 2, 0.2, scratch));
    seed("audio_decoders", QStringLiteral("tone.ogg"), encoded(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 8000, 1, 0.3, scratch));
    QByteArray mp3 = encoded(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 8000, 1, 0.3, scratch);
    if (mp3.isEmpty()) {
        // This libsndfile writes no MP3: lame does it.
        const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
        QFile w(wav);
        if (w.open(QIODevice::WriteOnly))
            w.write(encoded(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 0.3, scratch));
        w.close();
        const QString out = scratch.filePath(QStringLiteral("tone.mp3"));
        QProcess::execute(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, out});
        QFile m(out);
        if (m.open(QIODevice::ReadOnly))
            mp3 = m.readAll();
    }
    if (mp3.isEmpty()) {
        std::fprintf(stderr, "no MP3 seed could be made\n");
        return 1;
    }
    seed("audio_decoders", QStringLiteral("tone.mp3"), mp3);

    // A small movie of our writer's: plain, compressed, and cut inside its tags.
    {
        using namespace korvana::swf;
        MovieWriter movie(8, QSize(80, 60), 12);
        movie.backgroundColour(0x336699);
        movie.solidRectangle(1, QRect(0, 0, 400, 300), 0xFF0000);
        movie.place(1, 1, 20, 20, false);
        movie.showFrame();
        movie.actions(Actions().op(ActionStop));
        movie.showFrame();
        seed("swf_file", QStringLiteral("plain"), movie.bytes());
        seed("swf_file", QStringLiteral("compressed"), movie.bytes(true));
        seed("swf_file", QStringLiteral("cut"), movie.bytes().left(40));
        seed("swf_file", QStringLiteral("lzma"), movie.lzmaBytes());
        seed("swf_file", QStringLiteral("lzma cut"), movie.lzmaBytes().left(30));
    }
    // A small Jet 4.0 book of our test writer's, plain and with enciphered pages, and plain
    // copies patched where the library would walk off its data: page maps cut short (the
    // catalogue's, then the first table's) and a row count beyond the file.
    {
        using namespace korvana::test;
        korvana::test::PageRow page;
        page.key = QStringLiteral("1");
        page.order = 1;
        page.picture = QByteArray(9000, 'p');
        page.unitAudioKey = QStringLiteral("U1");
        korvana::test::ItemRow item;
        item.id = 1;
        item.page = page.key;
        item.english = QString(200, QLatin1Char('e'));
        const QString path = g_root.filePath(QStringLiteral("jet.mdb"));
        QByteArray plain, enciphered;
        for (const bool encrypt : {false, true}) {
            if (!writeJetBook(path, {page}, {item}, {{QStringLiteral("U1"), QByteArray(20000, 'a')}},
                              jetBookOptions(encrypt))) {
                std::fprintf(stderr, "cannot write the Jet seed\n");
                return 1;
            }
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            (encrypt ? enciphered : plain) = f.readAll();
            f.close();
            QFile::remove(path);
        }
        seed("jet_file", QStringLiteral("plain"), plain);
        seed("jet_file", QStringLiteral("enciphered"), enciphered);
        seed("jet_file", QStringLiteral("cut"), plain.left(plain.size() - 5000));
        // The writer keeps the usage maps as rows of page 3, two per table, the catalogue's
        // first; an empty row is a map of no bytes (for the catalogue: its free-space map's
        // row, emptied and named as its usage map on its definition page, page 2).
        const auto at16 = [](const QByteArray &b, qsizetype at) { return uchar(b[at]) | (uchar(b[at + 1]) << 8); };
        const auto put16 = [](QByteArray &b, qsizetype at, int v) {
            b[at] = char(v & 0xFF);
            b[at + 1] = char((v >> 8) & 0xFF);
        };
        for (const int row : {1, 2}) {
            QByteArray b = plain;
            const qsizetype mapPage = 3 * 4096;
            put16(b, mapPage + 14 + 2 * row, at16(b, mapPage + 14 + 2 * (row - 1)) & 0x1FFF);
            if (row == 1) {
                put16(b, 2 * 4096 + 55, (3 << 8) | row);
                put16(b, 2 * 4096 + 57, 0);
            }
            seed("jet_file", row == 1 ? QStringLiteral("catalogue-map-empty") : QStringLiteral("table-map-empty"), b);
        }
        QByteArray rows = plain;
        put16(rows, 4 * 4096 + 18, 0xF600); // the first table's row count
        seed("jet_file", QStringLiteral("rows-beyond-the-file"), rows);
    }
    for (const QString &name : g_root.entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (QDir(g_root.filePath(name)).isEmpty()) {
            std::fprintf(stderr, "no seeds for %s\n", qPrintable(name));
            return 1;
        }
    return 0;
}
