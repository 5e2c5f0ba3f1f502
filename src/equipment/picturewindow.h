// The picture window "图片信息": the named pictures of one owner, shown scaled to fit; adds,
// replaces, saves to file and deletes them unless it is view-only.
#pragma once
#include "pictures.h"
#include "widgets/pictureservice.h"
#include <QDialog>

class DataGrid;
class Database;
class QLabel;
class QLineEdit;
class QPushButton;

class PictureWindow : public QDialog {
    Q_OBJECT
public:
    PictureWindow(Database &db, QWidget *parent = nullptr);

    void setOwner(const QString &ownerCode, const QString &kind, const QString &heading, bool viewOnly);
    void refresh();          // 刷新: applies view-only and reloads the list
    void addPicture();       // 增加
    void openFile();         // 打开
    void saveAs();           // 另存为
    void savePicture();      // 保存
    void deletePicture();    // 删除

    bool isNewMode() const { return m_newMode; }
    DataGrid *grid() const { return m_grid; }
    QLabel *pictureArea() const { return m_picture; }

    // Largest picture file accepted (setting pictures/maxBytes, default 20 MB).
    static qint64 maxBytes();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Pictures pictures() { return Pictures(m_db, m_owner, m_kind); }
    void showCurrent();
    void showBytes(const QByteArray &bytes);
    void forgetChosenFile();
    // The list is empty: no picture, no name, nothing to save until 增加.
    void showNothingSelected();
    // Another workstation deleted the picture: say so and list what is left.
    void reportGone();

    Database &m_db;
    QString m_owner, m_kind;
    bool m_viewOnly = false;
    bool m_newMode = true;
    bool m_chosen = false;
    bool m_saving = false;
    QByteArray m_chosenBytes;  // the file last opened
    QByteArray m_shownBytes;
    DataGrid *m_grid;
    QLabel *m_picture;
    QLabel *m_heading;
    QLabel *m_instruction;
    QLineEdit *m_nameEdit;
    QPushButton *m_addButton, *m_deleteButton, *m_openButton, *m_saveAsButton, *m_saveButton, *m_quitButton;
};

// Opens PictureWindow for the modules that show pictures.
class PictureWindows : public PictureService {
public:
    explicit PictureWindows(Database &db) : m_db(db) {}
    void showPictures(QWidget *parent, const QString &ownerCode, const QString &kind, const QString &heading,
                      bool viewOnly) override;

private:
    Database &m_db;
};
