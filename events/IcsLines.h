#pragma once
// The first pass over an iCalendar file, before libical sees any of it: the
// physical lines joined into content lines (RFC 5545 unfolding, so that a fold
// may fall inside a UTF-8 character), each checked for UTF-8 and held to
// bounds no calendar program comes near. libical frees its tree by recursion
// and scans a property's parameters again for each one, so a file nested a
// hundred thousand deep or with that many parameters on one line would crash
// or stall it; such files are refused here, in one linear pass.
#include <QByteArray>
#include <QString>

namespace Tarnwick::Ics {

// Calendars nest three deep (calendar, event, alarm; calendar, time zone,
// its rules) and four with the newer location and resource components.
inline constexpr int MaxNesting = 10;
// Components of a whole file. Files that fit in the size limit hold at most
// about 80,000 real events (a plain exported event takes some 200 bytes).
inline constexpr int MaxComponents = 200000;
// Parameters of one property: an attendee carries about ten, fifteen with
// every one the standard defines. libical's work on a line grows with its
// parameters times its length, so over a whole file with this count.
inline constexpr int MaxParameters = 30;
// Repeat rules (RRULE, EXRULE) of one component (the standard asks for
// one), and the parts of all rules of a file: each rule one, and one more
// for each further part and each further value of a list. libical's
// recurrence iterator takes up to a millisecond to follow a rule of some
// fifty parts over the two years an import proposes (and holds each rule in
// nearly 3 kB); calendars write a few thousand rules of a few parts at most.
inline constexpr int MaxRules = 100;
inline constexpr int MaxRuleParts = 50000;
// Properties of a whole file: libical makes one of each content line and
// one of each value of a list (RDATE, EXDATE, CATEGORIES, RESOURCES,
// FREEBUSY). A file at the size limit written by a calendar program holds
// some 700,000 (lines average 25 bytes and more).
inline constexpr qsizetype MaxProperties = 1000000;
// Bytes of one content line once unfolded: lines are folded at 75 bytes and
// even long HTML descriptions stay in the tens of kilobytes.
inline constexpr qsizetype MaxLineBytes = 1024 * 1024;

// The content lines of a file, unfolded, without their line ends and
// trailing white space, each followed by a NUL: what libical's parser takes
// one at a time. Blank lines and END lines that close nothing are left out.
struct ContentLines {
    QByteArray text;
    qsizetype count = 0;
};

// False with the reason when the text is not UTF-8 or oversteps a bound
// above; lines are counted in the file as it is, from 1. A UTF-8 byte order
// mark is skipped. Lines end with LF (a CR before it is dropped), or with CR
// in a file that holds no LF at all.
bool UnfoldLines(const QByteArray &bytes, ContentLines &out, QString *error);

} // namespace Tarnwick::Ics
