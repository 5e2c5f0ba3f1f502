// Writes the manual page karvel.1 from the command line's own option texts, those --help prints.
#include "app/commandline.h"
#include "core/programversion.h"
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: karvel_manualpage OUT.1" << Qt::endl;
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(CommandLine::manualPage(ProgramVersion::text()).toUtf8()) < 0 || !out.flush()) {
        QTextStream(stderr) << "cannot write " << argv[1] << Qt::endl;
        return 1;
    }
    return 0;
}
