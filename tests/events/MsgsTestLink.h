#pragma once
// A stand-in for the main window: the state the messages window and the file
// commands read, and a record of what they asked the main window to do.
#include "TestSupport.h"
#include "core/Clock.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"
#include "events/FileCommands.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace Tarnwick;

class FakeMainLink : public TMainLink {
public:
    FakeMainLink() { widget.resize(400, 300); }

    QWidget widget;
    Settings S;
    DataLocations Loc;
    StDate Current = BadDate;
    bool Maximized = false;
    int Transparency = 255;
    EventStore Events;      // the program's store
    QString OpenError;      // why its file could not be opened at start
    QList<TKListRec> EventList;
    int EventListUpdates = 0;
    int GridFocus = 0, GridRepaints = 0, HeaderLayouts = 0;
    QList<std::pair<QString, bool>> Loads; // path, all settings
    QList<bool> Applies;
    bool LoadTurnsAllOff = false;           // an all-settings load that switches the mode off
    bool LoadFails = false;                 // the schedule file cannot be read
    int ResizeReports = 0;
    std::array<int, 5> LastSize{};

    QWidget *mainWidget() override { return &widget; }
    Settings &settings() override { return S; }
    DataLocations &locations() override { return Loc; }
    StDate currentDate() const override { return Current; }
    bool mainMaximized() const override { return Maximized; }
    int mainTransparency() const override { return Transparency; }
    EventStore &eventStore() override { return Events; }
    QString eventOpenError() const override { return OpenError; }
    void eventsChanged() override
    {
        EventList = UpdateTkList(Events, Current);
        ++EventListUpdates;
    }
    // The program's start of the store, before the messages window is made.
    void openEvents()
    {
        OpenError.clear();
        StartEventStore(Events, Loc.EventFile, TodayStDate(), &OpenError);
        eventsChanged();
    }
    void focusMonthGrid() override { ++GridFocus; }
    void repaintMonthGrid() override { ++GridRepaints; }
    void msgFormResized(int w, int h, int d, int m, int p) override
    {
        ++ResizeReports;
        LastSize = {w, h, d, m, p};
    }
    bool loadSettings(const QString &path, bool all) override
    {
        Loads.append({path, all});
        if (LoadFails)
            return false;
        if (all && LoadTurnsAllOff)
            S.AllIniFileSettings = false;
        return true;
    }
    void applySettings(bool all) override { Applies.append(all); }
    void layoutHeader() override { ++HeaderLayouts; }
};

namespace MsgsTest {

// The messages window the way the program makes it: the event file is
// opened first, then the window is made on the store.
inline std::unique_ptr<TMsgForm> openWindow(FakeMainLink &link, const UserStoreValues &sizes = UserStoreValues{})
{
    link.openEvents();
    return std::make_unique<TMsgForm>(&link, sizes, &link.widget);
}

// The program's end: text still in the cell editor goes to the store, the
// store is closed (writing the file when changed; a failure is shown, as
// the program shows it), and the window goes.
inline void endProgram(std::unique_ptr<TMsgForm> &form, FakeMainLink &link)
{
    form->finishEditing();
    QString error;
    if (!CloseEventStore(link.Events, &error))
        Dialogs::information(nullptr, QString::fromLatin1(EventMessageTitle), error);
    form.reset();
}

inline StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

// Today is Friday 15 March 2024 in every test.
inline void fixToday() { Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 0))); }

// A fresh, empty folder under the test program's scratch folder.
inline QString freshDir(const QString &name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/msgs/") + name;
    QDir d(dir);
    if (d.exists()) {
        // Read-only files left by a test must become removable again.
        for (const QFileInfo &fi : d.entryInfoList(QDir::Files))
            QFile::setPermissions(fi.filePath(), QFile::ReadOwner | QFile::WriteOwner);
        d.removeRecursively();
    }
    QDir().mkpath(dir);
    return dir;
}

// Every test starts on 15 March 2024 with no queued answers in a folder of
// its own, and leaves the clock and the write hook as it found them.
inline QString beginTest()
{
    fixToday();
    Dialogs::Testing::clear();
    return freshDir(QString::fromLatin1(QTest::currentTestFunction()));
}

inline void endTest()
{
    EventFile::Testing::setBeforeCommitHook({});
    Clock::reset();
}

inline bool writeEvents(const QString &path, const std::vector<EventRecord> &records)
{
    QString error;
    return EventFile::write(path, records, EvtRptName, &error);
}

inline std::vector<EventRecord> readEvents(const QString &path)
{
    std::vector<EventRecord> out;
    QString error;
    EventFile::read(path, out, &error);
    return out;
}

// The texts of the prompts and messages shown so far.
inline QStringList shownTexts()
{
    QStringList out;
    for (const Dialogs::Shown &s : Dialogs::Testing::shown())
        out << s.text;
    return out;
}

inline void makeReadOnly(const QString &path) { QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser); }

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A link whose event file is folder/name holding records (not created when
// records is empty and create is false).
inline std::unique_ptr<FakeMainLink> makeLink(const QString &folder, const QString &name,
                                              const std::vector<EventRecord> &records, bool create = true)
{
    auto link = std::make_unique<FakeMainLink>();
    link->Loc.EventFolder = folder;
    link->Loc.EventFile = QDir(folder).filePath(name);
    link->Loc.ScheduleFolder = folder;
    link->Loc.ScheduleFile = QDir(folder).filePath(QStringLiteral("Tarnwick.ini"));
    link->Current = D(15, 3, 2024);
    if (create)
        writeEvents(link->Loc.EventFile, records);
    return link;
}

} // namespace MsgsTest
