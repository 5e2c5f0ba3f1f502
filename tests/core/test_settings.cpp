// karvel.ini as a user writes it: every character of the server password arrives as written, the
// other values as INI files are usually read, libpq's own password sources when the file names
// none, and a warning when the file shows its password to other users.
#include "testsupport.h"
#include "core/appsettings.h"
#include <QFile>
#include <QtTest>

namespace {
// Writes karvel.ini into home, truncating any earlier file, then sets its mode; the default is
// owner read and write only. A failed QVERIFY returns from this helper only, so the calling test
// goes on after the failure is recorded.
void writeIni(const QString &home, const QByteArray &text, QFileDevice::Permissions mode = QFileDevice::ReadOwner
                                                                                          | QFileDevice::WriteOwner)
{
    QFile f(home + "/karvel.ini");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    QVERIFY(f.setPermissions(mode));
}

// A password as the SQL of CREATE ROLE takes it (a fixed text of the test, not a value).
QString sqlLiteral(QString text)
{
    // Doubles each single quote inside the literal; for example, it's becomes 'it''s'.
    return '\'' + text.replace('\'', "''") + '\'';
}

// A field of a pgpass line: ':' and '\' are escaped with a backslash.
QString pgpassField(QString text)
{
    // Backslashes are doubled before colons are escaped, so the backslashes added for colons are
    // not doubled again; for example, a:b\c becomes a\:b\\c.
    text.replace('\\', "\\\\");
    text.replace(':', "\\:");
    return text;
}

// Holds a comma, semicolon, backslash, blanks, both quote kinds, an equals sign, a hash and a
// trailing blank in one value.
const QString AwkwardPassword = QStringLiteral("a,b;c\\d \"e' =#f ");
}

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void passwordIsReadAsWritten_data();
    void passwordIsReadAsWritten();
    void otherValuesAreTrimmed();
    void withoutPasswordLibpqDecides();
    void anOversizedFileIsNotRead();
    void passwordReadableByOthersIsWarnedOf_data();
    void passwordReadableByOthersIsWarnedOf();
    void passwordReachesTheServer();
    void pgpassServesAFileWithoutPassword();
};

void TestSettings::passwordIsReadAsWritten_data()
{
    QTest::addColumn<QString>("password");
    // Each row carries a character an INI reader may take as a separator, escape, quote, comment
    // or blank to trim.
    QTest::newRow("comma") << "se,cret";
    QTest::newRow("semicolon") << "se;cret";
    QTest::newRow("backslash") << "se\\cret";
    QTest::newRow("backslash at the end") << "secret\\";
    QTest::newRow("trailing blank") << "kr4471 ";
    QTest::newRow("blanks at both ends") << "  pw  ";
    QTest::newRow("quotes") << "\"quoted\"";
    QTest::newRow("an unclosed quote") << "se\"cret";
    QTest::newRow("equals and hash") << "a=b#c";
    QTest::newRow("Chinese") << "口令,一";
    QTest::newRow("everything") << AwkwardPassword;
}

void TestSettings::passwordIsReadAsWritten()
{
    QFETCH(QString, password);
    QTemporaryDir home;
    // The lines after the password are read as they stand, whatever the password ends with.
    writeIni(home.path(), "[database]\nkind=postgresql\npassword=" + password.toUtf8() + "\nsslmode=require\n\n[pictures]\nmaxBytes=100\n");
    const AppSettings settings(home.path());
    const DatabaseConfig c = settings.databaseConfig();
    QCOMPARE(c.password, password);
    QCOMPARE(c.kind, QString("postgresql"));
    QCOMPARE(c.sslmode, QString("require"));
    QCOMPARE(settings.value("pictures/maxBytes").toString(), QString("100"));
}

void TestSettings::otherValuesAreTrimmed()
{
    QTemporaryDir home;
    // A byte order mark, Windows line ends, comments, blanks around keys and values.
    writeIni(home.path(), "\xef\xbb\xbf; settings\r\n[database]\r\n# server\r\n  kind = postgresql \r\nport= 6543\r\n"
                          "host =db.example\r\nport=6544\r\n[help]\r\nfolder = /srv/帮助 文档 \r\n");
    const AppSettings settings(home.path());
    const DatabaseConfig c = settings.databaseConfig();
    QCOMPARE(c.kind, QString("postgresql"));
    QCOMPARE(c.host, QString("db.example"));
    QCOMPARE(c.port, 6544);  // the last line of a key wins
    // name is absent from the file, so this is the default.
    QCOMPARE(c.name, QString("karv"));
    QCOMPARE(settings.helpFolder(), QString("/srv/帮助 文档"));
}

void TestSettings::withoutPasswordLibpqDecides()
{
    QTemporaryDir home;
    writeIni(home.path(), "[database]\nkind=postgresql\n");
    QVERIFY(AppSettings(home.path()).databaseConfig().password.isEmpty());
    // A home with no karvel.ini at all also yields an empty password.
    QVERIFY(AppSettings(home.path() + "/none").databaseConfig().password.isEmpty());
}

void TestSettings::anOversizedFileIsNotRead()
{
    QTemporaryDir home;
    // The filler makes the file exceed MaxIniBytes. The settings then fall back to the sqlite kind
    // and report the file name as the problem.
    writeIni(home.path(), "[database]\nkind=postgresql\n" + QByteArray(AppSettings::MaxIniBytes, ';'));
    const AppSettings settings(home.path());
    QCOMPARE(settings.databaseConfig().kind, QString("sqlite"));
    QVERIFY(settings.iniProblem().contains("karvel.ini"));
    writeIni(home.path(), "[database]\nkind=postgresql\n");
    // The same object reports no problem once the file is small again, so iniProblem looks at the
    // file as it is now.
    QVERIFY(settings.iniProblem().isEmpty());
}

