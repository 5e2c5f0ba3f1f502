// Writes the program's icon as a PNG for the desktop entry, from the same drawing the windows use.
#include "help/artwork.h"
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: karvel_programicon SIZE OUT.png" << Qt::endl;
        return 2;
    }
    const int size = QString::fromLocal8Bit(argv[1]).toInt();
    if (size <= 0 || !Artwork::programIcon(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        QTextStream(stderr) << "cannot write " << argv[2] << Qt::endl;
        return 1;
    }
    return 0;
}
