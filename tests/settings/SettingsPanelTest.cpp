// The settings panel as the pupil uses it: loaded hidden into a stand-in reader, set from
// the settings file, every change written at once and handed over as the reader's options.

#include "TestFolder.h"
#include "content/SettingsKeys.h"
#include "content/mdlIniFile.h"
#include "reader/frmDialog.h"
#include "reader/mdlDialog.h"
#include "settings/frmPeiZhi.h"
#include "ui/CheckOption.h"
#include "ui/PushButton.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

using korvana::CheckOption;
namespace settings = korvana::settings;

namespace {

QString stored(const char *key)
{
    // "<missing>" as the default tells a key that was never written apart from one stored empty.
    return mdlIniFile::ReadIniString(QStringLiteral("shuye"), QLatin1String(key), QStringLiteral("<missing>"));
}

void store(const char *key, const QString &value)
{
    mdlIniFile::WriteIniString(QStringLiteral("shuye"), QLatin1String(key), value);
}

int bubbleFontSize()
{
    return mdlDialog::Bubble()->fontSize();
}

// The reader is a 900×700 widget with a 700-pixel-wide page area and an options button as
// children; the panel is placed against both.
class SettingsPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reader.resize(900, 700);
        pageArea = new QWidget(&reader);
        pageArea->setGeometry(0, 0, 700, 700);
        optionsButton = new QWidget(&reader);
        optionsButton->setGeometry(720, 600, 80, 30);
    }

    void TearDown() override
    {
        // The bubble is reached through static calls, so it is unloaded and its size reset here;
        // otherwise one test's font size would carry into the next.
        mdlDialog::UnloadBubble();
        mdlDialog::SetBubbleFontSize(frmDialog::DefaultFontSize);
    }

    // Loads the panel (after the test has prepared the settings file) and shows it.
    void open()
    {
        panel = new frmPeiZhi;
        panel->Form_Load(&reader, pageArea, optionsButton, QPixmap());
        reader.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&reader));
        // Loading alone leaves the panel hidden; this click shows it.
        panel->cmdPeiZhi_Click();
    }

    void click(QWidget *w)
    {
        // As in the viewer tests, clicks go through the reader's window at the widget's centre.
        QTest::mouseClick(reader.windowHandle(), Qt::LeftButton, {}, w->mapTo(&reader, w->rect().center()));
    }

    // Types `text` into a box as the pupil does, leaving the box with the focus still in it.
    void type(QLineEdit *box, const QString &text)
    {
        // Select-all and Delete empty the box, and then each character is typed as its own key, so
        // the box sees every partial value in turn, such as "2" on the way to "25".
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    // Moves the focus away from a box, as clicking elsewhere does.
    void leave(QLineEdit *box)
    {
        // Any other box will do; txtTingDun is taken when leaving the font box, and the loss of
        // focus is what makes the panel correct and write the value.
        QLineEdit *other = box == panel->txtZiHao ? panel->txtTingDun : panel->txtZiHao;
        other->setFocus();
        ASSERT_FALSE(box->hasFocus());
    }

    korvana::test::TestFolder folder;
    QWidget reader;
    QWidget *pageArea = nullptr;
    QWidget *optionsButton = nullptr;
    // The panel is a child of the reader and is deleted with it, so TearDown does not delete it.
    frmPeiZhi *panel = nullptr; // a child of the reader
};

TEST_F(SettingsPanel, LoadsHiddenWithTheDefaultsAndSitsAgainstThePageAndTheButton)
{
    panel = new frmPeiZhi;
    panel->Form_Load(&reader, pageArea, optionsButton, QPixmap());
    reader.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reader));
    EXPECT_EQ(panel->parentWidget(), &reader);
    EXPECT_FALSE(panel->isVisible());

    const ReaderOptions defaults;
    const ReaderOptions o = panel->options();
    EXPECT_EQ(o.xianshitishi, defaults.xianshitishi);
    EXPECT_EQ(o.yingwentishi, defaults.yingwentishi);
    EXPECT_EQ(o.zhongwentishi, defaults.zhongwentishi);
    EXPECT_EQ(o.yidaolangdu, defaults.yidaolangdu);
    EXPECT_EQ(o.zhongwentishiweizhi, defaults.zhongwentishiweizhi);
    EXPECT_EQ(o.quanduofanfu, defaults.quanduofanfu);
    EXPECT_EQ(o.zuichangmiao, defaults.zuichangmiao);
    EXPECT_EQ(o.quandutingdun, defaults.quandutingdun);
    EXPECT_TRUE(panel->imgZhongWenWeiZhiSuiJuZi->isOn());
    EXPECT_TRUE(panel->imgZhuYe->isOn());
    EXPECT_TRUE(panel->imgTuChuXianShi->isOn());
    EXPECT_EQ(panel->txtZiHao->text(), QStringLiteral("20"));
    // Loading writes nothing.
    EXPECT_FALSE(QFile::exists(mdlIniFile::IniFilePath()));

    panel->cmdPeiZhi_Click();
    EXPECT_TRUE(panel->isVisible());
    // The panel's right edge lines up with the page area's, and its bottom edge with the options
    // button's.
    EXPECT_EQ(panel->geometry().right(), pageArea->geometry().right());
    EXPECT_EQ(panel->geometry().bottom(), optionsButton->geometry().bottom());
}

