// The about box: product title, support contact and the makers' other products.
#pragma once
#include <QWidget>

class AboutBox : public QWidget {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
};
