#pragma once
// The reader's globals that other windows read: the key of the page shown. The loaded
// audio's key and the current stretch live with the audio engine (modBass::state()).

#include <QString>

namespace korvana::reader {

// 书页号 of the page shown.
QString &DangQianShuYeHao();

// Asks the platform to give back memory the process no longer uses.
void TrimWorkingSet();

// The program's title, shown in the reader's caption and on its message boxes.
inline const QString kProgramTitle = QStringLiteral("小学英语点读");

} // namespace korvana::reader
