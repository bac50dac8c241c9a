// The tick-box option: how it loads from the settings file, and a click that swaps the
// picture and the tag and writes the tag text at once.

#include "TestFolder.h"
#include "content/SettingsKeys.h"
#include "content/mdlIniFile.h"
#include "ui/CheckOption.h"

#include <QAccessible>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using korvana::CheckOption;
namespace settings = korvana::settings;

namespace {

// The two keys are picked for their defaults: a missing value reads as ticked for the first and as
// unticked for the second, which the load cases rely on.
const settings::OnOffKey kDefaultOn = settings::shuye::xianshitishi;
const settings::OnOffKey kDefaultOff = settings::shuye::quanduofanfu;

// The placeholder tells a missing key apart from any stored text, including empty text.
QString stored(const settings::OnOffKey &key)
{
    return mdlIniFile::ReadIniString(QLatin1String(key.section), QLatin1String(key.key), QStringLiteral("<missing>"));
}

class CheckOptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(100, 60);
        window.show();
        // The window must be exposed before clicks are sent through its window handle.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Clicks the picture as the pupil does: at its centre, through the window.
    void click(CheckOption *option)
    {
        // The click goes to the window, so the option's centre is mapped into window coordinates
        // first.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, option->mapTo(&window, option->rect().center()));
    }

    // The option is parented to the fixture's window, so it is deleted along with the window.
    CheckOption *addOption(const settings::OnOffKey &key)
    {
        auto *option = new CheckOption(key, &window);
        option->move(10, 10);
        option->show();
        return option;
    }

    // Declared before the window, so it is built first and destroyed after the window and its
    // options.
    korvana::test::TestFolder folder;
    QWidget window;
};

struct LoadCase
{
    const char *name;
    const char *storedText; // nullptr: the key is missing
    bool defaultOn;
    bool expectTicked;
};

// Lets gtest show a case by its name in failure messages.
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

class CheckOptionLoad : public CheckOptionTest, public ::testing::WithParamInterface<LoadCase>
{};

TEST_P(CheckOptionLoad, OnlyTheEmptyTextUnticksAndAMissingKeyReadsAsItsDefault)
{
    const LoadCase &c = GetParam();
    // Picks the key whose default matches the case, so the rows with a missing key test that
    // default.
    const settings::OnOffKey key = c.defaultOn ? kDefaultOn : kDefaultOff;
    if (c.storedText)
        mdlIniFile::WriteIniString(QLatin1String(key.section), QLatin1String(key.key), QString::fromUtf8(c.storedText));
    CheckOption *option = addOption(key);
    option->load();
    EXPECT_EQ(option->isOn(), c.expectTicked);
    // The tag property follows the state, set to settings::kOn or settings::kOff.
    EXPECT_EQ(option->property("tag").toString(), c.expectTicked ? settings::kOn : settings::kOff);
    // Loading writes nothing.
    EXPECT_EQ(stored(key), c.storedText ? QString::fromUtf8(c.storedText) : QStringLiteral("<missing>"));
}

// The last argument names each instance after its case, so a failure reads for example
// MissingDefaultOn.
INSTANTIATE_TEST_SUITE_P(
    CheckOption, CheckOptionLoad,
    ::testing::Values(LoadCase{"MissingDefaultOn", nullptr, true, true},
                      LoadCase{"MissingDefaultOff", nullptr, false, false},
                      LoadCase{"EmptyBoxText", "没选", true, false},
                      LoadCase{"TickedText", "选中", false, true},
                      LoadCase{"OtherTextTicksEvenWhenTheDefaultIsOff", "yes", false, true}),
    [](const ::testing::TestParamInfo<LoadCase> &param) { return std::string(param.param.name); });

TEST_F(CheckOptionTest, EachClickSwapsPictureAndTagAndWritesAtOnce)
{
    CheckOption *option = addOption(kDefaultOn);
    option->load();
    // The spy is attached after load, so it counts only the two clicks.
    QSignalSpy toggled(option, &CheckOption::toggled);

    click(option);
    EXPECT_FALSE(option->isOn());
    EXPECT_EQ(option->property("tag").toString(), settings::kOff);
    // The click writes the value at once; no separate save step is needed.
    EXPECT_EQ(stored(kDefaultOn), settings::kOff);

    click(option);
    EXPECT_TRUE(option->isOn());
    EXPECT_EQ(stored(kDefaultOn), settings::kOn);

    // The signal carries the new state: false after the first click and true after the second.
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggled.at(0).at(0).toBool());
    EXPECT_TRUE(toggled.at(1).at(0).toBool());
}

TEST_F(CheckOptionTest, TheTwoPicturesDiffer)
{
    // The pictures are compared as images, which compare pixel by pixel.
    EXPECT_NE(CheckOption::picture(true).toImage(), CheckOption::picture(false).toImage());
    // At 200 % the picture has twice the pixels, drawn at that size rather than stretched.
    EXPECT_EQ(CheckOption::picture(true, 2.0).toImage().size(), CheckOption::picture(true).toImage().size() * 2);
}

TEST_F(CheckOptionTest, ADisabledOptionIgnoresClicks)
{
    CheckOption *option = addOption(kDefaultOn);
    option->load();
    option->setEnabled(false);
    click(option);
    EXPECT_TRUE(option->isOn());
    // No settings file exists at all, so neither load nor the ignored click wrote anything.
    EXPECT_FALSE(QFile::exists(mdlIniFile::IniFilePath()));
}

TEST_F(CheckOptionTest, NotifyModeLeavesTheDecisionToTheOwner)
{
    CheckOption *option = addOption(kDefaultOff);
    // In Notify mode a click is only reported through clicked. The state and the stored value stay
    // as they were.
    option->setClickMode(CheckOption::ClickMode::Notify);
    QSignalSpy clicked(option, &CheckOption::clicked);
    QSignalSpy toggled(option, &CheckOption::toggled);
    click(option);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_FALSE(option->isOn());
    EXPECT_FALSE(QFile::exists(mdlIniFile::IniFilePath()));
}

TEST_F(CheckOptionTest, APictureWithoutAKeyWritesNothing)
{
    // This option is built without a key: a click still ticks it, but there is nothing to store it
    // under.
    auto *option = new CheckOption(&window);
    option->move(10, 10);
    option->show();
    click(option);
    EXPECT_TRUE(option->isOn());
    EXPECT_FALSE(QFile::exists(mdlIniFile::IniFilePath()));
}

} // namespace

namespace {

TEST_F(CheckOptionTest, AssistiveTechnologySeesANamedCheckBoxItCanToggle)
{
    CheckOption *option = addOption(kDefaultOff);
    option->setAccessibleName(QStringLiteral("全读完成后，自动再次全读"));
    // Qt's accessibility layer must expose the option as a tickable check box.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(option);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("全读完成后，自动再次全读"));
    EXPECT_TRUE(a->state().checkable);
    EXPECT_FALSE(a->state().checked);
    ASSERT_NE(a->actionInterface(), nullptr);
    // The toggle action behaves like a click: it ticks the option and stores kOn.
    a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(option->isOn());
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(stored(kDefaultOff), settings::kOn);
    // A greyed option cannot be toggled this way either.
    option->setEnabled(false);
    // Once disabled, the press action leaves the option as it was.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(option->isOn());
}

} // namespace
