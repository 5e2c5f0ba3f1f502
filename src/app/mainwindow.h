// The main window: MDI frame with the menu of every module, status bar and background picture.
#pragma once
#include "widgets/commandhost.h"
#include "widgets/equipmenteditor.h"
#include "equipment/picturewindow.h"
#include "reference/itempickerwindow.h"
#include "reports/reportprinting.h"
#include "widgets/moduleregistry.h"
#include <QHash>
#include <QMainWindow>
#include <QPixmap>

class BackupHooks;
class Database;
class QAction;
class QLabel;
class QMdiArea;

class MainWindow : public QMainWindow, public CommandHost, public HelpService, public EquipmentEditor {
    Q_OBJECT
public:
    explicit MainWindow(Database &db, QWidget *parent = nullptr);
    ~MainWindow() override;

    QAction *command(const QString &name) const { return m_commands.value(name); }
    bool isCommandEnabled(const QString &name) const override;
    void invokeCommand(const QString &name) override;
    void showHelp(const QString &windowCaption) override;
    void editEquipment(const QString &code) override;

    void disableCommands(const QStringList &names);
    // Replaces the built-in background with the operator's picture; false (built-in kept) when
    // the file is missing or not a picture.
    bool useBackgroundPicture(const QString &path);
    void setStatus(const QString &operatorName, const QString &loginTime);
    // After each login: the stock alert, which shows itself a moment later only when an item is short.
    void remindOfShortages();
    // After the login of the running program: the automatic backups (at the start, daily, at the
    // end) and their label in the status bar.
    void startAutomaticBackups();

    ModuleRegistry &modules() { return m_modules; }
    QMdiArea *mdiArea() const { return m_area; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenu();
    void registerModules();
    void runCommand(const QString &name);

    Database &m_db;
    QMdiArea *m_area;
    ModuleRegistry m_modules;
    ReportPrinting m_printing;
    PictureWindows m_pictures;
    ItemPickerWindows m_picker;
    QHash<QString, QAction *> m_commands;
    QLabel *m_operatorPanel;
    QLabel *m_timePanel;
    QLabel *m_backupPanel;
    BackupHooks *m_backups = nullptr;
    bool m_shownOnce = false;
};
