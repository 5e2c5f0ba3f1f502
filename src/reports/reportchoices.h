// The closed sets of words a report definition stores (alignments, totals, label element kinds,
// bar code symbologies), each word beside the text the designer shows for it. The definition's
// checks, the renderers and the designer's drop-downs all read them from here, so a word added
// once is accepted, printed and offered alike.
#pragma once
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

class ReportChoices {
public:
    ReportChoices(std::initializer_list<std::pair<const char *, const char *>> choices)
    {
        for (const auto &[name, text] : choices) {
            m_names << QString::fromUtf8(name);
            m_texts << QString::fromUtf8(text);
        }
    }

    const QStringList &names() const { return m_names; }
    const QStringList &texts() const { return m_texts; }
    bool contains(const QString &name) const { return m_names.contains(name); }
    // Where a stored word is in the lists; -1 for a word outside them.
    int indexOf(const QString &name) const { return int(m_names.indexOf(name)); }
    // The word at a drop-down's index; the first (the default) for an index outside.
    QString nameAt(int index) const { return m_names.value(index, m_names.first()); }

    static const ReportChoices &alignments()
    {
        static const ReportChoices c{{"left", "左"}, {"center", "中"}, {"right", "右"}};
        return c;
    }
    static const ReportChoices &totals()
    {
        static const ReportChoices c{{"none", "无"}, {"sum", "合计"}, {"count", "行数"}, {"text", "文字"}};
        return c;
    }
    static const ReportChoices &labelKinds()
    {
        static const ReportChoices c{{"text", "文字"}, {"barcode", "条码"}};
        return c;
    }
    // "auto" picks EAN-13 for a 13-digit code with a valid check digit and Code 128 for anything
    // else (Barcode::encode).
    static const ReportChoices &symbologies()
    {
        static const ReportChoices c{{"auto", "自动"}, {"code128", "Code 128"}, {"ean13", "EAN-13"}, {"qr", "QR"}};
        return c;
    }

private:
    QStringList m_names;
    QStringList m_texts;
};
