// Backup "数据备份": a copy of the data (a data file or the server's database) in a .kvb file, and
// the page "自动备份" that sets up the automatic ones.
#pragma once
#include <QWidget>

class Database;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

class BackupWindow : public QWidget {
    Q_OBJECT
public:
    explicit BackupWindow(Database &db, QWidget *parent = nullptr);

private:
    void backUp();
    QWidget *automaticPage();
    void showAutomatic();
    void showFolderWarning();
    void chooseFolder();
    void saveAutomatic();

    Database &m_db;
    QPushButton *m_backupButton;
    QPushButton *m_quitButton;
    QCheckBox *m_onBox;
    QLineEdit *m_folderEdit;
    QPushButton *m_folderButton;
    QLabel *m_folderWarning;
    QSpinBox *m_keepBox;
    QCheckBox *m_atExitBox;
    QCheckBox *m_dailyBox;
    QTimeEdit *m_dailyTime;
    QLabel *m_hostLabel;
    QLabel *m_lastLabel;
    QPushButton *m_saveButton;
};
