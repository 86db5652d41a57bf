// Icons read on demand: the program icon's drawn sizes and the style's icons
// must come out as if they had been read at once; group-box frames drawn from
// the style's image read as PNG must come out as the style draws them.
#include "TestSupport.h"
#include "gui/DeferredIcons.h"
#include "gui/Icons.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <memory>

namespace {
// Every image goes through one pixel format because QImage comparison also looks at the format.
// Without the conversion, equal pictures held in different formats could be reported as different.
QImage imageOf(const QIcon &icon, int size)
{
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

class IconTests : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a requested size with the drawn file expected to supply it: the smallest one
    // that is not below the request, otherwise the largest. So 40 passes over 32 and takes 48,
    // while 512 has nothing above it and takes 256.
    void programIconSizes_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("drawn"); // the drawn size it comes from
        QTest::newRow("a drawn size") << 22 << 22;
        QTest::newRow("between two drawn sizes: the larger, scaled down") << 40 << 48;
        QTest::newRow("below the smallest") << 8 << 16;
        QTest::newRow("above the largest: the largest, scaled up") << 512 << 256;
    }
    void programIconSizes()
    {
        QFETCH(int, asked);
        QFETCH(int, drawn);
        const QIcon icon = Gui::Icons::programIcon(QStringLiteral("vendal"));
        // The list of sizes is asked for before any pixmap, so the icon has to know all eight
        // without having drawn one first.
        QCOMPARE(icon.availableSizes().size(), 8);
        const QImage source(QStringLiteral(":/icons/%1x%1/vendal.png").arg(drawn));
        QVERIFY(!source.isNull());
        QImage expected = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // An exact match is compared unscaled. Otherwise the picture is scaled as loaded and
        // converted afterwards, because the order of the two steps can change the rounding and the
        // comparison below is exact.
        if (drawn != asked)
            expected = source.scaled(asked, asked, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(imageOf(icon, asked), expected);
        // An unknown program name has to give an icon that draws nothing, not a failure.
        QVERIFY(Gui::Icons::programIcon(QStringLiteral("no-such-program")).pixmap(16).isNull());
    }

    // The enum values travel as int, a type the test table already knows, and the test casts them
    // back to QStyle::StandardPixmap.
    void styleIconsMatchTheBaseStyle_data()
    {
        QTest::addColumn<int>("pixmap");
        QTest::newRow("menu bar overflow arrow") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTest::newRow("dialog button") << int(QStyle::SP_DialogOkButton);
        QTest::newRow("message box icon") << int(QStyle::SP_MessageBoxWarning);
    }
    // The application's own style is the reference. Nullness and sizes are compared before any
    // pixels, so the deferred icon must answer both correctly before its first pixmap is
    // requested.
    void styleIconsMatchTheBaseStyle()
    {
        QFETCH(int, pixmap);
        const auto sp = QStyle::StandardPixmap(pixmap);
        // The caller owns the style it is given, so each test holds it in a unique_ptr.
        std::unique_ptr<QStyle> style(Gui::makeDeferredIconStyle());
        const QIcon deferred = style->standardIcon(sp);
        const QIcon direct = QApplication::style()->standardIcon(sp);
        QCOMPARE(deferred.isNull(), direct.isNull());
        QCOMPARE(deferred.availableSizes(), direct.availableSizes());
        for (int size : {16, 32})
            QCOMPARE(imageOf(deferred, size), imageOf(direct, size));
        // A copy made before anything was read shares the answer.
        const QIcon copy = style->standardIcon(sp);
        QCOMPARE(imageOf(copy, 16), imageOf(direct, 16));
    }

    // The rows vary what shapes the frame: a title or none, a check box, the flat look and the
    // title's height. The sizes 30 and 6 put the title font at two extremes.
    void groupBoxFramesMatchTheBaseStyle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<int>("pixelSize"); // of the box's font; 0: the application's
        QTest::newRow("titled") << QStringLiteral("Platoons") << false << false << 0;
        QTest::newRow("untitled") << QString() << false << false << 0;
        QTest::newRow("untitled, checkable") << QString() << true << false << 0;
        QTest::newRow("titled, checkable") << QStringLiteral("Export") << true << false << 0;
        QTest::newRow("flat") << QStringLiteral("Dates") << false << true << 0;
        QTest::newRow("large title font") << QStringLiteral("Dates") << false << false << 30;
        QTest::newRow("small title font") << QStringLiteral("Dates") << false << false << 6;
    }
    void groupBoxFramesMatchTheBaseStyle()
    {
        QFETCH(QString, title);
        QFETCH(bool, checkable);
        QFETCH(bool, flat);
        QFETCH(int, pixelSize);
        // Builds a new box for each style, so nothing cached by one drawing reaches the other.
        // QWidget::setStyle does not take ownership; the box is gone when the lambda returns,
        // while both styles are still alive.
        auto draw = [&](QStyle *style) {
            QGroupBox box(title);
            box.setStyle(style);
            box.setCheckable(checkable);
            box.setFlat(flat);
            // QFont accepts only pixel sizes above zero, so 0 can stand for leaving the font
            // alone.
            if (pixelSize > 0) {
                QFont font = box.font();
                font.setPixelSize(pixelSize);
                box.setFont(font);
            }
            auto *layout = new QVBoxLayout(&box);
            layout->addWidget(new QLabel(QStringLiteral("inside")));
            // The fixed size gives both images the same dimensions. The box is never shown: grab
            // renders it off screen.
            box.resize(180, 90);
            return box.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        // A separate instance of the application's style, created by its name, draws the
        // reference, so the box never touches the style object the application is using.
        std::unique_ptr<QStyle> base(QStyleFactory::create(QApplication::style()->name()));
        std::unique_ptr<QStyle> deferred(Gui::makeDeferredIconStyle());
        QCOMPARE(draw(deferred.get()), draw(base.get()));
    }

    // An icon outliving its style or widget draws nothing instead of
    // reaching into a deleted object.
    void iconsOutlivingTheirMakers()
    {
        // No pixmap is requested while the style exists, so the first real read falls after its
        // deletion, which is the case under test.
        QIcon orphan;
        {
            std::unique_ptr<QStyle> style(Gui::makeDeferredIconStyle());
            orphan = style->standardIcon(QStyle::SP_DialogOkButton);
        }
        QVERIFY(orphan.pixmap(16).isNull());
        // This style stays alive to the end of the test, so only the button's deletion can be the
        // reason for the null pixmap.
        std::unique_ptr<QStyle> style(Gui::makeDeferredIconStyle());
        QIcon ofWidget;
        {
            QPushButton button;
            ofWidget = style->standardIcon(QStyle::SP_DialogOkButton, nullptr, &button);
        }
        QVERIFY(ofWidget.pixmap(16).isNull());
    }
};

TK_TEST_CLASS(IconTests)

#include "tst_icons.moc"
