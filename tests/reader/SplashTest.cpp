#include "BuiltPath.h"
#include "BookFixture.h"
#include "JetWriter.h"
#include "ScopedEnv.h"
#include "TestFolder.h"
#include "content/mdlDataBase.h"
#include "content/mdlDesA.h"
#include "content/mdlIniFile.h"
#include "reader/StartupRules.h"
#include "reader/frmSplash.h"
#include "records/StudyRecords.h"
#include "ui/PlatformServices.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>

using korvana::StartupEnvironment;
using Outcome = frmSplash::Outcome;

namespace {

class Startup : public ::testing::Test
{
protected:
    Startup()
    {
        korvana::setClock(&clock);
        tmpdir.set("TMPDIR", QFile::encodeName(temp.path()));
        korvana::ui::setPlatformNoticeResponder([this](const korvana::ui::Notice &n) { notices.push_back(n); });
        korvana::ui::setUrlOpener([this](const QString &url) { urls << url; });
        env.lockFilePath = folder.file(QStringLiteral("instance.lock"));
        env.secondAttemptFolder = second.path();
        env.freeSpaceMb = [this](const QString &) { return freeMb; };
        env.revealPauseMs = 0;
    }
    ~Startup() override
    {
        korvana::setClock(nullptr);
        korvana::ui::setPlatformNoticeResponder({});
        korvana::ui::setUrlOpener({});
        korvana::startup::releaseInstanceLock();
        // The loaded book's file is held for the life of the process; the next test
        // starts without it.
        korvana::startup::contentFile().close();
        mdlDataBase::resetBook();
    }

    // A one-page book, protected with the given key, as korvana.dat; a picture of 400 KB
    // makes it large enough that its protection enciphers regions of it.
    void writeBook(const QString &keyHex = mdlDesA::TextToHex(mdlDesA::ContentKeyText()), bool largePicture = false)
    {
        const QString plain = folder.file(QStringLiteral("plain.db"));
        korvana::test::PageRow page;
        if (largePicture)
            page.picture = QByteArray(400'000, 'p');
        page.key = QStringLiteral("p1");
        page.firstPage = 1;
        page.lastPage = 1;
        ASSERT_TRUE(korvana::test::writeContentDatabase(plain, {page}, {}, {}));
        mdlDesA::CipherFile(plain, keyHex, 1, 1, folder.file(QStringLiteral("korvana.dat")));
        QFile::remove(plain);
    }
    void writeNoise(qint64 size)
    {
        ASSERT_TRUE(korvana::test::writeFile(folder.file(QStringLiteral("korvana.dat")), korvana::test::randomBytes(size, 7)));
    }
    QStringList leftovers() const
    {
        return QDir(temp.path()).entryList(QDir::Files) + QDir(second.path()).entryList(QDir::Files);
    }

    korvana::test::ScopedEnv tmpdir; // the temporary folder the first load attempt uses
    korvana::test::TestFolder folder;
    QTemporaryDir temp;
    QTemporaryDir second;
    korvana::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(8, 0, 0))};
    StartupEnvironment env;
    qint64 freeMb = 100000;
    std::vector<korvana::ui::Notice> notices;
    QStringList urls;
};

} // namespace

TEST_F(Startup, LoadsTheBookHoldsTheFileAndFixesTheDay)
{
    writeBook();
    frmSplash splash(env);
    EXPECT_EQ(splash.Form_Load(), Outcome::Loaded);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.lblQiDong->text(), QStringLiteral("····"));
    EXPECT_TRUE(splash.contentFile().isOpen());
    EXPECT_EQ(mdlDataBase::rsShuYe().recordCount(), 1);
    EXPECT_EQ(mdlFileBinText::StudyDay(), QStringLiteral("2024_03_15"));
    EXPECT_EQ(BanBenHao(), QStringLiteral("1.0.00"));
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

