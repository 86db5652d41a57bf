#pragma once
// The member's own duty from the command line, without a window:
// tarnwick --hours (the hours per work period as CSV, the trade balance on
// standard error), and the files it shares with --export-ics --my-duty: the
// schedule file and the member's plan, both only read. Options from their
// tables in core/CommandLineOptions.
#include "core/MemberPlan.h"
#include "core/Schedule.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace Core {
struct DataFolderCandidates;
struct StartupOptions;
} // namespace Core

namespace Tarnwick {

bool IsHoursCommand(const QStringList &arguments);

// Exit codes as --print has them: 0 done, 1 failed (the reason on `err`),
// 2 the command line was wrong. Without --member and --ini, the data
// folder's member.json and schedule file, found as the window finds them
// from `programPath` and `candidates`; /I names another schedule file.
int RunHoursCommand(const QStringList &arguments, const QString &currentDir, const QString &programPath,
                    const Core::DataFolderCandidates &candidates, QTextStream &out, QTextStream &err);

// The schedule and the plan a member's job reads: `ini` and `member` as
// named (empty: the data folder's), read and checked. False: `error` says
// why, for a person; nothing is made or written.
struct MemberJobFiles {
    QString ini, member; // the files read, once found
    Core::ShiftSchedule schedule;
    Core::MemberPlan plan;
};
bool ReadMemberJobFiles(const QString &ini, const QString &member, const Core::StartupOptions &window,
                        const QString &programPath, const Core::DataFolderCandidates &candidates,
                        MemberJobFiles &files, QString *error);

// YYYY-MM-DD within the years a plan may hold (1600..3999); BadDate otherwise.
Core::StDate ParseMemberJobDay(const QString &text);

} // namespace Tarnwick
