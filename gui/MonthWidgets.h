#pragma once
// The header of a month view and its up-down arrows, shared by Tarnwick's
// month view and Vendal's preview. They only draw and report.
#include <QColor>
#include <QFont>
#include <QWidget>

class QToolButton;

namespace Gui {

// The header panel: its caption is drawn centred at the top; buttons and
// arrows are placed on it as children.
class MonthHeader : public QWidget {
    Q_OBJECT
public:
    explicit MonthHeader(QWidget *parent = nullptr);
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    // Kept for the caption only: the buttons inside keep their own font.
    void setCaptionFont(const QFont &font, const QColor &color);
    QFont captionFont() const { return m_font; }
    // The month's own background behind caption and labels, so that they
    // read on dark desktop themes too.
    void setBackground(const QColor &color);
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_caption;
    QColor m_color = Qt::black;
    QColor m_background = Qt::white;
    QFont m_font;
};

// The legend of the member's duty marks, a strip under a month view: shown
// only while the marks are, and only where its line fits whole.
class DutyLegendStrip : public QWidget {
    Q_OBJECT
public:
    explicit DutyLegendStrip(QWidget *parent = nullptr);
    void setColors(const QColor &background, const QColor &gridColor);
    // The strip's height in its font.
    int stripHeight() const;
    // Whether the line fits `width`; the lead "My duty:" goes first when room is short.
    bool fits(int width) const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_background = Qt::white;
    QColor m_grid = Qt::gray;
};

// A pair of arrows that repeat while held; the upper half steps up (+1), the
// lower half down (-1). The two buttons carry the given object names.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    UpDownArrows(const QString &upName, const QString &downName, QWidget *parent = nullptr);
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }
    void setHints(const QString &up, const QString &down);

signals:
    void stepped(int direction); // +1 up, -1 down

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QToolButton *m_up;
    QToolButton *m_down;
};

} // namespace Gui
