// The item picker "物料信息选择": valid items with their stock; hands the chosen code back to the
// stock window that opened it.
#pragma once
#include "widgets/itempicker.h"
#include <QPointer>
#include <QWidget>

class Database;
class ItemBrowser;
class ModuleRegistry;
class QCheckBox;

class ItemPickerWindow : public QWidget {
    Q_OBJECT
public:
    // hideZeroStock: the first list already leaves out items without stock (one query, not two).
    explicit ItemPickerWindow(Database &db, QWidget *parent = nullptr, bool hideZeroStock = false);
    ItemBrowser *browser() const { return m_browser; }

    QString ly() const { return m_ly; }
    void setCaller(const QString &ly, ItemPickerCaller *caller);
    void setHideZeroStock(bool hide);
    void reload();
    void choose();        // 选择, Enter, double-click
    void addItem();       // 增加物料
    void showPictures();  // 图片 (view only)

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Database &m_db;
    ItemBrowser *m_browser;
    QCheckBox *m_hideZeroCheck;
    QString m_ly;
    ItemPickerCaller *m_caller = nullptr;
};

// Opens the picker inside the main window for the stock windows.
class ItemPickerWindows : public ItemPickerService {
public:
    static inline const QString Module = QStringLiteral("物料信息选择");
    ItemPickerWindows(ModuleRegistry &modules, Database &db);
    void openPicker(const QString &ly, ItemPickerCaller *caller, bool hideZeroStock) override;
    void closePicker(const QString &ly) override;

private:
    ModuleRegistry &m_modules;
    bool m_hideZeroStock = false;  // for a picker about to be created
};
