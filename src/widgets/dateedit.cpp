#include "dateedit.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {
// What may stand in the field while a date is typed anew: digits and the marks that part them,
// no longer than the longest form (2022年12月31日).
bool typable(const QString &text)
{
    static const QRegularExpression chars(QStringLiteral("^[0-9\\-/. 年月日]{0,12}$"));
    return chars.match(text).hasMatch();
}

bool isDigit(const QString &text)
{
    return text.size() == 1 && text[0].isDigit();
}

bool isSeparator(const QString &text)
{
    return text.size() == 1 && !text[0].isDigit() && typable(text);
}

bool startsTypedDate(const QKeyEvent *event)
{
    const QString text = event->text();
    return (!text.trimmed().isEmpty() && typable(text)) || event->key() == Qt::Key_Backspace
        || event->key() == Qt::Key_Delete;
}

// Keys that edit or move within the text being typed; any other key ends the typing first.
bool editsTypedDate(const QKeyEvent *event)
{
    if (!event->text().isEmpty() && event->text()[0].isPrint())
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Undo);
    }
}
}

DateEdit::DateEdit(Format format, QWidget *parent) : QDateEdit(QDate::currentDate(), parent)
{
    setDisplayFormat(format == Format::Long ? QStringLiteral("yyyy年M月d日") : QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    lineEdit()->installEventFilter(this);
}

DateEdit *DateEdit::create(const char *objectName, Format format)
{
    auto *d = new DateEdit(format);
    d->setObjectName(QLatin1String(objectName));
    return d;
}

QDate DateEdit::parse(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression parted(QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"));
    for (const QRegularExpression *form : {&compact, &parted}) {
        const QRegularExpressionMatch m = form->match(t);
        if (m.hasMatch())
            return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    return {};
}

QValidator::State DateEdit::validate(QString &input, int &pos) const
{
    if (!m_typing)
        return QDateEdit::validate(input, pos);
    if (!typable(input))
        return QValidator::Invalid;
    const QDate date = parse(input);
    return date.isValid() && date >= minimumDate() && date <= maximumDate() ? QValidator::Acceptable
                                                                           : QValidator::Intermediate;
}

QDateTime DateEdit::dateTimeFromText(const QString &text) const
{
    if (m_typing)
        if (const QDate date = parse(text); date.isValid())
            return QDateTime(date, time());
    return QDateEdit::dateTimeFromText(text);
}

void DateEdit::startTypedDate()
{
    m_typing = true;
    m_before = date();
    // While a date is typed anew the text follows none of the field's parts: the date edit's own
    // handling of the caret and the text (which goes by those parts) waits until it is read.
    lineEdit()->blockSignals(true);
}

void DateEdit::finishTypedDate()
{
    if (!m_typing)
        return;
    m_typing = false;
    const QDate typed = parse(lineEdit()->text());
    lineEdit()->blockSignals(false);
    const bool usable = typed.isValid() && typed >= minimumDate() && typed <= maximumDate();
    // Setting the date writes it in the field's own form, also when it is the date it was.
    setDate(usable ? typed : m_before);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    QLineEdit *edit = lineEdit();
    if (m_typing) {
        if (editsTypedDate(event)) {
            edit->event(event);
            return;
        }
        finishTypedDate();
        QDateEdit::keyPressEvent(event);
        return;
    }
    const bool wholeSelected = !edit->text().isEmpty() && edit->selectedText() == edit->text();
    if (wholeSelected && !isReadOnly() && startsTypedDate(event)) {
        startTypedDate();
        edit->event(event);
        return;
    }
    // A separator, whichever the storekeeper is used to (- / . 年 月), ends the part typed and
    // selects the next one; after a full part that moved on by itself (2022-…) it is already passed.
    if (isSeparator(event->text())) {
        const int next = currentSectionIndex() + 1;
        if (!m_movedOn && next < sectionCount())
            setSelectedSection(sectionAt(next));
        m_movedOn = m_inSection = false;
        event->accept();
        return;
    }
    // A caret in a full part refuses every digit: the first digit starts the part afresh.
    if (isDigit(event->text()) && !edit->hasSelectedText() && !m_inSection && currentSection() != NoSection)
        setSelectedSection(currentSection());
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    m_inSection = isDigit(event->text()) && !edit->hasSelectedText();
    m_movedOn = isDigit(event->text()) && currentSection() != before;
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    m_inSection = m_movedOn = false;
    QDateEdit::focusInEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    finishTypedDate();
    m_inSection = m_movedOn = false;
    QDateEdit::focusOutEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent *event)
{
    // The calendar's button: the typed date first, so the calendar opens on it.
    finishTypedDate();
    QDateEdit::mousePressEvent(event);
}

bool DateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::MouseButtonPress)
            m_inSection = m_movedOn = false;
        // The first click placed the caret in a part: the double click selects that part (a
        // long date is one "word" to the field, all of it selected).
        if (event->type() == QEvent::MouseButtonDblClick && !m_typing && currentSection() != NoSection) {
            setSelectedSection(currentSection());
            return true;
        }
    }
    return QDateEdit::eventFilter(watched, event);
}
