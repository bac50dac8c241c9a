// The daily tip window: which tip each start shows, paging, the stored number, the
// minimised start that closes itself, and tip files that are missing or damaged.

#include "TestFolder.h"
#include "content/CodePage936.h"
#include "content/SettingsKeys.h"
#include "content/mdlIniFile.h"
#include "extras/frmMeiRiYiTie.h"
#include "ui/CheckOption.h"
#include "ui/PushButton.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace settings = korvana::settings;

namespace {

// Each test starts the daily tip window one or more times over a korvana.tip file in a test
// folder, and reads back the tip number stored under meiriyitie/dangqian.
class TipWindow : public ::testing::Test
{
protected:
    void writeTipFile(const QByteArray &bytes)
    {
        // The ASSERT returns only from this helper, so a failed open still lets the calling test
        // go on.
        QFile f(folder.file(QStringLiteral("korvana.tip")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void writeThreeTips()
    {
        // Three non-empty lines in code page 936 with CRLF endings and a blank line; only the
        // first has a fullwidth colon, so only it is shown as a heading.
        writeTipFile(korvana::cp936::encode(u"第一条：要多读\r\n\r\n第二条\r\n第三条\r\n"));
    }

    // One start of the program: a fresh window opened as the reader opens it.
    frmMeiRiYiTie &start()
    {
        // Replacing the window drops the earlier one, so the stored number is all that carries
        // from one start to the next.
        window = std::make_unique<frmMeiRiYiTie>();
        window->Form_Load(QPixmap());
        return *window;
    }

    void click(QWidget *w)
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window.get(), w->rect().center()));
    }

    static QString dangqian()
    {
        // The default "-" tells a missing key apart from any stored number.
        return mdlIniFile::ReadIniString(QStringLiteral("meiriyitie"), QStringLiteral("dangqian"), QStringLiteral("-"));
    }

    korvana::test::TestFolder folder;
    std::unique_ptr<frmMeiRiYiTie> window;
};

TEST_F(TipWindow, EachStartShowsTheTipAfterTheOneShownLast)
{
    writeThreeTips();
    start();
    EXPECT_EQ(window->currentTip(), 1);
    EXPECT_EQ(window->lblTipText->text(), QStringLiteral("第一条：\n\n　　要多读"));
    EXPECT_EQ(window->lblTipTextBak->text(), window->lblTipText->text());
    EXPECT_EQ(dangqian(), QStringLiteral("1"));
    start();
    EXPECT_EQ(window->currentTip(), 2);
    EXPECT_EQ(window->lblTipText->text(), QStringLiteral("　　第二条"));

    settings::write(settings::meiriyitie::dangqian, 3);
    start();
    // A stored 3, the last of three tips, wraps round to tip 1.
    EXPECT_EQ(window->currentTip(), 1);
    EXPECT_EQ(dangqian(), QStringLiteral("1"));
}

TEST_F(TipWindow, PagingWrapsAndStoresTheNumberAtEveryChange)
{
    writeThreeTips();
    start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Going back from tip 1 wraps round to tip 3, and the new number is stored at once.
    click(window->cmdShangYiTiao);
    EXPECT_EQ(window->currentTip(), 3);
    EXPECT_EQ(window->lblTipText->text(), QStringLiteral("　　第三条"));
    EXPECT_EQ(dangqian(), QStringLiteral("3"));
    click(window->cmdXiaYiTiao);
    EXPECT_EQ(window->currentTip(), 1);
    EXPECT_EQ(dangqian(), QStringLiteral("1"));
    click(window->cmdFanHui);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TipWindow, OpensTopmostInTheTopLeftCorner)
{
    writeThreeTips();
    start();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_FALSE(window->tmrZuiXiaoHua.isActive());
}

TEST_F(TipWindow, AMissingTipFileClosesTheWindow)
{
    // start already ran Form_Load once; with no tip file a second call also returns false, leaves
    // the window hidden and stores nothing.
    EXPECT_FALSE(start().Form_Load(QPixmap()));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->currentTip(), 0);
    EXPECT_EQ(dangqian(), QStringLiteral("-"));
}

