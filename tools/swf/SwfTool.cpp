// korvana-swf: writes the demo book's vector movie.
//   korvana-swf demo OUT.swf [MIN_BYTES]
#include "DemoMovie.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if ((args.size() != 3 && args.size() != 4) || args.at(1) != QLatin1String("demo")) {
        QTextStream(stderr) << "usage: korvana-swf demo OUT.swf [MIN_BYTES]\n";
        return 2;
    }
    const QByteArray movie = korvana::demo::demoMovie(args.size() == 4 ? args.at(3).toLongLong() : 0);
    QFile out(args.at(2));
    if (!out.open(QIODevice::WriteOnly) || out.write(movie) != movie.size()) {
        QTextStream(stderr) << "cannot write " << args.at(2) << "\n";
        return 1;
    }
    return 0;
}
