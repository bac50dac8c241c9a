#pragma once
// The messages between the program and its vector host (the process that runs the web engine
// for vector movies; see src/vectorhost). They travel in frames over the host's standard
// input (commands) and output (reports):
//
//   frame   = length (u32, big-endian, of what follows) + body
//   body    = kind (one ASCII letter) + values length (u32) + values (a JSON object, UTF-8)
//             + blocks, each a length (u32) + its bytes (the movies)
//
// A reader takes the bytes as they arrive and hands out whole messages. Either side may be
// faulty (the host runs untrusted courseware), so a frame longer than the reader allows or
// one whose inside does not parse breaks the stream for good: nothing after it is trusted.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace korvana::vectorlink {

// Commands, program to host.
namespace command {
constexpr char kSettings = 'S'; // {background, width, height}: the stage's colour and size
constexpr char kWarm = 'W';     // {}: compile the emulator ahead of the first movie
constexpr char kLoad = 'L';     // {generation, movie, wrapper, settings} + [movie bytes, wrapper bytes]
constexpr char kUnload = 'U';   // {generation}
constexpr char kPlay = 'P';     // {generation, loop}
constexpr char kStop = 'T';     // {generation}
constexpr char kSeek = 'K';     // {generation, frame, playing}
constexpr char kEvaluate = 'E'; // {id, script}: runs a script in the page (tests)
} // namespace command

// Reports, host to program.
namespace report {
constexpr char kWindow = 'w'; // {window}: the host's window, shown inside the stage
constexpr char kPage = 'p';   // {ready, address}: the page loaded (or failed), or its address changed
constexpr char kState = 'f';  // {generation, frame, moved}: the movie's frame as the emulator last said
constexpr char kHeld = 'h';   // {bytes}: bytes of movies the host holds for the emulator to read
constexpr char kFailed = 'x'; // {why}: the host cannot play anything (it ends after this)
constexpr char kResult = 'e'; // {id, value}: the answer to an evaluation
} // namespace report

struct Message
{
    char kind = 0;            // one of the letters above
    QJsonObject values;       // the named values
    QList<QByteArray> blocks; // byte blocks (movies), in order
};

// The frame of `message`.
QByteArray encode(const Message &message);

class Reader
{
public:
    // Frames longer than `maxFrameBytes` break the stream.
    explicit Reader(qsizetype maxFrameBytes);

    // Adds bytes as they arrived.
    void feed(QByteArrayView bytes);
    // The next whole message; none while no frame is complete, or once the stream broke.
    std::optional<Message> next();
    // Whether the stream broke: a frame too long or one that does not parse. Final.
    bool broken() const { return m_broken; }
    // Whether bytes of an unfinished frame are waiting (at the end of a stream: a frame cut short).
    bool midFrame() const { return !m_buffer.isEmpty(); }

private:
    std::optional<Message> parse(QByteArrayView body);

    QByteArray m_buffer;       // bytes received and not yet handed out
    qsizetype m_maxFrameBytes; // the longest frame taken
    bool m_broken = false;     // a bad frame came; nothing more is read
};

} // namespace korvana::vectorlink