TEST_F(TipWindow, MinimisedStartWaitsFifteenSecondsAndRestoringKeepsTheWindow)
{
    writeThreeTips();
    settings::writeOnOff(settings::meiriyitie::zuixiaohua, true);
    start();
    EXPECT_TRUE(window->imgZuiXiaoHua->isOn());
    EXPECT_TRUE(window->isMinimized());
    ASSERT_TRUE(window->tmrZuiXiaoHua.isActive());
    EXPECT_EQ(window->tmrZuiXiaoHua.interval(), 15000);
    // Restoring the window stops the timer, so the window stays open.
    window->showNormal();
    EXPECT_FALSE(window->tmrZuiXiaoHua.isActive());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(TipWindow, MinimisedStartLeftAloneClosesItself)
{
    writeThreeTips();
    settings::writeOnOff(settings::meiriyitie::zuixiaohua, true);
    window = std::make_unique<frmMeiRiYiTie>();
    // The shorter delay is set before Form_Load starts the timer, so the test waits 50 ms rather
    // than 15 seconds.
    window->setAutoCloseDelay(50);
    ASSERT_TRUE(window->Form_Load(QPixmap()));
    ASSERT_TRUE(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 5000);
}

TEST_F(TipWindow, TickingTheOptionIsStoredForTheNextStart)
{
    writeThreeTips();
    start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    click(window->imgZuiXiaoHua);
    EXPECT_EQ(settings::readText(settings::meiriyitie::zuixiaohua), settings::kOn);
    // The option is stored at once but only acts when the next window loads.
    EXPECT_FALSE(window->isMinimized()); // it takes effect at the next start
    start();
    EXPECT_TRUE(window->isMinimized());
}

struct DamagedCase
{
    const char *name;
    QByteArray (*bytes)();
    // It is UTF-8 so it can be passed to QString::fromUtf8 and compared with the start of the
    // shown text.
    const char *expectedStart; // UTF-8; nullptr when any text will do
};

void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.name; }

class DamagedTipFile : public TipWindow, public ::testing::WithParamInterface<DamagedCase>
{};

TEST_P(DamagedTipFile, TheWindowShowsTextAndAnswers)
{
    writeTipFile(GetParam().bytes());
    start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QString shown = window->lblTipText->text();
    EXPECT_FALSE(shown.trimmed().isEmpty());
    // A little room over kMaxShownChars covers the indent and the ellipsis that displayText adds.
    EXPECT_LE(shown.size(), korvana::tips::kMaxShownChars + 8);
    if (GetParam().expectedStart) {
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(GetParam().expectedStart))) << shown.left(20).toStdString();
    }
    // It still answers the pupil.
    click(window->cmdXiaYiTiao);
    // Paging from a damaged file still stores the tip number that is now shown.
    EXPECT_EQ(dangqian(), QString::number(window->currentTip()));
}

INSTANTIATE_TEST_SUITE_P(
    TipWindow, DamagedTipFile,
    ::testing::Values(
        DamagedCase{"Binary",
                    [] {
                        QByteArray b;
                        for (int i = 0; i < 70000; ++i)
                            b.append(static_cast<char>((i * 131) % 251));
                        return b;
                    },
                    nullptr},
        DamagedCase{"TenMegabytes",
                    [] {
                        const QByteArray line = korvana::cp936::encode(u"每天坚持：每天读十分钟英语，效果更好。\r\n");
                        QByteArray b;
                        // Repeats one heading line until the file reaches at least 10 MiB.
                        while (b.size() < 10 * 1024 * 1024)
                            b += line;
                        return b;
                    },
                    "每天坚持：\n\n　　每天读"},
        DamagedCase{"OneLineOfAHundredThousandCharacters",
                    [] { return korvana::cp936::encode(QString(100000, QChar(0x597D))); }, "　　好好"},
        DamagedCase{"Utf8", [] { return QStringLiteral("听力练习能帮助你。\n").toUtf8(); }, "　　听力练习"}),
    [](const ::testing::TestParamInfo<DamagedCase> &param) { return std::string(param.param.name); });

} // namespace
