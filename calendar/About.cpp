#include "calendar/About.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

QPixmap ProgramPicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2.5, 4.5, 27, 25), 2, 2);
    p.fillRect(QRectF(3, 5, 26, 6), QColor(0xB0, 0x1E, 0x1E));
    const QColor platoons[] = {Qt::red, Qt::blue, Qt::green};
    for (int i = 0; i < 12; ++i)
        p.fillRect(QRectF(5 + (i % 4) * 6, 13 + (i / 4) * 5.5, 4, 4), platoons[(i * 5 + i / 4) % 3]);
    return pm;
}

TAboutBox::TAboutBox(bool alphaBlend, int transparency, int minTransparency, QWidget *parent)
    : QDialog(parent), m_alphaBlend(alphaBlend), m_transparency(transparency), m_minTransparency(minTransparency)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Tarnwick"));
    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setPixmap(ProgramPicture(64));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto addLine = [&](const QString &text, const char *name, int pointDelta, bool bold) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPointSize(f.pointSize() + pointDelta);
        f.setBold(bold);
        l->setFont(f);
        layout->addWidget(l);
    };
    addLine(QStringLiteral("Tarnwick®"), "ProductName", 6, true);
    addLine(QStringLiteral("Firefighter Calendar"), "Comments", 2, false);
    addLine(QStringLiteral("Version 6.7.0"), "Version", 0, false);
    layout->addSpacing(8);
    addLine(QStringLiteral("Bramholt Revevuziriv"), "Maker1", 0, false);
    addLine(QStringLiteral("Shift calendars for platoon crews"), "Maker2", 0, false);
    addLine(QStringLiteral("Copyright © Bramholt"), "Maker3", 0, false);
    addLine(QStringLiteral("All rights reserved."), "Maker4", 0, false);
    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setToolTip(QStringLiteral("Close About Box"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    if (m_alphaBlend)
        setWindowOpacity(m_transparency / 255.0);
}

void TAboutBox::keyPressEvent(QKeyEvent *e)
{
    if (m_alphaBlend && (e->key() == Qt::Key_F7 || e->key() == Qt::Key_F8)) {
        if (e->key() == Qt::Key_F7 && m_transparency > m_minTransparency)
            --m_transparency;
        else if (e->key() == Qt::Key_F8 && m_transparency < 255)
            ++m_transparency;
        setWindowOpacity(m_transparency / 255.0);
        return;
    }
    QDialog::keyPressEvent(e); // Escape closes
}
