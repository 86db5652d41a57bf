#pragma once
// A canvas that draws nothing and keeps every call with its coordinates, so
// layouts can be checked without a printer. Texts are measured with a plain
// rule tests can compute by hand, or with a measurer given to it.
#include "printing/Canvas.h"

#include <QList>

#include <functional>

namespace Tarnwick {
using namespace Core;

struct CanvasOp {
    enum Kind { Begin, NewPage, End, Text, MoveTo, LineTo, Rectangle, StretchImage, Image };
    Kind kind = Text;
    int page = 0;        // 0-based page the call went to
    QString text;        // Text: the text; Begin: the document title
    QPoint pos;          // Text, MoveTo, LineTo, Image
    QRect rect;          // Rectangle, StretchImage; for Text its measured box
    CanvasFont font;     // Text
    bool opaque = false; // Text
    QColor pen;          // MoveTo, LineTo, Rectangle
    QColor fill;         // Rectangle: the background it is filled with
    int penWidth = 1;
    QSize imageSize;     // images: the image's own size
};

class RecordingCanvas : public PrintCanvas {
public:
    using Measurer = std::function<QSize(const CanvasFont &, const QString &)>;
    // Without a measurer every character is cellHeight div 2 wide and a text
    // is cellHeight high, where a positive font height is the cell height and
    // a negative one -h is a character height with cell height (-h) * 5 div 4.
    explicit RecordingCanvas(int pixelsPerInch = 600, Measurer measurer = {});

    static int cellHeightOf(int fontHeight);
    static QSize plainExtent(const CanvasFont &font, const QString &text);

    void beginDocument(const QString &title) override;
    void newPage() override;
    void endDocument() override;
    int fontPixelsPerInch() const override { return m_ppi; }
    QSize textExtent(const QString &text) override;
    void textOut(int x, int y, const QString &text, bool opaque) override;
    void setPen(const QColor &color, int width = 1) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(const QRect &rect) override;
    void stretchImage(const QRect &target, const QImage &image) override;
    void drawImage(const QPoint &topLeft, const QImage &image) override;

    const QList<CanvasOp> &ops() const { return m_ops; }
    QList<CanvasOp> texts(int page = -1) const; // Text calls, of one page or all
    int pageCount() const { return m_pages; }
    int measureCount() const { return m_measures; }

private:
    CanvasOp op(CanvasOp::Kind kind) const;
    int m_ppi;
    Measurer m_measure;
    QList<CanvasOp> m_ops;
    int m_page = 0;
    int m_pages = 0;
    int m_measures = 0;
    QColor m_pen = Qt::black;
    int m_penWidth = 1;
};

} // namespace Tarnwick
