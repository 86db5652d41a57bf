#pragma once
// The saves that the crash and full-disk tests interrupt, shared by the test
// and the child process that performs them, so both know the two whole
// versions a file may hold. Version 0 and 1 of each differ in every record.
#include "core/FormatSettings.h"
#include "core/Settings.h"
#include "editor/EditorFile.h"
#include "events/EventFile.h"
#include "exporter/ExportSession.h"

#include <QString>
#include <vector>

namespace SaveCases {
using namespace Core;

using namespace Vendal;
using namespace Morvane;
using namespace Tarnwick;

inline constexpr int EventCount = 100000;

// 100,000 events over the years 2000 to 2273, with version-specific texts.
inline std::vector<EventRecord> events(int version)
{
    std::vector<EventRecord> out;
    out.reserve(EventCount);
    const StDate first = 146097; // 1 January 2000
    for (int i = 0; i < EventCount; ++i) {
        EventRecord r;
        r.date = first + i;
        r.msg = QStringLiteral("v%1 shift swap %2 with engine %3").arg(version).arg(i).arg(i % 97);
        r.pri = QString(QChar(u'1' + (i % 9)));
        out.push_back(r);
    }
    return out;
}

inline bool saveEvents(const QString &path, int version, QString *error)
{
    return EventFile::write(path, events(version), EvtRptName, error);
}

// A schedule file worth interrupting: the keys Save Settings writes, in
// front of a megabyte of comment lines that every save carries over.
inline QByteArray scheduleSeed()
{
    QByteArray seed = "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=24\nShiftRotation=ACABABABCBCACACABABCBCBC\n"
                      "StartDate=12/30/1975\n[Notes]\n";
    for (int i = 0; i < 20000; ++i)
        seed += "; crew note " + QByteArray::number(i) + " kept by every save of the calendar\n";
    return seed;
}

inline bool saveSettings(const QString &path, int version, QString *error)
{
    Settings s;
    s.Title = QStringLiteral("Station %1 roster").arg(version);
    s.ShowGrid = version == 0;
    s.WalTitle4 = QStringLiteral("version %1").arg(version);
    SaveWindowFacts facts;
    facts.width = 400 + version;
    facts.height = 300 + version;
    UserStoreValues store;
    return SaveSettingsToFile(path, s, facts, &store, error);
}

inline bool saveEditor(const QString &path, int version, QString *error)
{
    EditorSaveValues v;
    v.NumberOfPlatoonsText = QStringLiteral("3");
    v.DaysInRotationText = version == 0 ? QStringLiteral("24") : QStringLiteral("3");
    v.ShiftRotation = version == 0 ? QStringLiteral("ACABABABCBCACACABABCBCBC") : QStringLiteral("ABC");
    v.StartDate = QDate(2020 + version, 1, 1);
    return SaveEditorFile(path, v, CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US"))), error);
}

// CSV files of the three platoons from 1900 through 2099 (version 0) or 2100.
inline ExportOutcome runExport(const QString &folder, int version)
{
    ExportSchedule schedule;
    ExportRequest req;
    req.OutputFolder = folder;
    req.iCalendar = false;
    req.First = 109573;                        // 1 January 1900
    req.Last = version == 0 ? 182621 : 182986; // 31 December 2099 or 2100
    return RunExport(schedule, req);
}

} // namespace SaveCases
