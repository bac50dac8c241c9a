// The message box's button string ("^确定&^取消&@0#") as arbitrary text: parsed, and the
// buttons made and the default chosen as the box does.
#include "FuzzSupport.h"

#include "ui/frmMsgBox.h"
#include "ui/mdlMegBox.h"

#include <QApplication>

using namespace korvana::fuzz;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    quietQt();
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString buttons = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const mdlMegBox::ButtonSpec spec = mdlMegBox::ParseButtonSpec(buttons);
    const int def = spec.defaultButton();
    if (spec.captions.isEmpty())
        require(def == -1, "no captions, no default");
    else
        require(def >= 0 && def < spec.captions.size(), "the default is one of the buttons");
    // The box itself, for button rows a screen could show.
    if (spec.captions.size() <= 40) {
        frmMsgBox box;
        const int last = box.CreateButtons(spec.captions);
        require(last == std::max<int>(1, static_cast<int>(spec.captions.size())) - 1, "one button per caption");
        box.SetDefaultButton(spec.captions.isEmpty() ? 0 : def);
        require(box.ButtonLeftsTwips().size() == last + 1, "every button is placed");
    }
    return 0;
}