TEST_F(SettingsPanel, StoredValuesAreShownAsTheyAreUntilThePupilChangesThem)
{
    // 100 is outside the font box's range (16 to 30 in the cases below), yet it is shown and
    // applied to the bubble unchanged.
    store("tishizihao", QStringLiteral("100"));
    store("zuichangmiao", QStringLiteral("5"));
    store("xianshitishi", QStringLiteral("没选"));
    store("zhongwentishiweizhi", QStringLiteral("选中"));
    store("baochiyindiao", QStringLiteral("选中")); // set in segmented reading, not here
    open();
    EXPECT_EQ(panel->txtZiHao->text(), QStringLiteral("100"));
    EXPECT_EQ(bubbleFontSize(), 100);
    EXPECT_EQ(panel->options().zuichangmiao, 5);
    EXPECT_TRUE(panel->options().baochiyindiao) << "the panel hands over options it does not show as stored";
    EXPECT_FALSE(panel->imgTiShi->isOn());
    EXPECT_FALSE(panel->imgYingWen->isEnabled());
    EXPECT_TRUE(panel->imgZhongWenWeiZhi->isOn());
    EXPECT_FALSE(panel->imgZhongWenWeiZhiSuiJuZi->isOn());
}

struct BoxCase
{
    const char *name;
    // Pointers to members let one test body drive any of the panel's boxes.
    QLineEdit *frmPeiZhi::*box;
    const char *key;
    const char *typed;
    const char *expected;
};

void PrintTo(const BoxCase &c, std::ostream *os) { *os << c.name; }

class SettingsPanelBox : public SettingsPanel, public ::testing::WithParamInterface<BoxCase>
{};

TEST_P(SettingsPanelBox, LeavingTheBoxCorrectsWritesAndHandsOver)
{
    const BoxCase &c = GetParam();
    open();
    QSignalSpy changed(panel, &frmPeiZhi::optionsChanged);
    QLineEdit *box = panel->*c.box;
    type(box, QString::fromUtf8(c.typed));
    leave(box);
    EXPECT_EQ(box->text(), QString::fromUtf8(c.expected));
    EXPECT_EQ(stored(c.key), QString::fromUtf8(c.expected));
    ASSERT_GE(changed.count(), 1);
    // The last optionsChanged carries options that agree with the corrected texts of both number
    // boxes.
    const auto handed = changed.last().at(0).value<ReaderOptions>();
    EXPECT_EQ(handed.zuichangmiao, panel->txtZuiChang->text().toInt());
    EXPECT_EQ(handed.quandutingdun, panel->txtTingDun->text().toInt());
}

INSTANTIATE_TEST_SUITE_P(
    SettingsPanel, SettingsPanelBox,
    ::testing::Values(BoxCase{"FontTooLarge", &frmPeiZhi::txtZiHao, "tishizihao", "35", "30"},
                      BoxCase{"FontTooSmall", &frmPeiZhi::txtZiHao, "tishizihao", "12", "16"},
                      BoxCase{"FontNotANumber", &frmPeiZhi::txtZiHao, "tishizihao", "abc", "16"},
                      BoxCase{"PauseTooLong", &frmPeiZhi::txtTingDun, "quandutingdun", "25", "20"},
                      BoxCase{"LongestRounded", &frmPeiZhi::txtZuiChang, "zuichangmiao", "42.5", "42"},
                      BoxCase{"LongestTooShort", &frmPeiZhi::txtZuiChang, "zuichangmiao", "5", "10"}),
    [](const ::testing::TestParamInfo<BoxCase> &param) { return std::string(param.param.name); });

TEST_F(SettingsPanel, LeavingTheFontBoxSetsTheBubbleFont)
{
    open();
    type(panel->txtZiHao, QStringLiteral("35"));
    leave(panel->txtZiHao);
    EXPECT_EQ(bubbleFontSize(), 30);
}

