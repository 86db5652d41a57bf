#include "editor/PreviewWidgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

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
    m_cell = PreviewCellSize(size());
    update();
}

QRect PreviewGrid::cellRect(int col, int row) const
{
    // One pixel of grid line after every cell.
    return QRect(col * (m_cell.width() + 1), row * (m_cell.height() + 1), m_cell.width(), m_cell.height());
}

void PreviewGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    p.setFont(m_font);
    const QFontMetrics metrics(m_font);
    const PreviewState &s = m_state;
    if (!s.ViewDate.isValid())
        return;
    for (int row = 0; row < PreviewRows; ++row) {
        for (int col = 0; col < PreviewColumns; ++col) {
            const PreviewCell cell = PreviewCellDate(s.ViewDate, col, row, s.Options.WeekStartsOnMonday);
            const QChar duty = PreviewDuty(s.Rotation, s.DaysInRotation, s.StartDate, cell.date);
            const CellColors colors = PreviewCellColors(cell, s.ViewDate, s.StartDate, duty, s.Colors, s.Options);
            const QRect r = cellRect(col, row);
            const QColor background = ColorValueToQColor(colors.background);
            p.fillRect(r, background);
            const QString text = DayNumberText(cell.date.day());
            const QSize textSize(metrics.horizontalAdvance(text), metrics.height());
            const QRect box(CenteredTextOrigin(r, textSize), textSize);
            p.fillRect(box.intersected(r), background);
            p.setPen(ColorValueToQColor(colors.text));
            p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        }
    }
}

bool PreviewGrid::event(QEvent *event)
{
    // Shortcuts would otherwise take keys such as Alt+F5 before the grid;
    // Alt+letter stays with the menus' access keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool mnemonic = (key->modifiers() & Qt::AltModifier)
            && ((key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) || (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9));
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && !mnemonic) {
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
