// Where the automatic backups meet the running program: the start, a timer for the daily time, the
// end of the program, and the status bar's label. When one is due and what follows is the
// schedule's to decide (maintenance/autobackup.h); here it is only made, with progress and 取消.
#pragma once
#include "maintenance/autobackup.h"
#include <QObject>
#include <QTimer>

class Database;
class QLabel;
class QWidget;

class BackupHooks : public QObject {
    Q_OBJECT
public:
    BackupHooks(Database &db, QWidget *window, QLabel *statusLabel);

    // After the login: the backup owed by an earlier run, then the daily timer.
    void start();
    // When the program ends (after the operator said yes).
    void atExit();

private:
    void tick();
    void make(BackupSchedule::Occasion occasion);
    void showStatus();

    Database &m_db;
    QWidget *m_window;
    QLabel *m_statusLabel;
    BackupSchedule m_schedule;
    QTimer m_timer;
    bool m_busy = false;
};
