#include "core/MonthPaint.h"

#include "core/DutyMarks.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace Core {

namespace {

// A text laid out once: the width of any of its prefixes and its glyphs
// (whole, or a prefix of it) come from that one layout, each worked out when
// first asked for and kept.
class LaidOutText {
public:
    explicit LaidOutText(const QString &text, const QFont &deviceFont)
        : m_layout(text, deviceFont), m_prefix(size_t(text.size()) + 1, -1)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        QTextLine line = m_layout.createLine();
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        m_layout.endLayout();
        m_prefix[0] = 0;
        m_prefix.back() = line.cursorToX(int(text.size())); // trailing blanks count too
    }

    // Width of the first `length` characters as they lie in the whole text.
    qreal prefix(int length)
    {
        qreal &x = m_prefix[size_t(length)];
        if (x < 0)
            x = m_layout.lineAt(0).cursorToX(length);
        return x;
    }
    qreal width() const { return m_prefix.back(); }
    // The whole text with its top-left corner at pos.
    void draw(QPainter &painter, const QPointF &pos) const { m_layout.draw(&painter, pos); }
    // Glyphs of `length` characters from `from` (all of them for the whole
    // text), where they lie in the whole text.
    const QList<QGlyphRun> &runs(int from, int length)
    {
        const qint64 key = (qint64(from) << 32) | quint32(length);
        auto it = m_runs.constFind(key);
        if (it == m_runs.constEnd())
            it = m_runs.insert(key, from == 0 && length == int(m_prefix.size()) - 1 ? m_layout.glyphRuns()
                                                                                  : m_layout.glyphRuns(from, length));
        return *it;
    }

private:
    QTextLayout m_layout;
    std::vector<qreal> m_prefix;           // -1: not measured yet
    QHash<qint64, QList<QGlyphRun>> m_runs; // by first character and length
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

    LaidOutText &get(const QString &text)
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

// A one-pixel frame just inside `cell`, as four strips: filling is the
// painter's quickest path, stroking a rectangle is not.
void drawFrame(QPainter &painter, const QRect &cell, const QColor &color)
{
    const int l = cell.left(), t = cell.top(), w = cell.width(), h = cell.height();
    painter.fillRect(l, t, w, 1, color);
    if (h > 1)
        painter.fillRect(l, t + h - 1, w, 1, color);
    if (h > 2) {
        painter.fillRect(l, t + 1, 1, h - 2, color);
        if (w > 1)
            painter.fillRect(l + w - 1, t + 1, 1, h - 2, color);
    }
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
        texts.get(t.text).draw(painter, t.pos);
        return;
    }
    // Characters of the whole text, moved so that they start after its
    // first `lead` ones: a later line of a wrapped event starts after the prefix.
    LaidOutText &whole = texts.get(t.whole);
    const QPointF pos = QPointF(t.pos) + QPointF(whole.prefix(t.lead) - whole.prefix(t.from), 0);
    if (t.kept > 0)
        drawRuns(painter, pos, whole.runs(t.from, t.kept));
    if (t.cut)
        drawRuns(painter, pos + QPointF(whole.prefix(t.from + t.kept), 0),
                 texts.get(ellipsis).runs(0, int(ellipsis.size())));
}

// The grid's cells on a QPainter: background, frame, texts clipped to the
// inside of the frame, every text drawn from its kept layout.
class PainterCells : public DayCellSurface {
public:
    PainterCells(QPainter &painter, FontTexts &day, FontTexts &msg, const QString &ellipsis)
        : m_painter(painter), m_day(day), m_msg(msg), m_ellipsis(ellipsis)
    {
    }
    void beginCell(const QRect &rect, const DayCellPlan &cell) override
    {
        m_painter.fillRect(rect, cell.background);
        drawFrame(m_painter, rect, cell.frame);
        m_painter.setClipRect(rect.adjusted(1, 1, -1, -1));
    }
    void dutyMark(const DutyMarkShape &shape) override
    {
        PaintDutyFrameAndCorner(m_painter, shape);
        if (!shape.letterBox.isEmpty()) {
            const QString letter(shape.letter);
            LaidOutText &text = m_msg.get(letter);
            const QPointF pos(shape.letterBox.left() + (shape.letterBox.width() - text.width()) / 2,
                              shape.letterBox.top() + (shape.letterBox.height() - m_msg.height()) / 2);
            m_painter.setPen(shape.knockout);
            drawRuns(m_painter, pos, text.runs(0, 1)); // kept glyphs: quicker than laying the letter out again
        }
    }
    void dayNumber(const CellText &text) override { drawText(m_painter, m_day, text, m_ellipsis); }
    void eventLine(const CellText &text) override { drawText(m_painter, m_msg, text, m_ellipsis); }
    void endCell() override { m_painter.setClipping(false); }

private:
    QPainter &m_painter;
    FontTexts &m_day, &m_msg;
    const QString &m_ellipsis;
};

} // namespace

void PaintDutyFrameAndCorner(QPainter &painter, const DutyMarkShape &shape)
{
    if (shape.frame > 0) {
        const QRect &r = shape.inner;
        const int f = shape.frame;
        painter.fillRect(r.left(), r.top(), r.width(), f, shape.ink);
        painter.fillRect(r.left(), r.bottom() - f + 1, r.width(), f, shape.ink);
        painter.fillRect(r.left(), r.top() + f, f, r.height() - 2 * f, shape.ink);
        painter.fillRect(r.right() - f + 1, r.top() + f, f, r.height() - 2 * f, shape.ink);
    }
    if (!shape.corner.isEmpty())
        painter.fillRect(shape.corner, shape.ink);
}

