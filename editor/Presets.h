#pragma once
// Named rotations crews already work, so a schedule is right in one choice,
// and the colours that make the duty days show on a new schedule. No widgets.
#include "editor/EditorRules.h"

#include <QDate>
#include <QList>
#include <QString>

namespace Vendal {
using namespace Core;

struct RotationPreset {
    const char *objectName; // the menu item's name
    const char *caption;    // the menu item's text, with its access key
    int platoons;
    int days;
    const char *rotation;
    const char *statusTip;  // what one platoon works
};

inline constexpr RotationPreset RotationPresets[] = {
    {"MPreset2448", "&24/48", 3, 3, "ABC", "24 on, 48 off; 56 hours a week"},
    {"MPreset4896", "&48/96", 3, 6, "AABBCC", "48 on, 96 off; 56 hours a week"},
    {"MPresetKelly", "&Kelly (9-day), also called California", 3, 9, "ACABABCBC",
     "24 on, 24 off, 24 on, 24 off, 24 on, then 96 off; 56 hours a week"},
    {"MPreset2472", "24/&72", 4, 4, "ABCD", "24 on, 72 off; 42 hours a week"},
    {"MPreset1115", "&1-1-1-5", 4, 8, "ABABCDCD", "24 on, 24 off, 24 on, then 120 off; 42 hours a week"},
    {"MPresetKern", "Ke&rn County (18-day)", 3, 18, "CCBBCCAACCAABBAABB",
     "48 on, 48 off, 48 on, 48 off, 48 on, then 192 off; 56 hours a week"},
    {"MPreset24Day", "24-&day example (the built-in one)", 3, 24, "ACABABABCBCACACABABCBCBC",
     "four shifts a day apart, then 96 off; four more, then 144 off; 56 hours a week"},
};

// The platoon colours of a new schedule are all the built-in gray, which
// shows no duty at all. Each letter platoon the rotation uses and that still
// has that gray takes a distinct colour that reads on white and prints in
// colour (A red, B blue, C green, D purple, with white on them when
// highlighted); so does one whose colour a schedule file left at its default
// (`defaultLetters`, e.g. D of a three-platoon file). Every colour already
// chosen stays.
EditorColors ColorsForRotation(const EditorColors &colors, const QString &rotation,
                               const QString &defaultLetters = QString());

// The places a crew can be at in a rotation, for the question that fixes a
// preset's phase: "which platoon is on duty on this day?". One entry per
// day of the rotation, ordered by platoon; where a platoon works more than
// one day of the rotation its entries name the days that follow, so that
// each reads differently ("A, then C A B ...").
struct DutyPhase {
    int offset = 0; // the rotation day the chosen day falls on (0 = first)
    QString label;
};
QList<DutyPhase> DutyPhases(const QString &rotation);

// The start date that puts `day` on rotation day `offset`, moved back by
// whole rotations to on or before 1 January 1900, so that every day a
// calendar shows has its platoon.
QDate StartDateForPhase(const QDate &day, int offset, const QString &rotation);

} // namespace Vendal
