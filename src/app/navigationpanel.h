// The start page "系统导航": group buttons on the left choose a page of picture buttons, each of
// which runs a main-window command, refused when the operator may not use it.
#pragma once
#include <QWidget>

class CommandHost;
class QPushButton;
class QStackedWidget;

class NavigationPanel : public QWidget {
    Q_OBJECT
public:
    explicit NavigationPanel(CommandHost &host, QWidget *parent = nullptr);
    void showPage(int index);
    int currentPage() const;
    // What a picture button does: run the command, or refuse with "您无此权限！".
    void run(const QString &command);

private:
    CommandHost &m_host;
    QStackedWidget *m_pages;
    QList<QPushButton *> m_groups;
};
