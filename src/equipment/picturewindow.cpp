/*
 * Dialog for one owner's pictures. setOwner fixes the owner, kind, heading and view-only mode,
 * refresh hides the editing controls when view-only and loads the list, and each change of grid
 * row shows that picture through showCurrent. Two byte buffers drive it: m_shownBytes is what the
 * picture area displays and what 另存为 writes, while m_chosenBytes, valid when m_chosen is set, is
 * what 保存 stores, as a new row in new mode or over the current row otherwise. m_saving stops
 * showCurrent while savePicture reloads the grid, and RecordGone from a database call ends in
 * reportGone, which drops the chosen file and lists again.
 */
#include "picturewindow.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "widgets/datagrid.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/buttons.h"
#include <QTableView>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {
using Buttons::button;

// The picture format of stored bytes ("jpeg", "png", …), empty when Qt cannot read them.
QByteArray formatOf(const QByteArray &bytes)
{
    // The format is recognised from the content through a read-only buffer, not from a file name,
    // so it works on bytes loaded from the database.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

QString suffixFor(const QByteArray &format)
{
    // Qt names the format jpeg while the file gets the jpg suffix; other formats such as png are
    // their own suffix, and an empty format gives an empty suffix.
    return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}
}

qint64 PictureWindow::maxBytes()
{
    // Read from the settings at each call, so a changed value applies to the next file opened.
    return AppSettings::current().value("pictures/maxBytes").toLongLong();
}

PictureWindow::PictureWindow(Database &db, QWidget *parent)
    : QDialog(parent), m_db(db), m_grid(new DataGrid)
{
    setObjectName("Frmtpxx");
    setWindowTitle(QStringLiteral("图片信息"));

    auto *index = new QGroupBox(QStringLiteral("图片索引"));
    auto *indexLayout = new QHBoxLayout(index);
    m_grid->setObjectName("DBGridEh1");
    // Only the name column is shown; id and bytes stay in the rows for lookups.
    m_grid->setColumns({{QStringLiteral("图片名称"), "tpmc", {}}});
    m_grid->setFixedHeight(120);
    indexLayout->addWidget(m_grid, 2);
    auto *indexButtons = new QVBoxLayout;
    m_addButton = button("BitBtn1", QStringLiteral("增加"));
    m_deleteButton = button("BitBtn2", QStringLiteral("删除"));
    indexButtons->addWidget(m_addButton);
    indexButtons->addWidget(m_deleteButton);
    indexButtons->addStretch();
    indexLayout->addLayout(indexButtons);
    m_instruction = new QLabel(QStringLiteral("增加图片方法：1、点增加按钮；2、点打开按钮选择增加的图片；3、在下方的图片名称框中输入图片名称；4、点保存按钮保存。"));
    m_instruction->setWordWrap(true);
    m_instruction->setStyleSheet("color: blue;");
    indexLayout->addWidget(m_instruction, 2);

    auto *pictureBox = new QGroupBox(QStringLiteral("图片"));
    auto *pictureLayout = new QVBoxLayout(pictureBox);
    m_picture = new QLabel;
    m_picture->setObjectName("Image1");
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(200, 150);
    // The Ignored policy keeps a large pixmap from growing the label and the dialog; showBytes
    // scales to the label's current size instead.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_picture->setWordWrap(true);
    pictureLayout->addWidget(m_picture, 1);
    auto *pictureButtons = new QHBoxLayout;
    m_openButton = button("BitBtn3", QStringLiteral("打开"));
    m_saveAsButton = button("BitBtn4", QStringLiteral("另存为"));
    pictureButtons->addStretch();
    pictureButtons->addWidget(m_openButton);
    pictureButtons->addWidget(m_saveAsButton);
    pictureLayout->addLayout(pictureButtons);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("图片名称:")));
    m_nameEdit = new QLineEdit;
    m_nameEdit->setObjectName("Edit1");
    m_nameEdit->setMaxLength(25);
    bottom->addWidget(m_nameEdit, 1);
    m_heading = new QLabel;
    m_heading->setObjectName("Label2");
    m_heading->setStyleSheet("color: purple;");
    bottom->addWidget(m_heading, 1);
    m_saveButton = button("BitBtn5", QStringLiteral("保存"));
    m_quitButton = button("BitBtn6", QStringLiteral("退出"));
    bottom->addWidget(m_saveButton);
    bottom->addWidget(m_quitButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(index);
    layout->addWidget(pictureBox, 1);
    layout->addLayout(bottom);

    connect(m_addButton, &QPushButton::clicked, this, &PictureWindow::addPicture);
    // Delete and save are the two handlers that call the database, and only they are connected
    // through connectGuarded.
    connectGuarded(m_deleteButton, &QPushButton::clicked, this, [this] { deletePicture(); });
    connect(m_openButton, &QPushButton::clicked, this, &PictureWindow::openFile);
    connect(m_saveAsButton, &QPushButton::clicked, this, &PictureWindow::saveAs);
    connectGuarded(m_saveButton, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QDialog::reject);
    // Row changes, including those caused by listing again, run showCurrent.
    connect(m_grid, &DataGrid::currentRowChanged, this, &PictureWindow::showCurrent);
    resize(640, 560);
}

