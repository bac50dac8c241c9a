/*
 * Shows a page's items as numbered lines in a list, with the selected item's fields in a form
 * below it, and turns what the user does into signals without changing the book itself. showItems
 * copies the items and the selection and refills both the list and the form; showFields fills the
 * form from the copy; fieldsEdited reads the form back into a copy of the selected item. m_filling
 * is raised while code fills the widgets, so the change signals that filling sets off are not
 * taken for user selections or edits. A reorder is only reported through moveRequested; the list
 * is shown again when showItems is next called.
 */
#include "ItemPanel.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvana::studio {

ItemPanel::ItemPanel(QWidget *parent)
    : QWidget(parent), m_list(new QListWidget(this))
{
    m_list->setObjectName(QStringLiteral("itemList"));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("点读区（拖动调整顺序）"), this));
    layout->addWidget(m_list, 1);
    m_form = buildForm();
    layout->addWidget(m_form);

    // Ignored while filling, since clear() and setCurrentRow() in showItems also change the row; a
    // row that is already the selection is not reported again.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row == m_selected)
            return;
        m_selected = row;
        showFields();
        emit itemSelected(row);
    });
    // A line dropped elsewhere in the list: the book's order changes, and the list is
    // shown again from the book, once the drop has finished with the list's lines.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int first, int, const QModelIndex &, int row) {
                if (m_filling)
                    return;
                // `row` is the row the moved line was dropped before, counted before the move.
                // Moving down lands one place earlier: first 1 dropped at row 4 gives to 3; moving
                // up keeps it: first 3 dropped at row 0 gives to 0.
                const int to = row > first ? row - 1 : row;
                // Queued, so the receiver, which refills this list, runs after the model's move
                // has returned rather than inside it.
                QMetaObject::invokeMethod(this, [this, first, to] { emit moveRequested(first, to); }, Qt::QueuedConnection);
            });
}

QWidget *ItemPanel::buildForm()
{
    auto *form = new QWidget(this);
    auto *fields = new QFormLayout(form);
    m_english = new QLineEdit(form);
    m_english->setObjectName(QStringLiteral("english"));
    m_chinese = new QLineEdit(form);
    m_chinese->setObjectName(QStringLiteral("chinese"));
    m_action = new QComboBox(form);
    m_action->addItems({authoring::kPlayAction, authoring::kJumpAction});
    m_jumpPage = new QSpinBox(form);
    m_jumpPage->setRange(0, 1000000);
    m_group = new QSpinBox(form);
    m_group->setRange(0, 1000000);
    // The minimum, 0, is shown as the special text, so group 0 reads as no group.
    m_group->setSpecialValueText(QStringLiteral("无"));
    m_category = new QComboBox(form);
    // Editable so any category can be typed; its currentTextChanged (connected below) reports on
    // each typed character, not at the end of editing.
    m_category->setEditable(true);
    // The empty first entry lets the category be left blank.
    m_category->addItems({QString(), QStringLiteral("单词")});
    m_unit = new QLineEdit(form);
    m_lesson = new QLineEdit(form);
    m_listening = new QComboBox(form);
    // The empty first entry lets the field be left blank.
    m_listening->addItems({QString(), QStringLiteral("可以选择"), QStringLiteral("歌曲")});
    m_start = new QDoubleSpinBox(form);
    m_end = new QDoubleSpinBox(form);
    // Both times are seconds with two decimals, from 0 to 1000000.
    for (QDoubleSpinBox *box : {m_start, m_end}) {
        box->setRange(0, 1000000);
        box->setDecimals(2);
        box->setSuffix(QStringLiteral(" 秒"));
    }
    fields->addRow(QStringLiteral("英文"), m_english);
    fields->addRow(QStringLiteral("中文"), m_chinese);
    fields->addRow(QStringLiteral("点击执行"), m_action);
    fields->addRow(QStringLiteral("跳转页数"), m_jumpPage);
    fields->addRow(QStringLiteral("句组"), m_group);
    fields->addRow(QStringLiteral("项目类别"), m_category);
    fields->addRow(QStringLiteral("所属单元"), m_unit);
    fields->addRow(QStringLiteral("所属课文"), m_lesson);
    fields->addRow(QStringLiteral("听力考核"), m_listening);
    fields->addRow(QStringLiteral("录音起点"), m_start);
    fields->addRow(QStringLiteral("录音终点"), m_end);
    auto *buttons = new QHBoxLayout;
    m_play = new QPushButton(QStringLiteral("播放"), form);
    m_play->setObjectName(QStringLiteral("playItem"));
    m_delete = new QPushButton(QStringLiteral("删除"), form);
    buttons->addWidget(m_play);
    buttons->addWidget(m_delete);
    fields->addRow(buttons);

    // Text fields and spin boxes report on editingFinished (Enter or losing focus), so a
    // half-typed value is not reported as an edit; the two fixed combo boxes report on each index
    // change.
    for (QLineEdit *edit : {m_english, m_chinese, m_unit, m_lesson})
        connect(edit, &QLineEdit::editingFinished, this, &ItemPanel::fieldsEdited);
    for (QComboBox *box : {m_action, m_listening})
        connect(box, &QComboBox::currentIndexChanged, this, &ItemPanel::fieldsEdited);
    connect(m_category, &QComboBox::currentTextChanged, this, &ItemPanel::fieldsEdited);
    for (QSpinBox *box : {m_jumpPage, m_group})
        connect(box, &QSpinBox::editingFinished, this, &ItemPanel::fieldsEdited);
    for (QDoubleSpinBox *box : {m_start, m_end})
        connect(box, &QDoubleSpinBox::editingFinished, this, &ItemPanel::fieldsEdited);
    // Both buttons carry the selected index; they lie inside the form, which is disabled while
    // nothing is selected.
    connect(m_play, &QPushButton::clicked, this, [this] { emit playRequested(m_selected); });
    connect(m_delete, &QPushButton::clicked, this, [this] { emit deleteRequested(m_selected); });
    // Disabled until showFields finds a selected item.
    form->setEnabled(false);
    return form;
}

