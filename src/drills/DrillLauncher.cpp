/*
 * Makes each drill window the first time the reader's matching button is clicked, and reopens that
 * same object after that. The launcher is a QObject child of the reader, and its unique pointers
 * own the two windows.
 */
#include "drills/DrillLauncher.h"

#include "drills/frmDanCi.h"
#include "drills/frmPaiXu.h"
#include "reader/ReaderControls.h"
#include "reader/frmXiaoXueEn.h"
#include "ui/PushButton.h"

namespace korvana::drills {

DrillLauncher::DrillLauncher(frmXiaoXueEn &reader) : QObject(&reader), m_reader(reader)
{
    setObjectName(QStringLiteral("drillLauncher"));
    connect(reader.controls().cmdDanCi, &QPushButton::clicked, this, &DrillLauncher::openWordDrill);
    connect(reader.controls().cmdTiGao, &QPushButton::clicked, this, &DrillLauncher::openSentenceDrill);
}

DrillLauncher::~DrillLauncher() = default;

frmDanCi *DrillLauncher::openWordDrill()
{
    // Only the first call constructs the window; later calls reopen it with its state as it was
    // left.
    if (!m_wordDrill)
        m_wordDrill = std::make_unique<frmDanCi>(&m_reader);
    m_wordDrill->open();
    return m_wordDrill.get();
}

frmPaiXu *DrillLauncher::openSentenceDrill()
{
    if (!m_sentenceDrill)
        m_sentenceDrill = std::make_unique<frmPaiXu>(&m_reader);
    m_sentenceDrill->open();
    return m_sentenceDrill.get();
}

} // namespace korvana::drills
