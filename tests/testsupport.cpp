#include "testsupport.h"
#include "core/appsettings.h"
#include "core/passwords.h"
#include "core/schema.h"
#include "widgets/textfields.h"
#include <stdexcept>

TestHome::TestHome()
{
    Passwords::useMinimumCostForTests();
    TextFields::install();  // the windows under test behave as in the program
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    AppSettings::setCurrent(m_dir.path());
    DataFile::create(dataFile(), AppSettings::current().initialPassword());
    DatabaseConfig config;
    config.file = dataFile();
    m_db.open(config);
    m_db.useWriteAheadLog();  // as the program does once the file passed its checks
}

QString TestHome::dataFile() const
{
    return m_dir.path() + "/data/karv.db";
}

MessageLog::MessageLog(QMessageBox::StandardButton a)
    : answer(a)
{
    Messages::setResponder([this](const Messages::Box &box) {
        boxes.append(box);
        if (answer != QMessageBox::NoButton)
            return answer;
        return box.defaultButton != QMessageBox::NoButton ? box.defaultButton : QMessageBox::Ok;
    });
}

MessageLog::~MessageLog()
{
    Messages::setResponder({});
}

QStringList MessageLog::texts() const
{
    QStringList t;
    for (const auto &b : boxes)
        t << b.text;
    return t;
}

QString dataFileIn(const QString &home)
{
    return home + "/data/karv.db";
}

std::function<void(const QString &home)> dataFileWith(const QStringList &statements)
{
    return [statements](const QString &home) {
        DataFile::create(dataFileIn(home), "8530");
        Database db;
        DatabaseConfig config;
        config.file = dataFileIn(home);
        db.open(config);
        for (const QString &s : statements)
            db.exec(s);
    };
}
