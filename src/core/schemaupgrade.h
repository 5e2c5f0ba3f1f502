// Brings a data file of an older schema version up to the current one, step by step.
#pragma once
#include <QStringList>
#include <functional>

class Database;

class SchemaUpgrade {
public:
    explicit SchemaUpgrade(Database &db) : m_db(db) {}

    // Runs every step from `version` on and records the new version, all in one transaction: a
    // failing statement throws DbError and leaves the file exactly as it was, so the next start
    // can run the chain again. afterStep is called once per completed step with the version it
    // reached, inside the transaction: what it writes is kept or dropped with the step. Returns the
    // new version. The operation log gets an entry for the upgrade (or, for NewStore, for the
    // store's creation) in the same transaction.
    enum Purpose { Upgrade, NewStore };
    int run(int version, const std::function<void(int reached)> &afterStep = {}, Purpose purpose = Upgrade);

    struct Step {
        int from;
        QStringList statements;
        QStringList serverStatements = {};  // in place of statements on the server, when they differ
        void (*thenRun)(Database &) = nullptr;  // what the step does beyond its statements
    };
    static const QList<Step> &steps();

private:
    void hashPlainPasswords();
    Database &m_db;
};
