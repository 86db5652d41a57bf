#pragma once
// The exporter's one window: schedule file, output folder, format, naming
// scheme and date range, and the export button with six status lines.
// Everything it computes lives in ExportSession; this class wires controls to it.
#include "exporter/ExportSession.h"

#include <QDialog>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QProgressDialog;
class QPushButton;

namespace Morvane {
using namespace Core;

class MainForm : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` without the program path; relative values are taken from currentDir.
    MainForm(const QStringList &arguments, const QString &currentDir, QWidget *parent = nullptr);

    QString scheduleFile() const { return m_scheduleFile; }
    QString scheduleFolder() const { return m_scheduleFolder; }
    QString outputFolder() const { return m_outputFolder; }
    QString dataFolder() const { return m_dataFolder; }
    bool iCalendar() const { return m_iCalendar; }
    bool pltPrefix() const { return m_pltPrefix; }
    bool standardICal() const { return m_standard; }
    const ExportSchedule &schedule() const { return m_schedule; }
    // A bad StartDate was met: the program ends (at start-up main() returns at once).
    bool shutdownRequested() const { return m_shutdown; }

    struct Testing {
        // How long an export runs before its progress shows (normally 500 ms).
        static void setProgressDelay(int milliseconds);
        // Replaces ending the program after a bad StartDate.
        static void setQuitter(std::function<void()> quitter);
    };

public slots:
    void bExportClick();
    void bExitClick();
    void MFileIniClick();
    void MFileOutToClick();
    void MFilePublishClick();
    void MEditSaveSettingsClick();
    void MHelpContentsClick();
    void MHelpAboutClick();
    void rgFormatClick(int item);
    void rgPrePostClick(int item);
    void cbStandardClick(bool checked);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void readSchedule();
    void updatePreview();
    void clearStatusLines();
    void requestShutdown();
    bool readRange(StDate &first, StDate &last);
    std::unique_ptr<QProgressDialog> makeProgressDialog();
    void publish(const QString &url, const QString &user, const QString &password, bool remember, bool keyringUsable);
    QString publishSummary() const; // the dates and platoons File > Publish sends
    QLabel *statusLabel(int k) const;
    void showStatusLine(int k, const QString &text);

    QLabel *m_lblFileName = nullptr;
    QLabel *m_lblOutputName = nullptr;
    QList<QLabel *> m_status;
    QButtonGroup *m_format = nullptr;
    QButtonGroup *m_prePost = nullptr;
    QCheckBox *m_standardBox = nullptr;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QPushButton *m_export = nullptr;

    QString m_scheduleFile;
    QString m_scheduleFolder;
    QString m_outputFolder;
    QString m_dataFolder;
    QString m_previewBase; // the preview's file name without extension
    bool m_iCalendar = true;
    bool m_pltPrefix = true;
    bool m_standard = false;
    ExportSchedule m_schedule;
    bool m_shutdown = false;
    bool m_exporting = false;
    bool m_cancelRequested = false;
};

} // namespace Morvane
