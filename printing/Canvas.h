#pragma once
// The one surface every printed page is drawn on. It offers only what the
// layouts use, in printer device pixels: the QPainter canvas puts it on a
// printer, a PDF file or the preview; the recording canvas keeps every call
// for tests.
#include "core/Colors.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace Tarnwick {
using namespace Core;

// A font as the layouts set it. Height follows the printer convention:
// negative = character height in device pixels, positive = cell height
// (character plus internal leading).
struct CanvasFont {
    QString name = QStringLiteral("Arial");
    FontStyleSet style = 0;
    QColor color = Qt::black;
    int height = -12;
    friend bool operator==(const CanvasFont &, const CanvasFont &) = default;
};

class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;

    virtual void beginDocument(const QString &title) = 0;
    virtual void newPage() = 0;
    virtual void endDocument() = 0;
    // False on a page the job does not print (outside the print dialog's
    // range): layouts may skip drawing it.
    virtual bool pageWanted() const { return true; }

    void setFont(const CanvasFont &font)
    {
        m_font = font;
        fontChanged();
    }
    const CanvasFont &font() const { return m_font; }
    void setFontHeight(int height)
    {
        m_font.height = height;
        fontChanged();
    }
    void setFontColor(const QColor &color)
    {
        m_font.color = color;
        fontChanged();
    }
    // Pixels per inch the device's fonts are sized with.
    virtual int fontPixelsPerInch() const = 0;

    // Width and cell height of a text in the current font.
    virtual QSize textExtent(const QString &text) = 0;
    int textWidth(const QString &text) { return textExtent(text).width(); }
    int textHeight(const QString &text) { return textExtent(text).height(); }
    // Writes text with its top-left corner at (x, y); opaque fills the text's
    // box with the background colour first.
    virtual void textOut(int x, int y, const QString &text, bool opaque) = 0;
    void setBackground(const QColor &color) { m_background = color; }
    QColor background() const { return m_background; }

    virtual void setPen(const QColor &color, int width = 1) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    virtual void rectangle(const QRect &rect) = 0;

    virtual void stretchImage(const QRect &target, const QImage &image) = 0;
    virtual void drawImage(const QPoint &topLeft, const QImage &image) = 0;

protected:
    virtual void fontChanged() {}

private:
    CanvasFont m_font;
    QColor m_background = Qt::white;
};

} // namespace Tarnwick
