#pragma once
// The page-turn effect the pupil chooses with the three effect pictures (imgDongHua, members
// 1..3): at most one is chosen, shown with the picture and tag of imgDongHuaXuanZe, the
// others with those of imgDongHuaMeiXuan. The choice is stored at once under donghua1..3
// ("1" for the chosen member, "0" for the others) and read back at start-up.

#include <QObject>

namespace korvana::reader {

struct ReaderControls;

class EffectChoice : public QObject
{
    Q_OBJECT
public:
    // Listens to the clicks on the effect pictures.
    explicit EffectChoice(const ReaderControls &controls, QObject *parent = nullptr);

    // Start-up: the first member whose key reads 1 is chosen (member 2 when nothing is stored).
    void load();
    // imgDongHua_Click: chooses member 1..3, or leaves none chosen when it was the chosen one;
    // the three keys are written.
    void click(int member);
    // DongHuaXuHao: the chosen member, 0 for none.
    int chosen() const;

private:
    void show(int member, bool chosen);

    const ReaderControls &m_controls; // the effect pictures and their two templates
};

} // namespace korvana::reader
