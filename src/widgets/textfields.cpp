#include "textfields.h"
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>

namespace {
class PasswordStarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

class TextFieldWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::Polish)
            return false;
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit || isPartOfAnotherControl(edit))
            return false;
        if (event->type() == QEvent::Polish) {
            if (edit->property(Watched).toBool())
                return false;
            edit->setProperty(Watched, true);
            showBeginning(edit);
            connect(edit, &QLineEdit::textChanged, this, [edit] { showBeginning(edit); });
        } else if (selectsAll(static_cast<QFocusEvent *>(event)->reason()) && !edit->isReadOnly()) {
            // Selected from the end back to the start: the caret sits at the start, so a long
            // text shows its beginning while typing still replaces all of it.
            const int length = int(edit->text().size());
            edit->setSelection(length, -length);
        }
        return false;
    }

private:
    static constexpr const char *Watched = "textFieldWatched";

    // Spin boxes, date edits and combo boxes keep their own editing behaviour.
    static bool isPartOfAnotherControl(const QLineEdit *edit)
    {
        const QWidget *parent = edit->parentWidget();
        return parent && (parent->inherits("QAbstractSpinBox") || parent->inherits("QComboBox"));
    }

    static bool selectsAll(Qt::FocusReason reason)
    {
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::OtherFocusReason:  // setFocus() by the program
            return true;
        default:  // a click places the caret; closing a popup menu leaves the field as it was
            return false;
        }
    }

    // A text the program set (setText clears the modified mark; typing and inserting set it)
    // into a field without the focus shows its start instead of scrolling to the end, where
    // setText leaves the caret. Whatever is typed keeps its caret.
    static void showBeginning(QLineEdit *edit)
    {
        if (!edit->hasFocus() && !edit->isModified())
            edit->setCursorPosition(0);
    }
};
}

namespace TextFields {
void install()
{
    static QPointer<TextFieldWatcher> watcher;
    if (watcher || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    watcher = new TextFieldWatcher(qApp);
    qApp->installEventFilter(watcher);
    QApplication::setStyle(new PasswordStarStyle(QApplication::style()->name()));
}
}
