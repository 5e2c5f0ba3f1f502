/*
 * Picks a symbology for a code and turns zint's vector layout of it into plain bars, hexagons and
 * circles in zint's units. encode chooses the first symbology from the request and the code, then
 * retries with others through layOut, which creates, fills, encodes and frees one zint symbol per
 * try.
 */
#include "barcode.h"
#include <zint.h>
#include <memory>

namespace Barcode {

bool isEan13(const QString &code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        if (code[i] < '0' || code[i] > '9')
            return false;
        if (i < 12)
            sum += (code[i].unicode() - '0') * (i % 2 ? 3 : 1);
    }
    // The weights alternate 1, 3, 1, … over the first twelve digits, and the check digit brings
    // the sum up to a multiple of ten; the outer % 10 turns a sum already ending in 0 into 0. For
    // 4006381333931 the weighted sum is 89, and (10 − 9) % 10 = 1, the last digit.
    return (10 - sum % 10) % 10 == code[12].unicode() - '0';
}

namespace {
struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

// zint's layout of one symbology, or nothing when the code does not fit it.
bool layOut(const QString &code, Symbology symbology, Symbol &out)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    if (!s)
        return false;
    switch (symbology) {
    case Symbology::Code128: s->symbology = BARCODE_CODE128; break;
    case Symbology::Ean13: s->symbology = BARCODE_EANX; break;
    case Symbology::Qr:
        s->symbology = BARCODE_QRCODE;
        // Said outright, so a scanner reads Chinese as UTF-8 instead of guessing Shift JIS.
        if (!isAscii(code))
            s->eci = 26;
        break;
    }
    // UNICODE_MODE has zint read the input bytes as UTF-8, which is what toUtf8 below supplies.
    s->input_mode = UNICODE_MODE;
    s->show_hrt = 0;  // the label prints the text itself, in the report font that has Chinese
    s->output_options = BARCODE_QUIET_ZONES;
    // The QR code keeps the square size zint gives it; only the linear codes get a bar height of
    // 50.
    if (symbology != Symbology::Qr)
        s->height = 50;
    const QByteArray utf8 = code.toUtf8();
    if (ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size())) >= ZINT_ERROR)
        return false;
    if (ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector)
        return false;
    const zint_vector *v = s->vector;
    // out is written only after both zint checks pass, so a failed try leaves the caller's symbol
    // as it was.
    out.symbology = symbology;
    out.text = code;
    out.size = QSizeF(v->width, v->height);
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)  // foreground or black; the rest is white space
            out.bars.append(QRectF(r->x, r->y, r->width, r->height));
    for (const zint_vector_hexagon *h = v->hexagons; h; h = h->next)
        out.hexagons.append({QPointF(h->x, h->y), h->diameter, h->rotation});
    for (const zint_vector_circle *c = v->circles; c; c = c->next)
        out.circles.append({QPointF(c->x, c->y), c->diameter, c->width, c->colour != 0});
    return true;
}
}

Symbol encode(const QString &code, const QString &request)
{
    Symbol symbol;
    if (code.isEmpty())
        return symbol;
    // Any request other than qr, ean13 or auto starts with Code 128, and so does an ean13 or auto
    // request whose code fails the check.
    Symbology first = Symbology::Code128;
    if (request == QLatin1String("qr"))
        first = Symbology::Qr;
    else if ((request == QLatin1String("ean13") || request == QLatin1String("auto")) && isEan13(code))
        first = Symbology::Ean13;
    if (layOut(code, first, symbol))
        return symbol;
    // A qr request gets no fallback, so a failed QR gives an empty symbol. Every other request
    // ends with QR, and an EAN-13 start tries Code 128 before that.
    if (first == Symbology::Ean13 && layOut(code, Symbology::Code128, symbol))
        return symbol;
    if (first != Symbology::Qr && layOut(code, Symbology::Qr, symbol))
        return symbol;
    return Symbol();
}
}
