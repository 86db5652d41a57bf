#pragma once
// A label for long paths: when the text is wider than the label, its middle
// gives way ("/home/crew/…/A-Platoon.ics"), so the folder's start and the
// file name with its extension both stay in sight. The full text is still
// text(), and shows as a tool tip while it is cut.
#include <QLabel>

namespace Gui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The text as drawn at the label's present width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

} // namespace Gui
