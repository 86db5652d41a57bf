#pragma once
// The about box of the three programs: each one fills in its own lines and
// picture; the box is created when opened and destroyed when closed.
#include <QDialog>
#include <QPixmap>
#include <QStringList>

class QLabel;

namespace Gui {

struct AboutContent {
    // Stacked: picture above centred lines; Beside: picture at the left of them.
    enum class Arrangement { Stacked, Beside };
    // Which line a double click on the picture turns into the maker's web address.
    enum class WebLine { None, Comments, Version };

    QString title;
    QPixmap picture;
    QString product;
    int productPointDelta = 0;
    QString comments; // none when empty
    int commentsPointDelta = 0;
    QString version;
    QStringList makerLines; // below a gap, centred
    QString okCaption = QStringLiteral("&Ok");
    QString okHint;
    QString boxHint;
    Arrangement arrangement = Arrangement::Stacked;
    WebLine webLine = WebLine::None;
    bool centreOnScreen = false;
    // The opener's blending, which the box takes over; F7 and F8 change its own value.
    bool alphaBlend = false;
    int transparency = 255;
    int minTransparency = 0;
};

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const AboutContent &content, QWidget *parent = nullptr);
    int transparency() const { return m_transparency; }
    // Replaces the chosen line with the maker's web address.
    void showWebAddress();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AboutContent m_content;
    int m_transparency;
    QLabel *m_picture = nullptr;
    QLabel *m_comments = nullptr;
    QLabel *m_version = nullptr;
};

} // namespace Gui
