// Who is logged in and what the session allows; read by every module.
#pragma once
#include <QString>

struct Session {
    static inline const QString NoOperator = QStringLiteral("888888");

    QString pubczybh;   // operator code as typed; NoOperator while nobody is logged in
    QString pubczyxm;   // operator name
    QString pubsydwbh;  // using unit
    QString pubsydwmc;
    QString pubsydwjc;  // code prefix of generated codes (empty)
    QString pubdb;      // database kind: "sqlite" or "postgresql"
    int pubdbver = 0;
    QString pubtitle;   // title prefix; also the report variable 单位名称
    // Permission flags that are not menu commands: "1" or "0".
    QString pubqx8 = "0", pubqx9 = "0", pubqx10 = "0", pubqx22 = "0", pubqx26 = "0", pubqx29 = "0";
    // qx1 is the command 设备登记, yet the registration window also opens from 设备查询 to look at
    // an item: whether a new item may be saved there is asked of the session too.
    QString pubqx1 = "0";

    bool loggedIn() const { return !pubczybh.isEmpty() && pubczybh != NoOperator; }

    // What the flags allow; only "1" grants.
    bool mayRegisterEquipment() const { return granted(pubqx1); }
    bool mayChangeRegisteredEquipment() const { return granted(pubqx8); }
    bool mayDeleteEquipment() const { return granted(pubqx9); }
    bool mayDeleteStockDocuments() const { return granted(pubqx10); }
    bool mayChangeOrganisation() const { return granted(pubqx22); }
    bool mayChangeEquipmentClassification() const { return granted(pubqx26); }
    bool mayChangeMaterialMaster() const { return granted(pubqx29); }

private:
    static bool granted(const QString &flag) { return flag == QLatin1String("1"); }
};

// The program's one session.
Session &session();
