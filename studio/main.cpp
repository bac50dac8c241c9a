// korvana-studio: a teacher turns scanned pages and a recording into a point-reading book.
//   korvana-studio [--reader KorvanaMain] [FOLDER [--pages FILE...] [--track FILE]]
#include "StudioWindow.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvana-studio"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes a point-reading book from page pictures and a recording."));
    parser.addHelpOption();
    const QCommandLineOption reader(QStringLiteral("reader"), QStringLiteral("the reader 试读 starts"), QStringLiteral("PROGRAM"));
    const QCommandLineOption pages(QStringLiteral("pages"), QStringLiteral("page pictures or PDFs to add"), QStringLiteral("FILE"));
    const QCommandLineOption track(QStringLiteral("track"), QStringLiteral("the recording of the first added page"), QStringLiteral("FILE"));
    parser.addOptions({reader, pages, track});
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("the book's folder (made when missing)"));
    parser.process(app);

    korvana::studio::StudioWindow window(parser.value(reader));
    window.show();
    if (!parser.positionalArguments().isEmpty() && window.openBook(parser.positionalArguments().first())) {
        // The track goes to the first page; the pages after it share it.
        const QStringList files = parser.values(pages);
        window.addPages(files.mid(0, 1));
        if (parser.isSet(track))
            window.setTrack(parser.value(track));
        window.addPages(files.mid(1));
    }
    return QApplication::exec();
}
