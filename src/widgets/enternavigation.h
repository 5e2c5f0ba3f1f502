// Enter in an input moves the focus to the next control; Enter on a focused button presses it.
#pragma once
#include <QObject>

class EnterNavigation : public QObject {
    Q_OBJECT
public:
    // Watches every key of window before its controls see it.
    static void install(QWidget *window);
    // Enter in field is the field's own (a QLineEdit then emits returnPressed): it does not move on.
    static void leaveEnterTo(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
