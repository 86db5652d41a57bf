#pragma once
// The whole of Tarnwick as main() builds it (TarnwickProgram), for the tests
// that drive the program rather than one window.
#include "calendar/Main.h"
#include "calendar/Program.h"

#include <QFile>

#include <memory>

namespace CalendarTest {
using namespace Core;

// The whole program on dir/Tarnwick.ini (made empty, or holding `schedule`)
// and the event file dir/Crew.cds (created when missing, as a command-line
// file is not), shown.
inline std::unique_ptr<Tarnwick::TarnwickProgram> startProgram(const QString &dir, const QString &date,
                                                               const QByteArray &schedule = {})
{
    StartupOptions o;
    o.CmdScheduleFile = dir + QStringLiteral("/Tarnwick.ini");
    QFile ini(o.CmdScheduleFile);
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ini.write(schedule);
        ini.close();
    }
    o.CmdEventFile = dir + QStringLiteral("/Crew.cds");
    o.CmdDateText = date;
    auto program =
        std::make_unique<Tarnwick::TarnwickProgram>(o, QStringLiteral("/opt/tk/Tarnwick"), StandardDataFolderCandidates());
    Tarnwick::CalendarDocument &doc = program->document();
    // A missing command-line event file is not taken; these tests want it.
    DataLocations loc = doc.locations();
    loc.EventFile = o.CmdEventFile;
    loc.EventFolder = dir;
    doc.setLocations(loc);
    // The member's plan lives in the shared data folder: one test's plan is
    // not the next one's.
    QFile::remove(doc.memberPlanPath());
    program->open(TodayStDate());
    program->main().show();
    return program;
}

} // namespace CalendarTest
