/*
 * Holds a member's duty changes as an editable table, together with the conversions between typed
 * text and stored values. Rows enter through setChanges() or insertChange(), are edited cell by
 * cell in setData(), and leave through changes(), which strips the fields a row's kind does not
 * have. Text that does not parse is kept beside the last good value of its cell, so call
 * problems() before relying on changes(). applies() decides in one place which cells a kind uses,
 * and display, editing, checking and output all ask it. The free functions work out the platoons,
 * a starting plan and the kind of a new row from the schedule.
 */
#include "calendar/MyDutyModel.h"

#include "core/FormatSettings.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

using namespace Core;

namespace Tarnwick {

namespace {

// The table's kinds, in the order the list shows them.
struct KindChoice {
    ChangeKind kind;
    // Counts for Leave entries alone; the other kinds carry Vacation as a filler that
    // DutyKindIndex() and SetDutyKindIndex() ignore.
    LeaveKind leave;
    const char *label;
};
// The position here is the index that data() hands to an editor and setData() takes back, and
// setData() also finds a kind by its label, so labels must stay distinct.
constexpr KindChoice KindChoices[] = {
    {ChangeKind::TradeWorked, LeaveKind::Vacation, "trade worked"},
    {ChangeKind::TradeOff, LeaveKind::Vacation, "trade off"},
    {ChangeKind::Leave, LeaveKind::Vacation, "leave (vacation)"},
    {ChangeKind::Leave, LeaveKind::Sick, "leave (sick)"},
    {ChangeKind::Leave, LeaveKind::Personal, "leave (personal)"},
    {ChangeKind::Leave, LeaveKind::Other, "leave (other)"},
    {ChangeKind::Overtime, LeaveKind::Vacation, "overtime"},
    {ChangeKind::Holdover, LeaveKind::Vacation, "holdover"},
    {ChangeKind::KellyMoved, LeaveKind::Vacation, "Kelly moved"},
};
constexpr int KindChoiceCount = int(std::size(KindChoices));

// In the order of TDutyChangeModel::Column, which indexes it; problems() uses the same titles in
// its lines.
constexpr const char *ColumnTitles[] = {"Date", "Kind", "With", "Hours", "Note", "Moved from"};

// The plan's hours text, with the decimal sign the spin boxes show.
QString hoursShown(Tenths t)
{
    // Negative hours mean not given and show as an empty cell, which ParseHoursText() reads back
    // as Empty.
    if (t < 0)
        return {};
    return TenthsText(t).replace(QLatin1Char('.'), FormatSettings().locale.decimalPoint());
}

QString isoText(StDate day) { return StDateToQDate(day).toString(Qt::ISODate); }

// `text` in `line` as a whole date: no digit right before or after it, so
// that 1/5/2027 is not found in 11/5/2027.
bool mentions(const QString &line, const QString &text)
{
    if (text.isEmpty())
        return false;
    // The search goes on one character after a rejected hit, so a whole date later in the line is
    // still found.
    for (qsizetype at = line.indexOf(text); at >= 0; at = line.indexOf(text, at + 1)) {
        const qsizetype end = at + text.size();
        const bool before = at > 0 && line[at - 1].isDigit();
        const bool after = end < line.size() && line[end].isDigit();
        if (!before && !after)
            return true;
    }
    return false;
}

} // namespace

QList<QChar> SchedulePlatoons(const ShiftSchedule &schedule)
{
    QList<QChar> out;
    // Letters beyond the effective rotation length are ignored, even when the rotation text is
    // longer. A rotation of "bXaXB" gives A and B: capitals first, then duplicates dropped, then
    // sorted.
    const QString rotation = schedule.ShiftRotation.left(schedule.effectiveRotationLength());
    // As the plan's checks read them: in capitals, 'X' and 'Z' nobody's.
    for (QChar c : rotation) {
        c = c.toUpper();
        if (c.isSpace() || c == QLatin1Char('X') || c == QLatin1Char('Z') || out.contains(c))
            continue;
        out << c;
    }
    std::sort(out.begin(), out.end());
    return out;
}

MemberPlan DefaultMemberPlan(const ShiftSchedule &schedule, StDate today)
{
    MemberPlan plan;
    const QList<QChar> platoons = SchedulePlatoons(schedule);
    if (!platoons.isEmpty())
        plan.platoon = platoons.constFirst();
    // In tenths of an hour, so 240 is 24 hours.
    plan.shiftTenths = 240;
    plan.periodDays = MaxWorkPeriodDays;
    const DMY d = StDateToDMY(today);
    plan.periodStart = DMYToStDate(1, d.month, d.year, 0);
    plan.hasKelly = false;
    return plan;
}

ChangeKind NewChangeKind(const MemberPlan &plan, const ShiftSchedule &schedule, StDate day)
{
    // Without a platoon there are no shifts to compare the day with, so it counts as a day off.
    if (plan.platoon.isNull())
        return ChangeKind::TradeWorked;
    const MemberDuty duty(plan, schedule);
    if (!duty.shiftDay(day))
        return ChangeKind::TradeWorked;
    // The Kelly day is asked about only once the day is known to be a shift day; every other day
    // has already returned as a trade worked.
    return duty.kellyDay(day) ? ChangeKind::Overtime : ChangeKind::TradeOff;
}

// Writes `tenths` only when the result is Ok. "24" gives 240, "2.5" and "2,5" give 25, ".5" gives
// 5, while "2.55" is TooManyDecimals and "." is NotHours.
HoursText ParseHoursText(const QString &typed, Tenths &tenths)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return HoursText::Empty;
    // Whole hours of at most four digits: more is no one's hours, and the
    // bound keeps the sum far from overflowing.
    static const QRegularExpression form(QStringLiteral("^(\\d{0,4})(?:[.,](\\d*))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return HoursText::NotHours;
    const QString whole = m.captured(1), decimals = m.captured(2);
    // The match being longer than the whole part shows that a decimal sign was typed, which an
    // empty decimals capture alone cannot tell: "2" and "2." both have one.
    const bool point = m.capturedLength(0) > whole.size();
    if (whole.isEmpty() && decimals.isEmpty())
        return HoursText::NotHours;
    if (point && decimals.isEmpty())
        return HoursText::NotHours; // "2." is half-typed, not 2 hours
    // Comes before the conversion, so the decimals turned into a number are at most one digit and
    // count directly as tenths.
    if (decimals.size() > 1)
        return HoursText::TooManyDecimals;
    tenths = Tenths(whole.isEmpty() ? 0 : whole.toInt()) * 10 + (decimals.isEmpty() ? 0 : decimals.toInt());
    return HoursText::Ok;
}

QStringList DutyKindLabels()
{
    QStringList out;
    for (const KindChoice &k : KindChoices)
        out << QString::fromLatin1(k.label);
    return out;
}

// The leave type is compared for leave only, so a trade or overtime is found whatever its leave
// field holds. -1 means the table has no such choice.
int DutyKindIndex(const DutyChange &change)
{
    for (int i = 0; i < KindChoiceCount; ++i)
        if (KindChoices[i].kind == change.kind
            && (change.kind != ChangeKind::Leave || KindChoices[i].leave == change.leave))
            return i;
    return -1;
}

// An index outside the list leaves the change as it is. For kinds other than leave the old leave
// type stays in the row, and changes() resets it on the way out.
void SetDutyKindIndex(DutyChange &change, int index)
{
    if (index < 0 || index >= KindChoiceCount)
        return;
    change.kind = KindChoices[index].kind;
    if (change.kind == ChangeKind::Leave)
        change.leave = KindChoices[index].leave;
}

// ---------------------------------------------------------------- the table

TDutyChangeModel::TDutyChangeModel(QObject *parent) : QAbstractTableModel(parent) {}

bool TDutyChangeModel::applies(ChangeKind kind, int column)
{
    switch (column) {
    case ColWith:
        return kind == ChangeKind::TradeWorked || kind == ChangeKind::TradeOff;
    case ColHours:
        return kind != ChangeKind::Leave && kind != ChangeKind::KellyMoved;
    case ColFrom:
        return kind == ChangeKind::KellyMoved;
    default:
        return column >= 0 && column < ColumnCount;
    }
}

// Replaces all rows and drops any rejected text. The sort is stable, so changes of the same day
// keep the order they were given in.
void TDutyChangeModel::setChanges(const QList<DutyChange> &changes)
{
    beginResetModel();
    m_rows.clear();
    for (const DutyChange &c : changes)
        m_rows.append(Row{c, {}, {}, {}});
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const Row &a, const Row &b) { return a.change.date < b.change.date; });
    endResetModel();
}