TEST_F(Startup, SecondAttemptWhenTheTemporaryFolderFails)
{
    writeBook();
    tmpdir.set("TMPDIR", QFile::encodeName(temp.filePath(QStringLiteral("does/not/exist"))));
    frmSplash splash(env);
    EXPECT_EQ(splash.Form_Load(), Outcome::Loaded);
    EXPECT_EQ(mdlDataBase::rsShuYe().recordCount(), 1);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

// The book is read in place: it opens with neither temporary folder usable, so nothing
// deciphered can have been written.
TEST_F(Startup, TheBookOpensWithNoFolderToWriteADecipheredCopyInto)
{
    writeBook(mdlDesA::TextToHex(mdlDesA::ContentKeyText()), true);
    tmpdir.set("TMPDIR", QFile::encodeName(temp.filePath(QStringLiteral("does/not/exist"))));
    env.secondAttemptFolder = second.filePath(QStringLiteral("does/not/exist"));
    frmSplash splash(env);
    EXPECT_EQ(splash.Form_Load(), Outcome::Loaded);
    EXPECT_EQ(splash.lblQiDong->text(), QStringLiteral("····"));
    EXPECT_EQ(mdlDataBase::rsShuYe().recordCount(), 1);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
    // Nothing beside the book either (no journal of it).
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("korvana.dat*")}, QDir::Files),
              QStringList{QStringLiteral("korvana.dat")});
}

TEST_F(Startup, MissingContentFileEndsWithANotice)
{
    frmSplash splash(env);
    EXPECT_EQ(splash.Form_Load(), Outcome::MissingContent);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].text.contains(QLatin1String("korvana.dat")));
    EXPECT_TRUE(urls.isEmpty());
}

TEST_F(Startup, DamagedOrWronglyKeyedContentShowsTheKnownErrorAndOpensTheRepairPage)
{
    enum class Damage { Noise, WrongKey, Truncated };
    for (const Damage damage : {Damage::Noise, Damage::WrongKey, Damage::Truncated}) {
        SCOPED_TRACE(static_cast<int>(damage));
        notices.clear();
        urls.clear();
        switch (damage) {
        case Damage::Noise:
            writeNoise(100'000);
            break;
        case Damage::WrongKey:
            // The repair page opens only once an address is set (from here on).
            mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("xiufuwangzhi"),
                                       QStringLiteral("https://example.org/xiufu/"));
            writeBook(QStringLiteral("00112233445566778899AABBCCDDEEFF"));
            break;
        case Damage::Truncated: {
            writeBook();
            QFile book(folder.file(QStringLiteral("korvana.dat")));
            ASSERT_TRUE(book.resize(book.size() / 3));
            break;
        }
        }
        korvana::startup::releaseInstanceLock();
        frmSplash splash(env);
        EXPECT_EQ(splash.Form_Load(), Outcome::Damaged);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].title, QStringLiteral("这是一个已知的系统错误"));
        const QStringList lines = notices[0].text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3);
        // The reason the load failed, not whatever a later call left behind.
        EXPECT_TRUE(lines[1].size() > 2 && !lines[1].contains(QLatin1String("No such file"))) << lines[1].toStdString();
        EXPECT_EQ(urls, damage == Damage::Noise ? QStringList{}
                                                : QStringList{QStringLiteral("https://example.org/xiufu/")});
        EXPECT_FALSE(splash.contentFile().isOpen());
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
    }
}

TEST_F(Startup, TooLittleDiskSpaceIsNamedWithTheSpaceNeeded)
{
    // 50 MB needs 200 MB; with 150 MB free the disk notice comes instead of the error.
    writeNoise(50 * 1024 * 1024);
    freeMb = 150;
    frmSplash splash(env);
    EXPECT_EQ(splash.Form_Load(), Outcome::NoDiskSpace);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, QStringLiteral("清理垃圾"));
    EXPECT_TRUE(notices[0].text.endsWith(QStringLiteral("盘空间不足200兆，请清理！"))) << notices[0].text.toStdString();
    EXPECT_TRUE(urls.isEmpty());

    // A file under about 16.7 MB needs nothing, so even a full disk gives the error notice.
    korvana::startup::releaseInstanceLock();
    notices.clear();
    writeNoise(16 * 1024 * 1024);
    freeMb = 0;
    frmSplash small(env);
    EXPECT_EQ(small.Form_Load(), Outcome::Damaged);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, QStringLiteral("这是一个已知的系统错误"));
}

TEST_F(Startup, ASecondInstanceEndsAndTellsThePupil)
{
    writeBook();
    QLockFile running(env.lockFilePath);
    ASSERT_TRUE(running.tryLock(0));
    frmSplash splash(env);
    EXPECT_EQ(splash.Form_Load(), Outcome::SecondInstance);
    EXPECT_FALSE(splash.isVisible());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, korvana::startup::kAlreadyRunningNotice);
    EXPECT_FALSE(mdlDataBase::rsShuYe().isOpen());
}

