/*
 * Every drawing call becomes one CanvasOp at the end of m_ops, so the list holds the calls in the
 * order a layout made them. Font and background come from the base canvas, while the page number
 * and pen are kept here and stamped on each entry as it is made. Measuring leaves no entry and
 * only raises a counter.
 */
#include "printing/RecordingCanvas.h"

#include <cstdlib>

using namespace Core;

namespace Tarnwick {

RecordingCanvas::RecordingCanvas(int pixelsPerInch, Measurer measurer)
    : m_ppi(pixelsPerInch), m_measure(std::move(measurer))
{
}

int RecordingCanvas::cellHeightOf(int fontHeight)
{
    // Integer division rounds down: -10 gives 50 / 4 = 12, while 10 stays 10.
    return fontHeight >= 0 ? fontHeight : (-fontHeight) * 5 / 4;
}

QSize RecordingCanvas::plainExtent(const CanvasFont &font, const QString &text)
{
    // Half the cell is rounded down before multiplying: with a cell of 13, "AB" is 2 * 6 = 12 wide
    // and 13 high.
    const int cell = cellHeightOf(font.height);
    return {static_cast<int>(text.size()) * (cell / 2), cell};
}

CanvasOp RecordingCanvas::op(CanvasOp::Kind kind) const
{
    CanvasOp o;
    o.kind = kind;
    o.page = m_page;
    o.pen = m_pen;
    o.penWidth = m_penWidth;
    return o;
}

void RecordingCanvas::beginDocument(const QString &title)
{
    // Earlier entries stay in m_ops, so after a second document texts(0) returns the first-page
    // texts of both.
    m_page = 0;
    m_pages = 1;
    CanvasOp o = op(CanvasOp::Begin);
    o.text = title;
    m_ops << o;
}

void RecordingCanvas::newPage()
{
    // Counted up before the entry is made, so NewPage carries the number of the page it opens.
    ++m_page;
    ++m_pages;
    m_ops << op(CanvasOp::NewPage);
}

void RecordingCanvas::endDocument() { m_ops << op(CanvasOp::End); }

QSize RecordingCanvas::textExtent(const QString &text)
{
    ++m_measures;
    return m_measure ? m_measure(font(), text) : plainExtent(font(), text);
}

void RecordingCanvas::textOut(int x, int y, const QString &text, bool opaque)
{
    CanvasOp o = op(CanvasOp::Text);
    o.text = text;
    o.pos = {x, y};
    o.font = font();
    o.opaque = opaque;
    // Measured directly rather than through textExtent, so measureCount() counts only the
    // measuring a caller asked for.
    const QSize size = m_measure ? m_measure(font(), text) : plainExtent(font(), text);
    o.rect = QRect(QPoint(x, y), size);
    m_ops << o;
}

void RecordingCanvas::setPen(const QColor &color, int width)
{
    // No entry of its own: the pen shows up in the entries recorded after it.
    m_pen = color;
    m_penWidth = width;
}

void RecordingCanvas::moveTo(int x, int y)
{
    CanvasOp o = op(CanvasOp::MoveTo);
    o.pos = {x, y};
    m_ops << o;
}

void RecordingCanvas::lineTo(int x, int y)
{
    CanvasOp o = op(CanvasOp::LineTo);
    o.pos = {x, y};
    m_ops << o;
}

void RecordingCanvas::rectangle(const QRect &rect)
{
    CanvasOp o = op(CanvasOp::Rectangle);
    o.rect = rect;
    o.fill = background();
    m_ops << o;
}

void RecordingCanvas::stretchImage(const QRect &target, const QImage &image)
{
    CanvasOp o = op(CanvasOp::StretchImage);
    o.rect = target;
    o.imageSize = image.size();
    m_ops << o;
}

void RecordingCanvas::drawImage(const QPoint &topLeft, const QImage &image)
{
    CanvasOp o = op(CanvasOp::Image);
    o.pos = topLeft;
    o.imageSize = image.size();
    o.rect = QRect(topLeft, image.size());
    m_ops << o;
}

QList<CanvasOp> RecordingCanvas::texts(int page) const
{
    // Any negative page selects the texts of all pages.
    QList<CanvasOp> out;
    for (const CanvasOp &o : m_ops)
        if (o.kind == CanvasOp::Text && (page < 0 || o.page == page))
            out << o;
    return out;
}

} // namespace Tarnwick
