/*
 * Draws the program picture in code and fills the about box's content with it, the fixed texts and
 * the blending values the caller passes in.
 */
#include "calendar/About.h"

#include <QPainter>

namespace Tarnwick {

QPixmap ProgramPicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The page is laid out on a grid of 32 units and scaled to the size asked for: at 64, s is 2
    // and the 27-unit page becomes 54 pixels wide.
    const qreal s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2.5, 4.5, 27, 25), 2, 2);
    p.fillRect(QRectF(3, 5, 26, 6), QColor(0xB0, 0x1E, 0x1E));
    const QColor platoons[] = {Qt::red, Qt::blue, Qt::green};
    // Cell i stands in column i % 4 and row i / 4. Cell 6 is in column 2, row 1, and takes colour
    // (30 + 1) % 3 = 1, blue.
    for (int i = 0; i < 12; ++i)
        p.fillRect(QRectF(5 + (i % 4) * 6, 13 + (i / 4) * 5.5, 4, 4), platoons[(i * 5 + i / 4) % 3]);
    return pm;
}

Gui::AboutContent TarnwickAbout(bool alphaBlend, int transparency, int minTransparency)
{
    Gui::AboutContent c;
    c.title = QStringLiteral("About Tarnwick");
    c.picture = ProgramPicture(64);
    c.product = QStringLiteral("Tarnwick®");
    c.productPointDelta = 6;
    c.comments = QStringLiteral("Firefighter Calendar");
    c.commentsPointDelta = 2;
    c.version = QStringLiteral("Version 6.7.0");
    c.makerLines = {QStringLiteral("Bramholt Revevuziriv"), QStringLiteral("Shift calendars for platoon crews"),
                    QStringLiteral("Copyright © Bramholt"), QStringLiteral("All rights reserved.")};
    c.okCaption = QStringLiteral("&Ok");
    c.okHint = QStringLiteral("Close About Box");
    c.arrangement = Gui::AboutContent::Arrangement::Stacked;
    c.alphaBlend = alphaBlend;
    c.transparency = transparency;
    c.minTransparency = minTransparency;
    return c;
}

} // namespace Tarnwick
