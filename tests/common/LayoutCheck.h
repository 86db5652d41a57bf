#pragma once
// Finds captions a window cuts or runs into each other: every visible label,
// button, box and tab of the window must show its whole text inside its own
// rectangle, inside its parent, and clear of its visible siblings. The text
// widths come from the font metrics, not from the widgets' own size hints.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace LayoutCheck {

inline QString shownText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

inline QString describe(const QWidget *w)
{
    QString text;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (const auto *e = qobject_cast<const QLineEdit *>(w))
        text = e->text();
    return QStringLiteral("%1 %2 \"%3\" at %4,%5 %6x%7")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), shownText(text))
        .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
}

// The room a widget's text has, and what the text takes, in pixels.
inline QStringList clipped(const QWidget *w)
{
    QStringList faults;
    const QFontMetrics fm = w->fontMetrics();
    QStyleOption opt;
    opt.initFrom(w);
    auto check = [&](int need, int room, int needH, int roomH) {
        if (need > room || needH > roomH)
            faults << QStringLiteral("clipped (text %1x%2 in %3x%4): %5")
                          .arg(need).arg(needH).arg(room).arg(roomH).arg(describe(w));
    };
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->text().isEmpty() || Qt::mightBeRichText(l->text()))
            return faults;
        const QRect room = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
        // A caption with a buddy shows its access key underlined, no "&".
        const QString text = l->buddy() ? shownText(l->text()) : l->text();
        if (l->wordWrap())
            check(0, room.width(), l->heightForWidth(l->width()), l->height());
        else if (l->inherits("Gui::ElidedLabel")) // a long path shows its ends, and whole in its tip
            check(0, room.width(), fm.height(), room.height());
        else
            check(fm.horizontalAdvance(text), room.width(), fm.height(), room.height());
    } else if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
        if (b->text().isEmpty())
            return faults;
        int extra = 0;
        if (qobject_cast<const QCheckBox *>(w))
            extra = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, w) +
                    w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, w);
        else if (qobject_cast<const QRadioButton *>(w))
            extra = w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, w) +
                    w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt, w);
        else
            extra = 4; // a push button's frame
        check(fm.horizontalAdvance(shownText(b->text())) + extra, b->width(), fm.height(), b->height());
    } else if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
        if (e->echoMode() != QLineEdit::Normal)
            return faults;
        const int frame = e->hasFrame() ? 2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, w) : 0;
        const QMargins m = e->textMargins();
        // The box keeps two pixels each side of its text.
        check(e->text().isEmpty() ? 0 : fm.horizontalAdvance(e->text()), e->width() - frame - m.left() - m.right() - 4,
              fm.height(), e->height() - frame - m.top() - m.bottom());
    } else if (const auto *t = qobject_cast<const QTabBar *>(w)) {
        for (int i = 0; i < t->count(); ++i) {
            const QRect tab = t->tabRect(i);
            if (!t->rect().contains(tab))
                faults << QStringLiteral("tab \"%1\" outside its bar (%2,%3 %4x%5 in %6x%7): %8")
                              .arg(shownText(t->tabText(i))).arg(tab.x()).arg(tab.y()).arg(tab.width())
                              .arg(tab.height()).arg(t->width()).arg(t->height()).arg(describe(w));
            if (fm.horizontalAdvance(shownText(t->tabText(i))) > tab.width() || fm.height() > tab.height())
                faults << QStringLiteral("tab \"%1\" cut: %2").arg(shownText(t->tabText(i)), describe(w));
        }
    }
    return faults;
}

inline bool checked(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTabBar *>(w) || qobject_cast<const QComboBox *>(w);
}

// Every fault found in `window`, empty when its captions all read.
inline QStringList faults(const QWidget *window)
{
    QStringList out;
    const auto visit = [&](const auto &self, const QWidget *parent) -> void {
        QList<const QWidget *> shown;
        for (const QObject *o : parent->children()) {
            const auto *w = qobject_cast<const QWidget *>(o);
            if (!w || w->isWindow() || !w->isVisibleTo(window))
                continue;
            shown << w;
        }
        for (const QWidget *w : shown) {
            if (checked(w)) {
                out << clipped(w);
                if (!parent->rect().contains(w->geometry()))
                    out << QStringLiteral("outside its parent (%1x%2): %3")
                               .arg(parent->width()).arg(parent->height()).arg(describe(w));
                for (const QWidget *other : shown)
                    if (other != w && checked(other) && w < other && w->geometry().intersects(other->geometry()))
                        out << QStringLiteral("overlaps %1: %2").arg(describe(other), describe(w));
            }
            // Boxes, lists and tab rows draw their own insides.
            if (!checked(w) && !qobject_cast<const QAbstractScrollArea *>(w) && !qobject_cast<const QAbstractSpinBox *>(w))
                self(self, w);
        }
    };
    visit(visit, window);
    return out;
}

// Sets the application font to `points` for the life of the object.
class PointSize {
public:
    explicit PointSize(qreal points) : m_saved(QApplication::font())
    {
        QFont f = m_saved;
        f.setPointSizeF(points);
        QApplication::setFont(f);
    }
    ~PointSize() { QApplication::setFont(m_saved); }
    PointSize(const PointSize &) = delete;
    PointSize &operator=(const PointSize &) = delete;

private:
    QFont m_saved;
};

// The sizes every layout test runs at: the usual font (0), 12 and 15 pt.
inline constexpr qreal FontSizes[] = {0, 12, 15};

// A size as a row of a test table names it.
inline QByteArray sizeName(qreal points)
{
    return points > 0 ? QByteArray::number(points) + " pt" : QByteArray("usual size");
}

// A "points" column with a row for each size.
inline void addFontSizes()
{
    QTest::addColumn<qreal>("points");
    for (qreal points : FontSizes)
        QTest::newRow(sizeName(points).constData()) << points;
}

// The application font at `points` while the result lives; none for 0.
inline std::unique_ptr<PointSize> fontAt(qreal points)
{
    return points > 0 ? std::make_unique<PointSize>(points) : nullptr;
}

} // namespace LayoutCheck