void TestSettings::passwordReadableByOthersIsWarnedOf_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("warned");
    const int ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const int groupToo = ownerOnly | QFileDevice::ReadGroup;
    const int everyone = groupToo | QFileDevice::ReadOther;
    // A warning is expected only when a non-empty password meets group or other read permission;
    // the row names give the octal modes.
    QTest::newRow("password, 0644") << QByteArray("[database]\npassword=pw\n") << everyone << true;
    QTest::newRow("password, 0640") << QByteArray("[database]\npassword=pw\n") << groupToo << true;
    QTest::newRow("password, 0600") << QByteArray("[database]\npassword=pw\n") << ownerOnly << false;
    QTest::newRow("no password, 0644") << QByteArray("[database]\nkind=postgresql\n") << everyone << false;
    QTest::newRow("empty password, 0644") << QByteArray("[database]\npassword=\n") << everyone << false;
}

void TestSettings::passwordReadableByOthersIsWarnedOf()
{
    QFETCH(QByteArray, text);
    QFETCH(int, mode);
    QFETCH(bool, warned);
    QTemporaryDir home;
    writeIni(home.path(), text, QFileDevice::Permissions(mode));
    const QString warning = AppSettings(home.path()).exposedPasswordWarning();
    QCOMPARE(!warning.isEmpty(), warned);
    if (warned) {
        QVERIFY(warning.contains(home.path() + "/karvel.ini"));
        // The warning names the file path but must not contain the password value "pw".
        QVERIFY(!warning.contains("pw"));  // never the password itself
    }
}

// A login role of the test cluster, dropped again however the test ends.
class TestRole {
public:
    // The password goes through sqlLiteral, so quotes in it cannot end the literal early.
    TestRole(Database &db, const QString &name, const QString &password) : m_db(db), m_name(name)
    {
        db.exec(QStringLiteral("create role %1 login password %2").arg(name, sqlLiteral(password)));
    }
    // The destructor logs a failed drop instead of throwing, because an exception leaving a
    // destructor would terminate the program.
    ~TestRole()
    {
        try {
            m_db.exec(QStringLiteral("drop role %1").arg(m_name));
        } catch (const DbError &e) {
            qWarning("role %s not dropped: %s", qPrintable(m_name), qPrintable(e.message()));
        }
    }
    const QString &name() const { return m_name; }

private:
    // A reference to the caller's Database. Declaring the TestHome before the TestRole means the
    // role is dropped before the store goes away.
    Database &m_db;
    QString m_name;
};

// The test cluster asks every role but postgres for its password (scripts/test-server).
void TestSettings::passwordReachesTheServer()
{
    if (!TestEngine::server())
        QSKIP("a server test");
    TestHome store;
    // The process id in the role name keeps parallel runs from colliding.
    const TestRole testRole(store.db(), QStringLiteral("karvel_pw_%1").arg(QCoreApplication::applicationPid()), AwkwardPassword);
    const QString role = testRole.name();
    QTemporaryDir home;
    DatabaseConfig config = store.config();
    config.user = role;
    config.password = AwkwardPassword;
    TestEngine::writeSettings(home.path(), config);
    {
        Database db;
        db.open(AppSettings(home.path()).databaseConfig());
        QCOMPARE(db.scalar("select current_user").toString(), role);
    }
    // The server must refuse the trimmed password, which proves that the untrimmed one, read from
    // the file, is what reached it above.
    config.password = AwkwardPassword.trimmed();  // what an INI reader that trims would send
    TestEngine::writeSettings(home.path(), config);
    Database refused;
    QVERIFY_THROWS_EXCEPTION(DbError, refused.open(AppSettings(home.path()).databaseConfig()));
}

void TestSettings::pgpassServesAFileWithoutPassword()
{
    if (!TestEngine::server())
        QSKIP("a server test");
    TestHome store;
    const TestRole testRole(store.db(), QStringLiteral("karvel_pgpass_%1").arg(QCoreApplication::applicationPid()),
                            AwkwardPassword);
    const QString role = testRole.name();
    QTemporaryDir home;
    DatabaseConfig config = store.config();
    config.user = role;
    // With no password in the settings, libpq has to find one through PGPASSFILE.
    config.password.clear();
    TestEngine::writeSettings(home.path(), config);
    const QString pgpass = home.path() + "/pgpass";
    {
        QFile f(pgpass);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The line has the form host:port:database:user:password, and only the password needs
        // escaping. The port is a separate arg because it is an int; the three strings fill %3 to
        // %5 in one call.
        f.write(QStringLiteral("%1:%2:%3:%4:%5\n")
                    .arg(config.host)
                    .arg(config.port)
                    .arg(config.name, role, pgpassField(AwkwardPassword))
                    .toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));  // libpq ignores others
    }
    // The previous PGPASSFILE value is kept so it can be restored at the end.
    const QByteArray before = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", QFile::encodeName(pgpass));
    {
        Database db;
        db.open(AppSettings(home.path()).databaseConfig());
        QCOMPARE(db.scalar("select current_user").toString(), role);
    }
    // Pointing at a file that does not exist leaves libpq with no password, so the open must fail.
    qputenv("PGPASSFILE", QFile::encodeName(home.path() + "/missing"));
    Database refused;
    QVERIFY_THROWS_EXCEPTION(DbError, refused.open(AppSettings(home.path()).databaseConfig()));
    // An empty saved value is treated as unset and removed rather than set to empty.
    if (before.isEmpty())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", before);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
