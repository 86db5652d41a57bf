#pragma once
// Windows placed in fixed pixel positions, grown with their font.
//
// A window drawn for the usual font keeps its look there; with a larger font
// every position and size of the drawing is stretched, across and down, by
// the least factor (never below 1) that lets each caption, box text and tab
// row fit the rectangle it was drawn in. One factor per direction keeps the
// drawing's order: what did not touch at the usual size does not touch now.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QSizeF>

#include <vector>

class QWidget;

namespace Gui {

class FontFit : public QObject {
    Q_OBJECT
public:
    // Takes the present geometry of `window` and of every widget placed by
    // hand inside it (not by a layout) as the drawing, and fits again when
    // the window's font changes. With `sizeWindow` false the window's size is
    // left to its owner (a main window's central widget, say).
    explicit FontFit(QWidget *window, bool sizeWindow = true);

    // Places the drawing at the window's present font; the window's minimum
    // size becomes the stretched drawing's, and a smaller window grows to it.
    void apply();

    // A position or size of the drawing at the last apply()'s stretch.
    int x(int designX) const;
    int y(int designY) const;
    QRect scaled(const QRect &design) const;
    QSize scaled(const QSize &design) const;

    // A widget that is never shown: it moves along, its text sets no factor.
    void ignoreText(QWidget *w) { m_ignored.insert(w); }

    // The width and height a widget's text needs at its present font, or an
    // empty size for a widget without a caption of its own.
    static QSize textNeed(const QWidget *w);

signals:
    void fitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void record(QWidget *parent);

    QWidget *m_window;
    QSize m_designSize;
    struct Placed {
        QPointer<QWidget> widget; // a widget deleted before the window is passed over
        QRect design;
    };
    std::vector<Placed> m_design;
    QSet<QWidget *> m_ignored;
    QSizeF m_factors{1.0, 1.0}; // at least 1 each
    bool m_sizeWindow = true;
    bool m_applying = false;
    bool m_queued = false;
};

} // namespace Gui
