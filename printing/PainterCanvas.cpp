/*
 * Draws the canvas calls with a QPainter on a paged device. The painter is active from
 * beginDocument to endDocument, and drawing calls outside that span put nothing on the page. Text
 * is measured on a cached 1000-pixel font of each face and scaled to the current size, so
 * measuring needs the device but no open document.
 */
#include "printing/PainterCanvas.h"

#include <QPagedPaintDevice>
#include <QPen>

using namespace Core;

namespace Tarnwick {

PainterCanvas::PainterCanvas(QPagedPaintDevice *device, std::function<void(const QString &)> setTitle,
                             QPoint origin)
    : m_device(device), m_setTitle(std::move(setTitle)), m_origin(origin)
{
}

// Ends a document left open by a stopped job. The device is not owned and must still exist at this
// point.
PainterCanvas::~PainterCanvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

void PainterCanvas::beginDocument(const QString &title)
{
    if (m_setTitle)
        m_setTitle(title);
    m_beginFailed = !m_painter.begin(m_device);
    if (m_beginFailed)
        return;
    // QPainter's begin starts the first page itself: a three-page document is one begin and two
    // newPage calls.
    ++m_pages;
    // begin resets the painter, so the origin, hints and pen are set again for each document.
    m_painter.translate(m_origin);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    setPen(Qt::black, 1);
}

void PainterCanvas::newPage()
{
    if (!m_painter.isActive())
        return;
    m_device->newPage();
    ++m_pages;
}

void PainterCanvas::endDocument()
{
    if (m_painter.isActive())
        m_painter.end();
}

int PainterCanvas::fontPixelsPerInch() const { return m_device->logicalDpiY(); }

const PainterCanvas::FaceMetrics &PainterCanvas::face(const CanvasFont &f) const
{
    // Height and colour are left out of the key, so every size of a face shares one entry. The
    // returned reference points into the hash: don't hold it while another face is looked up, as
    // an insert may move the entries.
    const QString key = f.name + QLatin1Char('|') + QString::number(f.style);
    auto it = m_faces.constFind(key);
    if (it == m_faces.constEnd()) {
        QFont big(f.name);
        ApplyFontStyle(big, f.style);
        big.setKerning(false);
        big.setHintingPreference(QFont::PreferNoHinting);
        big.setPixelSize(ReferencePixels);
        QFontMetricsF fm(big, m_device);
        const qreal cell = fm.ascent() + fm.descent();
        it = m_faces.insert(key, FaceMetrics{fm, cell > 0 ? cell : qreal(ReferencePixels)});
    }
    return *it;
}

static int pixelSizeOf(int height, qreal cellAtReference, int reference)
{
    // Negative: the character height is the pixel size. Positive: a cell
    // height, reached by the face's cell-to-size proportion.
    if (height < 0)
        return -height;
    if (height == 0)
        return 1;
    // With a cell of 1200 at 1000 pixels, a height of 120 gives 120 * 1000 / 1200 = 100. The
    // result is cut to a whole number but kept at 1 or more, as QFont needs a positive size.
    return qMax(1, static_cast<int>(height * reference / cellAtReference));
}

QFont PainterCanvas::qfont(const CanvasFont &f) const
{
    QFont font(f.name);
    ApplyFontStyle(font, f.style);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(pixelSizeOf(f.height, face(f).cell, ReferencePixels));
    return font;
}

void PainterCanvas::fontChanged() { m_fontValid = false; }

int PainterCanvas::pixelSize()
{
    if (!m_fontValid) {
        m_pixelSize = pixelSizeOf(font().height, face(font()).cell, ReferencePixels);
        m_fontValid = true;
    }
    return m_pixelSize;
}

QSize PainterCanvas::textExtent(const QString &text)
{
    const FaceMetrics &fm = face(font());
    const qreal scale = qreal(pixelSize()) / ReferencePixels;
    return {static_cast<int>(fm.metrics.horizontalAdvance(text) * scale), static_cast<int>(fm.cell * scale)};
}

void PainterCanvas::textOut(int x, int y, const QString &text, bool opaque)
{
    if (!m_painter.isActive())
        return;
    const QSize extent = textExtent(text);
    if (opaque)
        m_painter.fillRect(QRect(QPoint(x, y), extent), background());
    const FaceMetrics &fm = face(font());
    m_painter.setFont(qfont(font()));
    // The text colour goes in through the painter's pen, so the line pen is put back for later
    // lines and rectangles.
    const QPen saved = m_painter.pen();
    m_painter.setPen(font().color);
    // y is the top of the cell but drawText wants the baseline: an ascent of 900 at 100 pixels
    // puts it 90 below y.
    m_painter.drawText(QPointF(x, y + fm.metrics.ascent() * pixelSize() / ReferencePixels), text);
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
