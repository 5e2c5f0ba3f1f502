// Shared test fixtures: a temporary program home with a fresh data file, and message recording.
#pragma once
#include "core/database.h"
#include "widgets/messages.h"
#include <QTemporaryDir>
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
