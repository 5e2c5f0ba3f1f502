// The registration window as the equipment query opens it: created when needed, brought
// forward, with one item loaded for editing.
#pragma once
#include "service.h"
#include <QString>

class EquipmentEditor : public Service<EquipmentEditor> {
public:
    virtual ~EquipmentEditor() = default;
    virtual void editEquipment(const QString &code) = 0;
};