TEST_F(SettingsPanel, TheBubbleFontFollowsTheTypingWithinTheRange)
{
    open();
    ASSERT_EQ(bubbleFontSize(), 20);
    type(panel->txtZiHao, QStringLiteral("2"));
    // "2" is below 16, so the bubble keeps 20; "25" is applied at once, and "250", being above 30,
    // leaves it at 25.
    EXPECT_EQ(bubbleFontSize(), 20); // on the way to 25: not a size yet
    QTest::keyClicks(panel->txtZiHao, QStringLiteral("5"));
    EXPECT_EQ(bubbleFontSize(), 25); // before the box is left
    QTest::keyClicks(panel->txtZiHao, QStringLiteral("0"));
    EXPECT_EQ(bubbleFontSize(), 25); // 250 is out of range: the bubble keeps 25
    EXPECT_EQ(stored("tishizihao"), QStringLiteral("<missing>")); // written only when left
}

TEST_F(SettingsPanel, ArrowsStepAndStopAtTheLimits)
{
    store("quandutingdun", QStringLiteral("0"));
    store("tishizihao", QStringLiteral("29"));
    open();
    // Button 0 lowers the pause; at 0 it stays 0, and button 1 raises it to 1, which is written at
    // once.
    click(panel->cmdTingDun[0]);
    EXPECT_EQ(panel->txtTingDun->text(), QStringLiteral("0"));
    EXPECT_EQ(stored("quandutingdun"), QStringLiteral("0"));
    click(panel->cmdTingDun[1]);
    EXPECT_EQ(stored("quandutingdun"), QStringLiteral("1"));

    // Starting from 29, one step up reaches the limit of 30; a second step leaves 30 and stores
    // it.
    click(panel->cmdZiHao[1]);
    EXPECT_EQ(panel->txtZiHao->text(), QStringLiteral("30"));
    EXPECT_EQ(bubbleFontSize(), 30);
    click(panel->cmdZiHao[1]);
    EXPECT_EQ(panel->txtZiHao->text(), QStringLiteral("30"));
    EXPECT_EQ(stored("tishizihao"), QStringLiteral("30"));

    // Setting the text directly writes nothing; the capped step from 20 is what stores "20".
    panel->txtTingDun->setText(QStringLiteral("20"));
    click(panel->cmdTingDun[1]);
    EXPECT_EQ(stored("quandutingdun"), QStringLiteral("20"));
}

TEST_F(SettingsPanel, UntickingShowBubbleGreysTheFourBubbleOptionsAndHidesTheirFrame)
{
    open();
    QList<CheckOption *> four = {panel->imgYingWen, panel->imgZhongWen, panel->imgZhongWenWeiZhi,
                                 panel->imgZhongWenWeiZhiSuiJuZi};
    // Unticking 提示 greys the four dependent options and every label in their frame, and the frame
    // loses its box.
    click(panel->imgTiShi);
    EXPECT_EQ(stored("xianshitishi"), settings::kOff);
    for (CheckOption *option : four)
        EXPECT_FALSE(option->isEnabled()) << option->objectName().toStdString();
    for (QLabel *label : panel->shpTiShi->findChildren<QLabel *>())
        EXPECT_FALSE(label->isEnabled()) << label->text().toStdString();
    EXPECT_EQ(panel->shpTiShi->frameShape(), QFrame::NoFrame);
    // A greyed option ignores the pupil.
    click(panel->imgYingWen);
    EXPECT_TRUE(panel->imgYingWen->isOn());
    EXPECT_EQ(stored("yingwentishi"), QStringLiteral("<missing>"));

    click(panel->imgTiShi);
    for (CheckOption *option : four)
        EXPECT_TRUE(option->isEnabled()) << option->objectName().toStdString();
    EXPECT_EQ(panel->shpTiShi->frameShape(), QFrame::Box);
}

TEST_F(SettingsPanel, ThePositionPairActsAsRadioButtons)
{
    store("zhongwentishiweizhi", settings::kOn);
    open();
    QSignalSpy changed(panel, &frmPeiZhi::optionsChanged);
    // Ticking the second of the pair unticks the first, stores the first's key as off and sends
    // one change.
    click(panel->imgZhongWenWeiZhiSuiJuZi);
    EXPECT_FALSE(panel->imgZhongWenWeiZhi->isOn());
    EXPECT_TRUE(panel->imgZhongWenWeiZhiSuiJuZi->isOn());
    EXPECT_EQ(stored("zhongwentishiweizhi"), settings::kOff);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.last().at(0).value<ReaderOptions>().zhongwentishiweizhi);

    // Clicking the ticked one changes and writes nothing.
    ASSERT_TRUE(QFile::remove(mdlIniFile::IniFilePath()));
    click(panel->imgZhongWenWeiZhiSuiJuZi);
    EXPECT_TRUE(panel->imgZhongWenWeiZhiSuiJuZi->isOn());
    EXPECT_FALSE(QFile::exists(mdlIniFile::IniFilePath()));
    EXPECT_EQ(changed.count(), 1);

    click(panel->imgZhongWenWeiZhi);
    EXPECT_TRUE(panel->imgZhongWenWeiZhi->isOn());
    EXPECT_FALSE(panel->imgZhongWenWeiZhiSuiJuZi->isOn());
    EXPECT_EQ(stored("zhongwentishiweizhi"), settings::kOn);
}

