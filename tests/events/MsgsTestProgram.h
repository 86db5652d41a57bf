#pragma once
// The calendar document and a stand-in for the main window: the messages
// window and the file commands work on a real document, and the stand-in
// records what they asked of the main window.
#include "TestSupport.h"
#include "core/Clock.h"
#include "events/CalendarDocument.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"
#include "events/FileCommands.h"
#include "events/MainHost.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace Tarnwick;

class FakeMainHost : public MainWindowHost {
public:
    FakeMainHost() { widget.resize(400, 300); }

    QWidget widget;
    bool Maximized = false;
    int Transparency = 255;
    int GridFocus = 0, GridRepaints = 0;

    QWidget *hostWidget() override { return &widget; }
    bool hostMaximized() const override { return Maximized; }
    int hostTransparency() const override { return Transparency; }
    void setHostTransparency(int value) override { Transparency = value; }
    int gridHeight() const override { return widget.height(); }
    void focusGrid() override { ++GridFocus; }
    void repaintGrid() override { ++GridRepaints; }
    int screenPixelsPerInch() const override { return 96; }
    void hideMessages() override {}
    void postEdits() override {}
};

// The program's document with the stand-in main window. Like the main
// window, it keeps the month's event list the grid draws, rebuilt when the
// document says the events changed, and records the schedule files the
// document asks it to apply.
class TestProgram : public FakeMainHost {
public:
    TestProgram() : doc(StartupOptions{})
    {
        QObject::connect(&doc, &CalendarDocument::eventsChanged, &widget, [this] {
            EventList = doc.monthEvents();
            ++EventListUpdates;
        });
        QObject::connect(&doc, &CalendarDocument::settingsLoaded, &widget,
                         [this](bool allSettings) { Applies.append(allSettings); });
    }

    CalendarDocument doc;
    QList<TKListRec> EventList;
    int EventListUpdates = 0;
    QList<bool> Applies; // the modes schedule files were applied in

    const DataLocations &loc() const { return doc.locations(); }
    template <typename Change>
    void changeSettings(Change change)
    {
        Settings s = doc.settings();
        change(s);
        doc.setSettings(s);
    }
    // The program's start of the store, before the messages window is made.
    void openEvents() { (void)doc.open(TodayStDate()); }
};

namespace MsgsTest {
using namespace Core;

// The messages window the way the program makes it: the event file is
// opened first, then the window is made on the store; its controls are made
// at once, so that tests can reach them before the window is shown.
inline std::unique_ptr<TMsgForm> openWindow(TestProgram &link)
{
    link.openEvents();
    auto form = std::make_unique<TMsgForm>(&link.doc, &link, &link.widget);
    form->ensureControls();
    return form;
}

// The program's end: text still in the cell editor goes to the store, the
// store is closed (writing the file when changed; a failure is shown, as
// the program shows it), and the window goes.
inline void endProgram(std::unique_ptr<TMsgForm> &form, TestProgram &link)
{
    form->finishEditing();
    const DocResult closed = link.doc.close();
    if (!closed.ok)
        Gui::Dialogs::information(nullptr, QString::fromLatin1(EventMessageTitle), closed.error);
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
    Gui::Dialogs::Testing::clear();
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
    for (const Gui::Dialogs::Shown &s : Gui::Dialogs::Testing::shown())
        out << s.text;
    return out;
}

inline void makeReadOnly(const QString &path) { QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser); }

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program whose event file is folder/name holding records (not created
// when records is empty and create is false), on 15 March 2024.
inline std::unique_ptr<TestProgram> makeLink(const QString &folder, const QString &name,
                                             const std::vector<EventRecord> &records, bool create = true)
{
    auto link = std::make_unique<TestProgram>();
    DataLocations loc;
    loc.EventFolder = folder;
    loc.EventFile = QDir(folder).filePath(name);
    loc.ScheduleFolder = folder;
    loc.ScheduleFile = QDir(folder).filePath(QStringLiteral("Tarnwick.ini"));
    link->doc.setLocations(loc);
    link->doc.setCurrentDate(D(15, 3, 2024));
    if (create)
        writeEvents(link->loc().EventFile, records);
    return link;
}

} // namespace MsgsTest
