// The SWF writer read back: headers, frame counts, tags; the demo movie and the vector
// player's wrapper movie as they are written; movies that are no movies.

#include "DemoMovie.h"
#include "content/SwfWriter.h"
#include "extras/FlashWrapper.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace korvana;

namespace {

// Collects each tag's code in file order, so a whole tag sequence can be compared as one list; the
// expected lists below show that the reader keeps the closing End tag.
QList<int> codes(const swf::Movie &movie)
{
    QList<int> out;
    for (const swf::Tag &t : movie.tags)
        out << t.code;
    return out;
}

// Counts the tags that carry the given code, for example the ShowFrame tags, which are checked
// against the declared frame count.
int count(const swf::Movie &movie, int code)
{
    return static_cast<int>(codes(movie).count(code));
}

TEST(SwfWriter, WritesHeaderFramesAndTagsThatReadBackPlainAndCompressed)
{
    // The reader reports the stage in twips, 20 per pixel, so this 320 by 240 stage reads back as
    // 6400 by 4800.
    swf::MovieWriter writer(7, QSize(320, 240), 12.5);
    writer.backgroundColour(0x0a141e);
    // The rectangle starts left of the stage at x = -200, so a negative coordinate goes through
    // the signed bit fields.
    writer.solidRectangle(1, QRect(-200, 100, 4000, 300), 0xff0000);
    writer.place(1, 1, 123, -4567, false);
    // Each showFrame closes one frame, so the two calls must read back as a frame count of 2.
    writer.showFrame();
    writer.place(1, -1, 5000, 0, true);
    // The writer ends the action list itself, so the DoAction body reads back as Stop followed by
    // End, the two bytes 07 00.
    writer.actions(swf::Actions().op(swf::ActionStop));
    writer.showFrame();
    // A long tag (over 62 bytes takes the long header).
    writer.tag(swf::Metadata, QByteArray(300, 'x') + '\0');

    // All three packings come from the same writer: FWS is plain, CWS comes through bytes(true)
    // and ZWS through lzmaBytes(). Each must read back to the same header and tags.
    for (const char *packing : {"FWS", "CWS", "ZWS"}) {
        SCOPED_TRACE(packing);
        const QByteArray bytes = QByteArray(packing) == "ZWS" ? writer.lzmaBytes() : writer.bytes(QByteArray(packing) == "CWS");
        ASSERT_TRUE(bytes.startsWith(packing));
        const bool compress = QByteArray(packing) != "FWS";
        if (compress) {
            // The packed file must be smaller than the plain one, which the 300-byte run of 'x'
            // makes certain.
            EXPECT_LT(bytes.size(), writer.bytes().size());
            // The declared length is the uncompressed file's.
            EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), static_cast<quint32>(writer.bytes().size()));
        }
        const auto movie = swf::readMovie(bytes);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->version, 7);
        EXPECT_EQ(movie->frame, QRect(0, 0, 320 * 20, 240 * 20));
        EXPECT_DOUBLE_EQ(movie->frameRate, 12.5);
        EXPECT_EQ(movie->frameCount, 2);
        EXPECT_EQ(movie->background, 0x0a141eu);
        // Nine tags in all: the Metadata tag sits at index 7 and the End tag added by the writer
        // closes the list.
        EXPECT_EQ(codes(*movie), (QList<int>{swf::SetBackgroundColor, swf::DefineShape, swf::PlaceObject2, swf::ShowFrame,
                                              swf::PlaceObject2, swf::DoAction, swf::ShowFrame, swf::Metadata, swf::End}));
        // 300 bytes of 'x' plus the terminating zero give 301. That is over 62, so this tag needs
        // the long header.
        EXPECT_EQ(movie->tags.at(7).body.size(), 301);
        // Index 5 is the DoAction tag written by actions().
        EXPECT_EQ(movie->tags.at(5).body, QByteArray("\x07\x00", 2)); // Stop, End
        if (!compress) {
            // In the plain file the declared length equals the bytes actually written. For packed
            // files it was checked against the plain size instead.
            EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), static_cast<quint32>(bytes.size()));
        }
    }
}

