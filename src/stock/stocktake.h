// The stock-take (盘点单): a snapshot of the book stock of the items counted, the counts as they are
// typed at one or several workstations, the differences, and the posting that turns them into
// adjustments of the stock. Every write runs in one transaction and is refused on a posted sheet.
#pragma once
#include "documentsave.h"
#include "core/rowset.h"
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <optional>

class Database;
class Worksheet;

struct NewStockTake {
    QDate date;
    QStringList categories;  // bgyplbbh; empty: every category
    QString remark;          // as typed; trimmed when saved
    bool blind = false;      // the sheet hides the book quantities while counting
};

struct StockTakeHeader {
    QString number;
    QDate date;
    QStringList categories;
    QString remark;
    bool blind = false;
    bool posted = false;
    QString operatorCode;
    QDateTime created;  // the snapshot's time
    QDate postedOn;
    QString postedBy;
};

// One count read from a file: the item and its quantity (already summed when the item came twice).
struct CountLine {
    QString item;
    double quantity = 0;
};

// A file of counts as read: the counts to store, or what is wrong with it, by row.
struct CountReading {
    QList<CountLine> counts;
    QStringList problems;   // "第 N 行：…"; any problem means nothing is imported
    int alreadyCounted = 0; // counts of items that hold a count already
    int notOnSheet = 0;     // items the import adds to the sheet
};

class StockTake {
public:
    explicit StockTake(Database &db) : m_db(db) {}

    // How a count meets one already stored for the item.
    enum class Mode {
        First,    // stored only if the item has no count yet; otherwise AlreadyCounted
        Replace,  // the new count replaces the old one (替换)
        Add,      // the new count is added to the old one (累加): the item sits on two shelves
    };

    // What a write on a sheet came to.
    struct Outcome {
        enum Kind { Stored, AlreadyCounted, NotOnSheet, Refused } kind = Stored;
        QString message;      // Refused: what to show
        double counted = 0;   // Stored: the item's count now; AlreadyCounted: the count it holds
        bool stored() const { return kind == Stored; }
    };

    // Numbers the stock-take ("P" + date + prefix + three digits) and takes its snapshot in one
    // transaction: every item of the categories that is active, or retired and still holding stock,
    // with its book quantity and movement count at that moment.
    SaveResult create(const NewStockTake &take);
    std::optional<StockTakeHeader> header(const QString &number);
    // Every stock-take, newest first: pdbh, pdrq, bz, mpbz, zt, czybh, gzrq, hs (lines), ps (counted).
    RowSet list();
    // The sheet in code order: bgypbh, bgypmc, bgypgg, jldwmc, txm, zjm, zmsl, spsl (null: not counted).
    RowSet sheet(const QString &number);

    // Stores a count of item (typed or scanned) with who, where and when. Quantities have at most
    // 2 decimals and are never negative.
    Outcome count(const QString &number, const QString &item, double quantity, Mode mode);
    // Puts an item that is not on the sheet onto it with its book quantity now.
    Outcome addItem(const QString &number, const QString &item);
    // Takes the book quantity of each item again and clears its count (the entries stay).
    // uncountedOnly: items counted meanwhile (at another workstation) keep their count and are
    // named in the outcome's message instead.
    Outcome resnapshot(const QString &number, const QStringList &items, bool uncountedOnly = false);

    // Counted items whose count differs from the book at the snapshot: the sheet's columns, then
    // cysl (count - book), pdlx (盘盈/盘亏), dj (bgypb.dj; on a posted sheet the price posted), cyje,
    // yd ('1' when the item's stock moved since its snapshot; such an item is listed even when its
    // count agrees) and ydsl (the quantity it moved since, book now - book at the snapshot).
    RowSet differences(const QString &number);
    // Items not counted: the sheet's columns with yd and ydsl.
    RowSet uncounted(const QString &number);

    // Posts the sheet in one transaction: for every counted item (and, with uncountedAsZero, every
    // uncounted one as counted 0) the adjustment count - book at the snapshot, at the item's
    // reference price, moves its stock. Refused, with nothing written, when an item's stock would
    // fall below 0 (the message names them), or when the sheet is posted or gone.
    Outcome post(const QString &number, bool uncountedAsZero);
    // Deletes an open stock-take with its sheet and entries.
    Outcome remove(const QString &number);

    // The adjustments posted within the period (by posting date), optionally of one item or one
    // stock-take: pdbh, gzrq, bgypbh, bgypmc, bgypgg, jldwmc, zmsl, spsl, sl, dj, je.
    RowSet adjustments(const QDate &from, const QDate &to, const QString &item = {}, const QString &number = {});
    // The count entries of one item: sl, fs (as words), czybh, gzz, jlsj.
    RowSet entries(const QString &number, const QString &item);

    // Reads counts from a sheet: the columns titled 编号 and 实盘数量 in its first row (as 导出盘点表
    // writes them), else the first two columns from the first row on. Rows without a count are
    // passed over; unknown codes and bad quantities are problems.
    CountReading readCounts(const QString &number, const Worksheet &sheet);
    // Stores counts read from a file in one transaction (Replace or Add for items counted already;
    // First: AlreadyCounted, with nothing stored, when any of them holds a count), adding items
    // not on the sheet.
    Outcome importCounts(const QString &number, const QList<CountLine> &counts, Mode mode);

    // The row of sheet (as sheet() gives it) that a typed or scanned text names: the code, else the
    // bar code, the same two in any letter case, else the mnemonic; -1 when none.
    static int findOnSheet(const RowSet &sheet, const QString &text);

    static QString postedMessage() { return QStringLiteral("该盘点单已过账，不能再修改。"); }
    static QString quantityMessage() { return QStringLiteral("实盘数量输入错误！请输入不小于 0、最多两位小数的数量。"); }
    // The largest count a sheet takes.
    static constexpr double LargestQuantity = 1e12;
    static bool validQuantity(double quantity);

private:
    // Inside the caller's transaction: refuses a posted or missing sheet (its message), and on a
    // server holds the header row until the end, so a posting waits for the write and then sees it.
    std::optional<QString> refusalFor(const QString &number);
    // Inside the caller's transaction: whether every item still exists (held on a server till the end).
    bool heldItems(const QStringList &items);
    // A count entry (pdjl): what was entered for an item, how, by whom, where and when.
    static QString entrySql();
    static QVariantMap entryValues(const QString &number, const QString &item, double quantity, QChar how, const QDateTime &when);
    QString snapshotSelect(const QString &where) const;
    RowSet linesWithMovement(const QString &number, bool counted);
    Database &m_db;
};
