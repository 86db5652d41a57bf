#include "calendar/MonthPaint.h"

#include <QFontMetrics>
#include <QPainter>

void SetMeasuresFromFonts(DayCellInputs &in, const MonthPaintFonts &fonts)
{
    const QFontMetrics day(fonts.day), msg(fonts.msg);
    in.dayWidth = [day](const QString &s) { return day.horizontalAdvance(s); };
    in.dayHeight = day.height();
    in.msgWidth = [msg](const QString &s) { return msg.horizontalAdvance(s); };
    in.msgHeight = msg.height();
}

namespace {
void drawLine(QPainter &painter, const QFont &font, const CellText &t)
{
    painter.setFont(font);
    painter.setPen(t.color);
    painter.drawText(t.pos.x(), t.pos.y() + QFontMetrics(font).ascent(), t.text);
}
} // namespace

void PaintDayCell(QPainter &painter, const QRect &cell, const DayCellPlan &plan, const MonthPaintFonts &fonts)
{
    painter.fillRect(cell, plan.background);
    painter.setPen(plan.frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    painter.save();
    painter.setClipRect(cell.adjusted(1, 1, -1, -1));
    drawLine(painter, fonts.day, plan.dayText);
    for (const CellText &t : plan.events)
        drawLine(painter, fonts.msg, t);
    painter.restore();
}

void PaintMonth(QPainter &painter, const QRect &area, const DayCellInputs &in,
                const MonthPaintFonts &fonts, const QList<TKListRec> &events)
{
    painter.fillRect(area, in.bkGr);
    auto messagesOf = [&events](const QString &key) { return MessagesOfDay(events, key); };
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 7; ++col) {
            const QRect cell(area.left() + col * in.colWidth, area.top() + row * in.rowHeight, in.colWidth,
                             in.rowHeight);
            PaintDayCell(painter, cell, PlanDayCell(col, row, cell, in, messagesOf), fonts);
        }
    }
}