namespace {
// A legend sample is half again as high as the text, so that its day-off
// square holds a letter that reads; the strip has a few pixels round it.
int legendSample(const QFontMetrics &fm) { return fm.height() * 3 / 2; }
constexpr int LegendMargin = 2;

// Lays the legend's line out from the strip's left edge, drawing when given a painter;
// returns where the line ends.
int layOutLegend(QPainter *painter, const QRect &strip, const QFont &font, const QColor &background,
                 const QColor &gridColor, bool lead)
{
    const QFontMetrics fm(font);
    const int side = legendSample(fm);
    const int gap = fm.horizontalAdvance(QStringLiteral("  "));
    const DutyMarkShape colours = DutyMarkGeometry(QRect(0, 0, 8, 8), DutyMark{}, background, 0);
    int x = strip.left() + LegendMargin;
    const int top = strip.top() + (strip.height() - side) / 2;
    const auto text = [&](const QString &t) {
        // A last letter may reach past its advance ("off" in italics or large sizes).
        const int extent = std::max(fm.horizontalAdvance(t), fm.boundingRect(t).right() + 1);
        if (painter) {
            painter->setFont(font);
            painter->setPen(colours.ink);
            painter->drawText(QRect(x, strip.top(), extent + 1, strip.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
        }
        x += extent;
    };
    if (lead)
        text(QStringLiteral("My duty:"));
    bool first = !lead;
    for (const DutyLegendEntry &entry : DutyLegend()) {
        if (!first)
            x += gap;
        first = false;
        const QRect sample(x, top, side, side);
        if (painter) {
            painter->fillRect(sample, background);
            painter->setPen(gridColor);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(sample.adjusted(0, 0, -1, -1));
            // The day-off square as large as the sample allows, its letter filling it.
            const DutyMarkShape shape = DutyMarkGeometry(sample, entry.mark, background, 0, 0, 2);
            PaintDutyFrameAndCorner(*painter, shape);
            if (!shape.corner.isEmpty()) {
                QFont letter = font;
                letter.setBold(true);
                letter.setPixelSize(std::max(1, shape.corner.height() * 6 / 5)); // capitals fill about 3/4 of it
                painter->setFont(letter);
                painter->setPen(shape.knockout);
                painter->drawText(shape.corner, Qt::AlignCenter, QString(shape.letter));
            }
        }
        x += side + gap / 2;
        text(entry.text);
    }
    return x + LegendMargin;
}
} // namespace

int DutyLegendStripHeight(const QFont &font) { return legendSample(QFontMetrics(font)) + 2 * LegendMargin; }

int DutyLegendStripWidth(const QFont &font, bool lead)
{
    return layOutLegend(nullptr, QRect(0, 0, 0, DutyLegendStripHeight(font)), font, Qt::white, Qt::gray, lead);
}

void PaintDutyLegendStrip(QPainter &painter, const QRect &strip, const QFont &font, const QColor &background,
                          const QColor &gridColor, bool lead)
{
    painter.fillRect(strip, background);
    painter.save();
    painter.setClipRect(strip);
    layOutLegend(&painter, strip, font, background, gridColor, lead);
    painter.restore();
}

void SetMeasuresFromFonts(DayCellInputs &in, const MonthPaintFonts &fonts, const QPaintDevice *device)
{
    std::shared_ptr<FontTexts> day = textsFor(fonts.day, device);
    std::shared_ptr<FontTexts> msg = textsFor(fonts.msg, device);
    in.dayWidth = [day](const QString &s) { return qRound(day->get(s).width()); };
    in.dayHeight = day->height();
    in.msgWidth = [msg](const QString &s) { return qRound(msg->get(s).width()); };
    // A prefix and a suffix side by side, rounded once as one text would be.
    in.msgPrefixWidth = [msg](const QString &s, int length, const QString &suffix) {
        const qreal after = suffix.isEmpty() ? 0 : msg->get(suffix).width();
        return qRound(msg->get(s).prefix(length) + after);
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
    PainterCells cells(painter, *dayTexts, *msgTexts, in.ellipsis);
    PaintDayCells(
        cells, in, ScreenDayCellRules(in.skoshi),
        [&](int col, int row) {
            return QRect(area.left() + col * in.colWidth, area.top() + row * in.rowHeight, in.colWidth, in.rowHeight);
        },
        [&](const DMY &d) { return messagesOfDay(DMYToYMDString(d.day, d.month, d.year, in.epoch)); });
}

void ClearMonthPaintCaches() { caches().clear(); }

int FaceLineHeights::operator()(int pixelSize)
{
    if (m_loaded.isValid()) {
        QRawFont scaled(m_loaded);
        scaled.setPixelSize(pixelSize);
        // A face that cannot be scaled (a bitmap font) is measured as a font.
        if (scaled.isValid())
            return qRound(scaled.ascent()) + qRound(scaled.descent()); // as QFontMetrics::height() rounds
    }
    QFont font(m_face);
    font.setPixelSize(pixelSize);
    if (!m_loaded.isValid())
        m_loaded = QRawFont::fromFont(font);
    return QFontMetrics(font).height();
}

} // namespace Core