TEST_F(Startup, ALockLeftOrPlantedByAnythingButARunningCopyDoesNotStopTheProgram)
{
    writeBook();
    // A live process that is not this program (its name is in the lock), one that has
    // ended, and text that is no lock at all.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted(5000));
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished(5000));
    const QByteArray host = QSysInfo::machineHostName().toLocal8Bit();
    const struct
    {
        const char *name;
        QByteArray text;
    } rows[] = {
        {"another program", QByteArray::number(other.processId()) + "\nsleep\n" + host + "\n"},
        {"an ended process", QByteArray::number(ended.processId()) + "\nKorvanaMain\n" + host + "\n"},
        {"no lock", "not a lock"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(korvana::test::writeFile(env.lockFilePath, r.text));
        frmSplash splash(env);
        EXPECT_EQ(splash.Form_Load(), Outcome::Loaded);
        EXPECT_TRUE(notices.empty());
        korvana::startup::releaseInstanceLock();
        korvana::startup::contentFile().close();
        mdlDataBase::resetBook();
    }
    other.kill();
    other.waitForFinished(5000);
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The real program, copied into a test's program folder so that it finds the book there,
// started without a display.
class ProgramProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = folder.file(QStringLiteral("KorvanaMain"));
        ASSERT_TRUE(QFile::copy(korvana::test::builtPath(KORVANA_MAIN_EXE), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeUser);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TMPDIR"), tmp.path());
        // A runtime folder of the test's own, where the program keeps its lock.
        ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("runtime")));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        process.setProcessEnvironment(e);
    }
    QString runtime() const { return QDir(tmp.path()).filePath(QStringLiteral("runtime")); }
    QString lockFile() const { return QDir(runtime()).filePath(QStringLiteral("KorvanaMain.lock")); }
    void writeBook()
    {
        korvana::test::PageRow page;
        page.key = QStringLiteral("p1");
        page.firstPage = 1;
        page.lastPage = 1;
        const QString plain = folder.file(QStringLiteral("plain.db"));
        ASSERT_TRUE(korvana::test::writeContentDatabase(plain, {page}, {}, {}));
        mdlDesA::CipherFile(plain, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 1, 1, folder.file(QStringLiteral("korvana.dat")));
        QFile::remove(plain);
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void start()
    {
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Whether the process has a handler of its own for the signal: its bit in the mask of
    // caught signals the kernel shows in /proc.
    static bool catchesSignal(qint64 pid, int signalNumber)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1U;
        }
        return false;
    }
    // Sends the signal until the program ends (a notice may still be on its way when the
    // first one arrives); the program's handlers are in place once it holds its lock.
    void endWith(int signalNumber)
    {
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(lockFile()); }, 20000)) << "the program never started";
        QDeadlineTimer deadline(20000);
        while (!process.waitForFinished(300)) {
            ASSERT_FALSE(deadline.hasExpired()) << "the program did not end";
            ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        }
    }
    QString diaryToday() const
    {
        return mdlFileBinText::ReadDayRecords(QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".txt"));
    }

    korvana::test::TestFolder folder;
    QTemporaryDir tmp;
    QString program;
    QProcess process;
};

TEST_F(ProgramProcess, AFailedStartEndsWithANonZeroStatus)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged book" : "no book");
        if (damaged) {
            ASSERT_TRUE(korvana::test::writeFile(folder.file(QStringLiteral("korvana.dat")), QByteArray(50'000, 'x')));
        }
        start();
        endWith(SIGTERM);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
    }
}

TEST_F(ProgramProcess, TheProgramStartedTwiceLeavesTheFirstRunningAndTheSecondEnds)
{
    writeBook();
    const int sessionsBefore = static_cast<int>(diaryToday().count(QStringLiteral("开始学习")));
    start();
    ASSERT_TRUE(waitUntil([&] { return diaryToday().count(QStringLiteral("开始学习")) > sessionsBefore; }, 30000));
    // The lock is in the runtime folder, not in the shared temporary one.
    EXPECT_TRUE(QFile::exists(lockFile()));
    EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty());

    QProcess second;
    second.setProcessEnvironment(process.processEnvironment());
    second.start(program, {});
    ASSERT_TRUE(second.waitForStarted(10000));
    // The second one waits on its notice to the pupil; an end asked for closes it. Until its
    // handler is in place a termination signal would end it by the default action, as a
    // crash, so the first is sent only once it catches them.
    ASSERT_TRUE(waitUntil([&] { return catchesSignal(second.processId(), SIGTERM); }, 20000))
        << "the second program never set up its handlers";
    QDeadlineTimer deadline(20000);
    while (!second.waitForFinished(300)) {
        ASSERT_FALSE(deadline.hasExpired()) << "the second program did not end";
        ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // It never began a session, and the first runs on.
    EXPECT_EQ(diaryToday().count(QStringLiteral("开始学习")), sessionsBefore + 1);
    EXPECT_EQ(process.state(), QProcess::Running);
    endWith(SIGTERM);
}

TEST_F(ProgramProcess, TerminationSignalsEndTheSessionAsAProgramClose)
{
    writeBook();

    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        QFile::remove(folder.file(QStringLiteral("KorvanaMain.ini")));
        const int sessionsBefore = static_cast<int>(diaryToday().count(QStringLiteral("结束学习")));
        start();
        // The session has begun once its first diary line is written.
        ASSERT_TRUE(waitUntil(
            [&] { return diaryToday().count(QStringLiteral("开始学习")) > sessionsBefore; }, 30000));
        endWith(signalNumber);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(diaryToday().count(QStringLiteral("结束学习")), sessionsBefore + 1);
        EXPECT_EQ(mdlIniFile::ReadIniInt(QStringLiteral("shuye"), QStringLiteral("yeshu"), -1), 1);
        EXPECT_EQ(mdlIniFile::ReadIniString(QStringLiteral("shuye"), QStringLiteral("tiaoye"), QStringLiteral("unset")),
                  QStringLiteral("2"));
    }
}

