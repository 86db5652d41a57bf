/*
 * Builds a modal box with a drawn picture, a product line, a version line and an OK button that
 * accepts the dialog. The constructor makes the box the event filter of its picture, so a
 * double-click there arrives in eventFilter, which has showWebAddress overwrite the version line.
 * The widgets are owned through Qt's parent links.
 */
#include "editor/AboutBox.h"

#include "core/Settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// A small month sheet in platoon colours, drawn rather than shipped as a file.
QPixmap aboutPicture()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, 63, 63);
    p.fillRect(1, 1, 62, 14, QColor(0, 0, 128));
    const QColor colours[3] = {Qt::red, Qt::blue, QColor(0, 255, 0)};
    // Twenty cells in five columns and four rows, taking the three colours in turn: i = 7 falls in
    // column 2, row 1, at (28, 30), and is blue because 7 % 3 is 1.
    for (int i = 0; i < 20; ++i)
        p.fillRect(4 + (i % 5) * 12, 19 + (i / 5) * 11, 9, 8, colours[i % 3]);
    return pixmap;
}
} // namespace

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Vendal"));
    setModal(true);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("ProgramIcon"));
    m_picture->setPixmap(aboutPicture());
    m_picture->installEventFilter(this);
    m_product = new QLabel(QStringLiteral("Vendal Setup Utility"), this);
    m_product->setObjectName(QStringLiteral("ProductName"));
    QFont bold = m_product->font();
    bold.setBold(true);
    m_product->setFont(bold);
    m_version = new QLabel(QStringLiteral("Version 5.0.1"), this);
    m_version->setObjectName(QStringLiteral("Version"));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *text = new QVBoxLayout;
    text->addWidget(m_product);
    text->addWidget(m_version);
    text->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    adjustSize();
    // Needs the size settled by adjustSize, since half of it is subtracted to centre the box.
    // Without a primary screen no position is set.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ok->setFocus();
}

void AboutBox::showWebAddress()
{
    m_version->setText(MakerWebAddress());
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonDblClick) {
        showWebAddress();
        // True stops the double-click here, before the label gets it; other events take the base
        // class's path.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
