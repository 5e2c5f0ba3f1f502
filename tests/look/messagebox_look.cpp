// Shows one message box the way the program shows it, for a look under a real X server and
// window manager (scripts/look-message-boxes); not a test CTest runs.
// Usage: messagebox_look TEXT
#include "app/startup.h"
#include "widgets/messages.h"
#include <QApplication>
#include <QMainWindow>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Startup::configureApplication(app);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fputs("usage: messagebox_look TEXT\n", stderr);
        return 2;
    }
    // As in the program: the box belongs to a window of the main window.
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("库房管理"));
    main.resize(900, 600);
    main.show();
    Messages::info(&main, args[1]);
    return 0;
}