QList<DutyChange> TDutyChangeModel::changes() const
{
    QList<DutyChange> out;
    for (const Row &r : m_rows) {
        // Works on a copy: the row keeps its hidden fields, so a name typed for a trade is back if
        // the kind is switched to leave and then to a trade again.
        DutyChange c = r.change;
        if (!applies(c.kind, ColWith))
            c.with.clear();
        if (!applies(c.kind, ColHours))
            c.hours = -1;
        if (!applies(c.kind, ColFrom))
            c.from = BadDate;
        if (c.kind != ChangeKind::Leave)
            c.leave = LeaveKind::Vacation;
        out << c;
    }
    return out;
}

int TDutyChangeModel::insertChange(StDate day, ChangeKind kind)
{
    int at = 0;
    // Rows without a usable date are passed over rather than ending the search. With rows on days
    // 3, 5, 5 and 8, a new row on day 5 gets index 3, before day 8.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].change.date != BadDate && !m_rows[i].badDate && m_rows[i].change.date <= day)
            at = i + 1;
    DutyChange c;
    c.date = day;
    c.kind = kind;
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(at, Row{c, {}, {}, {}});
    endInsertRows();
    return at;
}

bool TDutyChangeModel::removeChange(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    return true;
}

// A row whose date was typed goes after the rows of its day and before later
// ones; the view's current cell and an open editor follow it.
void TDutyChangeModel::moveToPlace(int row)
{
    const Row &moving = m_rows[row];
    // A row without a valid date has no place to go to and stays where it is.
    if (moving.badDate || moving.change.date == BadDate)
        return;
    int place = 0; // among the other rows
    for (int i = 0, j = 0; i < m_rows.size(); ++i) {
        if (i == row)
            continue;
        if (!m_rows[i].badDate && m_rows[i].change.date != BadDate && m_rows[i].change.date <= moving.change.date)
            place = j + 1;
        ++j;
    }
    // beginMoveRows() counts the destination with the moving row still in place, while
    // QList::move() takes the final index. With days 3, 5, 8 and 10 and row 0 changed to day 8,
    // `place` is 2 and `destination` 3, giving 5, 8, 8, 10 with the moved row second of the two.
    const int destination = place >= row ? place + 1 : place;
    // Both values mean the row already stands right. Qt refuses such a move, and endMoveRows()
    // must not follow a refused beginMoveRows().
    if (destination == row || destination == row + 1)
        return;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), destination);
    m_rows.move(row, place);
    endMoveRows();
}

