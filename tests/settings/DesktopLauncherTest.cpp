// The program's desktop launcher: its text, its file mode, replacing an old one, and the
// panel's button with a desktop folder that is missing or cannot be one.

#include "BuiltPath.h"
#include "TestFolder.h"
#include "content/ProgramEnv.h"
#include "settings/DesktopLauncher.h"
#include "settings/frmPeiZhi.h"
#include "ui/PushButton.h"
#include "ui/mdlMegBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QSvgRenderer>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvana::settingspanel;

namespace {

// The "key=value" lines of a desktop entry.
QMap<QString, QString> entries(const QString &text)
{
    // Keeps each line that has a '=' after at least one character, split at the first '=', so
    // "[Desktop Entry]" and lines beginning with '=' are dropped. For a repeated key, the last
    // value wins.
    QMap<QString, QString> map;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
            map.insert(line.left(eq), line.mid(eq + 1));
    return map;
}

QString readAll(const QString &path)
{
    // A file that cannot be opened reads as an empty string, so a missing launcher never equals
    // the expected text.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

LauncherEntry sample(const QString &folder)
{
    // The order is name, executable, working folder and icon, as the Exec, Path and Icon checks
    // below show.
    return {QStringLiteral("小学英语点读"), folder + QStringLiteral("/KorvanaMain"), folder,
            folder + QStringLiteral("/korvana.svg")};
}

TEST(DesktopLauncher, TextStartsTheExecutableInTheProgramFolder)
{
    const QString text = launcherText(sample(QStringLiteral("/opt/korvana")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    const auto map = entries(text);
    EXPECT_EQ(map.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(map.value(QStringLiteral("Name")), QStringLiteral("小学英语点读"));
    EXPECT_EQ(map.value(QStringLiteral("Exec")), QStringLiteral("\"/opt/korvana/KorvanaMain\""));
    EXPECT_EQ(map.value(QStringLiteral("Path")), QStringLiteral("/opt/korvana"));
    EXPECT_EQ(map.value(QStringLiteral("Icon")), QStringLiteral("/opt/korvana/korvana.svg"));
    EXPECT_EQ(map.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    EXPECT_TRUE(map.value(QStringLiteral("Categories")).split(QLatin1Char(';')).contains(QStringLiteral("Education")));
}

TEST(DesktopLauncher, ExecQuotesAndEscapesAwkwardFolderNames)
{
    // A space, a quote, a dollar, a percent sign and a backslash in the folder's name: the
    // quoted argument escapes the specials, "%" is doubled, and the value escapes "\".
    const QString folder = QStringLiteral("/home/pupil/my \"books\" $5 100% a\\b");
    const auto map = entries(launcherText(sample(folder)));
    EXPECT_EQ(map.value(QStringLiteral("Exec")),
              QStringLiteral("\"/home/pupil/my \\\\\"books\\\\\" \\\\$5 100%% a\\\\\\\\b/KorvanaMain\""));
    EXPECT_EQ(map.value(QStringLiteral("Path")), QStringLiteral("/home/pupil/my \"books\" $5 100% a\\\\b"));
    // A line break in a name cannot add a line of its own.
    EXPECT_EQ(launcherText({QStringLiteral("a\nExec=evil"), QStringLiteral("/x"), QStringLiteral("/"), QString()})
                  .count(QStringLiteral("\nExec=")),
              1);
}

TEST(DesktopLauncher, InstalledBookStartsTheCommandWithItsFolder)
{
    LauncherEntry entry{QStringLiteral("小学英语点读"), QStringLiteral("/usr/bin/korvana"),
                        QStringLiteral("/usr/share/korvana/books/3 A"), QStringLiteral("korvana")};
    // Each argument is quoted and escaped on its own after the executable: "3 A$%" becomes "3
    // A\\$%%".
    entry.arguments = {QStringLiteral("--book"), QStringLiteral("/usr/share/korvana/books/3 A$%")};
    entry.fileName = QStringLiteral("korvana-3 A.desktop");
    const auto map = entries(launcherText(entry));
    EXPECT_EQ(map.value(QStringLiteral("Exec")),
              QStringLiteral("\"/usr/bin/korvana\" \"--book\" \"/usr/share/korvana/books/3 A\\\\$%%\""));
    EXPECT_EQ(map.value(QStringLiteral("Icon")), QStringLiteral("korvana"));
    // An explicit fileName is used as the launcher's file name as it stands, space included.
    EXPECT_EQ(launcherFileName(entry), QStringLiteral("korvana-3 A.desktop"));
}

TEST(DesktopLauncher, WrittenExecutableIntoAMissingFolderAndReplacedWhenPresent)
{
    korvana::test::TestFolder folder;
    const QString desktop = folder.file(QStringLiteral("home/Desktop"));
    const LauncherEntry entry = sample(folder.path());
    // The "home/Desktop" folders do not exist yet; writeLauncher creates them.
    ASSERT_TRUE(writeLauncher(desktop, entry));
    const QString path = desktop + QStringLiteral("/KorvanaMain.desktop");
    EXPECT_EQ(readAll(path), launcherText(entry));
    // Owner execute and read-for-others are both required on the written file.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ExeOwner);
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOther);

    // An old launcher (even a read-only one) is replaced whole.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    LauncherEntry moved = entry;
    moved.folder = folder.file(QStringLiteral("moved"));
    ASSERT_TRUE(writeLauncher(desktop, moved));
    EXPECT_EQ(readAll(path), launcherText(moved));
    // Hidden files are listed as well, so any leftover temporary file written beside the launcher
    // would fail this check.
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("KorvanaMain.desktop")});
}

TEST(DesktopLauncher, AFileInTheFolderPlaceFails)
{
    korvana::test::TestFolder folder;
    const QString desktop = folder.file(QStringLiteral("Desktop"));
    // A plain file sits where the desktop folder should go, so the folder cannot be created.
    QFile blocker(desktop);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(writeLauncher(desktop, sample(folder.path())));
    // An empty folder path fails too, instead of writing somewhere else.
    EXPECT_FALSE(writeLauncher(QString(), sample(folder.path())));
}

TEST(DesktopLauncher, TheProgramIconIsADrawingQtCanShow)
{
    // The launcher names the drawing installed beside the executable; the window icon is the
    // same file, which needs Qt's SVG image and icon plugins at run time.
    EXPECT_TRUE(QSvgRenderer(korvana::test::builtPath(KORVANA_ICON_SVG)).isValid());
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("svg"));
    const QIcon icon(korvana::test::builtPath(KORVANA_ICON_SVG));
    const QImage shown = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(64, 64));
    // The centre pixel must not be fully transparent, which shows the drawing actually painted.
    EXPECT_GT(qAlpha(shown.pixel(32, 32)), 0);
}

class LauncherButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded with no reader, page area or button, and with an empty picture, since only the
        // launcher button is used.
        panel.Form_Load(nullptr, nullptr, nullptr, QPixmap());
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    void clickButton()
    {
        QWidget *b = panel.cmdKuaiJieFangShi;
        QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {}, b->mapTo(&panel, b->rect().center()));
    }

    korvana::test::TestFolder folder;
    frmPeiZhi panel;
    QList<mdlMegBox::Request> asked;
    // Every message box request is recorded and answered with 0 at once, so no dialog waits for a
    // click.
    mdlMegBox::ScopedResponder responder{[this](const mdlMegBox::Request &r) {
        asked.append(r);
        return qint16(0);
    }};
};

