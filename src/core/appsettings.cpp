#include "appsettings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace {
std::unique_ptr<AppSettings> currentSettings;

constexpr SettingDefault settingDefaults[] = {
    {"database/kind", "sqlite"},
    {"database/file", "data/karv.db"},
    {"database/host", "127.0.0.1"},
    {"database/port", "5432"},
    {"database/name", "karv"},
    {"database/user", "karvel"},
    // The old data file's password, seven characters with the trailing space.
    {"database/password", "kr4471 "},
    {"database/sslmode", nullptr},
    {"login/initialPassword", "8530"},
    {"help/folder", nullptr},
    {"pictures/maxBytes", "20971520"},
};

const char *defaultOf(const QString &key)
{
    for (const SettingDefault &s : settingDefaults)
        if (key == QLatin1String(s.key))
            return s.value;
    qFatal("karvel.ini has no key %s", qPrintable(key));
}

// Where the help documents are, in the order they are looked for: the home's own, those beside
// the program (a build or portable folder), those of an installed program (<prefix>/share/karvel).
QStringList helpCandidates(const QString &home)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {home + QStringLiteral("/帮助文档"), programFolder + QStringLiteral("/帮助文档"),
            QDir::cleanPath(programFolder + '/' + QStringLiteral(KARVEL_SHARE_FROM_BIN) + QStringLiteral("/帮助文档"))};
}
}

AppSettings::AppSettings(const QString &home)
    : m_home(QDir(home).absolutePath())
{
}

std::span<const SettingDefault> AppSettings::defaults()
{
    return settingDefaults;
}

QString AppSettings::userDataHome()
{
    // What AppDataLocation gives a program called "karvel"; spelled out so the window title's
    // application name ("Karvel") does not decide the folder's name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/karvel");
}

QString AppSettings::resolveHome(const QString &requested, const QString &programFolder)
{
    if (!requested.isEmpty())
        return QDir(requested).absolutePath();
    if (QFileInfo(programFolder + QStringLiteral("/data")).isDir())
        return QDir(programFolder).absolutePath();
    return userDataHome();
}

QString AppSettings::iniFile() const { return m_home + "/karvel.ini"; }

QVariant AppSettings::value(const QString &key) const
{
    const char *fallback = defaultOf(key);
    QSettings ini(iniFile(), QSettings::IniFormat);
    return ini.value(key, fallback ? QVariant(QString::fromUtf8(fallback)) : QVariant());
}

QString AppSettings::dataFile() const
{
    const QString file = value("database/file").toString();
    return QFileInfo(file).isAbsolute() ? file : m_home + '/' + file;
}

QString AppSettings::reportCatalogue() const { return m_home + "/report/report.crb"; }

QString AppSettings::helpFolder() const
{
    const QString chosen = value("help/folder").toString();
    if (!chosen.isEmpty())
        return chosen;
    const QStringList candidates = helpCandidates(m_home);
    for (const QString &folder : candidates)
        if (QFileInfo(folder).isDir())
            return folder;
    return candidates.first();
}

DatabaseConfig AppSettings::databaseConfig() const
{
    DatabaseConfig c;
    c.kind = value("database/kind").toString();
    c.file = dataFile();
    c.host = value("database/host").toString();
    c.port = value("database/port").toInt();
    c.name = value("database/name").toString();
    c.user = value("database/user").toString();
    c.password = value("database/password").toString();
    c.sslmode = value("database/sslmode").toString();
    return c;
}

QString AppSettings::describe(const DatabaseConfig &config)
{
    if (config.isServer())
        return QStringLiteral("服务器 %1:%2 上的数据库 %3").arg(config.host).arg(config.port).arg(config.name);
    return QDir::toNativeSeparators(QFileInfo(config.file).absoluteFilePath());
}

QString AppSettings::dataLocation() const
{
    return describe(databaseConfig());
}

QString AppSettings::initialPassword() const
{
    return value("login/initialPassword").toString();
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
