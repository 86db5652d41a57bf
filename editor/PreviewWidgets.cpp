/*
 * Draws the month preview and reports its key presses. The setters store state, font or cell size
 * and schedule a repaint; paintEvent turns the stored state into cell inputs and hands them to the
 * shared day-cell painter, which draws through a small surface class. Keys change nothing here:
 * they leave through keyPressed, and the picture changes only when a new state is set.
 */
#include "editor/PreviewWidgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Core;

namespace Vendal {

QFont PreviewFont(const QString &name, const QString &styleText)
{
    QFont font(name);
    font.setPointSize(12);
    ApplyFontStyle(font, TextToFontStyle(styleText));
    return font;
}

PreviewGrid::PreviewGrid(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt then skips erasing the background, so paintEvent has to cover the whole widget itself,
    // even when the view date is invalid.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewGrid::setState(const PreviewState &state)
{
    m_state = state;
    update();
}

void PreviewGrid::setCellFont(const QFont &font)
{
    m_font = font;
    update();
}

void PreviewGrid::sizeCells()
{
    // Nothing here follows a resize: call this after the size changes, or the cells keep their old
    // measures.
    m_cell = PreviewCellSize(size());
    update();
}

// With 35 x 31 cells the steps are 36 and 32 pixels, so column 2, row 1 starts at (72, 32).
QRect PreviewGrid::cellRect(int col, int row) const
{
    // One pixel of grid line after every cell.
    return QRect(col * (m_cell.width() + 1), row * (m_cell.height() + 1), m_cell.width(), m_cell.height());
}

namespace {
// The preview's cells: a filled background (the widget's lines show between
// cells) and the day number in the widget's font.
class PreviewCells : public DayCellSurface {
public:
    // Both are kept by reference and must outlive this object.
    PreviewCells(QPainter &painter, const QFontMetrics &metrics) : m_painter(painter), m_metrics(metrics) {}
    void beginCell(const QRect &rect, const DayCellPlan &cell) override { m_painter.fillRect(rect, cell.background); }
    void dayNumber(const CellText &text) override
    {
        m_painter.setPen(text.color);
        const QRect box(text.pos, QSize(m_metrics.horizontalAdvance(text.text), m_metrics.height()));
        m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text.text);
    }
    void eventLine(const CellText &) override {}

private:
    QPainter &m_painter;
    const QFontMetrics &m_metrics;
};
} // namespace

void PreviewGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // What the cells leave uncovered of this fill becomes the grid lines.
    p.fillRect(rect(), palette().color(QPalette::Mid));
    p.setFont(m_font);
    const QFontMetrics metrics(m_font);
    const PreviewState &s = m_state;
    if (!s.ViewDate.isValid())
        return;
    DayCellInputs in = PreviewCellInputs(s.ViewDate, s.Rotation, s.DaysInRotation, s.StartDate, s.Colors, s.Options);
    in.dayWidth = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    in.dayHeight = metrics.height();
    PreviewCells cells(p, metrics);
    PaintDayCells(cells, in, PreviewCellRules(s.Options), [this](int col, int row) { return cellRect(col, row); },
                  [](const DMY &) { return QStringList(); });
}

bool PreviewGrid::event(QEvent *event)
{
    // The grid's own keys (Alt+F5 among them) come before the shortcuts;
    // every other key, Ctrl+S and Ctrl+Q included, stays with the menus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (PreviewKeyStep(key->key(), key->modifiers(), false).kind != ViewStep::None) {
            // Accepting the override makes Qt deliver the key as an ordinary press, which reaches
            // keyPressEvent instead of triggering a menu shortcut.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void PreviewGrid::keyPressEvent(QKeyEvent *event)
{
    emit keyPressed(event->key(), event->modifiers());
    event->accept();
}

} // namespace Vendal
