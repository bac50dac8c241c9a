// The book studio's proposals measured on generated material.
//
// RegionProposals: pages of sentences drawn in the school-book font at 300 dpi, each page
// turned up to 1.5 degrees, noisy, some with a drawing and with two sentences on a line,
// every third one saved as JPEG.
//   matched_pct    sentences with a proposal whose every edge lies within 10 px of the ink
//   text_pct       of those, the ones whose recognised text is exactly the drawn one
//   worst_edge_px  the largest edge distance among the matched proposals
//   extra          proposals that match no sentence
// Alignment/N: a 20-sentence page read by another voice than the aligner's (at another
// speed, with pauses of its own and noise); the time is one whole alignment, synthesis
// included.
//   within_pct     boundaries (starts and ends) within 150 ms of the true ones
//   worst_ms       the largest boundary error
#include "ProposalFixtures.h"

#include "authoring/RegionProposer.h"
#include "authoring/SpeechSynthesizer.h"
#include "authoring/StretchAligner.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace korvana;

const QStringList kSentences{
    QStringLiteral("Hello, I am Tom."), QStringLiteral("This is my school bag."), QStringLiteral("It is red."),
    QStringLiteral("What colour is your pencil?"), QStringLiteral("Look at the sun!"),
    QStringLiteral("We have a big garden at home."), QStringLiteral("My mother likes green apples."),
    QStringLiteral("Where is the little cat?"), QStringLiteral("Good morning, Miss White."),
    QStringLiteral("Can you swim?"), QStringLiteral("Yes, I can."), QStringLiteral("There are six birds in the tree."),
    QStringLiteral("Open your book, please."), QStringLiteral("Let's sing a song."), QStringLiteral("Stand up."),
    QStringLiteral("How old are you?"), QStringLiteral("I am nine years old."), QStringLiteral("Who is that man?"),
    QStringLiteral("He is my grandfather."), QStringLiteral("The dog is under the table."),
    QStringLiteral("I like rice and fish."), QStringLiteral("Do you like milk?"), QStringLiteral("No, I don't."),
    QStringLiteral("It is time for lunch."), QStringLiteral("My sister can draw a panda."),
    QStringLiteral("We go to school by bus."), QStringLiteral("What day is it today?"), QStringLiteral("It is Monday."),
    QStringLiteral("Please close the window."), QStringLiteral("The library is on the second floor."),
    QStringLiteral("Happy birthday to you!"), QStringLiteral("Thank you very much."),
    QStringLiteral("My father is a doctor."), QStringLiteral("Is this your kite?"),
    QStringLiteral("The elephant has a long nose."), QStringLiteral("I can see four ducks."),
    QStringLiteral("Wash your hands before dinner."), QStringLiteral("It is cold and windy today."),
    QStringLiteral("Let's play football after class."), QStringLiteral("See you tomorrow."),
};

void RegionProposals(benchmark::State &state)
{
    constexpr int kPages = 12;
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> angle(-1.5, 1.5), noise(8.0, 30.0);
    std::uniform_int_distribution<int> size(44, 56), pick(0, static_cast<int>(kSentences.size()) - 1), coin(0, 3);
    std::vector<test::DrawnPage> pages;
    for (int p = 0; p < kPages; ++p) {
        test::PageRecipe recipe;
        for (int line = 0; line < 6; ++line) {
            test::PageLine words{kSentences[pick(random)]};
            if (coin(random) == 0 && words.first().size() < 20)
                words.append(kSentences[pick(random)].size() < 20 ? kSentences[pick(random)] : QStringLiteral("Yes."));
            recipe.lines.append(words);
        }
        recipe.angleDegrees = angle(random);
        recipe.noise = noise(random);
        recipe.withPicture = p % 2 == 1;
        recipe.seed = static_cast<std::uint32_t>(p + 1);
        recipe.pixelSize = size(random);
        pages.push_back(test::drawPage(recipe));
        if (p % 3 == 2) {
            // Scans often come as JPEG: every third page goes through it at quality 70.
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            pages.back().picture.save(&buffer, "JPEG", 70);
            pages.back().picture.loadFromData(jpeg, "JPEG");
        }
    }

    authoring::RegionProposer proposer;
    int sentences = 0, matched = 0, exact = 0, worst = 0, extra = 0;
    for (auto _ : state) {
        sentences = matched = exact = worst = extra = 0;
        for (const test::DrawnPage &page : pages) {
            const auto proposals = proposer.propose(page.picture);
            std::vector<bool> used(static_cast<std::size_t>(proposals.size()), false);
            for (const test::DrawnSentence &s : page.sentences) {
                ++sentences;
                for (qsizetype i = 0; i < proposals.size(); ++i) {
                    const int d = test::edgeDistance(proposals[i].rect, s.ink);
                    if (!used[static_cast<std::size_t>(i)] && d <= 10) {
                        used[static_cast<std::size_t>(i)] = true;
                        ++matched;
                        exact += proposals[i].english == s.text ? 1 : 0;
                        worst = std::max(worst, d);
                        break;
                    }
                }
            }
            extra += static_cast<int>(std::count(used.begin(), used.end(), false));
        }
    }
    state.counters["pages"] = kPages;
    state.counters["sentences"] = sentences;
    state.counters["matched_pct"] = 100.0 * matched / std::max(sentences, 1);
    state.counters["text_pct"] = 100.0 * exact / std::max(matched, 1);
    state.counters["worst_edge_px"] = worst;
    state.counters["extra"] = extra;
}
BENCHMARK(RegionProposals)->Unit(benchmark::kMillisecond)->Iterations(1);

struct Reader
{
    const char *voice;
    int wordsPerMinute;
    double shortestPause, longestPause, noiseDb;
};
const Reader kReaders[] = {
    {"en-us", 140, 0.3, 1.2, -55.0},
    {"en-gb+f3", 190, 0.25, 0.6, -40.0},
    {"en-gb-scotland", 125, 0.8, 2.0, -48.0},
    {"en-us+m3", 170, 0.2, 0.5, -35.0},
};

void Alignment(benchmark::State &state)
{
    const Reader &reader = kReaders[state.range(0)];
    const QStringList page = kSentences.mid(static_cast<qsizetype>(state.range(0)) * 5, 20);
    const auto recording = test::speakRecording({page, QString::fromLatin1(reader.voice), reader.wordsPerMinute, 0.6,
                                                 reader.shortestPause, reader.longestPause, reader.noiseDb,
                                                 static_cast<std::uint32_t>(state.range(0) + 1)});
    authoring::EspeakSynthesizer voice;
    authoring::StretchAligner aligner(voice);
    std::optional<QList<authoring::Stretch>> stretches;
    for (auto _ : state)
        stretches = aligner.align(recording.audio, page);
    if (!stretches || stretches->size() != recording.truth.size()) {
        state.SkipWithError("the alignment failed");
        return;
    }
    double worst = 0.0;
    int within = 0;
    for (qsizetype i = 0; i < stretches->size(); ++i) {
        for (const double error : {std::abs((*stretches)[i].start - recording.truth[i].start),
                                   std::abs((*stretches)[i].end - recording.truth[i].end)}) {
            worst = std::max(worst, error);
            within += error <= 0.150 ? 1 : 0;
        }
    }
    state.SetLabel(reader.voice);
    state.counters["track_s"] = recording.audio.seconds();
    state.counters["within_pct"] = 100.0 * within / (2.0 * static_cast<double>(stretches->size()));
    state.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(Alignment)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a platform is chosen: the pages are drawn, never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
