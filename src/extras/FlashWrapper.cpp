/*
 * Builds the wrapper movie's single frame of action bytecode with the swf::Actions builder. The
 * frame creates clip m, locks its root, loads the courseware into it, sets the _root state,
 * installs a per-frame tick, registers the ExternalInterface callbacks and stops. The helpers emit
 * stack sequences for the SWF action machine, where a call's arguments are pushed last to first,
 * followed by their count, the object and the method name.
 */
#include "extras/FlashWrapper.h"

#include "content/SwfWriter.h"

#include <algorithm>

namespace korvana::extras {
namespace {

using swf::Actions;

// Pushes _root.m, the clip the courseware movie is loaded into.
Actions clip()
{
    Actions a;
    a.variable(QStringLiteral("_root")).member(QStringLiteral("m"));
    return a;
}

// function(params) { return _root.m.<property>; }
Actions readClip(const QString &property)
{
    Actions body = clip();
    body.member(property).op(swf::ActionReturn);
    return body;
}

// function(argument) { _root.m.<method>(argument); } (no argument when `argument` is empty)
Actions callClip(const QString &method, const QString &argument)
{
    Actions body;
    // With one argument, the variable's value is pushed and then the count 1; with none, only the
    // count 0.
    if (!argument.isEmpty())
        body.variable(argument).pushInt(1);
    else
        body.pushInt(0);
    body.append(clip()).callMethod(method);
    return body;
}

// _root.<name> = <value on the stack after `value`>
Actions setRoot(const QString &name, const Actions &value)
{
    Actions a;
    // ActionSetMember pops the value, the name and the object, so they are pushed as _root, then
    // the name, then the value.
    a.variable(QStringLiteral("_root")).pushString(name).append(value).op(swf::ActionSetMember);
    return a;
}

Actions rootMember(const QString &name)
{
    Actions a;
    a.variable(QStringLiteral("_root")).member(name);
    return a;
}

} // namespace

QByteArray flashWrapperMovie(const swf::Movie &courseware, const QString &movieUrl)
{
    // The external interface arrived with version 8.
    const QSize stage(std::max(1, courseware.frame.width() / 20), std::max(1, courseware.frame.height() / 20));
    // The stage is the courseware frame converted from twips to pixels (divided by 20, at least
    // 1); for example, 11000 by 8000 gives 550 by 400. A rate of 0 or less falls back to 12.
    swf::MovieWriter movie(8, stage, courseware.frameRate > 0 ? courseware.frameRate : 12);
    // The background is white when the courseware sets none.
    movie.backgroundColour(courseware.background.value_or(0xFFFFFF));

    Actions a;
    // _root.createEmptyMovieClip("m", 1); the clip keeps its own _root for the courseware's
    // actions (_lockroot), then loads the movie.
    a.pushInt(1).pushString(QStringLiteral("m")).pushInt(2).variable(QStringLiteral("_root"))
        .callMethod(QStringLiteral("createEmptyMovieClip"));
    a.append(clip()).pushString(QStringLiteral("_lockroot")).pushBool(true).op(swf::ActionSetMember);
    a.pushString(movieUrl).pushInt(1).append(clip()).callMethod(QStringLiteral("loadMovie"));
    a.append(setRoot(QStringLiteral("loopMovie"), Actions().pushBool(true)));
    a.append(setRoot(QStringLiteral("last"), Actions().pushInt(0)));
    a.append(setRoot(QStringLiteral("moved"), Actions().pushBool(false)));

    // Each frame tick: whether the clip moved, and the stop on its last frame without loop.
    Actions stopClip;
    stopClip.pushInt(0).append(clip()).callMethod(QStringLiteral("stop"));
    Actions atEnd;
    // When _root.cur equals m._totalframes, Not makes the condition false, so stopClip is not
    // skipped and m stops; on any other frame it is skipped.
    atEnd.append(rootMember(QStringLiteral("cur")))
        .append(clip()).member(QStringLiteral("_totalframes"))
        .op(swf::ActionEquals2).op(swf::ActionNot)
        .skipIf(stopClip);
    Actions tick;
    // Each tick stores the current frame in cur, sets moved to cur != last, and then copies cur
    // into last, so moved reflects only the latest tick; frames 5 then 6 give true, 6 then 6 give
    // false.
    tick.append(setRoot(QStringLiteral("cur"), Actions(clip()).member(QStringLiteral("_currentframe"))));
    tick.append(setRoot(QStringLiteral("moved"), Actions(rootMember(QStringLiteral("cur")))
                                                     .append(rootMember(QStringLiteral("last")))
                                                     .op(swf::ActionEquals2).op(swf::ActionNot)));
    tick.append(setRoot(QStringLiteral("last"), rootMember(QStringLiteral("cur"))));
    // When loopMovie is true the end check is skipped and the clip runs on; when it is false,
    // atEnd stops the clip on its last frame.
    tick.append(rootMember(QStringLiteral("loopMovie"))).skipIf(atEnd);
    a.append(setRoot(QStringLiteral("onEnterFrame"), Actions().function({}, tick)));

    // The callbacks. ExternalInterface.addCallback(name, null, function).
    const auto expose = [&a](const QString &name, const QStringList &parameters, const Actions &body) {
        // addCallback's three arguments are pushed in reverse (the function, null for the
        // instance, then the name), followed by the count 3 and the ExternalInterface object.
        a.function(parameters, body).pushNull().pushString(name).pushInt(3)
            .variable(QStringLiteral("flash")).member(QStringLiteral("external")).member(QStringLiteral("ExternalInterface"))
            .callMethod(QStringLiteral("addCallback"));
    };
    expose(QStringLiteral("korvanaFrame"), {}, readClip(QStringLiteral("_currentframe")));
    expose(QStringLiteral("korvanaTotal"), {}, readClip(QStringLiteral("_totalframes")));
    expose(QStringLiteral("korvanaMoved"), {}, Actions(rootMember(QStringLiteral("moved"))).op(swf::ActionReturn));
    expose(QStringLiteral("korvanaGotoAndPlay"), {QStringLiteral("f")}, callClip(QStringLiteral("gotoAndPlay"), QStringLiteral("f")));
    expose(QStringLiteral("korvanaGotoAndStop"), {QStringLiteral("f")}, callClip(QStringLiteral("gotoAndStop"), QStringLiteral("f")));
    expose(QStringLiteral("korvanaPlay"), {}, callClip(QStringLiteral("play"), {}));
    expose(QStringLiteral("korvanaStop"), {}, callClip(QStringLiteral("stop"), {}));
    expose(QStringLiteral("korvanaLoop"), {QStringLiteral("on")},
           setRoot(QStringLiteral("loopMovie"), Actions().variable(QStringLiteral("on"))));
    // The wrapper's own timeline stops on its one frame, while onEnterFrame keeps ticking.
    a.op(swf::ActionStop);

    movie.actions(a);
    movie.showFrame();
    return movie.bytes();
}

} // namespace korvana::extras
