/*
 * Builds test material whose answers are known. drawPage lays out each sentence as an outline on
 * an upright page, paints it through a rotation about the page centre, and records the outline's
 * box after that same rotation. It can add a drawing and grey noise. speakRecording speaks each
 * sentence through the EspeakSynthesizer and joins them with random silences. It records where
 * each sentence's audible speech begins and ends, then adds white noise. wavFile writes the mono
 * float audio as a 16-bit PCM WAV.
 */
#include "ProposalFixtures.h"

#include "authoring/SpeechSynthesizer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace korvana::test {

namespace {

// Only stored in the image as dots per metre; every size drawn here is in pixels.
constexpr int kDpi = 300;
constexpr int kMargin = 120;

} // namespace

DrawnPage drawPage(const PageRecipe &recipe)
{
    QFont font(QStringLiteral("Comic Neue"));
    font.setPixelSize(recipe.pixelSize);
    const QFontMetricsF metrics(font);
    const double lineStep = metrics.height() * 1.9;
    // Three spaces' width separates sentences sharing a line. Subtracting it after the line keeps
    // the trailing gap out of the widest line.
    const double sentenceGap = metrics.horizontalAdvance(QStringLiteral("   "));

    // Every sentence's outline, laid out on an upright page.
    QList<QPainterPath> outlines;
    double widest = 0.0;
    // addText takes a baseline, so the first line's letter tops sit at the margin.
    double y = kMargin + metrics.ascent();
    DrawnPage page;
    for (const PageLine &line : recipe.lines) {
        double x = kMargin;
        for (const QString &sentence : line) {
            QPainterPath path;
            path.addText(x, y, font, sentence);
            outlines.append(path);
            page.sentences.append({sentence, {}});
            x += metrics.horizontalAdvance(sentence) + sentenceGap;
        }
        widest = std::max(widest, x - sentenceGap);
        y += lineStep;
    }
    // The drawing starts below the last line step and has zero height without a picture, so then
    // it adds nothing to the page height.
    const QRectF drawingArea(kMargin, y, 500, recipe.withPicture ? 360 : 0);
    // widest already includes the left margin, so only the right one is added. A 700-pixel line
    // gives 900 + 120 = 1020.
    const int width = static_cast<int>(std::ceil(std::max(widest, 900.0))) + kMargin;
    const int height = static_cast<int>(std::ceil(y + drawingArea.height())) + kMargin;

    // Translating to the centre, rotating and translating back turns the page about its middle.
    // The painter and the ink boxes share this transform, so the boxes match the painted pixels.
    QTransform turn;
    turn.translate(width / 2.0, height / 2.0);
    turn.rotate(recipe.angleDegrees);
    turn.translate(-width / 2.0, -height / 2.0);

    page.picture = QImage(width, height, QImage::Format_RGB32);
    page.picture.fill(Qt::white);
    // 300 / 0.0254 is about 11811 dots per metre.
    const int dotsPerMeter = static_cast<int>(std::lround(kDpi / 0.0254));
    page.picture.setDotsPerMeterX(dotsPerMeter);
    page.picture.setDotsPerMeterY(dotsPerMeter);
    {
        QPainter painter(&page.picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(turn);
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < outlines.size(); ++i) {
            painter.fillPath(outlines[i], QColor(20, 20, 30));
            // On a turned page the rotated outline's bounding box is larger than the upright text
            // box; toAlignedRect rounds it outward to whole pixels.
            page.sentences[i].ink = turn.map(outlines[i]).boundingRect().toAlignedRect();
        }
        if (recipe.withPicture) {
            // A child's drawing: a house under a sun on a green field.
            painter.setBrush(QColor(120, 200, 90));
            painter.drawRect(drawingArea.adjusted(0, 260, 0, 0));
            painter.setBrush(QColor(200, 80, 60));
            painter.drawRect(QRectF(drawingArea.left() + 60, drawingArea.top() + 140, 180, 140));
            painter.setBrush(QColor(140, 60, 40));
            painter.drawPolygon(QPolygonF{QPointF(drawingArea.left() + 40, drawingArea.top() + 150),
                                          QPointF(drawingArea.left() + 150, drawingArea.top() + 50),
                                          QPointF(drawingArea.left() + 260, drawingArea.top() + 150)});
            painter.setBrush(QColor(250, 210, 40));
            painter.drawEllipse(QPointF(drawingArea.left() + 400, drawingArea.top() + 80), 60, 60);
            page.drawing = turn.mapRect(drawingArea).toAlignedRect();
        }
    }

    // One normal draw per pixel is added to all three channels alike, so the noise stays grey. The
    // result is clamped to 0..255, and the fixed seed repeats the same picture.
    if (recipe.noise > 0.0) {
        std::mt19937 random(recipe.seed);
        std::normal_distribution<double> grey(0.0, recipe.noise);
        for (int row = 0; row < height; ++row) {
            auto *line = reinterpret_cast<QRgb *>(page.picture.scanLine(row));
            for (int col = 0; col < width; ++col) {
                const double d = grey(random);
                const auto shift = [d](int v) { return std::clamp(static_cast<int>(std::lround(v + d)), 0, 255); };
                line[col] = qRgb(shift(qRed(line[col])), shift(qGreen(line[col])), shift(qBlue(line[col])));
            }
        }
    }
    return page;
}