void ItemPanel::showItems(const QList<authoring::StudioItem> &items, int selected)
{
    // Raised across clear() and setCurrentRow() so the row changes they cause are not reported as
    // selections.
    m_filling = true;
    m_items = items;
    m_selected = selected;
    m_list->clear();
    for (int i = 0; i < items.size(); ++i) {
        const authoring::StudioItem &it = items.at(i);
        // For item 0 with english "Hello", start 1.5 and end 3 the line reads "1. Hello
        // [1.50–3.00 秒]"; the stretch is added only when end > start.
        QString line = QStringLiteral("%1. %2").arg(i + 1).arg(it.english.isEmpty() ? QStringLiteral("（无英文）") : it.english);
        if (it.end > it.start)
            line += QStringLiteral("   [%1–%2 秒]").arg(it.start, 0, 'f', 2).arg(it.end, 0, 'f', 2);
        m_list->addItem(line);
    }
    // A selection of -1 leaves no row current.
    m_list->setCurrentRow(selected);
    m_filling = false;
    // Called after m_filling is lowered, since showFields raises and lowers it itself.
    showFields();
}

void ItemPanel::showFields()
{
    m_filling = true;
    // With no selection in range the form is disabled and filled from a default StudioItem, which
    // clears the fields.
    const bool any = m_selected >= 0 && m_selected < m_items.size();
    m_form->setEnabled(any);
    const authoring::StudioItem it = any ? m_items.at(m_selected) : authoring::StudioItem{};
    m_english->setText(it.english);
    m_chinese->setText(it.chinese);
    m_action->setCurrentText(it.action);
    m_jumpPage->setValue(it.jumpPage);
    m_group->setValue(it.group);
    m_category->setCurrentText(it.category);
    m_unit->setText(it.unit);
    m_lesson->setText(it.lesson);
    m_listening->setCurrentText(it.listening);
    m_start->setValue(it.start);
    m_end->setValue(it.end);
    m_filling = false;
}

void ItemPanel::fieldsEdited()
{
    if (m_filling || m_selected < 0 || m_selected >= m_items.size())
        return;
    // Starts from the stored item, so members the form does not show (such as its rectangle) are
    // kept.
    authoring::StudioItem it = m_items.at(m_selected);
    it.english = m_english->text().trimmed();
    it.chinese = m_chinese->text().trimmed();
    it.action = m_action->currentText();
    it.jumpPage = m_jumpPage->value();
    it.group = m_group->value();
    it.category = m_category->currentText();
    it.unit = m_unit->text().trimmed();
    it.lesson = m_lesson->text().trimmed();
    it.listening = m_listening->currentText();
    it.start = m_start->value();
    // The end is never before the start: start 5 and end 3 give end 5; the end box itself shows 3
    // until the items are shown again.
    it.end = std::max(m_start->value(), m_end->value());
    // A field left without a change, such as an untouched box losing focus, reports nothing.
    if (it != m_items.at(m_selected))
        emit itemEdited(m_selected, it);
}

} // namespace korvana::studio