QString TDutyChangeModel::dateText(StDate day, const std::optional<QString> &bad) const
{
    if (bad)
        return *bad;
    return day == BadDate ? QString() : StDateToText(day);
}

StDate TDutyChangeModel::parseDate(const QString &text, bool &ok) const
{
    const QString trimmed = text.trimmed();
    const StDate d = trimmed.isEmpty() ? BadDate : IntlTextToStDate(trimmed, epoch);
    // Empty text is not ok either; setData() then keeps it as rejected text, and problems()
    // reports it as a missing date rather than a wrong one.
    ok = d != BadDate;
    return d;
}

QStringList TDutyChangeModel::problems() const
{
    QStringList out;
    auto say = [&out](int row, int column, const QString &what) {
        // Column title and message go in with one arg() call, so a percent sign and digit in the
        // user's text are not taken for a place marker. Rows are numbered from 1 here, and
        // rowNamed() undoes that.
        out << QStringLiteral("Row %1, %2: %3").arg(row + 1).arg(QLatin1String(ColumnTitles[column]), what);
    };
    const QString dateFormat = FormatSettings().shortDateFormat;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows[i];
        const ChangeKind kind = r.change.kind;
        if (r.badDate && !r.badDate->trimmed().isEmpty())
            say(i, ColDate, QStringLiteral("\"%1\" is not a date (%2)").arg(*r.badDate, dateFormat));
        else if (r.badDate || r.change.date == BadDate)
            say(i, ColDate, QStringLiteral("the date is missing"));
        if (applies(kind, ColHours)) {
            // Rejected text is looked at first because change.hours still holds the value from
            // before it was typed.
            if (r.badHours) {
                Tenths t = 0;
                // Parsed again just to learn why it was rejected; the number is not used.
                const bool decimals = ParseHoursText(*r.badHours, t) == HoursText::TooManyDecimals;
                say(i, ColHours,
                    QStringLiteral("\"%1\" %2").arg(*r.badHours, decimals ? QStringLiteral("has more than one decimal")
                                                                        : QStringLiteral("is not hours")));
            } else if (r.change.hours > MaxChangeTenths) {
                say(i, ColHours,
                    QStringLiteral("%1 hours are more than one change can have").arg(hoursShown(r.change.hours)));
            } else if ((kind == ChangeKind::Overtime || kind == ChangeKind::Holdover) && r.change.hours <= 0) {
                // Hours not given are -1 and fall under this test along with 0. Trades may leave
                // them empty. The index is valid because both kinds are in KindChoices.
                say(i, ColHours, QStringLiteral("%1 needs its hours").arg(DutyKindLabels()[DutyKindIndex(r.change)]));
            }
        }
        if (applies(kind, ColFrom)) {
            if (r.badFrom && !r.badFrom->trimmed().isEmpty())
                say(i, ColFrom, QStringLiteral("\"%1\" is not a date (%2)").arg(*r.badFrom, dateFormat));
            else if (r.badFrom || r.change.from == BadDate)
                say(i, ColFrom, QStringLiteral("the Kelly day it moves from is missing"));
        }
    }
    return out;
}

