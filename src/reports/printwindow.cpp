/*
 * A fixed-size dialog whose five buttons preview, print, set up printing, export a PDF or close.
 * The caller sets the report name and data, then calls loadReport. Each action first checks
 * printable, which needs a loaded definition that is neither blank nor empty; printing and setup
 * also need an installed printer. Every action builds a fresh ReportRenderer from the definition
 * and m_data.
 */
#include "printwindow.h"
#include "reportcatalogue.h"
#include "reportrenderer.h"
#include "core/database.h"
#include "widgets/filedialogs.h"
#include "widgets/messages.h"
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

PrintWindow::PrintWindow(Database &db, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_db(db)
{
    setObjectName("Frmprint");
    setWindowTitle(QStringLiteral("报表打印"));
    auto *layout = new QVBoxLayout(this);
    // Each row gives the member the button is stored in, its object name, caption and slot; the
    // loop creates each button, wires it and assigns it through the member pointer.
    const QList<std::tuple<QPushButton *PrintWindow::*, const char *, QString, void (PrintWindow::*)()>> buttons = {
        {&PrintWindow::m_previewButton, "Button1", QStringLiteral("预览报表"), &PrintWindow::preview},
        {&PrintWindow::m_printButton, "Button2", QStringLiteral("打印报表"), &PrintWindow::printReport},
        {&PrintWindow::m_printSetupButton, "Button3", QStringLiteral("打印设置"), &PrintWindow::printSetup},
        {&PrintWindow::m_exportPdfButton, "Button5", QStringLiteral("导出PDF"), &PrintWindow::exportPdf},
        {&PrintWindow::m_quitButton, "Button4", QStringLiteral("退出"), &PrintWindow::reject},
    };
    for (const auto &[member, name, text, slot] : buttons) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setMinimumSize(120, 32);
        b->setAutoDefault(member == &PrintWindow::m_quitButton);  // Enter on a focused 退出 still closes
        connect(b, &QPushButton::clicked, this, slot);
        layout->addWidget(b);
        this->*member = b;
    }
    // The dialog takes its natural size but is at least 170 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(170, 0)));
}

bool PrintWindow::loadReport()
{
    // Resetting first means a failed or empty load leaves no earlier definition behind, so
    // printable refuses.
    m_definition.reset();
    try {
        const std::optional<QByteArray> stored = ReportCatalogue(m_db).definition(m_reportName);
        // A name that is missing, or whose stored definition is empty, leaves no definition but
        // still returns true.
        if (stored && !stored->isEmpty())
            m_definition = ReportDefinition::fromJson(*stored);
        return true;
    } catch (const std::exception &) {
        Messages::info(parentWidget(), QStringLiteral("报表打开失败！"));
        return false;
    }
}

bool PrintWindow::printerInstalled()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        return true;
    Messages::warning(this, QStringLiteral("警告"), QStringLiteral("未安装打印机"));
    return false;
}

bool PrintWindow::printable()
{
    if (!m_definition)
        return false;
    // A blank reason is shown to the user; an empty definition is refused silently.
    if (const QString why = m_definition->blankReason(); !why.isEmpty()) {
        Messages::info(this, why);
        return false;
    }
    return !m_definition->isEmpty();
}

void PrintWindow::preview()
{
    if (!printable())
        return;
    ReportRenderer renderer(*m_definition, m_data);
    QPrinter printer(QPrinter::HighResolution);
    // The preview printer takes the renderer's page layout so the preview pages match the report's
    // paper.
    printer.setPageLayout(renderer.pageLayout());
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // The lambda holds renderer by reference, which stays valid because exec blocks until the
    // dialog closes.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&renderer](QPrinter *p) { renderer.print(p); });
    dialog.resize(900, 700);
    dialog.exec();
}

void PrintWindow::printReport()
{
    if (!printerInstalled() || !printable())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The report is sent straight to the printer, with no dialog.
    ReportRenderer(*m_definition, m_data).print(&printer);
}

void PrintWindow::printSetup()
{
    if (!printerInstalled() || !printable())
        return;
    ReportRenderer renderer(*m_definition, m_data);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(renderer.pageLayout());
    QPrintDialog dialog(&printer, this);
    // The dialog offers page ranges from 1 to 9999.
    dialog.setMinMax(1, 9999);
    // The report prints only if the dialog is accepted, with whatever printer and settings were
    // chosen.
    if (dialog.exec() == QDialog::Accepted)
        renderer.print(&printer);
}

void PrintWindow::exportPdf()
{
    if (!printable())
        return;
    const QString path = FileDialogs::save(this, QStringLiteral("导出PDF"), FileDialogs::Files::Pdf,
                                           m_reportName + QStringLiteral(".pdf"), QStringLiteral("PDF 文件 (*.pdf)"),
                                           QStringLiteral("pdf"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    if (ReportRenderer(*m_definition, m_data).writePdf(path))
        Messages::info(this, QStringLiteral("已导出到：%1").arg(path));
    else
        Messages::info(this, QStringLiteral("导出失败，无法写入文件：%1").arg(path));
}
