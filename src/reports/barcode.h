// Bar codes for labels: which symbology a code gets and the shapes that draw it, as libzint
// lays them out. Pure geometry in zint's own units; painting is the report engine's job.
#pragma once
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace Barcode {
enum class Symbology { Code128, Ean13, Qr };

// Whether code is 13 digits whose last one is the EAN-13 check digit of the first twelve.
bool isEan13(const QString &code);

struct Hexagon {
    QPointF centre;
    double diameter = 0;
    int rotation = 0;  // degrees
};
struct Circle {
    QPointF centre;
    double diameter = 0;
    double width = 0;  // outline width; 0 for a filled dot
    bool background = false;
};

struct Symbol {
    Symbology symbology = Symbology::Code128;
    QString text;  // what the symbol holds, also printed under it
    QSizeF size;   // the whole symbol with its quiet zones, in zint's units
    QList<QRectF> bars;
    QList<Hexagon> hexagons;
    QList<Circle> circles;

    bool isEmpty() const { return size.isEmpty(); }
    bool isTwoDimensional() const { return symbology == Symbology::Qr; }
};

// The symbol for code, never failing: an EAN-13 request for a code that is not one becomes
// Code 128, and a code that Code 128 cannot hold (Chinese, say) becomes a QR code, which holds
// UTF-8. An empty code, or one no symbology can hold, gives an empty symbol. request is one of
// ReportChoices::symbologies().
Symbol encode(const QString &code, const QString &request = QStringLiteral("auto"));
}
