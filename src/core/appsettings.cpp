#include "appsettings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <memory>

namespace {
std::unique_ptr<AppSettings> currentSettings;
}

AppSettings::AppSettings(const QString &home)
    : m_home(QDir(home).absolutePath())
{
}

QString AppSettings::iniFile() const { return m_home + "/karvel.ini"; }

QVariant AppSettings::value(const QString &key, const QVariant &defaultValue) const
{
    QSettings ini(iniFile(), QSettings::IniFormat);
    return ini.value(key, defaultValue);
}

QString AppSettings::dataFile() const
{
    const QString file = value("database/file", "data/karv.db").toString();
    return QFileInfo(file).isAbsolute() ? file : m_home + '/' + file;
}

QString AppSettings::reportCatalogue() const { return m_home + "/report/report.crb"; }

QString AppSettings::reportCataloguePassword() const
{
    return value("reports/password", "QVTR5163. ").toString();
}

QString AppSettings::helpFolder() const
{
    // The home's own documents first; else those installed beside the program.
    const QString inHome = m_home + QStringLiteral("/帮助文档");
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/帮助文档");
    return value("help/folder", QFileInfo::exists(inHome) || !QFileInfo::exists(besideProgram) ? inHome : besideProgram)
        .toString();
}

DatabaseConfig AppSettings::databaseConfig() const
{
    DatabaseConfig c;
    c.kind = value("database/kind", "sqlite").toString();
    c.file = dataFile();
    c.host = value("database/host", "127.0.0.1").toString();
    c.port = value("database/port", 5432).toInt();
    c.name = value("database/name", "karv").toString();
    c.user = value("database/user", "karvel").toString();
    // The server password; the old file's password "kr4471 " stays the default.
    c.password = value("database/password", "kr4471 ").toString();
    return c;
}

QString AppSettings::initialPassword() const
{
    return value("login/initialPassword", "8530").toString();
}

AppSettings &AppSettings::current()
{
    if (!currentSettings)
        currentSettings = std::make_unique<AppSettings>(QDir::currentPath());
    return *currentSettings;
}

void AppSettings::setCurrent(const QString &home)
{
    currentSettings = std::make_unique<AppSettings>(home);
}
