// korvana-book propose-regions and align: the book studio's proposals from the command line,
// so they can be measured and scripted.
#include "BookCommands.h"
#include "CommandSupport.h"

#include "authoring/MonoAudio.h"
#include "authoring/RegionProposer.h"
#include "authoring/SpeechSynthesizer.h"
#include "authoring/StretchAligner.h"

#include <QCommandLineParser>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace korvana::book {
namespace {

// Times and confidences are printed to the millisecond and the thousandth.
double rounded(double v) { return std::round(v * 1000.0) / 1000.0; }

// Prints the object as one compact JSON line in UTF-8, so each run yields a single line a script
// can parse.
void printJson(const QJsonObject &object)
{
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
}

} // namespace

int runProposeRegions(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Finds the sentences printed on a page picture and prints them as proposed items:\n"
        "{\"items\": [{\"rect\": [left, top, width, height], \"english\": \"...\", \"confidence\": c}, ...]}\n"
        "with each rectangle in the picture's pixels, in reading order."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("PAGE_PICTURE"), QStringLiteral("the page as a PNG or JPEG picture"));
    CommandLine cl(QStringLiteral("propose-regions"), parser, args);
    if (cl.done())
        return cl.exitCode();
    if (parser.positionalArguments().size() != 1)
        return cl.usageError(QStringLiteral("expected one PAGE_PICTURE"));
    const QString path = parser.positionalArguments().first();
    QImageReader reader(path);
    const QImage page = reader.read();
    // A null image means the reader failed, and its errorString is reported.
    if (page.isNull())
        return cl.failure(QStringLiteral("cannot read the picture '%1': %2").arg(path, reader.errorString()));

    authoring::RegionProposer proposer;
    const QList<authoring::RegionProposal> proposals = proposer.propose(page);
    // An empty list is an error only when the proposer set an error string. With none, the page
    // simply has no sentences and {"items":[]} is printed.
    if (proposals.isEmpty() && !proposer.errorString().isEmpty())
        return cl.failure(proposer.errorString());
    QJsonArray items;
    for (const authoring::RegionProposal &p : proposals) {
        // The rect is in picture pixels. The confidence is rounded to the thousandth: 0.87349
        // becomes 0.873.
        items.append(QJsonObject{
            {QStringLiteral("rect"), QJsonArray{p.rect.left(), p.rect.top(), p.rect.width(), p.rect.height()}},
            {QStringLiteral("english"), p.english},
            {QStringLiteral("confidence"), rounded(p.confidence)}});
    }
    printJson(QJsonObject{{QStringLiteral("items"), items}});
    return 0;
}

int runAlign(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Finds where each line of the text is spoken in the recording and prints\n"
        "{\"stretches\": [[start, end], ...]} in seconds, one pair a line of the text."));
    parser.addHelpOption();
    const QCommandLineOption audioOption(QStringLiteral("audio"), QStringLiteral("the recording (MP3, WAV, Ogg, FLAC)"),
                                         QStringLiteral("TRACK"));
    const QCommandLineOption textOption(QStringLiteral("text"),
                                        QStringLiteral("the sentences, one a line, in reading order (UTF-8)"),
                                        QStringLiteral("FILE"));
    parser.addOption(audioOption);
    parser.addOption(textOption);
    CommandLine cl(QStringLiteral("align"), parser, args);
    if (cl.done())
        return cl.exitCode();
    // Both options are required, and no positional argument is allowed.
    if (!parser.isSet(audioOption) || !parser.isSet(textOption) || !parser.positionalArguments().isEmpty())
        return cl.usageError(QStringLiteral("expected --audio TRACK and --text FILE"));

    QFile track(parser.value(audioOption));
    if (!track.open(QIODevice::ReadOnly))
        return cl.failure(QStringLiteral("cannot read the recording '%1'").arg(track.fileName()));
    // An empty result means the bytes are not a format decodeMono handles.
    const auto recording = authoring::decodeMono(track.readAll());
    if (!recording)
        return cl.failure(QStringLiteral("'%1' is not a recording this program decodes").arg(track.fileName()));
    QFile textFile(parser.value(textOption));
    if (!textFile.open(QIODevice::ReadOnly))
        return cl.failure(QStringLiteral("cannot read the text '%1'").arg(textFile.fileName()));
    QString text = QString::fromUtf8(textFile.readAll());
    // Normalised so a final newline adds no empty last line, and an empty file gives no lines
    // rather than one. For example, "a\r\nb\r\n" gives ["a","b"], while "a\n\nb" keeps its empty
    // middle line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    const QStringList lines = text.isEmpty() ? QStringList{} : text.split(u'\n');

    // voice is declared before aligner and passed to it.
    authoring::EspeakSynthesizer voice;
    authoring::StretchAligner aligner(voice);
    const auto stretches = aligner.align(*recording, lines);
    if (!stretches)
        return cl.failure(aligner.errorString());
    QJsonArray pairs;
    // One [start, end] pair per stretch, each rounded to the millisecond.
    for (const authoring::Stretch &s : *stretches)
        pairs.append(QJsonArray{rounded(s.start), rounded(s.end)});
    printJson(QJsonObject{{QStringLiteral("stretches"), pairs}});
    return 0;
}

} // namespace korvana::book
