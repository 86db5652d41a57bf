/*
 * Counts the pages of each document and lets drawing reach the inner canvas only while the current
 * page is in range. The first wanted page opens the inner document, later ones ask it for a new
 * page, and the end is passed on only if it was opened. A separate function counts the pages of
 * one side for the chosen print format.
 */
#include "printing/PageRange.h"

#include "printing/Organizer.h"

using namespace Core;

namespace Tarnwick {

// Bounds of 0 or less become 1 and 0, and a stored end of 0 leaves the range open: 3 and 0 pass
// page 3 onwards.
PageRangeCanvas::PageRangeCanvas(PrintCanvas &inner, int fromPage, int toPage)
    : m_in(inner), m_from(fromPage > 0 ? fromPage : 1), m_to(toPage > 0 ? toPage : 0)
{
}

void PageRangeCanvas::begin()
{
    m_in.beginDocument(m_title);
    m_in.setPen(m_pen, m_penWidth); // as the skipped pages left it
    m_begun = true;
}

bool PageRangeCanvas::pageWanted() const { return m_page >= m_from && (m_to == 0 || m_page <= m_to); }

void PageRangeCanvas::beginDocument(const QString &title)
{
    m_title = title;
    m_page = 1;
    m_begun = false;
    if (pageWanted())
        begin();
}

void PageRangeCanvas::newPage()
{
    ++m_page;
    if (!pageWanted())
        return;
    // Opening a document already gives its first page. For pages 3 to 4, page 3 runs begin() and
    // page 4 runs newPage().
    if (m_begun)
        m_in.newPage();
    else
        begin();
}

void PageRangeCanvas::endDocument()
{
    if (m_begun)
        m_in.endDocument();
    m_begun = false;
}

void PageRangeCanvas::textOut(int x, int y, const QString &text, bool opaque)
{
    if (!drawing())
        return;
    // The background is not forwarded when it is set, so it is handed over just before a call that
    // may fill with it.
    m_in.setBackground(background());
    m_in.textOut(x, y, text, opaque);
}

void PageRangeCanvas::setPen(const QColor &color, int width)
{
    // Kept from skipped pages too: the next page may draw without setting one.
    m_pen = color;
    m_penWidth = width;
    m_in.setPen(color, width);
}

void PageRangeCanvas::moveTo(int x, int y)
{
    if (drawing())
        m_in.moveTo(x, y);
}

void PageRangeCanvas::lineTo(int x, int y)
{
    if (drawing())
        m_in.lineTo(x, y);
}

void PageRangeCanvas::rectangle(const QRect &rect)
{
    if (!drawing())
        return;
    m_in.setBackground(background());
    m_in.rectangle(rect);
}

void PageRangeCanvas::stretchImage(const QRect &target, const QImage &image)
{
    if (drawing())
        m_in.stretchImage(target, image);
}

void PageRangeCanvas::drawImage(const QPoint &topLeft, const QImage &image)
{
    if (drawing())
        m_in.drawImage(topLeft, image);
}

int PagesPerSide(const PrintContext &ctx)
{
    switch (ctx.job.PrintFormat) {
    case PrintOrganizer: {
        const OrganizerRange range = WidenOrganizerRange(ctx.job.OrganizerFrom, ctx.job.OrganizerTo);
        return range.reset ? 0 : OrganizerPageCount(range.from, range.to);
    }
    case PrintWallet:
        return 1;
    case PrintMonthly:
        if (ctx.job.PrnFoldedCal)
            return 3;
        [[fallthrough]];
    default:
        return PageCount(ctx);
    }
}

} // namespace Tarnwick
