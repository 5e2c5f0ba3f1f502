// The named pictures of one owner (an equipment item "ZCZP" or a material item "BGYPZP") in tpb.
// The file's bytes are stored unchanged.
#pragma once
#include "core/rowset.h"

class Database;

class Pictures {
public:
    Pictures(Database &db, const QString &ownerCode, const QString &kind) : m_db(db), m_owner(ownerCode), m_kind(kind) {}

    // Columns id (the row's identity), tpmc and bytes (the size of tp, 0 when empty), in the order
    // they were added. The pictures themselves stay in the database until one is shown.
    RowSet list();
    // The stored bytes of one picture; throws RecordGone when another workstation deleted it.
    QByteArray bytes(qint64 id);
    qint64 add(const QString &name, const QByteArray &bytes, int ownerSerial = 0);
    // Throws RecordGone when the picture was deleted meanwhile.
    void replace(qint64 id, const QByteArray &bytes);
    void remove(qint64 id);

private:
    Database &m_db;
    QString m_owner;
    QString m_kind;
};
