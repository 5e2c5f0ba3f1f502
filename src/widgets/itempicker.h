// The item picker as the stock windows use it: they open it with their code ("RKDJ", "CKDJ")
// and receive the chosen item code in their item-code field.
#pragma once
#include "service.h"
#include <QString>

class QLineEdit;
class QWidget;

class ItemPickerCaller {
public:
    virtual ~ItemPickerCaller() = default;
    virtual QLineEdit *itemCodeField() = 0;  // Edit3
    virtual QWidget *quantityField() = 0;    // Edit7
};

class ItemPickerService : public Service<ItemPickerService> {
public:
    virtual ~ItemPickerService() = default;
    virtual void openPicker(const QString &ly, ItemPickerCaller *caller, bool hideZeroStock) = 0;
    // Closes the picker when the caller with this code opened it.
    virtual void closePicker(const QString &ly) = 0;
};
