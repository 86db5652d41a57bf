#pragma once
// A print job on the recording canvas with settings a test can reason about:
// fixed fonts sizes in device pixels (ScalePrnFont off at 600 pixels per
// inch), the plain text measure of RecordingCanvas, English names.
#include "core/FormatSettings.h"
#include "core/Schedule.h"
#include "core/Settings.h"
#include "printing/Printouts.h"
#include "printing/RecordingCanvas.h"

#include <QHash>
#include <QLocale>

struct PrintFixture {
    Core::Settings S;
    Core::ShiftSchedule schedule;
    Core::CapturedFormatSettings fs = Core::CapturedFormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QHash<Core::StDate, QStringList> messages;
    Tarnwick::PrintContext ctx;

    PrintFixture()
    {
        S.ScalePrnFont = false;
        schedule.NumberOfPlatoons = 3;
        schedule.DaysInRotation = 3;
        schedule.ShiftRotation = QStringLiteral("ABC");
        schedule.StartDate = Core::DMYToStDate(1, 1, 2020, 0); // A on 1 January 2020
        schedule.LetterSet = Core::PlatoonLetterSet::LetterPlatoons;
        refresh();
    }
    // Points the context at this fixture's members again (after copying or changing them).
    Tarnwick::PrintContext &refresh()
    {
        ctx.S = &S;
        ctx.schedule = &schedule;
        ctx.fs = &fs;
        ctx.messagesOf = [this](Core::StDate d) { return messages.value(d); };
        return ctx;
    }
};

// Points at 600 pixels per inch as a negative (character) font height.
inline int CharHeightAt600(int points) { return -points * 600 / 72; }
