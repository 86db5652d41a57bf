/*
 * Shows the selected colour in a combo-box shape and opens a popup grid of swatches on a left
 * click or a key. The popup is built on first opening and then reused until setExtended switches
 * palettes. A clicked swatch goes through pick, which stores the colour, emits colorPicked and
 * hides the popup; the popup's hide event then calls back into the picker, which emits
 * paletteClosed.
 */
#include "editor/ColorPicker.h"

#include "editor/EditorRules.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QToolButton>

using namespace Core;

namespace Vendal {

// The drop-down part: a popup frame that tells its picker when it hides, so a
// click outside it counts as closing the palette too.
class ColorPalettePopup : public QFrame {
public:
    explicit ColorPalettePopup(ColorPicker *picker)
        : QFrame(picker, Qt::Popup)
        , m_picker(picker)
    {
        setObjectName(QStringLiteral("cpPalette"));
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    // Runs for a pick, for closePalette and for a click outside alike, so paletteClosed needs no
    // other source.
    void hideEvent(QHideEvent *event) override
    {
        QFrame::hideEvent(event);
        m_picker->popupHidden();
    }

private:
    ColorPicker *m_picker;
};

ColorPicker::ColorPicker(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

ColorPicker::~ColorPicker() = default;

void ColorPicker::setExtended(bool extended)
{
    if (extended == m_extended)
        return;
    m_extended = extended;
    // The swatches are children of the popup and die with it, so the list is emptied as well;
    // otherwise it would hold dangling pointers.
    if (m_popup) { // rebuilt with the other palette when next opened
        delete m_popup;
        m_popup = nullptr;
        m_swatches.clear();
    }
}

void ColorPicker::setSelectedColor(ColorValue color)
{
    m_selected = color;
    update();
}

QSize ColorPicker::sizeHint() const
{
    return QSize(120, 24);
}

void ColorPicker::buildPalette()
{
    m_popup = new ColorPalettePopup(this);
    auto *grid = new QGridLayout(m_popup);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    const QList<ColorValue> colors = m_extended ? ExtendedPaletteColors() : SimplePaletteColors();
    const int columns = 8;
    for (int i = 0; i < colors.size(); ++i) {
        const ColorValue color = colors[i];
        auto *swatch = new QToolButton(m_popup);
        swatch->setObjectName(QStringLiteral("cpSwatch%1").arg(i));
        swatch->setFixedSize(20, 20);
        swatch->setAutoRaise(true);
        const QString name = FontColorToText(color);
        // A colour without a name is labelled with its "#rrggbb" value instead, for the tooltip
        // and for screen readers.
        swatch->setToolTip(name == QLatin1String("Unknown") ? ColorValueToQColor(color).name() : name);
        swatch->setAccessibleName(swatch->toolTip());
        swatch->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #808080; }"
                                             "QToolButton:hover { border: 2px solid #000080; }")
                                  .arg(ColorValueToQColor(color).name()));
        connect(swatch, &QToolButton::clicked, this, [this, color] { pick(color); });
        grid->addWidget(swatch, i / columns, i % columns);
        m_swatches << swatch;
    }
}

void ColorPicker::showPalette()
{
    if (!m_popup)
        buildPalette();
    // Sizes the popup before it is first shown, because the placement below depends on its width
    // and height.
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner qMax keeps the upper bound from dropping below the lower one when the popup is
        // wider than the screen, as qBound requires.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_popup->width())));
        // No room below, so the popup goes above the picker: with the area's bottom at 1039, a
        // picker top at 1000, height 24 and a popup 60 high, 1024 + 60 passes 1039 and the popup
        // moves to 940.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
    }
    m_popup->move(at);
    m_popup->show();
    if (!m_swatches.isEmpty())
        m_swatches.front()->setFocus();
}

void ColorPicker::closePalette()
{
    if (m_popup && m_popup->isVisible())
        m_popup->hide();
}

bool ColorPicker::isPaletteOpen() const
{
    return m_popup && m_popup->isVisible();
}

void ColorPicker::pick(ColorValue color)
{
    setSelectedColor(color);
    // Emitted before the palette closes, so listeners get colorPicked first and paletteClosed
    // after it, with selectedColor already updated.
    emit colorPicked(color);
    closePalette();
}

void ColorPicker::popupHidden()
{
    emit paletteClosed();
}

void ColorPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = false;
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &p, this);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
                            .adjusted(2, 2, -2, -2);
    p.fillRect(field, ColorValueToQColor(m_selected));
    p.setPen(palette().color(QPalette::Mid));
    // One pixel less each way, because a one-pixel outline drawn by drawRect reaches one pixel
    // beyond the rectangle's width and height.
    p.drawRect(field.adjusted(0, 0, -1, -1));
}

void ColorPicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        showPalette();
}

void ColorPicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        showPalette();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace Vendal
