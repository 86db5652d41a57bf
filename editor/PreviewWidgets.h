#pragma once
// The widgets of the editor's month preview: the header panel with the month
// text, the up-down arrows and the 7 x 6 grid. They draw what they are given
// and report input; the arithmetic is in PreviewMath.
#include "editor/EditorFile.h"
#include "editor/PreviewMath.h"
#include "gui/MonthWidgets.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class QToolButton;

namespace Vendal {
using namespace Core;

// Everything the grid draws from.
struct PreviewState {
    QDate ViewDate;
    QString Rotation;
    int DaysInRotation = 0;
    QDate StartDate;
    EditorColors Colors;
    PreviewOptions Options;
};

// A 12-point font of the given name in a style text ("BOLD ITALIC").
QFont PreviewFont(const QString &name, const QString &styleText);

// `pHeader` (the month text at the top, the Today button at the left and
// the arrows at the right are its children) and `udMon` (arrows "udMonUp"
// and "udMonDown") are the month views' shared ones.
using HeaderPanel = Gui::MonthHeader;
using UpDownControl = Gui::UpDownArrows;

// `dgCal`: draws one month of the edited rotation; every key pressed here is
// reported and consumed (arrow keys do not move between cells), but only its
// own keys are taken before the menus' shortcuts.
class PreviewGrid : public QWidget {
    Q_OBJECT
public:
    explicit PreviewGrid(QWidget *parent = nullptr);

    void setState(const PreviewState &state);
    const PreviewState &state() const { return m_state; }
    void setCellFont(const QFont &font);
    // Column width and row height from the grid's present size.
    void sizeCells();
    QSize cellSize() const { return m_cell; }
    QRect cellRect(int col, int row) const;

signals:
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    PreviewState m_state;
    QFont m_font;
    QSize m_cell{35, 31};
};

} // namespace Vendal
