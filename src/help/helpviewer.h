// The help viewer: shows the RTF help document of a module window, read-only.
#pragma once
#include <QWidget>

class QTextEdit;

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    static inline const QString MissingText = QStringLiteral("系统错误，帮助文件不存在");

    explicit HelpViewer(const QString &folder, QWidget *parent = nullptr);
    // Shows folder/documentName; a missing or unreadable file shows MissingText.
    void load(const QString &documentName);
    QString documentName() const { return m_documentName; }
    QTextEdit *view() const { return m_view; }

private:
    QString m_folder;
    QString m_documentName;
    QTextEdit *m_view;
};
