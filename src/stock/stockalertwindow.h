// The stock alert "库存提醒": after each login, the active items below their lower stock limit, in
// a window of its own above the main window; it never shows when no item is short.
#pragma once
#include <QWidget>

class Database;
class LedgerView;
class QPushButton;
class QTimer;

class StockAlertWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the tree and reads the shortages of every category; stays hidden. mainWindow (may be
    // null) owns the alert and is what it is centred on.
    explicit StockAlertWindow(Database &db, QWidget *mainWindow = nullptr);

    // What the main window does after a login: a hidden alert that decides a second later, once
    // the main window stands, whether it shows itself.
    static StockAlertWindow *remind(Database &db, QWidget *mainWindow);
    static constexpr int RemindDelayMs = 1000;

    // Shows the alert on top, centred on the main window, when an item is short; otherwise closes
    // it unseen (it is freed on close).
    void showOrDiscard();

    LedgerView *view() const { return m_view; }
    QTimer *timer() const { return m_timer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Database &m_db;
    LedgerView *m_view;
    QPushButton *m_closeButton, *m_helpButton;  // BitBtn1, BitBtn15
    QTimer *m_timer;                            // Timer1
};