// QRect's right and bottom are inclusive. For (0,0,10x10) against (2,0,10x12), the edges differ by
// 2, 0, 2 and 2, giving 2.
int edgeDistance(const QRect &a, const QRect &b)
{
    return std::max({std::abs(a.left() - b.left()), std::abs(a.top() - b.top()), std::abs(a.right() - b.right()),
                     std::abs(a.bottom() - b.bottom())});
}

SpokenRecording speakRecording(const RecordingRecipe &recipe)
{
    SpokenRecording result;
    authoring::EspeakSynthesizer voice(recipe.voice, recipe.wordsPerMinute);
    std::mt19937 random(recipe.seed);
    std::uniform_real_distribution<double> pause(recipe.shortestPause, recipe.longestPause);
    auto &out = result.audio;
    for (qsizetype i = 0; i < recipe.sentences.size(); ++i) {
        const auto spoken = voice.speak(recipe.sentences[i]);
        if (!spoken) {
            ADD_FAILURE() << voice.errorString().toStdString();
            return {};
        }
        // The first sentence fixes the rate used for every silence and opens with the lead
        // silence. Later ones are preceded by a pause drawn uniformly from the recipe's range.
        if (out.sampleRate == 0) {
            out.sampleRate = spoken->sampleRate;
            out.samples.assign(static_cast<std::size_t>(recipe.leadSeconds * out.sampleRate), 0.0f);
        } else {
            out.samples.insert(out.samples.end(), static_cast<std::size_t>(pause(random) * out.sampleRate), 0.0f);
        }
        // The sentence's speech: from the first to the last 5 ms that rise above -45 dB.
        const auto &s = spoken->samples;
        // Five-millisecond windows: at 22050 Hz, integer division gives 110 samples.
        const std::size_t window = static_cast<std::size_t>(spoken->sampleRate / 200);
        std::size_t first = s.size(), last = 0;
        for (std::size_t w = 0; w + window <= s.size(); w += window) {
            double energy = 0.0;
            for (std::size_t k = w; k < w + window; ++k)
                energy += static_cast<double>(s[k]) * s[k];
            // The mean square in decibels, with 1e-12 so silence does not take the log of zero.
            // first is the earliest window above -45 dB and last the end of the latest.
            if (10.0 * std::log10(energy / static_cast<double>(window) + 1e-12) > -45.0) {
                first = std::min(first, w);
                last = w + window;
            }
        }
        // The output's length before this sentence is appended, so the truth is measured from the
        // start of the whole recording.
        const double at = out.seconds();
        result.truth.append({at + static_cast<double>(first) / spoken->sampleRate,
                             at + static_cast<double>(last) / spoken->sampleRate});
        out.samples.insert(out.samples.end(), s.begin(), s.end());
    }
    // Half a second of silence closes the recording.
    out.samples.insert(out.samples.end(), static_cast<std::size_t>(0.5 * out.sampleRate), 0.0f);
    if (recipe.noiseDb > -120.0) {
        // A seed derived from the recipe's keeps the noise repeatable and apart from the pause
        // draws.
        std::mt19937 noiseRandom(recipe.seed * 7919u + 1u);
        // Converts decibels to amplitude: -50 dB gives a standard deviation of about 0.0032 full
        // scale.
        std::normal_distribution<float> noise(0.0f, static_cast<float>(std::pow(10.0, recipe.noiseDb / 20.0)));
        for (float &v : out.samples)
            v = std::clamp(v + noise(noiseRandom), -1.0f, 1.0f);
    }
    return result;
}

QByteArray wavFile(const authoring::MonoAudio &audio)
{
    const auto dataBytes = static_cast<quint32>(audio.samples.size() * 2);
    QByteArray wav;
    const auto put32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto put16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data. 1000
    // samples give 2000 + 36 = 2036.
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(static_cast<quint32>(audio.sampleRate));
    // Byte rate and then block align, for one channel of two-byte samples.
    put32(static_cast<quint32>(audio.sampleRate * 2));
    put16(2);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    for (float v : audio.samples)
        put16(static_cast<quint16>(static_cast<qint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    return wav;
}

} // namespace korvana::test
