#include "printing/PainterCanvas.h"

#include <QPagedPaintDevice>
#include <QPen>

namespace Tarnwick {

PainterCanvas::PainterCanvas(QPagedPaintDevice *device, std::function<void(const QString &)> setTitle,
                             QPoint origin)
    : m_device(device), m_setTitle(std::move(setTitle)), m_origin(origin)
{
}

PainterCanvas::~PainterCanvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

void PainterCanvas::beginDocument(const QString &title)
{
    if (m_setTitle)
        m_setTitle(title);
    if (!m_painter.begin(m_device))
        return;
    m_painter.translate(m_origin);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    setPen(Qt::black, 1);
}

void PainterCanvas::newPage()
{
    if (m_painter.isActive())
        m_device->newPage();
}

void PainterCanvas::endDocument()
{
    if (m_painter.isActive())
        m_painter.end();
}

int PainterCanvas::fontPixelsPerInch() const { return m_device->logicalDpiY(); }

QFont PainterCanvas::qfont(const CanvasFont &f) const
{
    QFont font(f.name);
    ApplyFontStyle(font, f.style);
    font.setKerning(false);
    int px = 1;
    if (f.height < 0) {
        px = -f.height;
    } else if (f.height > 0) {
        // A cell height: scale from the cell height of a large size of the
        // same face, which grows in proportion.
        const QString key = font.key();
        auto it = m_cellPerThousand.constFind(key);
        int cell;
        if (it != m_cellPerThousand.constEnd()) {
            cell = *it;
        } else {
            QFont big(font);
            big.setPixelSize(1000);
            cell = QFontMetrics(big, m_device).height();
            if (cell <= 0)
                cell = 1000;
            m_cellPerThousand.insert(key, cell);
        }
        px = static_cast<int>(static_cast<qint64>(f.height) * 1000 / cell);
    }
    font.setPixelSize(qMax(1, px));
    return font;
}

void PainterCanvas::fontChanged()
{
    m_fontValid = false;
    m_currentMetrics = nullptr;
}

const QFontMetrics &PainterCanvas::metrics()
{
    if (!m_fontValid) {
        m_qfont = qfont(font());
        m_fontValid = true;
    }
    if (!m_currentMetrics) {
        const QString key = m_qfont.key();
        auto it = m_metrics.find(key);
        if (it == m_metrics.end())
            it = m_metrics.insert(key, QFontMetrics(m_qfont, m_device));
        m_currentMetrics = &*it;
    }
    return *m_currentMetrics;
}

QSize PainterCanvas::textExtent(const QString &text)
{
    const QFontMetrics &fm = metrics();
    return {fm.horizontalAdvance(text), fm.height()};
}

void PainterCanvas::textOut(int x, int y, const QString &text, bool opaque)
{
    if (!m_painter.isActive())
        return;
    const QFontMetrics &fm = metrics();
    if (opaque)
        m_painter.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), background());
    m_painter.setFont(m_qfont);
    const QPen saved = m_painter.pen();
    m_painter.setPen(font().color);
    m_painter.drawText(QPoint(x, y + fm.ascent()), text);
    m_painter.setPen(saved);
}

void PainterCanvas::setPen(const QColor &color, int width)
{
    QPen pen(color);
    pen.setWidth(qMax(1, width));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (m_painter.isActive())
        m_painter.setPen(pen);
}

void PainterCanvas::moveTo(int x, int y) { m_current = {x, y}; }

void PainterCanvas::lineTo(int x, int y)
{
    if (m_painter.isActive())
        m_painter.drawLine(m_current, QPoint(x, y));
    m_current = {x, y};
}

void PainterCanvas::rectangle(const QRect &rect)
{
    if (!m_painter.isActive())
        return;
    m_painter.setBrush(background());
    m_painter.drawRect(rect);
    m_painter.setBrush(Qt::NoBrush);
}

void PainterCanvas::stretchImage(const QRect &target, const QImage &image)
{
    if (m_painter.isActive() && !image.isNull() && target.isValid())
        m_painter.drawImage(target, image);
}

void PainterCanvas::drawImage(const QPoint &topLeft, const QImage &image)
{
    if (m_painter.isActive() && !image.isNull())
        m_painter.drawImage(topLeft, image);
}

} // namespace Tarnwick
