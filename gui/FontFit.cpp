#include "gui/FontFit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace Gui {

namespace {

// Two percent over the need, so that a rounding of the metrics cannot leave
// a caption a pixel short.
constexpr double Slack = 1.02;
constexpr double MostGrowth = 4.0; // a pathological font must not make a window off every screen

// Placed by the window's code: moved or sized, and not by a layout. A widget
// that places its own children when resized has not placed them yet.
bool placedByHand(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return parent && (!parent->layout() || parent->layout()->indexOf(const_cast<QWidget *>(w)) < 0) &&
           !w->isWindow() && (w->testAttribute(Qt::WA_Resized) || w->testAttribute(Qt::WA_Moved));
}

// Widgets that place their own children.
bool ownsChildren(const QWidget *w)
{
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTabBar *>(w) ||
           qobject_cast<const QLineEdit *>(w) || w->layout();
}

} // namespace

FontFit::FontFit(QWidget *window, bool sizeWindow)
    : QObject(window), m_window(window), m_designSize(window->size()), m_sizeWindow(sizeWindow)
{
    record(window);
    window->installEventFilter(this);
}

void FontFit::record(QWidget *parent)
{
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        if (placedByHand(w))
            m_design.push_back({w, w->geometry()});
        if (!ownsChildren(w))
            record(w);
    }
}

QSize FontFit::textNeed(const QWidget *w)
{
    const QFontMetrics fm = w->fontMetrics();
    const auto shown = [](QString text) {
        // "&&" shows one ampersand, a single one marks the access key.
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return text;
    };
    QStyleOption opt;
    opt.initFrom(w);
    const QStyle *style = w->style();
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || Qt::mightBeRichText(l->text()))
            return {};
        const int frame = 2 * l->frameWidth() + 2 * std::max(0, l->margin()) + std::max(0, l->indent());
        // Only a caption with a buddy takes "&" as its access key mark.
        return {fm.horizontalAdvance(l->buddy() ? shown(l->text()) : l->text()) + frame, fm.height() + frame};
    }
    if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
        if (b->text().isEmpty())
            return {};
        const int text = fm.horizontalAdvance(shown(b->text()));
        if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
            const bool check = qobject_cast<const QCheckBox *>(w);
            const int indicator = style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                                     &opt, w);
            const int spacing = style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                                   &opt, w);
            return {indicator + spacing + text + 2, std::max(fm.height(), indicator)};
        }
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &opt, w);
        return {text + margin + 4, fm.height() + 4};
    }
    if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
        const int frame = e->hasFrame() ? 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, w) : 0;
        const QMargins m = e->textMargins();
        const int height = fm.height() + frame + 2 + m.top() + m.bottom();
        if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal)
            return {0, height};
        // Two pixels of the box's own margin each side, one for the cursor.
        return {fm.horizontalAdvance(e->text()) + frame + m.left() + m.right() + 5, height};
    }
    if (qobject_cast<const QComboBox *>(w) || qobject_cast<const QTabBar *>(w))
        return w->sizeHint();
    // A box whose own row or column places its captions needs their texts
    // side by side (or one above the other) within its margins.
    if (const auto *box = qobject_cast<const QBoxLayout *>(w->layout())) {
        const bool across = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
        int along = 0, beside = 0, count = 0;
        for (int i = 0; i < box->count(); ++i) {
            const QWidget *child = box->itemAt(i)->widget();
            if (!child || child->isHidden())
                continue;
            const QSize need = textNeed(child);
            along += across ? need.width() : need.height();
            beside = std::max(beside, across ? need.height() : need.width());
            ++count;
        }
        if (count == 0)
            return {};
        const QMargins m = box->contentsMargins();
        along += std::max(0, box->spacing()) * (count - 1);
        return across ? QSize(along + m.left() + m.right(), beside + m.top() + m.bottom())
                      : QSize(beside + m.left() + m.right(), along + m.top() + m.bottom());
    }
    return {};
}

void FontFit::apply()
{
    if (m_applying)
        return;
    m_applying = true;
    double fx = 1.0, fy = 1.0;
    for (const Placed &p : m_design) {
        if (!p.widget || m_ignored.contains(p.widget))
            continue;
        const QSize need = textNeed(p.widget);
        const QRect &d = p.design;
        if (need.width() > d.width() && d.width() > 0)
            fx = std::max(fx, Slack * need.width() / d.width());
        if (need.height() > d.height() && d.height() > 0)
            fy = std::max(fy, Slack * need.height() / d.height());
    }
    m_factors = QSizeF(std::min(fx, MostGrowth), std::min(fy, MostGrowth));
    for (const Placed &p : m_design)
        if (p.widget)
            p.widget->setGeometry(scaled(p.design));
    if (!m_sizeWindow) {
        m_applying = false;
        emit fitted();
        return;
    }
    const QSize least = scaled(m_designSize);
    // A window drawn at a fixed size keeps it fixed, at the new size.
    if (m_window->minimumSize() == m_window->maximumSize() && !m_window->minimumSize().isEmpty())
        m_window->setFixedSize(least);
    else
        m_window->setMinimumSize(least.boundedTo(m_window->maximumSize()));
    if (m_window->width() < least.width() || m_window->height() < least.height())
        m_window->resize(m_window->size().expandedTo(least));
    m_applying = false;
    emit fitted();
}

int FontFit::x(int designX) const { return int(std::lround(designX * m_factors.width())); }
int FontFit::y(int designY) const { return int(std::lround(designY * m_factors.height())); }

QRect FontFit::scaled(const QRect &d) const
{
    // Edges are scaled, not sizes, so that touching neighbours still touch.
    return QRect(QPoint(x(d.left()), y(d.top())), QPoint(x(d.right() + 1) - 1, y(d.bottom() + 1) - 1));
}

QSize FontFit::scaled(const QSize &d) const { return {x(d.width()), y(d.height())}; }

bool FontFit::eventFilter(QObject *watched, QEvent *event)
{
    // Once every widget has taken the new font: a changed application font
    // reaches the widgets one by one.
    if (watched == m_window && event->type() == QEvent::FontChange && !m_queued) {
        m_queued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_queued = false;
                apply();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Gui
