/*
 * Draws every built-in picture with QPainter at run time: the splash, the child-window background,
 * the navigation banner, the program icon and an icon for each module. The larger pictures share
 * three blues, the titleFont helper and drawShelves, a translucent pattern of shelves and boxes
 * painted into part of each. The splash uses fixed pixel positions for its 500 by 270 size, while
 * the background, banner and icons derive theirs from the size requested.
 */
#include "artwork.h"
#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace Artwork {
namespace {
const QColor deepBlue(24, 64, 140);
const QColor midBlue(70, 125, 255);
const QColor paleBlue(239, 244, 255);

// The families form a fallback list for Chinese text; the size is set in pixels, so the drawn
// pictures come out the same on any screen resolution.
QFont titleFont(int pixelSize, bool bold = true)
{
    QFont f;
    f.setFamilies({"Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Shelves of boxes: the stores the program keeps.
void drawShelves(QPainter &p, const QRectF &r, qreal alpha)
{
    p.save();
    p.setOpacity(alpha);
    const int rows = 3;
    // Three equal rows, each with a 4-pixel white shelf along its bottom and boxes standing on it.
    const qreal rowH = r.height() / rows;
    for (int row = 0; row < rows; ++row) {
        const qreal y = r.top() + (row + 1) * rowH;
        p.fillRect(QRectF(r.left(), y - 4, r.width(), 4), QColor(255, 255, 255, 200));
        qreal x = r.left() + 6;
        // The box counter starts at 1, 4 and 7 on the three rows, so each row gets a different run
        // of widths, heights and opacities.
        int n = row * 3 + 1;
        while (x < r.right() - 20) {
            // Every value comes from n, so the pattern is the same at each draw: widths run from
            // 18 to 39 px, as in n = 1 giving 25 and n = 4 giving 18 + 28 % 22 = 24, heights run
            // from 45% to 84% of the row and alpha from 90 to 189.
            const qreal w = 18 + (n * 7) % 22;
            const qreal h = rowH * (0.45 + ((n * 13) % 40) / 100.0);
            p.fillRect(QRectF(x, y - 4 - h, w, h), QColor(255, 255, 255, 90 + (n * 29) % 100));
            x += w + 5;
            ++n;
        }
    }
    // Restoring puts the painter's opacity back for what the caller draws next.
    p.restore();
}
}

QPixmap splash()
{
    // The pixmap starts uninitialised, but the gradient covers all of it before anything else is
    // drawn.
    QPixmap pm(500, 270);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 500, 270);
    g.setColorAt(0, deepBlue);
    g.setColorAt(1, midBlue);
    p.fillRect(pm.rect(), g);
    drawShelves(p, QRectF(270, 40, 210, 190), 0.35);
    p.drawPixmap(36, 50, programIcon(64));
    p.setPen(Qt::white);
    p.setFont(titleFont(40));
    p.drawText(QRect(36, 120, 300, 56), Qt::AlignLeft | Qt::AlignVCenter, "Karvel");
    p.setFont(titleFont(20, false));
    p.drawText(QRect(36, 176, 300, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("物资与设备管理系统"));
    p.setFont(titleFont(13, false));
    p.drawText(QRect(36, 228, 430, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("正在启动，请稍候……"));
    return pm;
}

QPixmap background(const QSize &size)
{
    // An empty size falls back to 1024 × 768, so a window not yet laid out still gets a picture.
    QPixmap pm(size.isEmpty() ? QSize(1024, 768) : size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(214, 227, 247));
    g.setColorAt(1, QColor(160, 186, 228));
    p.fillRect(pm.rect(), g);
    drawShelves(p, QRectF(pm.width() * 0.55, pm.height() * 0.35, pm.width() * 0.4, pm.height() * 0.5), 0.5);
    p.setPen(QColor(255, 255, 255, 170));
    // The text height follows the pixmap: 768 pixels high gives 64 px, and anything under 288
    // pixels high stays at 24.
    p.setFont(titleFont(std::max(24, pm.height() / 12)));
    p.drawText(QRect(pm.width() / 20, pm.height() * 7 / 10, pm.width() / 2, pm.height() / 5),
               Qt::AlignLeft | Qt::AlignVCenter, "Karvel");
    return pm;
}

QPixmap banner(const QSize &size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, deepBlue);
    g.setColorAt(1, midBlue);
    p.fillRect(pm.rect(), g);
    drawShelves(p, QRectF(pm.width() - 260, 4, 240, pm.height() - 4), 0.3);
    // The icon is centred vertically: a 64-pixel-high banner puts it at y = 8.
    p.drawPixmap(16, (pm.height() - 48) / 2, programIcon(48));
    p.setPen(Qt::white);
    p.setFont(titleFont(26));
    p.drawText(QRect(76, 0, 400, pm.height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("系统导航"));
    return pm;
}

QPixmap programIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath box;
    box.addRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.18, s * 0.18);
    p.fillPath(box, QColor(255, 176, 32));
    p.setPen(QPen(Qt::white, s * 0.07));
    p.drawLine(QPointF(s * 0.3, s * 0.25), QPointF(s * 0.3, s * 0.75));
    p.drawLine(QPointF(s * 0.3, s * 0.52), QPointF(s * 0.7, s * 0.25));
    p.drawLine(QPointF(s * 0.42, s * 0.45), QPointF(s * 0.7, s * 0.75));
    return pm;
}

QPixmap moduleIcon(const QString &caption, int size)
{
    // A sign of two characters for each module, a magnifier on the queries, a colour from the sign.
    static const QHash<QString, QString> signs = {
        {"物料出库", "出库"}, {"物料入库", "入库"}, {"物料退回", "退回"}, {"出库查询", "出库"},
        {"入库查询", "入库"}, {"当前库存", "库存"}, {"综合查询", "综合"}, {"设备登记", "登记"},
        {"设备查询", "设备"}, {"单位信息", "单位"}, {"部门信息", "部门"}, {"人员信息", "人员"},
        {"物料信息", "物料"}, {"物料类别", "类别"}, {"物料计量单位", "计量"}, {"物料供货商", "供货"},
        {"设备大类", "大类"}, {"设备小类", "小类"}, {"小类项目", "项目"}, {"设备计量单位", "计量"},
        {"设备状况", "状况"}, {"修改口令", "口令"}, {"操作员设置", "操作"}, {"资产禁止二次修改项目", "禁改"},
        {"库存盘点", "盘点"}, {"数据备份", "备份"}, {"数据恢复", "恢复"}, {"读入财务净值", "净值"}};
    const QString name = caption.trimmed();
    // A caption missing from the table uses its first two characters, so 系统帮助 gives 系统.
    const QString sign = signs.value(name, name.left(2));
    const bool query = name.endsWith(QStringLiteral("查询"));
    // The hue comes from a hash of the trimmed caption, so the same caption gets the same colour
    // within a run, somewhere from 0 to 359 degrees.
    const int hue = int((qHash(name) * 37) % 360);
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(size * 0.35, size * 0.3, size);
    g.setColorAt(0, QColor::fromHsv(hue, 110, 255));
    g.setColorAt(1, QColor::fromHsv(hue, 220, 190));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(2, 2, size - 4, size - 4), size * 0.22, size * 0.22);
    p.fillPath(shape, g);
    p.setPen(Qt::white);
    p.setFont(titleFont(int(size * 0.34)));
    // Query captions lift the sign by a tenth of the size to leave room for the magnifier in the
    // lower right.
    p.drawText(QRect(0, query ? -size / 10 : 0, size, size), Qt::AlignCenter, sign);
    if (query) {
        p.setPen(QPen(QColor(255, 255, 255, 230), size * 0.06));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(size * 0.68, size * 0.72), size * 0.1, size * 0.1);
        p.drawLine(QPointF(size * 0.75, size * 0.79), QPointF(size * 0.86, size * 0.9));
    }
    return pm;
}
}
