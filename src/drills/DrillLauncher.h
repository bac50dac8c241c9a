#pragma once
// Opens the two drills from the reader's buttons 单词 (cmdDanCi) and 排序 (cmdTiGao). Each
// drill window is made on its first opening and kept, so its state lives as long as the
// reader; the launcher is a child of the reader and deletes the windows with it.

#include <QObject>

#include <memory>

class frmDanCi;
class frmPaiXu;
class frmXiaoXueEn;

namespace korvana::drills {

class DrillLauncher : public QObject
{
    Q_OBJECT
public:
    // Connects the reader's two buttons.
    explicit DrillLauncher(frmXiaoXueEn &reader);
    ~DrillLauncher() override;

    // cmdDanCi_Click and cmdTiGao_Click.
    frmDanCi *openWordDrill();
    frmPaiXu *openSentenceDrill();

    // The windows made so far, or nullptr.
    frmDanCi *wordDrill() const { return m_wordDrill.get(); }
    frmPaiXu *sentenceDrill() const { return m_sentenceDrill.get(); }

private:
    frmXiaoXueEn &m_reader;                     // the reader that opens the drills
    std::unique_ptr<frmDanCi> m_wordDrill;      // frmDanCi, made on first use
    std::unique_ptr<frmPaiXu> m_sentenceDrill;  // frmPaiXu, made on first use
};

} // namespace korvana::drills
