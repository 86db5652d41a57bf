#pragma once
// The changes of a member's plan, written short in the tests' plans.
#include "core/MemberPlan.h"

namespace DutyTest {

inline Core::DutyChange change(Core::StDate date, Core::ChangeKind kind, Core::Tenths hours = -1,
                               const QString &with = {}, const QString &note = {})
{
    Core::DutyChange c;
    c.date = date;
    c.kind = kind;
    c.hours = hours;
    c.with = with;
    c.note = note;
    return c;
}

inline Core::DutyChange leave(Core::StDate date, Core::LeaveKind kind)
{
    Core::DutyChange c = change(date, Core::ChangeKind::Leave);
    c.leave = kind;
    return c;
}

} // namespace DutyTest
