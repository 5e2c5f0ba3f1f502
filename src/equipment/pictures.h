// The named pictures of one owner (an equipment item "ZCZP" or a material item "BGYPZP") in tpb.
// The file's bytes are stored unchanged.
#pragma once
#include "core/rowset.h"
#include <utility>

class Database;

class Pictures {
public:
    Pictures(Database &db, const QString &ownerCode, const QString &kind) : m_db(db), m_owner(ownerCode), m_kind(kind) {}

    // Columns id (the row's identity), tpmc and bytes (the size of tp, 0 when empty), in the order
    // they were added. The pictures themselves stay in the database until one is shown.
    RowSet list();
    // The stored bytes of one picture; throws RecordGone when another workstation deleted it.
    QByteArray bytes(qint64 id);
    // Each change is a transaction of its own, recorded in the operation log.
    qint64 add(const QString &name, const QByteArray &bytes, int ownerSerial = 0);
    // Throws RecordGone when the picture was deleted meanwhile.
    void replace(qint64 id, const QByteArray &bytes);
    void remove(qint64 id);

private:
    // The name and size of a stored picture; RecordGone when it is gone.
    std::pair<QString, qint64> stored(qint64 id);
    Database &m_db;
    QString m_owner;
    QString m_kind;
};
