// A program folder as a family copies it from the Windows program: the book a Jet 4.0
// database (pages enciphered) protected under the program's key, the pupil's corrections a
// Jet korvana.xue, and the page read last in the settings. The program starts on that page,
// a click plays the sentence's stretch, and the bubble shows the corrected texts.

#include "BuiltPath.h"
#include "DesktopDriver.h"
#include "JetWriter.h"

#include "content/DatabasePasswords.h"
#include "content/SqlCipherDb.h"
#include "content/mdlDesA.h"
#include "content/mdlIniFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace korvana::test;

// Every row of a table of our book, in table order, as the Jet table's columns ask.
void copyRows(korvana::SqlCipherDb &db, JetTable &table)
{
    std::optional<korvana::RecordSet> rows = db.query(QStringLiteral("SELECT * FROM ") + table.name, {"音频起点", "音频终点"});
    ASSERT_TRUE(rows) << db.lastError().toStdString();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        QVariantList values;
        for (const JetColumn &c : table.columns)
            values << rows->value(c.name);
        table.rows.push_back(values);
    }
}

class JetBookEndToEnd : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (HasFailure())
            m_run.reportFailure();
    }

    // Replaces the installed book by the same book as a Jet 4.0 database with enciphered
    // pages, protected under the program's key.
    void makeJetBook()
    {
        QTemporaryDir work;
        const QString keyHex = mdlDesA::TextToHex(mdlDesA::ContentKeyText());
        const QString plain = work.filePath(QStringLiteral("ours.db"));
        mdlDesA::CipherFile(m_run.file(QStringLiteral("korvana.dat")), keyHex, 0, mdlDesA::kContentSizeFactor, plain);
        korvana::SqlCipherDb db;
        ASSERT_TRUE(db.open(plain, QByteArray(korvana::passwords::kContentDatabase))) << db.lastError().toStdString();
        std::vector<JetTable> tables = {jetPagesTable(), jetItemsTable(), jetUnitAudioTable()};
        for (JetTable &t : tables)
            ASSERT_NO_FATAL_FAILURE(copyRows(db, t));
        db.close();
        const QString jet = work.filePath(QStringLiteral("book.mdb"));
        ASSERT_TRUE(writeJetDatabase(jet, tables, jetBookOptions(true)));
        ASSERT_TRUE(mdbToolsTables(jet).contains(QStringLiteral("书页项目")));
        ASSERT_TRUE(mdbToolsExport(jet, QStringLiteral("书页")).contains(QStringLiteral("U1")));
        const QString dat = m_run.file(QStringLiteral("korvana.dat"));
        ASSERT_TRUE(QFile::remove(dat));
        ASSERT_EQ(mdlDesA::CipherFile(jet, keyHex, 1, mdlDesA::kContentSizeFactor, dat), dat);
    }

    InstalledProgram m_run{korvana::test::builtPath(KORVANA_E2E_INSTALL_DIR)};
};

