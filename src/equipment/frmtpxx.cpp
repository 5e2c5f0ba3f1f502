/*
 * A modal dialog that lists the pictures stored for one owner code and kind, shows the selected
 * one scaled to fit, and lets the operator add, replace, delete or export pictures. setOwner must
 * come before refresh, and showPictures makes both calls before exec. A grid row change drives
 * showCurrent, which shows that row's bytes. addPicture and openFile keep a file's bytes in
 * m_chosenBytes, and savePicture passes them to Pictures: add in new mode, replace otherwise. The
 * flags m_newMode, m_chosen and m_saving carry state between these steps, and m_shownBytes holds
 * whatever the label displays.
 */
#include "frmtpxx.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "widgets/datagrid.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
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
#include <QVBoxLayout>

namespace {
QPushButton *button(const char *name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    // In a QDialog an auto-default button is pressed by Enter once it has had focus; turning this
    // off keeps Enter in the name box from clicking a button.
    b->setAutoDefault(false);
    return b;
}

// The picture format of stored bytes ("jpeg", "png", …), empty when Qt cannot read them.
QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // imageFormat reads the header from an open device, so the buffer has to be opened first; any
    // failure leaves the format empty.
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

QString suffixFor(const QByteArray &format)
{
    // Qt names JPEG "jpeg" while files usually end in ".jpg"; other format names serve as suffixes
    // as they are, e.g. "png" gives "png".
    return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}
}

qint64 TFrmtpxx::maxBytes()
{
    // The limit is read from the settings at each call, so a changed limit applies to the next
    // file that is opened.
    return AppSettings::current().value("pictures/maxBytes").toLongLong();
}

