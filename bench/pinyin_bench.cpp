// Measures the pinyin initials of item names: the cost per name once the syllable source is warm
// (what each keystroke in the item window pays) and the one-time start-up cost.
#include "reference/pinyin.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Names of 10 characters: eight common Chinese characters, a letter and a digit.
    const QString common = QStringLiteral("打印纸复印笔记本文件夹订书机胶水墨盒硒鼓鼠标键盘电池插座剪刀尺子信封档案袋标签色带计算器");
    QRandomGenerator random(4471);
    QStringList names;
    for (int i = 0; i < 2000; ++i) {
        QString name;
        for (int c = 0; c < 8; ++c)
            name += common[random.bounded(int(common.size()))];
        name += QChar('A' + random.bounded(26));
        name += QChar('0' + random.bounded(10));
        names << name;
    }

    QElapsedTimer timer;
    timer.start();
    Pinyin::initials(names.first());
    const double firstMs = timer.nsecsElapsed() / 1e6;

    const int rounds = 50;
    qsizetype sink = 0;
    timer.restart();
    for (int r = 0; r < rounds; ++r)
        for (const QString &n : names)
            sink += Pinyin::initials(n).size();
    const double perName = timer.nsecsElapsed() / 1e3 / (rounds * names.size());

    out << "first call (creates the transliterator): " << QString::number(firstMs, 'f', 1) << " ms\n";
    out << "10-character name, warm: " << QString::number(perName, 'f', 2) << " us per name ("
        << rounds * names.size() << " names, checksum " << sink << ")\n";
    return 0;
}
