// Shown after login when the data file is older than the program: runs the upgrade chain.
#pragma once
#include <QDialog>

class Database;
class QLabel;
class QPushButton;

class UpgradeWindow : public QDialog {
    Q_OBJECT
public:
    UpgradeWindow(Database &db, int version, QWidget *parent = nullptr);
    int version() const { return m_version; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void upgrade();

    Database &m_db;
    int m_version;
    bool m_finished = false;
    QLabel *m_message;
    QPushButton *m_upgradeButton;
};
