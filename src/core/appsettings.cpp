/*
 * Reads program settings from the ini file of a home folder, falling back to a built-in table of
 * defaults, and derives from them a DatabaseConfig and several paths. value() re-reads and
 * re-parses the ini on every call through iniValues() and readIni(), so nothing is cached and
 * edits to the file are seen at once; every key asked for must appear in settingDefaults. One
 * process-wide instance, created on first use for the working directory or replaced by
 * setCurrent(), is reached through current().
 */
#include "appsettings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

namespace {
// Replacing it destroys the previous instance, so a reference obtained from current() must not be
// kept across setCurrent().
std::unique_ptr<AppSettings> currentSettings;

// A null value means no default: value() then returns an invalid QVariant, whose toString() is
// empty.
constexpr SettingDefault settingDefaults[] = {
    {"database/kind", "sqlite"},
    {"database/file", "data/karv.db"},
    {"database/host", "127.0.0.1"},
    {"database/port", "5432"},
    {"database/name", "karv"},
    {"database/user", "karvel"},
    // None: libpq then takes it from PGPASSWORD, PGPASSFILE or ~/.pgpass, as for any PostgreSQL client.
    {"database/password", nullptr},
    {"database/sslmode", nullptr},
    {"login/initialPassword", "8530"},
    {"help/folder", nullptr},
    {"pictures/maxBytes", "20971520"},
};

// Linear search; an unknown key stops the program, and this happens before the ini is read, so a
// key missing from the table fails even when the ini contains it.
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

// Order of choice: an explicit request, then a program folder holding a data subfolder, then the
// per-user data folder.
QString AppSettings::resolveHome(const QString &requested, const QString &programFolder)
{
    if (!requested.isEmpty())
        return QDir(requested).absolutePath();
    if (QFileInfo(programFolder + QStringLiteral("/data")).isDir())
        return QDir(programFolder).absolutePath();
    return userDataHome();
}

QString AppSettings::iniFile() const { return m_home + "/karvel.ini"; }

// "[database]" followed by "file = x.db" gives the key database/file with value x.db; lines before
// any section or under [General] keep the bare name. Blank lines, comments and lines without '='
// are skipped, and a repeated key keeps its last value.
QHash<QString, QString> AppSettings::readIni(const QByteArray &contents)
{
    QHash<QString, QString> values;
    QString section;
    QString text = QString::fromUtf8(contents);
    if (text.startsWith(QChar(0xfeff)))  // a byte order mark left by an editor
        text.remove(0, 1);
    const QStringList lines = text.split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r'))  // written on Windows
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
            continue;
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString name = line.left(equals).trimmed();
        const QString key = section.isEmpty() || section == QLatin1String("General") ? name : section + '/' + name;
        const QString value = line.mid(equals + 1);
        // The password keeps its surrounding blanks, which may belong to it; every other value is
        // trimmed.
        values.insert(key, key == QLatin1String(PasswordKey) ? value : value.trimmed());
    }
    return values;
}

QHash<QString, QString> AppSettings::iniValues() const
{
    QFile f(iniFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A settings file is a few lines; anything larger is not one of ours and is not read at all.
    if (f.size() > MaxIniBytes)
        return {};
    return readIni(f.read(MaxIniBytes));
}

QVariant AppSettings::value(const QString &key) const
{
    const char *fallback = defaultOf(key);
    const QHash<QString, QString> ini = iniValues();
    if (const auto it = ini.constFind(key); it != ini.constEnd())
        return it.value();
    // A key present in the ini wins even when its value is empty, so "database/password =" gives
    // an empty password rather than the default.
    return fallback ? QVariant(QString::fromUtf8(fallback)) : QVariant();
}

QString AppSettings::iniProblem() const
{
    const QFileInfo info(iniFile());
    if (info.exists() && info.size() > MaxIniBytes)
        return QStringLiteral("设置文件 %1 太大（超过 %2 KB），这不是本软件的设置文件。")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()))
            .arg(MaxIniBytes / 1024);
    return {};
}

// The kind is compared exactly, so letter case matters.
QString AppSettings::settingsProblem() const
{
    if (QString problem = iniProblem(); !problem.isEmpty())
        return problem;
    const QString kind = databaseConfig().kind;
    if (kind == QLatin1String("sqlite") || kind == QLatin1String("postgresql"))
        return {};
    return QStringLiteral("karvel.ini 中的 database/kind 只能是 sqlite 或 postgresql，现在是“%1”").arg(kind);
}

// Warns only when a password is stored and the file is readable by its group or by others.
QString AppSettings::exposedPasswordWarning() const
{
    if (iniValues().value(QLatin1String(PasswordKey)).isEmpty())
        return {};
    const QFileInfo info(iniFile());
    if (!(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        return {};
    const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
    return QStringLiteral("设置文件 %1 中保存着服务器口令，而其他用户也能读取这个文件。\n"
                          "请执行 chmod 600 %1，或把口令从中删去、改存在 ~/.pgpass 中。")
        .arg(path);
}

QString AppSettings::dataFile() const
{
    const QString file = value("database/file").toString();
    // A relative path is resolved against the home, not the working directory.
    return QFileInfo(file).isAbsolute() ? file : m_home + '/' + file;
}

QString AppSettings::reportCatalogue() const { return m_home + "/report/report.crb"; }

// A chosen folder is returned unchecked; when no candidate exists, the home's own folder is still
// returned.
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
    // A port that is not a number becomes 0.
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
    // Created on first use for the working directory when setCurrent() has not run before.
    if (!currentSettings)
        currentSettings = std::make_unique<AppSettings>(QDir::currentPath());
    return *currentSettings;
}

void AppSettings::setCurrent(const QString &home)
{
    currentSettings = std::make_unique<AppSettings>(home);
}
