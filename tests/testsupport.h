// Shared test fixtures: a temporary program home with a fresh data file, and message recording.
#pragma once
#include "core/database.h"
#include "widgets/messages.h"
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

// A program home in a temporary folder holding a new data file, opened.
class TestHome {
public:
    TestHome();
    QString path() const { return m_dir.path(); }
    QString dataFile() const;
    Database &db() { return m_db; }

private:
    QTemporaryDir m_dir;
    Database m_db;
};

// Records every message box and answers it with `answer` (or the box's default button).
class MessageLog {
public:
    explicit MessageLog(QMessageBox::StandardButton answer = QMessageBox::NoButton);
    ~MessageLog();
    QList<Messages::Box> boxes;
    QStringList texts() const;
    QMessageBox::StandardButton answer;
};

// The data file of a program home.
QString dataFileIn(const QString &home);
// Prepares a home for a start-up or a check: a good data file, then `statements` run on it and the
// connection closed.
std::function<void(const QString &home)> dataFileWith(const QStringList &statements);

// The control of a window with this object name; a test without it cannot go on.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no control %s", name);
    return c;
}
