#pragma once
// Pages from/to of the print dialog. A job still runs through all its pages
// (page numbers, widened organizer ranges and the prompts between sides stay
// as they are); the canvas passes on only the pages asked for, counted per
// document, so each side of a two-sided job counts from 1. A document with
// no page in the range is never begun: nothing of it reaches the printer.
#include "printing/Canvas.h"
#include "printing/PrintJob.h"

namespace Tarnwick {
using namespace Core;

class PageRangeCanvas : public PrintCanvas {
public:
    // fromPage/toPage 1-based and inclusive; 0 for either means all pages.
    PageRangeCanvas(PrintCanvas &inner, int fromPage, int toPage);

    void beginDocument(const QString &title) override;
    void newPage() override;
    void endDocument() override;
    bool pageWanted() const override;
    int fontPixelsPerInch() const override { return m_in.fontPixelsPerInch(); }
    QSize textExtent(const QString &text) override { return m_in.textExtent(text); }
    void textOut(int x, int y, const QString &text, bool opaque) override;
    void setPen(const QColor &color, int width = 1) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(const QRect &rect) override;
    void stretchImage(const QRect &target, const QImage &image) override;
    void drawImage(const QPoint &topLeft, const QImage &image) override;

protected:
    void fontChanged() override { m_in.setFont(font()); }

private:
    bool drawing() const { return m_begun && pageWanted(); }
    void begin();
    PrintCanvas &m_in;
    int m_from, m_to;
    int m_page = 0; // 1-based page of the current document
    bool m_begun = false;
    QString m_title;
    QColor m_pen = Qt::black;
    int m_penWidth = 1;
};

// Pages of one side of the job the context describes, as the print dialog
// counts them: Monthly one a month, Annual one, Organizer one a day with its
// blank backs, Wallet one a side, the foldable calendar three a side.
int PagesPerSide(const PrintContext &ctx);

} // namespace Tarnwick