TEST_F(LauncherButton, PutsTheLauncherOnTheDesktopAndInTheMenuThenConfirms)
{
    const QString desktop = folder.file(QStringLiteral("Desktop"));
    const QString menu = folder.file(QStringLiteral("share/applications"));
    // The desktop and menu folders come from these functions, so the launcher is written inside
    // the temporary folder. Neither folder exists beforehand.
    panel.setLauncherFolders([&] { return desktop; }, [&] { return menu; });
    clickButton();
    const QString expected = launcherText(programLauncher(QStringLiteral("小学英语点读")));
    EXPECT_EQ(readAll(desktop + QStringLiteral("/KorvanaMain.desktop")), expected);
    EXPECT_EQ(readAll(menu + QStringLiteral("/KorvanaMain.desktop")), expected);
    // The program launcher's working folder is the program folder, in cleaned form.
    EXPECT_EQ(entries(expected).value(QStringLiteral("Path")), QDir::cleanPath(folder.path()));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, QStringLiteral("已经在桌面建立好了快捷方式。"));
    EXPECT_EQ(asked[0].buttons, QStringLiteral("^确定&@0#"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("KorvanaMain"));
    EXPECT_TRUE(panel.cmdKuaiJieFangShi->isEnabled());

    // Again, with a launcher present: it is replaced and confirmed again.
    QFile old(desktop + QStringLiteral("/KorvanaMain.desktop"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("[Desktop Entry]\nExec=/somewhere/else\n");
    old.close();
    clickButton();
    EXPECT_EQ(readAll(desktop + QStringLiteral("/KorvanaMain.desktop")), expected);
    EXPECT_EQ(asked.size(), 2);
}

// The desktop path is a file, so every attempt fails. The function is called once per attempt, 10
// times in all, and no message is shown, even though the button stays usable.
TEST_F(LauncherButton, TenFailedAttemptsShowNothing)
{
    const QString desktop = folder.file(QStringLiteral("Desktop"));
    QFile blocker(desktop);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    int attempts = 0;
    panel.setLauncherFolders(
        [&] {
            ++attempts;
            return desktop;
        },
        [] { return QString(); });
    clickButton();
    EXPECT_EQ(attempts, 10);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(panel.cmdKuaiJieFangShi->isEnabled());
}

} // namespace
