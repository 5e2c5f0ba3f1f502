// The date field of every window: a QDateEdit with its calendar that also takes a date typed the
// way people write one.
// - With the whole text selected (Ctrl+A, or a double click in a long date), what is typed
//   replaces it and is read when the field is left or Enter is pressed: 2022-01-01, 2022/1/1,
//   2022.1.1, 20220101 or 2022年1月1日. Anything else brings the date back that was there.
// - A selected part (year, month or day) is replaced by the digits typed, as in any date field;
//   a caret placed in a part by a click makes the first digit start that part afresh, so a click
//   into the year and 2023 gives the year 2023 (a full part would otherwise refuse every digit).
//   A separator (- / . 年 月) moves on to the next part; typed after a part that filled up and
//   moved on by itself it is passed over, so 2022-01-01 or 2022/1/9 typed over the selected year
//   give those dates.
// - A double click selects the part under the pointer.
#pragma once
#include <QDateEdit>

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    // Short: 2024-03-15 (query windows); Long: 2024年3月15日 (document windows).
    enum class Format { Short, Long };
    explicit DateEdit(Format format = Format::Short, QWidget *parent = nullptr);
    // A field named for tests, locks and help, showing today.
    static DateEdit *create(const char *objectName, Format format = Format::Short);

    // The date a text names in one of the forms above; an invalid date for anything else.
    static QDate parse(const QString &text);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startTypedDate();
    // Reads what was typed over the whole text: its date, or the one before.
    void finishTypedDate();

    bool m_typing = false;        // the whole text is being typed anew
    bool m_inSection = false;     // digits are going into the part the caret is in
    bool m_movedOn = false;       // the last digit filled a part and selected the next one
    QDate m_before;               // the date when typing anew began
};
