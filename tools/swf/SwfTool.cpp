// korvana-swf: writes the demo book's vector movie, or the movie that tries every way out
// of the vector player (every address at SERVER, e.g. http://127.0.0.1:8000).
//   korvana-swf demo OUT.swf [MIN_BYTES]
//   korvana-swf untrusted SERVER OUT.swf
#include "DemoMovie.h"
#include "UntrustedMovie.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool demo = (args.size() == 3 || args.size() == 4) && args.at(1) == QLatin1String("demo");
    const bool untrusted = args.size() == 4 && args.at(1) == QLatin1String("untrusted");
    if (!demo && !untrusted) {
        QTextStream(stderr) << "usage: korvana-swf demo OUT.swf [MIN_BYTES]\n"
                               "       korvana-swf untrusted SERVER OUT.swf\n";
        return 2;
    }
    const QByteArray movie = demo ? korvana::demo::demoMovie(args.size() == 4 ? args.at(3).toLongLong() : 0)
                                  : korvana::demo::untrustedMovie(args.at(2));
    const QString target = demo ? args.at(2) : args.at(3);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(movie) != movie.size()) {
        QTextStream(stderr) << "cannot write " << target << "\n";
        return 1;
    }
    return 0;
}