void PictureWindow::setOwner(const QString &ownerCode, const QString &kind, const QString &heading, bool viewOnly)
{
    m_owner = ownerCode;
    m_kind = kind;
    m_heading->setText(heading);
    m_viewOnly = viewOnly;
}

void PictureWindow::refresh()
{
    // View-only hides every control that changes data; 另存为 and 退出 stay visible.
    for (QWidget *w : std::initializer_list<QWidget *>{m_openButton, m_addButton, m_deleteButton, m_saveButton, m_instruction})
        w->setVisible(!m_viewOnly);
    m_grid->setRows(pictures().list());
    // An empty list leaves no row for showCurrent to show, so the previous picture, its bytes and
    // its name are cleared here; the name box is editable only in new mode and when editing is
    // allowed.
    if (m_grid->rows().isEmpty()) {
        m_picture->clear();
        m_shownBytes.clear();
        m_nameEdit->clear();
        m_nameEdit->setEnabled(!m_viewOnly && m_newMode);
    }
}

void PictureWindow::showBytes(const QByteArray &bytes)
{
    // Kept so that resizeEvent can scale the same picture again and 另存为 can write it, even when it
    // cannot be displayed.
    m_shownBytes = bytes;
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(QStringLiteral("无法显示此图片：图片格式无法识别或文件已损坏。"));
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    // A pixmap that fits the label is shown at its own size, and one too large in either direction
    // is scaled down keeping its aspect ratio: into a 400×300 label, 1600×1200 becomes 400×300 and
    // 1600×800 becomes 400×200.
    m_picture->setPixmap(pixmap.size().boundedTo(m_picture->size()) == pixmap.size()
                             ? pixmap
                             : pixmap.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PictureWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Scaled again from the original bytes, not from the shown pixmap, so shrinking and then
    // growing the dialog loses no detail.
    if (!m_shownBytes.isEmpty())
        showBytes(m_shownBytes);
}

void PictureWindow::showCurrent()
{
    const int row = m_grid->currentRow();
    // Row changes caused while savePicture reloads the grid are ignored, and savePicture calls
    // this itself once the saved row is current; a negative row means no row is current.
    if (m_saving || row < 0)
        return;
    m_newMode = false;
    m_nameEdit->setEnabled(false);
    // A row whose tp is empty (bytes 0) has nothing to show, so new mode is set and a later 保存
    // goes through add.
    if (m_grid->rows().value(row, "bytes").toLongLong() == 0) {
        m_newMode = true;
        m_nameEdit->clear();
        return;
    }
    QByteArray bytes;
    try {
        bytes = pictures().bytes(m_grid->rows().value(row, "id").toLongLong());
    } catch (const RecordGone &) {
        // Listing again changes the current row, which lands here: not while the grid is
        // still reporting this change.
        QMetaObject::invokeMethod(this, &PictureWindow::reportGone, Qt::QueuedConnection);
        return;
    } catch (const DbError &e) {
        // Other database errors are reported and the previously shown picture stays.
        Messages::engineError(this, e.message());
        return;
    }
    showBytes(bytes);
    // The name box stays disabled for a listed picture, so replacing a picture keeps its stored
    // name.
    m_nameEdit->setText(m_grid->rows().text(row, "tpmc"));
}

void PictureWindow::reportGone()
{
    // The file chosen for the vanished picture is not silently put onto another one.
    forgetChosenFile();
    Messages::info(this, RecordGone::text());
    // The list is reloaded through guarded, as the other database calls from handlers are.
    guarded(this, [this] { refresh(); });
}

void PictureWindow::forgetChosenFile()
{
    // Once cleared, 保存 refuses until a file is opened or the shown picture is written out again.
    m_chosen = false;
    m_chosenBytes.clear();
}

void PictureWindow::addPicture()
{
    m_newMode = true;
    m_picture->clear();
    m_shownBytes.clear();
    // A new picture is the file chosen for it: with the choice cancelled there is nothing to save,
    // never the file opened for another picture before.
    forgetChosenFile();
    // No picture of the list is the one being made: none stays highlighted for 删除 to take.
    m_grid->view()->clearSelection();
    // An invalid index leaves the view with no current index, and currentRow is checked by 删除.
    m_grid->view()->setCurrentIndex(QModelIndex());
    m_nameEdit->setEnabled(true);
    m_nameEdit->clear();
    // The file dialog opens at once; cancelling it leaves m_chosen false, so 保存 asks for a
    // picture.
    openFile();
}

void PictureWindow::openFile()
{
    QStringList patterns;
    // The filter is built from every format QImageReader reports as readable.
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(f);
    const QString path = FileDialogs::open(this, QStringLiteral("打开图片"), FileDialogs::Files::Picture,
                                           QStringLiteral("图片文件 (%1)").arg(patterns.join(' ')));
    if (path.isEmpty())
        return;
    // Whatever was chosen before is replaced by this file, or by nothing when it is refused.
    forgetChosenFile();
    QFile f(path);
    // The size is checked on the unopened file, so an oversized file is never read; the limit is
    // shown in whole MB, so 20971520 bytes shows as 20.
    if (f.size() > maxBytes()) {
        Messages::info(this, QStringLiteral("图片文件太大（超过 %1 MB），不能使用。").arg(maxBytes() / (1024 * 1024)));
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        Messages::info(this, QStringLiteral("无法读取文件：%1").arg(path));
        return;
    }
    const QByteArray bytes = f.readAll();
    // Accepted only when the content is recognised as a picture format and also decodes to an
    // image, whatever the file's extension.
    if (formatOf(bytes).isEmpty() || QImage::fromData(bytes).isNull()) {
        Messages::info(this, QStringLiteral("所选文件不是可以识别的图片：%1").arg(QFileInfo(path).fileName()));
        return;
    }
    // Only a file that passed every check becomes the chosen bytes; each refusal above returns
    // with nothing chosen.
    m_chosenBytes = bytes;
    m_chosen = true;
    showBytes(bytes);
    // Focus goes to the name box only when it is editable, that is, while a new picture is being
    // made.
    if (m_nameEdit->isEnabled())
        m_nameEdit->setFocus();
}

void PictureWindow::saveAs()
{
    // The displayed bytes are written: the stored picture, or a file opened but not yet saved.
    const QByteArray bytes = m_shownBytes;
    if (bytes.isEmpty())
        return;
    const QString suffix = suffixFor(formatOf(bytes));
    // The name box, or the owner code when it is blank, becomes the proposed file name.
    const QString name = m_nameEdit->text().trimmed().isEmpty() ? m_owner : m_nameEdit->text().trimmed();
    QString path = FileDialogs::save(this, QStringLiteral("另存为"), FileDialogs::Files::Picture, name,
                                     QStringLiteral("图片文件 (*.%1)").arg(suffix.isEmpty() ? "jpg" : suffix), suffix);
    if (path.isEmpty())
        return;
    // The content's suffix is appended when the path lacks it, with .jpeg also accepted for jpeg
    // content: for jpeg bytes "a.png" becomes "a.png.jpg", while "a.JPEG" is kept; an empty suffix
    // appends nothing.
    if (!suffix.isEmpty() && QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0
        && !(suffix == "jpg" && QFileInfo(path).suffix().compare("jpeg", Qt::CaseInsensitive) == 0))
        path += '.' + suffix;
    // Written beside the target and renamed over it when complete: a full disk never leaves half a picture.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        Messages::info(this, QStringLiteral("无法写入文件：%1").arg(path));
        return;
    }
    // After writing, the same bytes count as the chosen file, so 保存 accepts them.
    m_chosenBytes = bytes;
    m_chosen = true;
}

