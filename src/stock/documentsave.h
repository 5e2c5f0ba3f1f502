// What the three document saves share: the result a window shows, the line of a stock-in or
// stock-out document, and the numbered save that runs in one transaction and starts again when
// another workstation took the number.
#pragma once
#include "documentnumbers.h"
#include "monthlytotals.h"
#include <QList>
#include <optional>
#include <functional>

class Database;

// What a save tells its window: the message to show (empty: only move the focus), the control to
// focus (its object name), and the number of the saved document.
struct SaveResult {
    enum Kind {
        Saved,
        Incomplete,  // nothing to save or a choice missing; nothing was written
        Refused,     // a rule refused the document; nothing was written
        Failed,      // the engine failed; everything was rolled back
    } kind = Saved;
    QString message;
    QString focus;
    QString number;
    QString detail;  // the engine's own words when Failed
    // Failed at the commit with the outcome unknown: the document may be stored, so the same
    // document must not be saved a second time from the window.
    bool mayBeStored = false;

    bool saved() const { return kind == Saved; }
    static SaveResult incomplete(const QString &message, const QString &focus) { return {Incomplete, message, focus, {}, {}}; }
    static SaveResult refused(const QString &message, const QString &focus = {}) { return {Refused, message, focus, {}, {}}; }
    static SaveResult failed(const QString &detail = {}) { return {Failed, failedMessage(), {}, {}, detail}; }
    static QString savedMessage() { return QStringLiteral("保存成功。"); }
    static QString failedMessage() { return QStringLiteral("保存失败。"); }
    // The connection failed before anything was written (no number could be read).
    static QString systemErrorMessage() { return QStringLiteral("系统错误，请检查网络及服务器 。"); }
};

// One line of a stock-in or stock-out document as the window collected it.
struct DocumentLine {
    QString item;        // bgypbh
    double quantity = 0; // at most 2 decimals
    double price = 0;    // at most 4 decimals
};

namespace StockArithmetic {
// A quantity as the documents keep it (2 decimals) and a price (4 decimals).
double quantity(double value);
double price(double value);
// quantity × price as stored and shown: exact for 2 and 4 decimals, without binary noise.
double amount(double quantity, double price);
}

// The lines of a document as its operation-log entry sums them up.
struct LineTotals {
    int lines = 0;
    double quantity = 0, amount = 0;
    void add(double q, double a)
    {
        ++lines;
        quantity += q;
        amount += a;
    }
    // "出库 3 行，合计数量 12，金额 86.40"
    QString text(const QString &movement) const;
};

class DocumentSave {
public:
    // How often the whole save runs when the key refuses the number it took.
    static constexpr int Attempts = 3;

    // Runs one numbered save: inside one transaction, takes the next number of kind on date,
    // calls writeHeader(number) and then writeRest(number), and commits. Any failure rolls back
    // everything. When the key refuses the header's number, the whole transaction is rolled back
    // and run again (on a server a refused statement spoils the transaction, so the retry is
    // never inside it). writeRest may throw Refusal to refuse the document with a message.
    static SaveResult run(Database &db, DocumentKind kind, const QDate &date,
                          const std::function<void(const QString &number)> &writeHeader,
                          const std::function<void(const QString &number)> &writeRest);

    // Thrown by writeRest to refuse the document: nothing is written and the result is shown.
    struct Refusal {
        SaveResult result;
    };

    // Checks the lines a stock-in or stock-out window collected: nothing when they can be saved,
    // otherwise what to show. The window already keeps one line per item and filters the
    // numbers; this is the second line of defence before anything is written.
    static std::optional<SaveResult> checkLines(const QList<DocumentLine> &lines);
    // Whether every text fits its column (widths in GBK bytes).
    static bool textsFit(const QList<std::pair<QString, int>> &textsAndWidths);
    // Inside the save's transaction: throws RecordGone unless every code is a row of table (fixed
    // names), so a document never names a supplier, department, person or item deleted since the
    // window filled its lists. On a server the rows stay held (for share) until the transaction
    // ends: a deletion waits for the save and then finds the document that uses them. Taken in
    // code order, so two saves never wait for each other in a circle.
    static void checkStillThere(Database &db, const QString &table, const QString &keyColumn, QStringList codes);
    // The operation-log entry of a new document of kind: its lines summed up, then what more is said.
    static void log(Database &db, DocumentKind kind, const QString &number, const LineTotals &totals, const QString &more = {});
};

// The stock rows of bgypkcb: the cached balance that each movement changes in its own transaction,
// with the monthly totals of the same movements.
namespace StockBalance {
// Moves the stock of each movement's item: adds the change to its row, creating the row (with the
// session's unit) when it has none, and counts the change in the row's bdcs (a stock-take compares
// it with its snapshot's); then adds the movements to their monthly totals. The rows are taken in
// item order, so two saves on a server never wait for each other in a circle, and each row is
// locked while it is read, so neither loses the other's change. The new stock is rounded by the
// one rule for stored results.
void move(Database &db, const QList<StockMovement> &movements);
// The movement a document line of kind made: a stock-take's adjustment is a gain or a loss by its
// sign. The date is the document's (a stock-take's: its posting date).
StockMovement ofLine(DocumentKind kind, const QString &item, const QDate &date, double quantity, double amount);
}