TEST(SwfWriter, BitFieldsAreSignedAndAsNarrowAsTheirValues)
{
    // The width includes the sign bit. 0 and -1 fit in 1 bit and 1 needs 2. 8000 is below 2^13 and
    // needs 14. 8192 is exactly 2^13 and needs 15, while -8192 still fits in 14.
    EXPECT_EQ(swf::BitWriter::signedWidth(0), 1);
    EXPECT_EQ(swf::BitWriter::signedWidth(-1), 1);
    EXPECT_EQ(swf::BitWriter::signedWidth(1), 2);
    EXPECT_EQ(swf::BitWriter::signedWidth(8000), 14);
    EXPECT_EQ(swf::BitWriter::signedWidth(8192), 15);
    EXPECT_EQ(swf::BitWriter::signedWidth(-8192), 14);
    // Width 2 in five bits, then 0, 1, 0, 1 in two bits each: 00010 00 01 00 01, then padding.
    EXPECT_EQ(swf::rectRecord(QRect(0, 0, 1, 1)), QByteArray::fromHex("1088"));
}

TEST(DemoMovie, HasItsFramesItsColoursAStopAtTheEndAndItsPadding)
{
    // With no arguments demoMovie gives the plain movie without padding.
    const QByteArray bytes = demo::demoMovie();
    const auto movie = swf::readMovie(bytes);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->frameCount, demo::kDemoMovieFrames);
    EXPECT_EQ(count(*movie, swf::ShowFrame), demo::kDemoMovieFrames);
    // The stage constant is in pixels, and the reader reports twips, hence the factor of 20.
    EXPECT_EQ(movie->frame.size(), demo::kDemoMovieStage * 20);
    EXPECT_EQ(movie->frameRate, demo::kDemoMovieFrameRate);
    EXPECT_EQ(count(*movie, swf::DefineShape), 11);
    EXPECT_EQ(count(*movie, swf::DoAction), 1);
    // The stop comes with the last frame: DoAction, ShowFrame, End.
    const QList<int> order = codes(*movie);
    // Guard the length first, so mid never starts below zero on a short list.
    ASSERT_GE(order.size(), 3);
    EXPECT_EQ(order.mid(order.size() - 3), (QList<int>{swf::DoAction, swf::ShowFrame, swf::End}));
    // Ten colours, each on ten frames, each different from the next.
    for (int frame = 10; frame < demo::kDemoMovieFrames; frame += 10)
        EXPECT_NE(demo::demoMovieColour(frame), demo::demoMovieColour(frame - 1)) << frame;
    // Frames 0 and 9 fall in the same block of ten, so they must share a colour.
    EXPECT_EQ(demo::demoMovieColour(0), demo::demoMovieColour(9));

    // The argument is a target file size. The file comes out exactly that long, the padding sits
    // in one Metadata tag, and the frame count stays the same.
    const QByteArray padded = demo::demoMovie(960'001);
    EXPECT_EQ(padded.size(), 960'001);
    const auto paddedMovie = swf::readMovie(padded);
    ASSERT_TRUE(paddedMovie);
    EXPECT_EQ(paddedMovie->frameCount, demo::kDemoMovieFrames);
    EXPECT_EQ(count(*paddedMovie, swf::Metadata), 1);
}

TEST(FlashWrapper, TakesTheStageRateAndColourOfItsMovieAndNamesItsCallbacks)
{
    swf::MovieWriter courseware(6, QSize(550, 400), 24);
    courseware.backgroundColour(0x336699);
    courseware.showFrame();
    const auto source = swf::readMovie(courseware.bytes(true));
    ASSERT_TRUE(source);
    const QByteArray bytes = extras::flashWrapperMovie(*source, QStringLiteral("korvana-movie://player/movie-1.swf?a=b"));
    const auto wrapper = swf::readMovie(bytes);
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->version, 8);
    EXPECT_EQ(wrapper->frame, QRect(0, 0, 550 * 20, 400 * 20));
    EXPECT_DOUBLE_EQ(wrapper->frameRate, 24);
    EXPECT_EQ(wrapper->frameCount, 1);
    EXPECT_EQ(wrapper->background, 0x336699u);
    EXPECT_EQ(codes(*wrapper), (QList<int>{swf::SetBackgroundColor, swf::DoAction, swf::ShowFrame, swf::End}));
    const QByteArray actions = wrapper->tags.at(1).body;
    for (const char *text : {"korvana-movie://player/movie-1.swf?a=b", "korvanaFrame", "korvanaTotal", "korvanaMoved",
                             "korvanaGotoAndPlay", "korvanaGotoAndStop", "korvanaPlay", "korvanaStop", "korvanaLoop",
                             "addCallback", "ExternalInterface", "loadMovie", "_lockroot", "onEnterFrame"})
        EXPECT_TRUE(actions.contains(QByteArray(text) + '\0')) << text;
    EXPECT_TRUE(actions.endsWith(QByteArray("\x07\x00", 2))) << "the wrapper's own timeline stops";
}