struct ToggleCase
{
    const char *key;
    CheckOption *frmPeiZhi::*option;
    // When this is null, only the file and the signal count are checked.
    bool ReaderOptions::*field; // nullptr: the reader reads this one from the file itself
};

void PrintTo(const ToggleCase &c, std::ostream *os) { *os << c.key; }

class SettingsPanelToggle : public SettingsPanel, public ::testing::WithParamInterface<ToggleCase>
{};

TEST_P(SettingsPanelToggle, EachToggleIsInTheFileAndWithTheReaderAtOnce)
{
    const ToggleCase &c = GetParam();
    open();
    CheckOption *option = panel->*c.option;
    const bool before = option->isOn();
    QSignalSpy changed(panel, &frmPeiZhi::optionsChanged);
    click(option);
    EXPECT_EQ(option->isOn(), !before);
    EXPECT_EQ(stored(c.key), before ? settings::kOff : settings::kOn);
    ASSERT_EQ(changed.count(), 1);
    if (c.field) {
        EXPECT_EQ(changed.last().at(0).value<ReaderOptions>().*c.field, !before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SettingsPanel, SettingsPanelToggle,
    ::testing::Values(ToggleCase{"xianshitishi", &frmPeiZhi::imgTiShi, &ReaderOptions::xianshitishi},
                      ToggleCase{"yingwentishi", &frmPeiZhi::imgYingWen, &ReaderOptions::yingwentishi},
                      ToggleCase{"zhongwentishi", &frmPeiZhi::imgZhongWen, &ReaderOptions::zhongwentishi},
                      ToggleCase{"yidaolangdu", &frmPeiZhi::imgYiDaoLangDu, &ReaderOptions::yidaolangdu},
                      ToggleCase{"quanduofanfu", &frmPeiZhi::imgQuanDu, &ReaderOptions::quanduofanfu},
                      ToggleCase{"tuchuxianshi", &frmPeiZhi::imgTuChuXianShi, nullptr},
                      ToggleCase{"tuichufangwen", &frmPeiZhi::imgZhuYe, nullptr}),
    [](const ::testing::TestParamInfo<ToggleCase> &param) { return std::string(param.param.key); });

TEST_F(SettingsPanel, HandEditedHugeValuesAreHeldUntilThePupilChangesThem)
{
    // Hand-edited values of 10,000 characters: the number is held at INT_MAX, and any text other
    // than "没选" leaves the option ticked.
    store("zuichangmiao", QString(10000, QLatin1Char('9')));
    store("xianshitishi", QString(10000, QLatin1Char('x')));
    open();
    EXPECT_TRUE(panel->imgTiShi->isOn()); // only "没选" unticks
    EXPECT_EQ(panel->options().zuichangmiao, INT_MAX);
    // One step down from the held value gives 99 in the box and in the file, not INT_MAX - 1.
    click(panel->cmdZuiChang[0]);
    EXPECT_EQ(panel->txtZuiChang->text(), QStringLiteral("99"));
    EXPECT_EQ(stored("zuichangmiao"), QStringLiteral("99"));
}

TEST_F(SettingsPanel, AnUnwritableSettingsFileLeavesThePanelWorking)
{
    // A folder at the settings file's path makes every write fail, yet the options still change
    // and are handed over.
    ASSERT_TRUE(QDir().mkpath(mdlIniFile::IniFilePath())); // a folder where the file belongs
    open();
    QSignalSpy changed(panel, &frmPeiZhi::optionsChanged);
    click(panel->imgTiShi);
    EXPECT_FALSE(panel->imgTiShi->isOn());
    EXPECT_FALSE(panel->imgYingWen->isEnabled());
    click(panel->cmdZuiChang[1]);
    EXPECT_EQ(panel->txtZuiChang->text(), QStringLiteral("11"));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_FALSE(changed.last().at(0).value<ReaderOptions>().xianshitishi);
    EXPECT_EQ(changed.last().at(0).value<ReaderOptions>().zuichangmiao, 11);
}

TEST_F(SettingsPanel, CloseButtonAndCloseBoxOnlyHide)
{
    open();
    QPointer<frmPeiZhi> alive(panel);
    click(panel->cmdReal);
    EXPECT_FALSE(panel->isVisible());
    panel->cmdPeiZhi_Click();
    click(panel->picWindowState);
    EXPECT_FALSE(panel->isVisible());
    panel->cmdPeiZhi_Click();
    // close() returns false and the panel only hides; the QPointer shows that it has not been
    // deleted.
    EXPECT_FALSE(panel->close());
    EXPECT_FALSE(panel->isVisible());
    ASSERT_FALSE(alive.isNull());
}

} // namespace