TFrmtpxx::TFrmtpxx(Database &db, QWidget *parent)
    : QDialog(parent), m_db(db), m_grid(new DataGrid)
{
    setObjectName("Frmtpxx");
    setWindowTitle(QStringLiteral("图片信息"));

    auto *index = new QGroupBox(QStringLiteral("图片索引"));
    auto *indexLayout = new QHBoxLayout(index);
    m_grid->setObjectName("DBGridEh1");
    // The grid has one column titled 图片名称, showing the field tpmc.
    m_grid->setColumns({{QStringLiteral("图片名称"), "tpmc", {}}});
    m_grid->setFixedHeight(120);
    indexLayout->addWidget(m_grid, 2);
    auto *indexButtons = new QVBoxLayout;
    m_add = button("BitBtn1", QStringLiteral("增加"));
    m_delete = button("BitBtn2", QStringLiteral("删除"));
    indexButtons->addWidget(m_add);
    indexButtons->addWidget(m_delete);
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
    // An ignored size policy keeps a large pixmap from growing the label and the dialog; showBytes
    // scales the picture to the label's size instead.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_picture->setWordWrap(true);
    pictureLayout->addWidget(m_picture, 1);
    auto *pictureButtons = new QHBoxLayout;
    m_open = button("BitBtn3", QStringLiteral("打开"));
    m_saveAs = button("BitBtn4", QStringLiteral("另存为"));
    pictureButtons->addStretch();
    pictureButtons->addWidget(m_open);
    pictureButtons->addWidget(m_saveAs);
    pictureLayout->addLayout(pictureButtons);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("图片名称:")));
    m_name = new QLineEdit;
    m_name->setObjectName("Edit1");
    m_name->setMaxLength(25);
    bottom->addWidget(m_name, 1);
    m_heading = new QLabel;
    m_heading->setObjectName("Label2");
    m_heading->setStyleSheet("color: purple;");
    bottom->addWidget(m_heading, 1);
    m_save = button("BitBtn5", QStringLiteral("保存"));
    auto *quit = button("BitBtn6", QStringLiteral("退出"));
    bottom->addWidget(m_save);
    bottom->addWidget(quit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(index);
    layout->addWidget(pictureBox, 1);
    layout->addLayout(bottom);

    connect(m_add, &QPushButton::clicked, this, &TFrmtpxx::addPicture);
    // Delete and save reach the database and are connected through connectGuarded, unlike the
    // buttons that only work on the window.
    connectGuarded(m_delete, &QPushButton::clicked, this, [this] { deletePicture(); });
    connect(m_open, &QPushButton::clicked, this, &TFrmtpxx::openFile);
    connect(m_saveAs, &QPushButton::clicked, this, &TFrmtpxx::saveAs);
    connectGuarded(m_save, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // Each change of the current row shows that row's picture and name.
    connect(m_grid, &DataGrid::currentRowChanged, this, &TFrmtpxx::showCurrent);
    resize(640, 560);
}

void TFrmtpxx::setOwner(const QString &ownerCode, const QString &kind, const QString &heading, bool viewOnly)
{
    // refresh reads these values, so they must be set first.
    m_owner = ownerCode;
    m_kind = kind;
    m_heading->setText(heading);
    m_viewOnly = viewOnly;
}

void TFrmtpxx::refresh()
{
    // A view-only window hides every control that changes pictures, and the instruction too; 另存为
    // and 退出 stay.
    for (QWidget *w : std::initializer_list<QWidget *>{m_open, m_add, m_delete, m_save, m_instruction})
        w->setVisible(!m_viewOnly);
    m_grid->setRows(Pictures(m_db, m_owner, m_kind).list());
    // With no pictures there is nothing to show, and the name box is open only in new mode and
    // when not view-only.
    if (m_grid->rows().isEmpty()) {
        m_picture->clear();
        m_name->setEnabled(!m_viewOnly && m_newMode);
    }
}

void TFrmtpxx::showBytes(const QByteArray &bytes)
{
    // The original bytes are kept so resizeEvent can rescale from them and not from an already
    // scaled pixmap.
    m_shownBytes = bytes;
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(QStringLiteral("无法显示此图片：图片格式无法识别或文件已损坏。"));
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    // boundedTo takes the smaller size in each direction, so the pixmap is shown unchanged only if
    // it fits inside the label. Otherwise it is scaled down keeping its proportions: an 800×600
    // picture in a 400×400 label shows as 400×300. Small pictures are never enlarged.
    m_picture->setPixmap(pixmap.size().boundedTo(m_picture->size()) == pixmap.size()
                             ? pixmap
                             : pixmap.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFrmtpxx::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Empty bytes mean nothing is shown, so there is nothing to rescale.
    if (!m_shownBytes.isEmpty())
        showBytes(m_shownBytes);
}

void TFrmtpxx::showCurrent()
{
    const int row = m_grid->currentRow();
    // While savePicture reloads the rows, row changes are ignored. A negative row means there is
    // no current row.
    if (m_saving || row < 0)
        return;
    m_newMode = false;
    m_name->setEnabled(false);
    const QByteArray bytes = m_grid->rows().value(row, "tp").toByteArray();
    // A row without picture bytes is taken as an entry still to be filled: new mode goes on and
    // the name is cleared, so a save adds instead of replacing.
    if (bytes.isEmpty()) {
        m_newMode = true;
        m_name->clear();
        return;
    }
    showBytes(bytes);
    m_name->setText(m_grid->rows().text(row, "tpmc"));
}

void TFrmtpxx::addPicture()
{
    m_newMode = true;
    m_picture->clear();
    // Clearing the shown bytes leaves 另存为 nothing to export until a file has been chosen.
    m_shownBytes.clear();
    m_name->setEnabled(true);
    m_name->clear();
    openFile();
}

void TFrmtpxx::openFile()
{
    QStringList patterns;
    // The filter lists every format Qt can read, as "*.png *.jpg …".
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(f);
    const QString path = FileDialogs::open(this, QStringLiteral("打开图片"), AppSettings::current().home(),
                                           QStringLiteral("图片文件 (%1)").arg(patterns.join(' ')));
    if (path.isEmpty())
        return;
    QFile f(path);
    // QFile::size works from the path without opening the file, so a file over the limit is never
    // read. The message gives the limit in whole megabytes: 5242880 bytes shows as 5.
    if (f.size() > maxBytes()) {
        Messages::info(this, QStringLiteral("图片文件太大（超过 %1 MB），不能使用。").arg(maxBytes() / (1024 * 1024)));
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        Messages::info(this, QStringLiteral("无法读取文件：%1").arg(path));
        return;
    }
    const QByteArray bytes = f.readAll();
    // Both checks are needed. A recognised header alone would accept a truncated file that does
    // not decode.
    if (formatOf(bytes).isEmpty() || QImage::fromData(bytes).isNull()) {
        Messages::info(this, QStringLiteral("所选文件不是可以识别的图片：%1").arg(QFileInfo(path).fileName()));
        return;
    }
    // savePicture stores these bytes; m_chosen tells it that a picture was picked.
    m_chosenBytes = bytes;
    m_chosen = true;
    showBytes(bytes);
    // The focus moves to the name only when the name can be typed, that is in new mode.
    if (m_name->isEnabled())
        m_name->setFocus();
}

void TFrmtpxx::saveAs()
{
    // The export takes whatever is shown, which may be a chosen file that has not been saved yet.
    const QByteArray bytes = m_shownBytes;
    if (bytes.isEmpty())
        return;
    const QString suffix = suffixFor(formatOf(bytes));
    // The proposed file is named after the typed picture name, or after the owner code when none
    // is typed, in the home folder.
    const QString proposed = AppSettings::current().home() + '/' + (m_name->text().trimmed().isEmpty() ? m_owner : m_name->text().trimmed());
    QString path = FileDialogs::save(this, QStringLiteral("另存为"), proposed,
                                     QStringLiteral("图片文件 (*.%1)").arg(suffix.isEmpty() ? "jpg" : suffix), suffix);
    if (path.isEmpty())
        return;
    // The suffix is added when the chosen name lacks it. For PNG bytes, "pump" becomes "pump.png"
    // and "pump.txt" becomes "pump.txt.png". For JPEG bytes, "pump.JPEG" is kept.
    if (!suffix.isEmpty() && QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0
        && !(suffix == "jpg" && QFileInfo(path).suffix().compare("jpeg", Qt::CaseInsensitive) == 0))
        path += '.' + suffix;
    QFile f(path);
    // A short write counts as a failure, the same as a file that cannot be opened.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        Messages::info(this, QStringLiteral("无法写入文件：%1").arg(path));
        return;
    }
    // The exported bytes become the chosen ones, so a later save without 打开 stores these same
    // bytes.
    m_chosenBytes = bytes;
    m_chosen = true;
}

void TFrmtpxx::savePicture()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        Messages::info(this, QStringLiteral("请输入图片名称！"));
        m_name->setFocus();
        return;
    }
    if (!m_chosen) {
        Messages::info(this, QStringLiteral("请选择图片！"));
        m_open->setFocus();
        return;
    }
    // m_saving keeps showCurrent out while the rows are reloaded. The catch clears the flag before
    // rethrowing, so a failed save does not leave the window ignoring row changes.
    m_saving = true;
    Pictures pictures(m_db, m_owner, m_kind);
    qint64 id = 0;
    try {
        if (m_newMode) {
            // A new picture is added under the typed name. Otherwise the current row's picture
            // gets the new bytes and keeps its stored name.
            id = pictures.add(name, m_chosenBytes);
        } else {
            id = m_grid->currentValue("id").toLongLong();
            pictures.replace(id, m_chosenBytes);
        }
    } catch (...) {
        m_saving = false;
        throw;
    }
    m_grid->setRows(pictures.list());
    // The saved picture is found in the reloaded list by its id and made the current row.
    for (int r = 0; r < m_grid->rows().rowCount(); ++r)
        if (m_grid->rows().value(r, "id").toLongLong() == id)
            m_grid->setCurrentRow(r);
    m_newMode = false;
    m_name->setEnabled(false);
    m_saving = false;
    // Row changes were ignored during the reload, so the saved row is shown explicitly once the
    // flag is cleared.
    showCurrent();
    Messages::info(this, QStringLiteral("保存成功！"));
}

void TFrmtpxx::deletePicture()
{
    if (m_grid->currentRow() < 0) {
        Messages::info(this, QStringLiteral("请选择待删除记录！"));
        return;
    }
    // Nothing is removed unless the operator confirms.
    if (!Messages::askOkCancel(this, QStringLiteral("您确定要删除吗？")))
        return;
    Pictures(m_db, m_owner, m_kind).remove(m_grid->currentValue("id").toLongLong());
    m_grid->setRows(Pictures(m_db, m_owner, m_kind).list());
    // An emptied list leaves nothing to show, and nothing for 另存为 to export.
    if (m_grid->rows().isEmpty()) {
        m_picture->clear();
        m_shownBytes.clear();
    }
}

void PictureWindows::showPictures(QWidget *parent, const QString &ownerCode, const QString &kind, const QString &heading,
                                  bool viewOnly)
{
    // The dialog lives on the stack for the call, and exec blocks until it is closed.
    TFrmtpxx window(m_db, parent);
    window.setOwner(ownerCode, kind, heading, viewOnly);
    // refresh is the first database read, so it runs guarded against the parent window.
    guarded(parent, [&] { window.refresh(); });
    window.exec();
}