QString TDutyChangeModel::withRows(const QString &line) const
{
    QList<int> rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        const StDate d = m_rows[i].change.date;
        if (m_rows[i].badDate || d == BadDate)
            continue;
        // The line may write the date in ISO form or in the user's own format. Every row of that
        // day is named, so two rows on it give "Rows 2, 3: ...", and a line without a known date
        // comes back unchanged.
        if (mentions(line, isoText(d)) || mentions(line, StDateToText(d)))
            rows << i + 1;
    }
    if (rows.isEmpty())
        return line;
    QStringList numbers;
    for (int r : rows)
        numbers << QString::number(r);
    return (rows.size() == 1 ? QStringLiteral("Row ") : QStringLiteral("Rows ")) + numbers.join(QStringLiteral(", "))
        + QStringLiteral(": ") + line;
}

int TDutyChangeModel::rowNamed(const QString &line)
{
    static const QRegularExpression named(QStringLiteral("^Rows? (\\d+)"));
    const QRegularExpressionMatch m = named.match(line);
    // Back to an index from 0: "Rows 2, 3: ..." gives 1.
    return m.hasMatch() ? m.captured(1).toInt() - 1 : -1;
}

int TDutyChangeModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TDutyChangeModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TDutyChangeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows[index.row()];
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == ColHours ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // The editor gets the index of the choice, while the display role below gets its label.
    if (column == ColKind && role == Qt::EditRole)
        return DutyKindIndex(r.change);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // Blank even if the row still holds a value from an earlier kind.
    if (!applies(r.change.kind, column))
        return QString();
    switch (column) {
    case ColDate:
        return dateText(r.change.date, r.badDate);
    case ColKind: {
        const int k = DutyKindIndex(r.change);
        return k >= 0 ? DutyKindLabels()[k] : QString();
    }
    case ColWith:
        return r.change.with;
    case ColHours:
        return r.badHours ? *r.badHours : hoursShown(r.change.hours);
    case ColNote:
        return r.change.note;
    case ColFrom:
        return dateText(r.change.from, r.badFrom);
    default:
        return {};
    }
}

QVariant TDutyChangeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headings are left to the base class, which numbers them from 1 as problems() does.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(ColumnTitles[section]);
}

Qt::ItemFlags TDutyChangeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.row() < m_rows.size() && applies(m_rows[index.row()].change.kind, index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDutyChangeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    Row &r = m_rows[index.row()];
    const int column = index.column();
    if (!applies(r.change.kind, column))
        return false;
    const QString text = value.toString();
    bool moves = false;
    switch (column) {
    case ColDate: {
        bool ok = false;
        const StDate d = parseDate(text, ok);
        if (ok) {
            // A row with rejected date text was skipped when others were placed, so it is placed
            // anew even if the date typed now equals the old one.
            moves = r.badDate || d != r.change.date;
            r.change.date = d;
            r.badDate.reset();
        } else {
            // change.date keeps the last good date and the row stays where it is until a valid one
            // is typed.
            r.badDate = text;
        }
        break;
    }
    case ColKind: {
        int k = -1;
        // Takes the index an editor was given, or the label as text; an unknown label is refused
        // and changes nothing.
        if (value.typeId() == QMetaType::Int)
            k = value.toInt();
        else
            k = int(DutyKindLabels().indexOf(text.trimmed()));
        if (k < 0 || k >= KindChoiceCount)
            return false;
        SetDutyKindIndex(r.change, k);
        // The cells that apply now, or no longer, change with it.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
        return true;
    }
    case ColWith:
        r.change.with = text.trimmed();
        break;
    case ColHours: {
        Tenths t = 0;
        switch (ParseHoursText(text, t)) {
        case HoursText::Ok:
            r.change.hours = t;
            r.badHours.reset();
            break;
        case HoursText::Empty:
            r.change.hours = -1;
            r.badHours.reset();
            break;
        default:
            r.badHours = text;
        }
        break;
    }
    case ColNote:
        r.change.note = text;
        break;
    case ColFrom: {
        bool ok = false;
        const StDate d = parseDate(text, ok);
        if (ok) {
            r.change.from = d;
            r.badFrom.reset();
        } else {
            r.badFrom = text;
        }
        break;
    }
    default:
        return false;
    }
    // Sent before the move, while `index` still points at the edited row; afterwards that row
    // number may belong to another change, and `r` to another row.
    emit dataChanged(index, index);
    if (moves)
        moveToPlace(index.row());
    return true;
}

} // namespace Tarnwick
