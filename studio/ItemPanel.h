#pragma once
// Beside the page: the page's items in reading order (drag a line to change the order) and
// the selected item's fields. An edited field is reported when editing finishes.

#include "authoring/StudioBook.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace korvana::studio {

class ItemPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ItemPanel(QWidget *parent = nullptr);

    void showItems(const QList<authoring::StudioItem> &items, int selected);

signals:
    void itemSelected(int index);
    void moveRequested(int from, int to);
    void itemEdited(int index, const authoring::StudioItem &item);
    void playRequested(int index);
    void deleteRequested(int index);

private:
    void showFields();
    void fieldsEdited();
    QWidget *buildForm();

    QListWidget *m_list;          // the items in reading order
    QLineEdit *m_english;         // 英文
    QLineEdit *m_chinese;         // 中文描述
    QComboBox *m_action;          // 点击执行
    QSpinBox *m_jumpPage;         // 跳转页数
    QSpinBox *m_group;            // 关联序号
    QComboBox *m_category;        // 项目类别
    QLineEdit *m_unit;            // 所属单元
    QLineEdit *m_lesson;          // 所属课文
    QComboBox *m_listening;       // 听力考核
    QDoubleSpinBox *m_start;      // 音频起点
    QDoubleSpinBox *m_end;        // 音频终点
    QPushButton *m_play;          // plays the item's stretch
    QPushButton *m_delete;        // deletes the item
    QWidget *m_form;              // the fields, enabled while an item is selected
    QList<authoring::StudioItem> m_items; // the page's items as shown
    int m_selected = -1;          // the selected item
    bool m_filling = false;       // the fields are being filled, not edited
};

} // namespace korvana::studio
