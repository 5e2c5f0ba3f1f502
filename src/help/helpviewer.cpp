/*
 * Shows one help document, read from the given folder, in a read-only text view that fills the
 * window.
 */
#include "helpviewer.h"
#include "rtfreader.h"
#include <QTextEdit>
#include <QVBoxLayout>

HelpViewer::HelpViewer(const QString &folder, QWidget *parent)
    : QWidget(parent), m_folder(folder), m_view(new QTextEdit(this))
{
    setObjectName("HelpViewer");
    setWindowTitle(QStringLiteral("系统帮助"));
    m_view->setObjectName("RichEdit1");
    m_view->setReadOnly(true);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(600, 500);
}

void HelpViewer::load(const QString &documentName)
{
    m_documentName = documentName;
    m_view->clear();
    // When RtfReader reports failure, MissingText takes the document's place, and the cursor then
    // goes back to the start so each document opens at its top.
    if (!RtfReader::readFile(m_folder + '/' + documentName, m_view->document()))
        m_view->setPlainText(MissingText);
    m_view->moveCursor(QTextCursor::Start);
}
