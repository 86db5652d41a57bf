#pragma once
// A drop-down colour picker: a button showing the selected colour that opens
// a palette of swatches. The simple palette has the sixteen basic colours;
// the extended palette adds more. The palette reports when it closes,
// whether a colour was picked or it was dismissed.
#include "core/Colors.h"

#include <QList>
#include <QWidget>

class QFrame;
class QToolButton;

namespace Vendal {
using namespace Core;

class ColorPicker : public QWidget {
    Q_OBJECT
public:
    explicit ColorPicker(QWidget *parent = nullptr);
    ~ColorPicker() override;

    void setExtended(bool extended);
    bool isExtended() const { return m_extended; }

    void setSelectedColor(ColorValue color);
    ColorValue selectedColor() const { return m_selected; }

    // Which colour the caller is editing; kept for it, not used here.
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }

    // Drops the palette open below the picker, or closes it.
    void showPalette();
    void closePalette();
    bool isPaletteOpen() const;
    // The open palette (tests click its swatches, named "cpSwatch<n>").
    QFrame *paletteFrame() const { return m_popup; }

    QSize sizeHint() const override;

signals:
    void colorPicked(ColorValue color);
    void paletteClosed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildPalette();
    void pick(ColorValue color);
    void popupHidden();

    QFrame *m_popup = nullptr;
    QList<QToolButton *> m_swatches;
    ColorValue m_selected = ColorBlack;
    int m_tag = 0;
    bool m_extended = false;
    friend class ColorPalettePopup;
};

} // namespace Vendal
