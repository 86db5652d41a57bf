/*
 * Builds a dialog from an AboutContent record: a picture, a column of text lines and one closing
 * button, stacked or side by side. The constructor makes the widgets and keeps a copy of the
 * record, because a double click on the picture and the F7 and F8 keys consult it later. The
 * current opacity lives outside that copy, so the keys change it without altering the record.
 */
#include "gui/AboutBox.h"

#include "core/Settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Core;

namespace Gui {

AboutBox::AboutBox(const AboutContent &content, QWidget *parent)
    : QDialog(parent), m_content(content), m_transparency(content.transparency)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(content.title);
    if (!content.boxHint.isEmpty())
        setToolTip(content.boxHint);
    const bool stacked = content.arrangement == AboutContent::Arrangement::Stacked;
    const Qt::Alignment align = stacked ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("ProgramIcon"));
    m_picture->setPixmap(content.picture);
    m_picture->setAlignment(Qt::AlignCenter);
    // A QLabel has no double-click signal, so the dialog watches the label's events in
    // eventFilter.
    m_picture->installEventFilter(this);

    auto line = [&](const QString &text, const char *name, int pointDelta, bool bold) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(align);
        // A plain line gets no font of its own and so keeps following the dialog's font. The delta
        // is relative: 4 on a 10 point font gives 14.
        if (pointDelta != 0 || bold) {
            QFont f = l->font();
            if (pointDelta != 0)
                f.setPointSize(f.pointSize() + pointDelta);
            f.setBold(bold);
            l->setFont(f);
        }
        return l;
    };
    QLabel *product = line(content.product, "ProductName", content.productPointDelta, true);
    // Without a text there is no label and m_comments stays null, which the layout below and
    // showWebAddress both test for.
    if (!content.comments.isEmpty())
        m_comments = line(content.comments, "Comments", content.commentsPointDelta, false);
    m_version = line(content.version, "Version", 0, false);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *ok = new QPushButton(content.okCaption, this);
    ok->setObjectName(QStringLiteral("OKButton"));
    if (!content.okHint.isEmpty())
        ok->setToolTip(content.okHint);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *text = new QVBoxLayout;
    text->addWidget(product);
    if (m_comments)
        text->addWidget(m_comments);
    text->addWidget(m_version);
    if (!content.makerLines.isEmpty()) {
        text->addSpacing(8);
        for (int k = 0; k < content.makerLines.size(); ++k) {
            // The array has to live through the call, since only its character pointer is passed.
            // The first line is named Maker1.
            const QByteArray name = "Maker" + QByteArray::number(k + 1);
            text->addWidget(line(content.makerLines[k], name.constData(), 0, false));
        }
    }
    auto *layout = new QVBoxLayout(this);
    if (stacked) {
        layout->addWidget(m_picture);
        layout->addLayout(text);
    } else {
        // Takes up the spare height, so the lines stay level with the top of the picture.
        text->addStretch();
        auto *top = new QHBoxLayout;
        top->addWidget(m_picture, 0, Qt::AlignTop);
        top->addSpacing(12);
        top->addLayout(text);
        layout->addLayout(top);
    }
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    if (content.alphaBlend)
        setWindowOpacity(m_transparency / 255.0);
    if (content.centreOnScreen) {
        // The box needs its final size before it can be centred. At 300 by 200 on a free area of
        // 1920 by 1080 from the origin, it moves to 810, 440.
        adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    ok->setFocus();
}

void AboutBox::showWebAddress()
{
    switch (m_content.webLine) {
    case AboutContent::WebLine::None:
        return;
    case AboutContent::WebLine::Comments:
        if (m_comments)
            m_comments->setText(MakerWebAddress());
        return;
    case AboutContent::WebLine::Version:
        m_version->setText(MakerWebAddress());
        return;
    }
}

// One press changes the value by one, down to minTransparency or up to 255. At a limit the key is
// still consumed, and without blending both keys go on to QDialog.
void AboutBox::keyPressEvent(QKeyEvent *e)
{
    if (m_content.alphaBlend && (e->key() == Qt::Key_F7 || e->key() == Qt::Key_F8)) {
        if (e->key() == Qt::Key_F7 && m_transparency > m_content.minTransparency)
            --m_transparency;
        else if (e->key() == Qt::Key_F8 && m_transparency < 255)
            ++m_transparency;
        setWindowOpacity(m_transparency / 255.0);
        return;
    }
    QDialog::keyPressEvent(e); // Escape closes
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonDblClick
        && m_content.webLine != AboutContent::WebLine::None) {
        showWebAddress();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Gui
