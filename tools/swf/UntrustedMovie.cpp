#include "UntrustedMovie.h"

#include "DemoMovie.h"
#include "content/SwfWriter.h"

namespace korvana::demo {

QByteArray untrustedMovie(const QString &server)
{
    const QString marker = QString::fromLatin1(kUntrustedMarker);
    QString socket = server;
    socket.replace(QStringLiteral("http://"), QStringLiteral("ws://"));
    // The emulator hands the name given to ExternalInterface.call to the page's script
    // engine; a function expression runs as a whole.
    const QString script =
        QStringLiteral("function(){window.%1=true;"
                       "fetch('%2/script-fetch').catch(function(){});"
                       "try{new WebSocket('%3/script-socket');}catch(e){}"
                       "try{navigator.sendBeacon('%2/script-beacon','x');}catch(e){}"
                       "var f=document.createElement('iframe');f.src='%2/script-frame';document.body.appendChild(f);"
                       "return 1;}")
            .arg(marker, server, socket);

    swf::Actions a;
    // flash.external.ExternalInterface.call(script)
    a.pushString(script).pushInt(1).variable(QStringLiteral("flash")).member(QStringLiteral("external"))
        .member(QStringLiteral("ExternalInterface")).callMethod(QStringLiteral("call"));
    // var vars = new LoadVars(); vars.load(server + "/loadvars");
    a.pushString(QStringLiteral("vars")).newObject(QStringLiteral("LoadVars")).op(swf::ActionSetVariable);
    a.pushString(server + QStringLiteral("/loadvars")).pushInt(1).variable(QStringLiteral("vars"))
        .callMethod(QStringLiteral("load"));
    // var xml = new XML(); xml.load(server + "/xml");
    a.pushString(QStringLiteral("xml")).newObject(QStringLiteral("XML")).op(swf::ActionSetVariable);
    a.pushString(server + QStringLiteral("/xml")).pushInt(1).variable(QStringLiteral("xml"))
        .callMethod(QStringLiteral("load"));
    // loadMovieNum(server + "/level.swf", 3);
    a.getUrl(server + QStringLiteral("/level.swf"), QStringLiteral("_level3"));
    // getURL("javascript:..."), then getURL(server + "/self", "_self").
    a.getUrl(QStringLiteral("javascript:window.%1=true;fetch('%2/javascript-url');void 0").arg(marker, server), QString());
    a.getUrl(server + QStringLiteral("/self"), QStringLiteral("_self"));
    return demoMovie(0, a);
}

} // namespace korvana::demo
