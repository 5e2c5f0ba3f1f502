// Net values "读取净值": reads the finance office's net values from a spreadsheet into the equipment items.
#pragma once
#include <QWidget>

class Database;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class NetValuesWindow : public QWidget {
    Q_OBJECT
public:
    explicit NetValuesWindow(Database &db, QWidget *parent = nullptr);

    // 选择读取文件: the file, the question, then the whole file checked and written at once.
    void readFile();

    QPlainTextEdit *log() const { return m_log; }

private:
    void showProgress(int done, int total);

    Database &m_db;
    QPushButton *m_readButton, *m_quitButton;  // BitBtn1, BitBtn2
    QPlainTextEdit *m_log;                     // Memo1
    QProgressBar *m_progress;                  // ProgressBar1
};
