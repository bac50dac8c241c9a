// The book manifest of korvana-book build as arbitrary JSON text: it is refused with
// messages or accepted, and an accepted manifest satisfies the checks the build relies on.
#include "FuzzSupport.h"

#include "authoring/BookManifest.h"

#include <QGuiApplication>

using namespace korvana::fuzz;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    quietQt();
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = scratchFile(QStringLiteral("book.json"), bytesOf(data, size));
    korvana::book::Manifest manifest;
    QStringList errors;
    const bool ok = korvana::book::readManifest(path, manifest, errors);
    require(ok == errors.isEmpty(), "a manifest is accepted exactly when it has no error");
    if (ok) {
        require(!manifest.pages.empty(), "an accepted book has a page");
        for (const auto &item : manifest.items)
            require(item.values.size() == korvana::book::itemFields().size(), "an item has every field");
    }
    return 0;
}
