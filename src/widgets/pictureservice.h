// The picture window as other windows open it: modal, for one owner and kind.
#pragma once
#include "service.h"
#include <QString>

class QWidget;

class PictureService : public Service<PictureService> {
public:
    virtual ~PictureService() = default;
    // heading: "物料：" + name and the like; viewOnly hides adding, opening, saving and deleting.
    virtual void showPictures(QWidget *parent, const QString &ownerCode, const QString &kind, const QString &heading,
                              bool viewOnly) = 0;
};