TEST(SwfReader, RefusesWhatIsNoMovie)
{
    const QByteArray good = demo::demoMovie();
    // The third argument asks for an LZMA-packed copy, whose signature reads back as 'Z' further
    // down.
    const QByteArray lzma = demo::demoMovie(0, {}, true);
    // Each row is a byte string that readMovie must refuse with an empty result.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"empty", {}},
        {"too short", QByteArray("FWS\x08", 4)},
        {"other signature", QByteArray("FLV\x01") + good.mid(4)},
        {"header without stage", good.left(8)},
        {"stage cut short", good.left(9)},
        {"compressed garbage", QByteArray("CWS\x08\x40\x00\x00\x00", 8) + QByteArray(100, '\x55')},
        {"compressed, absurd length", QByteArray("CWS\x08\xff\xff\xff\xff", 8) + good.mid(8)},
        {"LZMA properties out of range", lzma.left(12) + QByteArray(5, '\xff') + lzma.mid(17)},
        {"LZMA garbage", lzma.left(17) + QByteArray(200, '\x55')},
        {"LZMA, no properties", QByteArray("ZWS\x0d\x10\x00\x00\x00\x00\x00\x00\x00\x5d", 13)},
        {"LZMA, absurd length", QByteArray("ZWS\x0d\xff\xff\xff\xff", 8) + lzma.mid(8)},
        // Properties asking for a 1.5 GB dictionary: refused before any memory is taken.
        {"LZMA, dictionary beyond reason", lzma.left(12) + QByteArray("\x5d\x00\x00\x00\x60", 5) + lzma.mid(17)},
    };
    // In a ZWS file the 8-byte header is followed by 4 bytes of packed length. The five LZMA
    // property bytes therefore sit at offsets 12 to 16, which are the bytes that two rows
    // overwrite.
    for (const auto &r : rows)
        EXPECT_FALSE(swf::readMovie(r.bytes)) << r.name;

    // A cut tag ends the list without crashing; the header still reads.
    const auto cut = swf::readMovie(good.left(good.size() / 2));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->frameCount, demo::kDemoMovieFrames);
    EXPECT_FALSE(cut->tags.isEmpty());
    EXPECT_NE(cut->tags.last().code, swf::End);
    // The same for an LZMA movie cut in its data: what decodes of it reads.
    const auto lzmaCut = swf::readMovie(lzma.left(lzma.size() / 2));
    ASSERT_TRUE(lzmaCut);
    // The signature is reported even though the decoded data stopped early.
    EXPECT_EQ(lzmaCut->signature, 'Z');
    EXPECT_EQ(lzmaCut->frameCount, demo::kDemoMovieFrames);
    EXPECT_FALSE(lzmaCut->tags.isEmpty());
    EXPECT_NE(lzmaCut->tags.last().code, swf::End);
}

} // namespace
