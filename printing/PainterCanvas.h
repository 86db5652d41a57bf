#pragma once
// The canvas on a real device: a QPainter on a printer, a PDF writer or the
// print preview's printer. Coordinates are device pixels from `origin`
// (the printable area's corner on paper).
#include "printing/Canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <functional>
#include <memory>

class QPagedPaintDevice;

namespace Tarnwick {
using namespace Core;

class PainterCanvas : public PrintCanvas {
public:
    // setTitle names the document on the device (printer job or PDF title)
    // before painting starts.
    PainterCanvas(QPagedPaintDevice *device, std::function<void(const QString &)> setTitle,
                  QPoint origin = {});
    ~PainterCanvas() override;

    void beginDocument(const QString &title) override;
    void newPage() override;
    void endDocument() override;
    int fontPixelsPerInch() const override;
    QSize textExtent(const QString &text) override;
    void textOut(int x, int y, const QString &text, bool opaque) override;
    void setPen(const QColor &color, int width = 1) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(const QRect &rect) override;
    void stretchImage(const QRect &target, const QImage &image) override;
    void drawImage(const QPoint &topLeft, const QImage &image) override;

    bool isActive() const { return m_painter.isActive(); }
    // The device refused to start the document (a printer that is gone, a
    // file that cannot be written); nothing was drawn.
    bool beginFailed() const { return m_beginFailed; }
    // Pages the device was given, over every document drawn on it.
    int pages() const { return m_pages; }
    // A QFont of the given canvas font for this device.
    QFont qfont(const CanvasFont &font) const;

protected:
    void fontChanged() override;

private:
    // Texts are measured on one large size of each face and scaled, so that
    // fitting a font through many sizes loads no font for each of them.
    struct FaceMetrics {
        QFontMetricsF metrics;
        qreal cell; // ascent + descent at ReferencePixels
    };
    static constexpr int ReferencePixels = 1000;
    const FaceMetrics &face(const CanvasFont &font) const;
    int pixelSize();
    QPagedPaintDevice *m_device;
    std::function<void(const QString &)> m_setTitle;
    QPoint m_origin;
    QPainter m_painter;
    QPoint m_current;
    bool m_fontValid = false;
    mutable QHash<QString, FaceMetrics> m_faces; // by face key
    int m_pixelSize = 0;
    bool m_beginFailed = false;
    int m_pages = 0;
};

} // namespace Tarnwick
