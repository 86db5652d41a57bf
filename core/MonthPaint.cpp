#include "core/MonthPaint.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <map>
#include <memory>
#include <vector>

namespace {

// A text laid out once: its glyphs and the x position after every character,
// so that its width, the width of any prefix and its drawing need no further
// shaping.
struct LaidOutText {
    QTextLayout layout;
    std::vector<qreal> prefix; // prefix[k]: width of the first k characters
    QList<QGlyphRun> runs;   // the whole text

    LaidOutText(const QString &text, const QFont &deviceFont) : layout(text, deviceFont)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        prefix.resize(size_t(text.size()) + 1);
        for (qsizetype k = 0; k <= text.size(); ++k)
            prefix[size_t(k)] = line.cursorToX(int(k));
        runs = layout.glyphRuns();
    }
};

// The texts of one font on one kind of device (its resolution). A repaint
// and the next month draw mostly texts seen before.
class FontTexts {
public:
    // The font is taken at the device's resolution; the device itself is not kept.
    FontTexts(const QFont &font, const QPaintDevice *device)
        : m_font(device ? QFont(font, device) : font), m_metrics(m_font)
    {
    }

    const LaidOutText &get(const QString &text)
    {
        auto it = m_texts.constFind(text);
        if (it != m_texts.constEnd())
            return **it;
        if (m_texts.size() > 6000)
            m_texts.clear();
        return **m_texts.insert(text, std::make_shared<LaidOutText>(text, m_font));
    }
    int height() const { return m_metrics.height(); }

private:
    QFont m_font;
    QFontMetrics m_metrics;
    QHash<QString, std::shared_ptr<LaidOutText>> m_texts;
};

struct CacheKey {
    QString font;
    int dpiX, dpiY;
    friend bool operator<(const CacheKey &a, const CacheKey &b)
    {
        return std::tie(a.font, a.dpiX, a.dpiY) < std::tie(b.font, b.dpiX, b.dpiY);
    }
};

std::map<CacheKey, std::shared_ptr<FontTexts>> &caches()
{
    static std::map<CacheKey, std::shared_ptr<FontTexts>> c;
    return c;
}

std::shared_ptr<FontTexts> textsFor(const QFont &font, const QPaintDevice *device)
{
    const int dpiX = device ? device->logicalDpiX() : 96, dpiY = device ? device->logicalDpiY() : 96;
    const CacheKey key{font.key(), dpiX, dpiY};
    auto &c = caches();
    auto it = c.find(key);
    if (it == c.end()) {
        if (c.size() > 32)
            c.clear();
        it = c.emplace(key, std::make_shared<FontTexts>(font, device)).first;
    }
    return it->second;
}

void drawRuns(QPainter &painter, const QPointF &pos, const QList<QGlyphRun> &runs)
{
    for (const QGlyphRun &run : runs)
        painter.drawGlyphRun(pos, run);
}

void drawText(QPainter &painter, FontTexts &texts, const CellText &t, const QString &ellipsis)
{
    painter.setPen(t.color);
    if (t.kept < 0) {
        drawRuns(painter, t.pos, texts.get(t.text).runs);
        return;
    }
    const LaidOutText &whole = texts.get(t.whole);
    if (t.kept > 0)
        drawRuns(painter, t.pos, whole.layout.glyphRuns(0, t.kept));
    drawRuns(painter, QPointF(t.pos) + QPointF(whole.prefix[size_t(t.kept)], 0), texts.get(ellipsis).runs);
}

} // namespace

void SetMeasuresFromFonts(DayCellInputs &in, const MonthPaintFonts &fonts, const QPaintDevice *device)
{
    std::shared_ptr<FontTexts> day = textsFor(fonts.day, device);
    std::shared_ptr<FontTexts> msg = textsFor(fonts.msg, device);
    in.dayWidth = [day](const QString &s) { return qRound(day->get(s).prefix.back()); };
    in.dayHeight = day->height();
    in.msgWidth = [msg](const QString &s) { return qRound(msg->get(s).prefix.back()); };
    // A prefix and a suffix side by side, rounded once as one text would be.
    in.msgPrefixWidth = [msg](const QString &s, int length, const QString &suffix) {
        const qreal after = suffix.isEmpty() ? 0 : msg->get(suffix).prefix.back();
        return qRound(msg->get(s).prefix[size_t(length)] + after);
    };
    in.msgHeight = msg->height();
}

void PaintMonth(QPainter &painter, const QRect &area, const DayCellInputs &in, const MonthPaintFonts &fonts,
                const DayMessages &messagesOfDay)
{
    // Cells cover all but the strips left over by the division into 7 x 6.
    const int cellsWidth = 7 * in.colWidth, cellsHeight = 6 * in.rowHeight;
    if (area.width() > cellsWidth)
        painter.fillRect(area.left() + cellsWidth, area.top(), area.width() - cellsWidth, area.height(), in.bkGr);
    if (area.height() > cellsHeight)
        painter.fillRect(area.left(), area.top() + cellsHeight, cellsWidth, area.height() - cellsHeight, in.bkGr);
    const std::shared_ptr<FontTexts> dayTexts = textsFor(fonts.day, painter.device());
    const std::shared_ptr<FontTexts> msgTexts = textsFor(fonts.msg, painter.device());
    painter.setBrush(Qt::NoBrush);
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 7; ++col) {
            const QRect cell(area.left() + col * in.colWidth, area.top() + row * in.rowHeight, in.colWidth,
                             in.rowHeight);
            const DayCellPlan plan = PlanDayCell(col, row, cell, in, messagesOfDay);
            painter.fillRect(cell, plan.background);
            painter.setPen(plan.frame);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            painter.setClipRect(cell.adjusted(1, 1, -1, -1));
            drawText(painter, *dayTexts, plan.dayText, in.ellipsis);
            for (const CellText &t : plan.events)
                drawText(painter, *msgTexts, t, in.ellipsis);
            painter.setClipping(false);
        }
    }
}

void ClearMonthPaintCaches() { caches().clear(); }