void PictureWindow::savePicture()
{
    const QString name = m_nameEdit->text().trimmed();
    if (name.isEmpty()) {
        Messages::info(this, QStringLiteral("请输入图片名称！"));
        m_nameEdit->setFocus();
        return;
    }
    // Checked after the name, so a missing name is asked for first.
    if (!m_chosen) {
        Messages::info(this, QStringLiteral("请选择图片！"));
        m_openButton->setFocus();
        return;
    }
    // Set before the database call and cleared on every way out, including the rethrow, so
    // showCurrent is never left blocked.
    m_saving = true;
    qint64 id = 0;
    try {
        if (m_newMode) {
            id = pictures().add(name, m_chosenBytes);
        } else {
            // Replacing works on the current row's id; only its bytes change and its name stays.
            id = m_grid->currentValue("id").toLongLong();
            pictures().replace(id, m_chosenBytes);
        }
    } catch (const RecordGone &) {
        // Cleared before reportGone, so the rows it lists again are shown as usual.
        m_saving = false;
        reportGone();
        return;
    } catch (...) {
        m_saving = false;
        throw;
    }
    // The saved row is found again by id; m_saving is still set, so the row changes this causes do
    // not run showCurrent, which runs once below after new mode is reset.
    m_grid->setRows(pictures().list());
    for (int r = 0; r < m_grid->rows().rowCount(); ++r)
        if (m_grid->rows().value(r, "id").toLongLong() == id)
            m_grid->setCurrentRow(r);
    m_newMode = false;
    m_nameEdit->setEnabled(false);
    m_saving = false;
    showCurrent();
    Messages::info(this, QStringLiteral("保存成功！"));
}

