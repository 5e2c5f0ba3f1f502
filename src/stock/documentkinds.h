// The kinds of stock document and where each is kept: the numbering, the deletions, the queries,
// the movement statement and the ledger's recomputation all read their tables from here, so a new
// kind of document is one more entry.
#pragma once
#include "core/issuednumbers.h"
#include <QList>

enum class DocumentKind { StockIn, StockOut, Return, StockTake };

// One kind of stock document: a header table keyed by the document number (DocumentTable: letter,
// header, number and date columns) and a line table holding that number and the item (bgypbh) of
// each line. Fixed names, never typed text.
struct StockDocumentKind : DocumentTable {
    DocumentKind kind;
    QString lineTable;
    // What a line's quantity (sl) does to the stock: +1 adds, -1 takes away, 0 nothing of its own
    // (a return has already lowered the quantities of its stock-out's lines). A stock-take's lines
    // here are the adjustments of its posting (pdtz), signed: a gain adds, a loss takes away.
    int stockEffect;
    // The windows whose names the operation log gives for a save of the kind, and for a deletion
    // of one of its documents or lines.
    QString entryCommand, queryCommand;
    // What the log's summary calls its lines: "入库 3 行，合计数量 12，金额 86.40".
    QString movement;
};

namespace DocumentKinds {
const StockDocumentKind &of(DocumentKind kind);
// Every kind, in the order of DocumentKind.
const QList<StockDocumentKind> &all();
// The kinds whose lines move the stock, stock-in first.
QList<StockDocumentKind> movingStock();
}
