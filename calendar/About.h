#pragma once
// The about box: created when opened, destroyed when closed.
#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // alphaBlend/transparency/minTransparency: the main window's blending,
    // which the box takes over; F7 and F8 change its own value.
    TAboutBox(bool alphaBlend, int transparency, int minTransparency, QWidget *parent = nullptr);
    int transparency() const { return m_transparency; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_alphaBlend;
    int m_transparency;
    int m_minTransparency;
};

// The program picture: a small calendar page in platoon colours.
QPixmap ProgramPicture(int size);
