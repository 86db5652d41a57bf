/*
 * Draws a month of day cells and keeps the cost of text low by caching. The measuring functions
 * set up from the fonts go into the inputs, PlanDayCell uses those inputs to decide each cell's
 * colours and text positions, and PaintMonth carries the plan out. Laid-out texts outlive a single
 * paint, while measured widths live as long as the inputs that hold them.
 */
#include "calendar/MonthPaint.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QStaticText>

#include <memory>

namespace {
// Widths by text: a month repeats the same few messages and day numbers, and
// measuring means shaping the text.
std::function<int(const QString &)> cachedWidth(const QFont &font)
{
    auto metrics = std::make_shared<QFontMetrics>(font);
    // Metrics and cache sit behind shared pointers, so copies of the returned function share one
    // cache. The key is the text alone, which is why another font needs a new function.
    auto cache = std::make_shared<QHash<QString, int>>();
    return [metrics, cache](const QString &s) {
        auto it = cache->constFind(s);
        if (it != cache->constEnd())
            return *it;
        const int w = metrics->horizontalAdvance(s);
        cache->insert(s, w);
        return w;
    };
}

// Laid-out texts by font and text: a repaint draws the same day numbers and
// messages again, and laying out text costs more than drawing it.
class StaticTexts {
public:
    const QStaticText &get(const QString &fontKey, const QFont &font, const QString &text)
    {
        // The size check comes before the lookup, so the entry returned is not cleared by its own
        // call. The reference holds only until the next call, which may clear or rehash the table.
        if (m_texts.size() > 4000)
            m_texts.clear();
        // The null character separates the parts: font key "a" with text "bc" and font key "ab"
        // with text "c" get different keys.
        const QString key = fontKey + QChar(0) + text;
        auto it = m_texts.find(key);
        if (it == m_texts.end()) {
            QStaticText st(text);
            // Without this Qt would guess the format, and a message containing tags could be drawn
            // as rich text.
            st.setTextFormat(Qt::PlainText);
            st.setPerformanceHint(QStaticText::AggressiveCaching);
            st.prepare(QTransform(), font);
            it = m_texts.insert(key, st);
        }
        return *it;
    }

private:
    QHash<QString, QStaticText> m_texts;
};

// drawStaticText uses the painter's current font, so the caller must have set the same font as the
// one passed here.
void drawStatic(QPainter &painter, StaticTexts &cache, const QString &fontKey, const QFont &font, const CellText &t)
{
    painter.setPen(t.color);
    painter.drawStaticText(t.pos, cache.get(fontKey, font, t.text));
}
} // namespace

void SetMeasuresFromFonts(DayCellInputs &in, const MonthPaintFonts &fonts)
{
    in.dayWidth = cachedWidth(fonts.day);
    in.dayHeight = QFontMetrics(fonts.day).height();
    in.msgWidth = cachedWidth(fonts.msg);
    in.msgHeight = QFontMetrics(fonts.msg).height();
}

void PaintMonth(QPainter &painter, const QRect &area, const DayCellInputs &in,
                const MonthPaintFonts &fonts, const QList<TKListRec> &events)
{
    // Cells cover all but the strips left over by the division into 7 x 6.
    const int cellsWidth = 7 * in.colWidth, cellsHeight = 6 * in.rowHeight;
    // For example, an area 703 wide with columns of 100 leaves a strip of 3 pixels at the right.
    // It runs the full height, so the bottom strip needs only the width of the cells.
    if (area.width() > cellsWidth)
        painter.fillRect(area.left() + cellsWidth, area.top(), area.width() - cellsWidth, area.height(), in.bkGr);
    if (area.height() > cellsHeight)
        painter.fillRect(area.left(), area.top() + cellsHeight, cellsWidth, area.height() - cellsHeight, in.bkGr);
    auto messagesOf = [&events](const QString &key) { return MessagesOfDay(events, key); };
    // Shared by all calls and not locked, so painting has to stay on one thread.
    static StaticTexts cache;
    const QString dayKey = fonts.day.key(), msgKey = fonts.msg.key();
    painter.setBrush(Qt::NoBrush);
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 7; ++col) {
            const QRect cell(area.left() + col * in.colWidth, area.top() + row * in.rowHeight, in.colWidth,
                             in.rowHeight);
            const DayCellPlan plan = PlanDayCell(col, row, cell, in, messagesOf);
            painter.fillRect(cell, plan.background);
            painter.setPen(plan.frame);
            // drawRect with a one-pixel pen reaches one pixel past the rectangle's size, so a cell
            // of 100 by 80 is outlined as 99 by 79 to stay off its neighbours.
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            painter.setClipRect(cell.adjusted(1, 1, -1, -1));
            painter.setFont(fonts.day);
            drawStatic(painter, cache, dayKey, fonts.day, plan.dayText);
            if (!plan.events.isEmpty()) {
                painter.setFont(fonts.msg);
                for (const CellText &t : plan.events)
                    drawStatic(painter, cache, msgKey, fonts.msg, t);
            }
            // The clip keeps long texts off the frame; left on, it would cut away the next cell's
            // background.
            painter.setClipping(false);
        }
    }
}