// Books made for the Windows program: a Jet 4.0 book under the program's key loads like ours;
// one under another key, of an older or newer Access, or of another shape, ends in the
// damaged-data notice with its reason, and no deciphered copy is left behind.
TEST_F(Startup, JetBooksLoadOrNameTheirFaultInTheNotice)
{
    using namespace korvana::test;
    struct Case
    {
        const char *what;
        QString keyText;
        std::function<void(std::vector<JetTable> &, JetOptions &)> change;
        QString reason; // empty: the book loads
    };
    const std::vector<Case> cases = {
        {"a Jet book under our key", mdlDesA::ContentKeyText(), [](auto &, auto &) {}, {}},
        {"a Jet book under another key", QStringLiteral("maker key 2026"), [](auto &, auto &) {}, "another key"},
        {"a Jet 3.0 book", mdlDesA::ContentKeyText(), [](auto &, JetOptions &o) { o.version = 0; }, "Jet 3.0"},
        {"an Access 2007 book", mdlDesA::ContentKeyText(), [](auto &, JetOptions &o) { o.signature = "Standard ACE DB"; },
         "Access 2007"},
        {"a Jet book without its audio table", mdlDesA::ContentKeyText(), [](auto &t, auto &) { t.pop_back(); },
         "the table 单元音频 is missing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        mdlDataBase::resetBook();
        korvana::startup::contentFile().close();
        JetTable pages = jetPagesTable(), items = jetItemsTable(), audio = jetUnitAudioTable();
        // Big enough that the protection enciphers it (a file under 320,000 bytes stays plain).
        pages.rows.push_back({"p1", 1, QByteArray(400000, 'p'), QVariant(), QVariant(), 1, 1, 0, 0, 9000, 12000});
        std::vector<JetTable> tables = {pages, items, audio};
        JetOptions options = jetBookOptions(true);
        c.change(tables, options);
        const QString plain = folder.file(QStringLiteral("book.mdb"));
        ASSERT_TRUE(writeJetDatabase(plain, tables, options));
        if (options.version == 1 && options.signature == "Standard Jet DB") {
            ASSERT_TRUE(mdbToolsTables(plain).contains(QStringLiteral("书页")));
        }
        const QString dat = folder.file(QStringLiteral("korvana.dat"));
        QFile::remove(dat);
        mdlDesA::CipherFile(plain, mdlDesA::TextToHex(c.keyText), 1, mdlDesA::kContentSizeFactor, dat);
        QFile::remove(plain);

        korvana::startup::releaseInstanceLock();
        frmSplash splash(env);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(splash.Form_Load(), Outcome::Loaded);
            EXPECT_EQ(splash.lblQiDong->text(), QStringLiteral("····"));
            EXPECT_EQ(mdlDataBase::rsShuYe().recordCount(), 1);
            EXPECT_TRUE(notices.empty());
        } else {
            EXPECT_EQ(splash.Form_Load(), Outcome::Damaged);
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].title, QStringLiteral("这是一个已知的系统错误"));
            EXPECT_TRUE(notices[0].text.section(QLatin1Char('\n'), 1, 1).contains(c.reason)) << notices[0].text.toStdString();
            EXPECT_FALSE(mdlDataBase::rsShuYe().isOpen());
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
    }
}
