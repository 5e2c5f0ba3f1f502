// The material item list "物料信息": items by category, quick find, add, modify, delete, print,
// labels for the selected items, pictures.
#pragma once
#include <QWidget>

class Database;
class ItemBrowser;
class QPushButton;

class MaterialItemsWindow : public QWidget {
    Q_OBJECT
public:
    explicit MaterialItemsWindow(Database &db, QWidget *parent = nullptr);
    ItemBrowser *browser() const { return m_browser; }

    void reload();        // the list of the selected category
    void addItem();       // 增加
    void modifyItem();    // 修改 and double-click
    void deleteItem();    // 删除
    void printList();     // 打印
    void printLabels();   // 打印标签
    void showPictures();  // 图片

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Database &m_db;
    ItemBrowser *m_browser;
};
