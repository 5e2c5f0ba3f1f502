// Reference data import "数据导入": departments, persons and equipment classes from a spreadsheet.
#pragma once
#include <QWidget>

class Database;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

class ImportWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImportWindow(Database &db, QWidget *parent = nullptr);

    // 选择文件并导入: the file, the questions, then the whole sheet taken or nothing.
    void importFile();

    QPlainTextEdit *log() const { return m_log; }

private:
    void showLayout();

    Database &m_db;
    QComboBox *m_kindBox;            // ComboBox1
    QCheckBox *m_deleteExistingBox;  // CheckBox1
    QPlainTextEdit *m_layoutText;    // Memo1
    QPlainTextEdit *m_log;           // Memo2
    QPushButton *m_importButton;     // BitBtn1
    QPushButton *m_quitButton;       // BitBtn2
};