void PictureWindow::deletePicture()
{
    if (m_grid->currentRow() < 0) {
        Messages::info(this, QStringLiteral("请选择待删除记录！"));
        return;
    }
    // Nothing is deleted unless the user confirms.
    if (!Messages::askOkCancel(this, QStringLiteral("您确定要删除吗？")))
        return;
    try {
        pictures().remove(m_grid->currentValue("id").toLongLong());
    } catch (const RecordGone &) {
        reportGone();
        return;
    }
    // A file chosen for the deleted picture is not put onto the one shown next.
    forgetChosenFile();
    m_grid->setRows(pictures().list());
    // With no rows left the picture and name are cleared here, since there is no row to show.
    if (m_grid->rows().isEmpty())
        showNothingSelected();
}

void PictureWindow::showNothingSelected()
{
    m_newMode = true;
    m_picture->clear();
    m_shownBytes.clear();
    m_nameEdit->clear();
    m_nameEdit->setEnabled(false);  // until 增加
}

void PictureWindows::showPictures(QWidget *parent, const QString &ownerCode, const QString &kind, const QString &heading,
                                  bool viewOnly)
{
    // The window lives on the stack and exec blocks until it closes, so each call gets a fresh
    // dialog with no state from the one before.
    PictureWindow window(m_db, parent);
    window.setOwner(ownerCode, kind, heading, viewOnly);
    // The list is loaded before exec shows the dialog.
    guarded(parent, [&] { window.refresh(); });
    window.exec();
}
