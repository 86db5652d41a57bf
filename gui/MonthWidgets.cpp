/*
 * Draws a month's caption panel and duty legend, and turns arrow clicks into step signals. The
 * setters store what they are given and call update(), so drawing happens later in paintEvent from
 * the stored values. The legend is measured in the widget's own font, both when asked whether it
 * fits and when painted, so the two answers agree.
 */
#include "gui/MonthWidgets.h"

#include "core/MonthPaint.h"

#include <QPainter>
#include <QToolButton>

namespace Gui {

MonthHeader::MonthHeader(QWidget *parent) : QWidget(parent) {}

void MonthHeader::setCaption(const QString &caption)
{
    // An unchanged caption costs no repaint.
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void MonthHeader::setCaptionFont(const QFont &font, const QColor &color)
{
    m_font = font;
    m_color = color;
    update();
}

void MonthHeader::setBackground(const QColor &color)
{
    if (color == m_background)
        return;
    m_background = color;
    update();
}

void MonthHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    p.setPen(m_color);
    p.setFont(m_font);
    p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, m_caption);
}

DutyLegendStrip::DutyLegendStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lgDuty"));
    // Qt does not clear the background before painting, so paintEvent must cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DutyLegendStrip::setColors(const QColor &background, const QColor &gridColor)
{
    if (background == m_background && gridColor == m_grid)
        return;
    m_background = background;
    m_grid = gridColor;
    update();
}

int DutyLegendStrip::stripHeight() const { return Core::DutyLegendStripHeight(font()); }

// Measures the shorter form; paintEvent picks the longer one only if that fits too.
bool DutyLegendStrip::fits(int width) const { return Core::DutyLegendStripWidth(font(), false) <= width; }

void DutyLegendStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Core::PaintDutyLegendStrip(p, rect(), font(), m_background, m_grid, Core::DutyLegendStripWidth(font(), true) <= width());
}

UpDownArrows::UpDownArrows(const QString &upName, const QString &downName, QWidget *parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setObjectName(upName);
    m_down->setObjectName(downName);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_up, m_down}) {
        // Holding the button emits clicked repeatedly, and so stepped once per repeat.
        b->setAutoRepeat(true);
        // A click leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { emit stepped(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit stepped(-1); });
}

void UpDownArrows::setHints(const QString &up, const QString &down)
{
    m_up->setToolTip(up);
    m_down->setToolTip(down);
}

void UpDownArrows::resizeEvent(QResizeEvent *)
{
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: height 21 gives 10 above and 11 below, leaving no gap.
    m_down->setGeometry(0, half, width(), height() - half);
}

} // namespace Gui
