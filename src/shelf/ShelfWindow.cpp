/*
 * Shows the books as a scrolling grid of cover buttons and returns the one the pupil picks.
 * findBooks supplies the books on every refresh, so covers are rebuilt from scratch after each
 * added folder. A working cover's click records it as the last book and accepts the dialog with
 * m_chosen set. The add button asks m_chooser for a folder, which must load before ShelfMemory
 * stores it.
 */
#include "shelf/ShelfWindow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvana::shelf {
namespace {

constexpr int kColumns = 4;                 // covers a row
constexpr QSize kCoverSize(240, 240);       // the box a cover fits in, logical pixels: a child's easy target
constexpr int kNamePointSize = 16;          // the name under a cover

// A greyed, lighter copy of a cover, or a blank page when there is none.
QPixmap coverPixmap(const ShelfBook &book, qreal ratio)
{
    // Device pixels are the logical box times the screen ratio: 240×240 at ratio 2 gives 480×480,
    // the width BookShelf keeps.
    const QSize device = kCoverSize * ratio;
    // A book with no cover gets a grey page of the full box size.
    QImage image = book.cover.isNull() ? QImage(device, QImage::Format_RGB32) : book.cover;
    if (book.cover.isNull())
        image.fill(QColor(0xe0, 0xe0, 0xe0));
    // KeepAspectRatio fits a 480×640 cover into 480×480 as 360×480.
    QPixmap pixmap = QPixmap::fromImage(image.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // With the ratio set, the pixmap is drawn at its logical 240-pixel size and stays sharp.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

ShelfWindow::ShelfWindow(std::function<QList<ShelfBook>()> findBooks, ShelfMemory memory, QWidget *parent)
    : QDialog(parent), m_findBooks(std::move(findBooks)), m_memory(std::move(memory))
{
    setWindowTitle(QStringLiteral("书架"));
    // The chooser is a member, so the add button calls whatever chooser is set. An empty chooser,
    // like a cancelled dialog, yields no folder.
    m_chooser = [](QWidget *owner) {
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("选择书本的文件夹"));
    };
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("请选择一本书"), this);
    QFont big = title->font();
    big.setPointSize(20);
    title->setFont(big);
    layout->addWidget(title);

    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto *page = new QWidget(area);
    m_grid = new QGridLayout(page);
    m_grid->setSpacing(24);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop); // the first book where reading starts
    area->setWidget(page);
    layout->addWidget(area, 1);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(m_message);

    m_add = new QPushButton(QStringLiteral("添加书本…"), this);
    QFont addFont = m_add->font();
    addFont.setPointSize(14);
    m_add->setFont(addFont);
    connect(m_add, &QPushButton::clicked, this, [this] {
        const QString folder = m_chooser ? m_chooser(this) : QString();
        if (!folder.isEmpty())
            addFolder(folder);
    });
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    // Called last, once m_grid and m_message exist, because refresh fills the grid.
    refresh();
}

void ShelfWindow::addFolder(const QString &folder)
{
    // The folder is examined before it is remembered, so one that does not open is never stored.
    // The message shows the native path and the reason.
    const ShelfBook book = examineBook(folder);
    if (!book.problem.isEmpty()) {
        m_message->setText(QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(folder), book.problem));
        return;
    }
    // Fails without a config file or when it cannot be written. The shelf is then left unchanged.
    if (!m_memory.addFolder(folder)) {
        m_message->setText(QStringLiteral("这个文件夹记不下来（没有主文件夹，或者设置文件不能写入）。"));
        return;
    }
    m_message->clear();
    refresh();
}

void ShelfWindow::refresh()
{
    // The old buttons are deleted first, so grid positions count from 0 again.
    qDeleteAll(m_covers);
    m_covers.clear();
    // Every refresh examines all books again through the callback.
    const QList<ShelfBook> books = m_findBooks();
    const QString last = m_memory.lastBook();
    const qreal ratio = devicePixelRatioF();
    QToolButton *focus = nullptr;
    for (const ShelfBook &book : books) {
        auto *button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(kCoverSize);
        button->setIcon(QIcon(coverPixmap(book, ratio)));
        QFont font = button->font();
        font.setPointSize(kNamePointSize);
        button->setFont(font);
        button->setAutoRaise(true);
        if (book.problem.isEmpty()) {
            button->setText(book.name);
            button->setToolTip(QDir::toNativeSeparators(book.folder));
            connect(button, &QToolButton::clicked, this, [this, folder = book.folder] { choose(folder); });
            // Focus goes to the first working book unless the last-opened one turns up later. For
            // books A, B(last), C it ends on B.
            if (book.folder == last || !focus)
                focus = button;
        } else {
            // A book that does not open says why and stays out of the way of the others.
            button->setText(book.name + QLatin1Char('\n') + book.problem);
            button->setToolTip(QDir::toNativeSeparators(book.folder) + QLatin1Char('\n') + book.problem);
            button->setEnabled(false);
        }
        // For a broken book the accessible name carries the problem text as well.
        button->setAccessibleName(button->text());
        // Index 5 with four columns lands in row 1, column 1.
        const int index = static_cast<int>(m_covers.size());
        m_grid->addWidget(button, index / kColumns, index % kColumns);
        m_covers << button;
    }
    if (focus)
        focus->setFocus();
}

void ShelfWindow::choose(const QString &folder)
{
    m_chosen = folder;
    // Stored before accepting, so the next shelf focuses this book.
    m_memory.setLastBook(folder);
    accept();
}

} // namespace korvana::shelf
