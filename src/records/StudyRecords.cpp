#include "records/StudyRecords.h"

#include "content/CodePage936.h"
#include "content/FileBinText.h"
#include "content/BookFiles.h"
#include "content/ProgramEnv.h"
#include "content/clsDesA.h"
#include "content/mdlDesA.h"

#include <QDir>
#include <QFile>

namespace mdlFileBinText {
namespace {

QString g_studyDay;

const QString kSeparator = QStringLiteral("[]");
const QString kCrLf = QStringLiteral("\r\n");

// Deciphers the lines of one day: the key is derived and set once, and each line goes
// from hexadecimal to plain text without the round trips of the general helpers. Results
// are those of CipherHex under the day key; no state is shared, so a worker thread may read.
class DayDecipher
{
public:
    explicit DayDecipher(const QString &day)
    {
        // The day key: the day's bytes enciphered under themselves.
        const QString dayHex = mdlDesA::TextToHex(day);
        QByteArray key;
        mdlDesA::HexToBytes(key, mdlDesA::CipherHex(1, dayHex, dayHex, 0));
        key = key.left(16);
        key.append(16 - key.size(), '\0');
        m_cipher.SetCipherKey(key, 128);
    }

    QString line(const QString &hex)
    {
        if (hex.isEmpty() || !mdlDesA::HexToBytes(m_input, hex))
            return {};
        if (m_cipher.ArrayDecrypt(m_output, m_input, 0) != 0)
            return {};
        // Trailing zero fill goes, unless nothing else is left (then the zeros stay).
        qsizetype end = m_output.size();
        while (end > 0 && m_output.at(end - 1) == '\0')
            --end;
        if (end > 0)
            m_output.truncate(end);
        return korvana::cp936::decode(m_output);
    }

private:
    clsDesA m_cipher;    // AES under the day key
    QByteArray m_input;  // the line's ciphertext bytes
    QByteArray m_output; // the line's plain bytes
};

} // namespace

QString StudyDay()
{
    if (g_studyDay.isEmpty())
        FixStudyDay();
    return g_studyDay;
}

void FixStudyDay()
{
    g_studyDay = korvana::clock().now().date().toString(QStringLiteral("yyyy_MM_dd"));
}

void WriteStudyRecord(const QString &text)
{
    const korvana::BookFiles files = korvana::bookFiles();
    const QString folder = files.diaryFolder();
    // A book whose pupil's files have no place keeps no diary (never one in its folder).
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString info = QDir(folder).filePath(kInfoFileName);
    WriteTextFile(info, kInfoText);
    const QString fileName = StudyDay() + QStringLiteral(".txt");
    const QString target = QFile::exists(info) ? QDir(folder).filePath(fileName) : QDir(files.diaryParent()).filePath(fileName);

    QString plain = QStringLiteral("◆") + korvana::clock().now().time().toString(QStringLiteral("HH:mm:ss"))
                    + QLatin1Char(' ') + text;
    plain += kSeparator + RecordChecksum(plain);
    const QString line = mdlDesA::CipherHex(1, mdlDesA::DeriveKeyHex(StudyDay()), mdlDesA::TextToHex(plain), 0);
    AppendTextFile(target, line + kCrLf);
}

QString ReadDayRecords(const QString &fileName)
{
    const korvana::BookFiles files = korvana::bookFiles();
    if (files.diaryFolder().isEmpty())
        return kNoRecords;
    QString path = QDir(files.diaryFolder()).filePath(fileName);
    if (!QFile::exists(path))
        path = QDir(files.diaryParent()).filePath(fileName);
    if (!QFile::exists(path))
        return kNoRecords;
    return ReadDayRecordsFromFile(path, fileName.left(10));
}

QString ReadDayRecordsFromFile(const QString &path, const QString &day)
{
    if (!QFile::exists(path))
        return kNoRecords;
    const QStringList lines = ReadTextFile(path).split(kCrLf);
    DayDecipher decipher(day);
    QString out;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        if (line.isEmpty())
            continue;
        out += QString::number(n).rightJustified(5, QLatin1Char(' ')) + QLatin1Char(' ');
        const QStringList pieces = decipher.line(line).split(kSeparator);
        if (pieces.size() == 2 && pieces.at(1) == RecordChecksum(pieces.at(0)))
            out += pieces.at(0);
        else
            out += kTamperedLine;
        out += kCrLf;
    }
    return out;
}

QString RecordChecksum(const QString &text)
{
    const QByteArray bytes = korvana::cp936::encode(text);
    quint32 sum = 0; // wraps like a 32-bit signed sum, without overflow
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (korvana::cp936::isLeadByte(b) && i + 1 < bytes.size()) {
            const auto trail = static_cast<unsigned char>(bytes.at(++i));
            sum += static_cast<quint32>(static_cast<qint32>(static_cast<qint16>((b << 8) | trail)));
        } else {
            sum += b;
        }
    }
    return QString::number(static_cast<qint32>(sum));
}

} // namespace mdlFileBinText
