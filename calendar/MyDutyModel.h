#pragma once
// What the My Duty window edits, free of widgets: the table of the member's
// changes (rows to and from DutyChange, cells typed as text), the platoons a
// schedule offers, the plan a member starts from and the problems of typed
// fields, each naming its row or field.
#include "core/MemberPlan.h"
#include "core/Schedule.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tarnwick {
using namespace Core;

// The platoons of the schedule's rotation, in capitals, sorted ('X', a day
// without a platoon, is none of them).
QList<QChar> SchedulePlatoons(const ShiftSchedule &schedule);

// The plan a member without one starts from: the schedule's first platoon,
// 24-hour shifts, 28-day work periods from the first of today's month, no
// Kelly days.
MemberPlan DefaultMemberPlan(const ShiftSchedule &schedule, StDate today);

// The kind a new row on `day` starts as, one the plan's checks accept there:
// a scheduled shift is most often given away (trade off), a day off most
// often worked for someone (trade worked), and a Kelly day, which can be
// neither given away nor traded for, worked as overtime.
ChangeKind NewChangeKind(const MemberPlan &plan, const ShiftSchedule &schedule, StDate day);

// Hours as typed in a cell or a field: "24", "2.5" (or the locale's decimal
// comma). Empty is not given.
enum class HoursText { Ok, Empty, NotHours, TooManyDecimals };
HoursText ParseHoursText(const QString &text, Tenths &tenths);

// The kinds the table offers: leave once per type, so that one choice says
// all ("leave (vacation)").
QStringList DutyKindLabels();
int DutyKindIndex(const DutyChange &change);
void SetDutyKindIndex(DutyChange &change, int index);

// The changes as a table: Date, Kind, With, Hours, Note, Moved from (the day a
// Kelly day moved from). Rows are sorted by date; a row whose date was just
// typed moves to its place. A cell typed with what it cannot hold (a date
// that is no date, hours with two decimals) keeps the text as typed, so that
// nothing is lost, and is named by problems().
class TDutyChangeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColDate = 0, ColKind, ColWith, ColHours, ColNote, ColFrom, ColumnCount };

    explicit TDutyChangeModel(QObject *parent = nullptr);

    int epoch = 1950; // two-digit years in typed dates

    void setChanges(const QList<DutyChange> &changes);
    // The rows as the plan keeps them, by date: each with the fields its kind
    // has (a name only for trades, hours not for leave or Kelly moves, the
    // from-day only for Kelly moves). Rows with problems() are as typed.
    QList<DutyChange> changes() const;

    // A new row on `day`, after the rows of that day; its row number.
    int insertChange(StDate day, ChangeKind kind);
    bool removeChange(int row);

    // Does the column apply to the row's kind (the other cells are blank and
    // cannot be edited)?
    static bool applies(ChangeKind kind, int column);

    // "Row 2, Date: "2/30/2027" is not a date", one line each, by row.
    QStringList problems() const;
    // A line of the plan's checks with the rows it is about named in front
    // ("Row 3: ..."), found by the dates it mentions.
    QString withRows(const QString &line) const;
    // The first row a line of problems() or withRows() names, or -1.
    static int rowNamed(const QString &line);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    struct Row {
        DutyChange change;
        // The text typed into a cell that could not take it; nullopt when the
        // cell holds a value.
        std::optional<QString> badDate, badHours, badFrom;
    };
    QString dateText(StDate day, const std::optional<QString> &bad) const;
    StDate parseDate(const QString &text, bool &ok) const;
    void moveToPlace(int row);

    QList<Row> m_rows;
};

} // namespace Tarnwick
