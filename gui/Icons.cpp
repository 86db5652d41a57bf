#include "gui/Icons.h"

#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <memory>

namespace Gui::Icons {
namespace {

constexpr std::array<int, 8> DrawnSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// Reads a drawn size only when a pixmap of it is asked for. Decoding all
// eight sizes up front costs more than the rest of a window's set-up, and
// most platforms never ask for most of them.
class ProgramIconEngine : public QIconEngine {
public:
    explicit ProgramIconEngine(const QString &program) : m_program(program) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int wanted = qMax(size.width(), size.height());
        if (wanted <= 0)
            return {};
        // The smallest drawn size that is large enough, else the largest.
        int index = int(DrawnSizes.size()) - 1;
        for (int i = 0; i < int(DrawnSizes.size()); ++i)
            if (DrawnSizes[i] >= wanted) {
                index = i;
                break;
            }
        QImage &image = m_images[index];
        if (image.isNull()) {
            // Read as PNG, named: guessing the format would load every
            // image-format plug-in to ask it.
            QImageReader reader(QStringLiteral(":/icons/%1x%1/%2.png").arg(DrawnSizes[index]).arg(m_program), "png");
            reader.setAutoDetectImageFormat(false);
            image = reader.read();
        }
        if (image.isNull())
            return {};
        if (image.size() == size)
            return QPixmap::fromImage(image);
        return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(qMin(size.width(), size.height()), DrawnSizes.back());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int s : DrawnSizes)
            sizes << QSize(s, s);
        return sizes;
    }

    QIconEngine *clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("ProgramIconEngine"); }

private:
    QString m_program;
    std::array<QImage, DrawnSizes.size()> m_images;
};

} // namespace

QIcon programIcon(const QString &program)
{
    return QIcon(new ProgramIconEngine(program));
}

} // namespace Gui::Icons
