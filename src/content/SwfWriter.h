#pragma once
// Writing small Flash movies (SWF) of solid shapes and AVM1 actions: the demo book's vector
// movie and the wrapper movie the vector player loads courseware into.

#include "content/SwfFile.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace korvana::swf {

// Writes bits most significant first, as SWF records (RECT, MATRIX, shape records) want.
class BitWriter
{
public:
    void bits(std::uint32_t value, int count);
    void signedBits(std::int32_t value, int count);
    // Pads to the next whole byte.
    void align();
    QByteArray bytes();
    // Bits needed for `value` as a signed field.
    static int signedWidth(std::int32_t value);

private:
    QByteArray m_bytes;
    std::uint32_t m_pending = 0; // bits not yet in m_bytes
    int m_pendingCount = 0;      // how many
};

QByteArray rectRecord(const QRect &twips);
// A translation matrix (no scale, no rotation), in twips.
QByteArray translateRecord(int x, int y);
QByteArray rgbRecord(quint32 rgb); // 0xRRGGBB

// AVM1 action bytes, built up call by call. Stack effects follow the SWF format: pushes
// go in order; a method call wants its arguments last-first, then their count, the
// object and the method's name.
class Actions
{
public:
    Actions &pushString(const QString &text);
    Actions &pushInt(std::int32_t value);
    Actions &pushBool(bool value);
    Actions &pushNull();
    Actions &op(std::uint8_t code); // an action without data (GetVariable 0x1C, Stop 0x07, ...)
    // Pushes the variable `name` (GetVariable).
    Actions &variable(const QString &name);
    // Pushes object.name of the object on the stack (GetMember).
    Actions &member(const QString &name);
    // Calls `method` on the object on the stack (below it: the argument count and the
    // arguments); the result stays on the stack only when `keepResult`.
    Actions &callMethod(const QString &method, bool keepResult = false);
    // Pushes an anonymous function with the named parameters (DefineFunction).
    Actions &function(const QStringList &parameters, const Actions &body);
    // Asks the player to open `url` in `target` (GetURL): a window or frame name, "_self",
    // or "_levelN" to load a movie into level N.
    Actions &getUrl(const QString &url, const QString &target);
    // Pushes a new object of the class `className` made without arguments (NewObject).
    Actions &newObject(const QString &className);
    // Skips `block` when the popped value is true (If).
    Actions &skipIf(const Actions &block);
    Actions &append(const Actions &other);
    // The action record bytes, closed by the End action when `close`.
    QByteArray bytes(bool close = true) const;
    qsizetype size() const { return m_code.size(); }

private:
    Actions &record(std::uint8_t code, const QByteArray &data);
    QByteArray m_code; // the actions so far, without End
};

// Common action codes.
enum ActionCode : std::uint8_t {
    ActionPlay = 0x06,
    ActionStop = 0x07,
    ActionNot = 0x12,
    ActionPop = 0x17,
    ActionGetVariable = 0x1C,
    ActionSetVariable = 0x1D,
    ActionNewObject = 0x40,
    ActionReturn = 0x3E,
    ActionEquals2 = 0x49,
    ActionGetMember = 0x4E,
    ActionSetMember = 0x4F,
    ActionCallMethod = 0x52,
};

// A movie built tag by tag; frames end with showFrame().
class MovieWriter
{
public:
    MovieWriter(int version, const QSize &pixels, double frameRate);
    void tag(int code, const QByteArray &body);
    void backgroundColour(quint32 rgb);
    // A shape `id` filled with one solid colour over `twips`, without an outline.
    void solidRectangle(std::uint16_t id, const QRect &twips, quint32 rgb);
    // Puts `character` at `depth` (replacing what is there when `replace`), moved by (x, y) twips.
    void place(std::uint16_t depth, int character, int x, int y, bool replace);
    void actions(const Actions &code);
    void showFrame();
    // The file; compressed with zlib ("CWS") when `compress`.
    QByteArray bytes(bool compress = false) const;
    // The file compressed with LZMA ("ZWS"), as Flash 11 and later write it.
    QByteArray lzmaBytes() const;
    int frameCount() const { return m_frames; }

private:
    int m_version;      // SWF version
    QRect m_frame;      // the stage in twips
    double m_frameRate; // frames a second
    int m_frames = 0;   // ShowFrame tags so far
    QByteArray m_tags;  // the tags written so far
};

} // namespace korvana::swf