TEST_F(JetBookEndToEnd, AJetBookAndJetCorrectionsFromTheWindowsProgramCarryOn)
{
    ASSERT_TRUE(m_run.writeQuietPupilSettings());
    ASSERT_NO_FATAL_FAILURE(makeJetBook());

    const ToolResult inspected = m_run.book({QStringLiteral("inspect"), m_run.file(QStringLiteral("korvana.dat"))});
    ASSERT_EQ(inspected.exitCode, 0);
    const QJsonObject book = QJsonDocument::fromJson(inspected.out.toUtf8()).object();
    ASSERT_EQ(book[QStringLiteral("format")].toString(), QStringLiteral("Jet 4.0 (protected)"));
    const QJsonArray pages = book[QStringLiteral("pages")].toArray();

    // The page read last: not the one a pupil without settings sees first.
    const qsizetype defaultIndex = pageWithPrinted(pages, 2);
    qsizetype lastIndex = -1;
    QJsonObject item;
    for (qsizetype p = 0; p < pages.size() && item.isEmpty(); ++p) {
        const QJsonObject page = pages.at(p).toObject();
        if (p == defaultIndex || page[QStringLiteral("单元音频号")].toString().isEmpty())
            continue;
        for (const QJsonValue &v : book[QStringLiteral("items")].toArray()) {
            const QJsonObject it = v.toObject();
            if (it[QStringLiteral("书页号")] == page[QStringLiteral("书页号")]
                && it[QStringLiteral("点击执行")].toString() == QStringLiteral("播放录音") && it[QStringLiteral("关联序号")].isNull()
                && jsonNumber(it[QStringLiteral("音频起点")]) > 1.0
                && jsonNumber(it[QStringLiteral("音频终点")]) - jsonNumber(it[QStringLiteral("音频起点")]) < 8.0) {
                item = it;
                lastIndex = p;
                break;
            }
        }
    }
    ASSERT_FALSE(item.isEmpty()) << "no plain sentence on a page other than the first one shown";
    const QJsonObject shown = pages.at(lastIndex).toObject();
    const int printed = static_cast<int>(jsonNumber(shown[QStringLiteral("起始页数")]));
    ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yeshu"), QString::number(printed)), 0);

    // The pupil's correction of that sentence, in a Jet korvana.xue with its own password.
    const QString english = QStringLiteral("We fixed this sentence.");
    const QString chinese = QStringLiteral("我们改好了这句话。");
    CorrectionRow fix;
    fix.id = item[QStringLiteral("ID")].toInteger();
    fix.page = item[QStringLiteral("书页号")].toString();
    fix.english = english;
    fix.chinese = chinese;
    const QString xue = m_run.file(QStringLiteral("korvana.xue"));
    ASSERT_TRUE(writeJetCorrections(xue, {fix}, jetCorrectionOptions()));
    ASSERT_TRUE(mdbToolsExport(xue, QStringLiteral("书页项目")).contains(chinese));

    const korvana::test::Pcm track = m_run.unitTrack(shown[QStringLiteral("单元音频号")].toString());
    ASSERT_GT(track.rate, 0);
    const Sound expected{english,
                         soundingPart(track, jsonNumber(item[QStringLiteral("音频起点")]),
                                      jsonNumber(item[QStringLiteral("音频终点")])),
                         track.rate};
    ASSERT_GT(expected.seconds(), 0.3) << "the stretch holds no speech";

    QRect win;
    ASSERT_FALSE(m_run.openReader(win).isEmpty()) << "the reader window did not come up";
    const ReaderScreen screen(win, pages.first().toObject());
    const QPoint target = screen.itemCentre(shown, item);

    // Pointing at the sentence of the page read last shows the corrected texts.
    const DeviceOutput device(m_run.audioPath());
    const qint64 beforeClick = device.frames();
    xdotool({QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y())});
    const auto solid = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    QString bubble;
    EXPECT_TRUE(waitUntil([&] {
        for (const QString &w : windowsNamed(QRegularExpression::escape(chinese))) {
            if (solid(windowName(w)).contains(solid(english))) {
                bubble = windowName(w);
                return true;
            }
        }
        return false;
    }, 20000)) << "no bubble with the corrected texts";
    std::cout << "bubble: " << bubble.toStdString() << "\n";

    // A click plays the sentence's stretch from the Jet book's unit audio.
    ASSERT_FALSE(device.firstSound(beforeClick)) << "sound before the click";
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const std::optional<SoundMatch> match = awaitSound(device, beforeClick, expected, 30000);
    ASSERT_TRUE(match) << "the click played nothing that could be compared";
    std::cout << "heard " << match->seconds() << " s of " << expected.seconds() << " s, loudness correlation "
              << match->likeness << "\n";
    EXPECT_NEAR(match->seconds(), expected.seconds(), 0.05);
    EXPECT_GT(match->likeness, 0.9);
}

} // namespace
