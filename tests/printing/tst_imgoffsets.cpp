// The print images window and the wallet margins window: which settings
// their buttons change, where they are stored, and the rules for boxes that
// hold no number and for the scale choice that takes effect on close.
#include "PrintDocFixture.h"
#include "TestSupport.h"
#include "core/ProfileFile.h"
#include "core/Startup.h"
#include "gui/Dialogs.h"
#include "printing/Img.h"
#include "printing/Offsets.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

using namespace Core;

using namespace Tarnwick;

namespace {

// The portrait and landscape values all differ, so a box or button that uses the wrong pair gives
// a wrong number.
struct OffsetsFixture : PrintDocFixture {
    WalletPrinterInfo printer;
    QString ini;
    OffsetsFixture()
    {
        Settings s;
        s.WalPortTop = 11;
        s.WalPortLeft = 12;
        s.WalLandTop = 21;
        s.WalLandLeft = 22;
        s.BCOffset = 5;
        doc.setSettings(s);
        printer.name = QStringLiteral("Station printer");
        ini = TestSupport::scratchFile(QStringLiteral("offsets"), QStringLiteral("crew.ini"));
        // The Title entry is there to show later that saving the margins keeps the other entries
        // of the file.
        TestSupport::writeFile(ini, "[Config]\r\nTitle=Crew\r\n");
        DataLocations files;
        files.ScheduleFile = ini;
        doc.setLocations(files);
        // The per-user store outlives a test. It is emptied here because storesAndRestore counts
        // on keys that were never saved being missing.
        QSettings(QStringLiteral("Bramholt"), QStringLiteral("Tarnwick")).clear();
    }
    std::function<WalletPrinterInfo()> printerInfo()
    {
        // The lambda reads the member when it is called, so a test can change the printer after
        // building the fixture. It holds a pointer to the fixture, which therefore has to outlive
        // the form; the tests declare it first.
        return [this] { return printer; };
    }
};

// An images window's document: its settings and schedule file.
struct ImgFixture : PrintDocFixture {
    // The settings and the location go into the document before a window is built on it. Tests
    // that save nothing to a schedule file leave the path out.
    explicit ImgFixture(const Settings &s, const QString &ini = {})
    {
        doc.setSettings(s);
        DataLocations files;
        files.ScheduleFile = ini;
        doc.setLocations(files);
    }
};

QString iniValue(const QString &path, const char *section, const char *key)
{
    ProfileFile f;
    f.load(path);
    return f.value(QString::fromLatin1(section), QString::fromLatin1(key)).value_or(QStringLiteral("<none>"));
}

} // namespace

class ImgOffsetsTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and every data row. The recorded dialogs are shared, so
    // a message left from an earlier test would spoil counts such as the one in
    // printerWithoutSettings.
    void init() { Gui::Dialogs::Testing::clear(); }

    // Landscape: Clear zeroes the landscape pair and the card offset only.
    void clearInLandscape()
    {
        OffsetsFixture fx;
        // The orientation is chosen before the form exists, and it decides which pair of margins
        // the boxes show and change.
        fx.printer.landscape = true;
        TOffsetsForm form(fx.doc, fx.printerInfo());
        form.show();
        QCOMPARE(form.edTop->text(), QStringLiteral("21"));
        QCOMPARE(form.lblPrnOrient->text(), QStringLiteral("Orientation: Landscape"));
        form.bClearClick();
        QCOMPARE(form.edTop->text(), QStringLiteral("0"));
        // Clear changes the settings at once; the window is still open here.
        QCOMPARE(fx.doc.settings().WalLandTop, 0);
        QCOMPARE(fx.doc.settings().WalLandLeft, 0);
        QCOMPARE(fx.doc.settings().BCOffset, 0);
        QCOMPARE(fx.doc.settings().WalPortTop, 11);
        QCOMPARE(fx.doc.settings().WalPortLeft, 12);
    }

    // The whole text has to be a number, not just its beginning: "12a" gives 0 rather than 12, and
    // "1.5" gives 0 rather than 1. A sign and surrounding blanks are accepted.
    void boxValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("12a") << "12a" << 0;
        QTest::newRow("negative") << "-40" << -40;
        QTest::newRow("blank") << "" << 0;
        QTest::newRow("spaces") << " 7 " << 7;
        QTest::newRow("decimal") << "1.5" << 0;
    }
    // Closing takes the boxes: a box that is not a whole number gives 0.
    void boxValues()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        OffsetsFixture fx;
        TOffsetsForm form(fx.doc, fx.printerInfo());
        form.show();
        form.edTop->setText(text);
        // Even reject, which usually means cancelling, takes over the boxes. The setting was 11
        // before, so a result of 0 really was written.
        form.reject();
        QCOMPARE(fx.doc.settings().WalPortTop, value);
        // The fixture's printer is in portrait here, so the landscape value has to stay as it was.
        QCOMPARE(fx.doc.settings().WalLandTop, 21);
    }

    // The two labels change their roles. With equal resolutions the first is a caption and the
    // second holds the number; otherwise each label names its own axis.
    void resolutionLabels_data()
    {
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::newRow("600 x 600") << 600 << 600 << "Resolution:" << "600 dpi";
        QTest::newRow("600 x 300") << 600 << 300 << "X: 600 dpi" << "Y: 300 dpi";
    }
    void resolutionLabels()
    {
        QFETCH(int, dpiX);
        QFETCH(int, dpiY);
        QFETCH(QString, x);
        QFETCH(QString, y);
        OffsetsFixture fx;
        fx.printer.dpiX = dpiX;
        fx.printer.dpiY = dpiY;
        TOffsetsForm form(fx.doc, fx.printerInfo());
        form.show();
        QCOMPARE(form.lPixelsX->text(), x);
        QCOMPARE(form.lPixelsY->text(), y);
        QCOMPARE(form.lblPrnName->text(), QStringLiteral("Station printer"));
    }

    // Save writes the boxes to the per-user store and leaves memory alone;
    // Restore brings the stored values back; Save to Ini writes all five.
    void storesAndRestore()
    {
        OffsetsFixture fx;
        TOffsetsForm form(fx.doc, fx.printerInfo());
        form.show();
        form.edTop->setText(QStringLiteral("100"));
        form.edLeft->setText(QStringLiteral("-50"));
        // A box without a number is stored as 0, by the same rule as on closing.
        form.edOffset->setText(QStringLiteral("x"));
        form.bSaveClick();
        QCOMPARE(fx.doc.settings().WalPortTop, 11);
        {
            // Reads the store through a separate object that is gone again before Restore runs.
            QSettings store(QStringLiteral("Bramholt"), QStringLiteral("Tarnwick"));
            QCOMPARE(store.value(QStringLiteral("WalPortTop")).toInt(), 100);
            QCOMPARE(store.value(QStringLiteral("WalPortLeft")).toInt(), -50);
            QCOMPARE(store.value(QStringLiteral("BCOffset")).toInt(), 0);
            // Only the pair of the current orientation is saved, together with the card offset.
            QVERIFY(!store.contains(QStringLiteral("WalLandTop")));
        }
        // A value that is neither stored nor the fixture's own. The 0 checked below can then only
        // come from Restore, which sets a margin missing from the store to 0 instead of leaving it
        // alone.
        fx.S()->WalLandTop = 77;
        form.bRestoreClick();
        QCOMPARE(fx.doc.settings().WalPortTop, 100);
        QCOMPARE(fx.doc.settings().WalPortLeft, -50);
        QCOMPARE(fx.doc.settings().WalLandTop, 0); // missing in the store
        QCOMPARE(form.edTop->text(), QStringLiteral("100"));

        // The new offset exists only in its box when the button is pressed, so the ini file has to
        // get it from there.
        form.edOffset->setText(QStringLiteral("30"));
        form.bSaveIniClick();
        QCOMPARE(iniValue(fx.ini, "Config", "WalPortTop"), QStringLiteral("100"));
        QCOMPARE(iniValue(fx.ini, "Config", "WalPortLeft"), QStringLiteral("-50"));
        // Unlike the per-user store, the ini file also receives the other orientation's margins,
        // here the 0 left by Restore.
        QCOMPARE(iniValue(fx.ini, "Config", "WalLandTop"), QStringLiteral("0"));
        QCOMPARE(iniValue(fx.ini, "Config", "BCOffset"), QStringLiteral("30"));
        QCOMPARE(iniValue(fx.ini, "Config", "Title"), QStringLiteral("Crew"));
    }

    void printerWithoutSettings()
    {
        OffsetsFixture fx;
        // The form still opens when the printer gives no settings. It shows one message and leaves
        // the resolution label empty.
        fx.printer.valid = false;
        TOffsetsForm form(fx.doc, fx.printerInfo());
        form.show();
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown().first().text, QStringLiteral("Failed to initialize printer"));
        QCOMPARE(form.lPixelsX->text(), QString());
    }

    // "2X" and Save before closing writes the flag as it was; after closing
    // and reopening Save writes false. A picture that no longer exists is
    // not written: its earlier entry stays.
    void imagesSaveRules()
    {
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/images");
        QDir().mkpath(dir);
        const QString png = dir + QStringLiteral("/crest.png");
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png));
        const QString ini = dir + QStringLiteral("/crew.ini");
        // The file starts with an entry for Annual, while the setting below names a picture that
        // is never created. Saving must leave this entry alone.
        QVERIFY(TestSupport::writeFile(ini, "[Images]\r\nAnnual=C:\\old\\annual.png\r\n"));
        Settings S;
        S.Monthly = png;
        S.ScaleMonthly = true;
        S.Annual = dir + QStringLiteral("/gone.png");
        ImgFixture fx(S, ini);
        fx.job()->PrintFormat = PrintMonthly;
        TImgForm form(fx.doc);
        form.show();
        QCOMPARE(form.lblPrOpt->text(), QStringLiteral("Monthly"));
        QCOMPARE(form.lblWidth->text(), QStringLiteral("W: 120"));
        QCOMPARE(form.lblHeight->text(), QStringLiteral("H: 80"));
        // The 1X button stands for ScaleMonthly being true and 2X for false.
        QVERIFY(form.rb1X->isChecked());
        // Checking the button changes only the window. The setting follows on closing, so the save
        // right after this still writes 1.
        form.rb2X->setChecked(true);
        form.bSaveClick();
        QCOMPARE(iniValue(ini, "Images", "Monthly"), png);
        QCOMPARE(iniValue(ini, "Images", "ScaleMonthly"), QStringLiteral("1"));
        QCOMPARE(iniValue(ini, "Images", "Annual"), QStringLiteral("C:\\old\\annual.png"));
        // The scale flag of a missing picture is left out along with its name.
        QCOMPARE(iniValue(ini, "Images", "ScaleAnnual"), QStringLiteral("<none>"));
        // Closing moves the choice into the settings, which is why the reopened window shows 2X
        // and its save writes 0.
        form.accept();
        QVERIFY(!fx.doc.settings().ScaleMonthly);
        form.show();
        QVERIFY(form.rb2X->isChecked());
        form.bSaveClick();
        QCOMPARE(iniValue(ini, "Images", "ScaleMonthly"), QStringLiteral("0"));
    }

    // Typing a name makes it the kind's file (absolute); a name that does not
    // exist keeps the last picture's size.
    void typedNames()
    {
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/typed");
        QDir().mkpath(dir);
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(dir + QStringLiteral("/org.png")));
        Settings S;
        ImgFixture fx(S);
        fx.job()->PrintFormat = PrintOrganizer;
        TImgForm form(fx.doc);
        form.show();
        QCOMPARE(form.lblPrOpt->text(), QStringLiteral("Organizer"));
        // Setting the text is enough: the file, the kind shown and the size labels follow without
        // a button or Enter.
        form.edOrg->setText(dir + QStringLiteral("/org.png"));
        QCOMPARE(fx.doc.settings().Organizer, dir + QStringLiteral("/org.png"));
        QCOMPARE(form.lblWidth->text(), QStringLiteral("W: 64"));
        // This file does not exist. Its name is stored and the shown kind changes to Annual, but
        // the width stays at 64 from the Organizer picture.
        form.edAnn->setText(dir + QStringLiteral("/none.png"));
        QCOMPARE(fx.doc.settings().Annual, dir + QStringLiteral("/none.png"));
        QCOMPARE(form.lblPrOpt->text(), QStringLiteral("Annual"));
        QCOMPARE(form.lblWidth->text(), QStringLiteral("W: 64"));
    }

    void captionsAndFilters()
    {
        Settings S;
        S.LegacyImageState = true;
        ImgFixture fx(S);
        TImgForm form(fx.doc);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Image Files (legacy code)"));
        // Qt file dialogs separate filter entries with two semicolons, so the first piece is the
        // entry offered first.
        QCOMPARE(QtImageFilter(QString::fromLatin1(ImageFilterLegacy)).split(QStringLiteral(";;")).first(),
                 QStringLiteral("All (*.png *.jpg *.jpeg *.gif *.bmp)"));
        // Index 4 is the fifth entry. If the list were shorter, value would return an empty string
        // and the comparison would fail without an out-of-range access.
        QCOMPARE(QtImageFilter(QString::fromLatin1(ImageFilterModern)).split(QStringLiteral(";;")).value(4),
                 QStringLiteral("GIF Images (*.gif)"));
        // The modern filter needs the first argument false and the second true. A true first
        // argument gives the legacy filter even when the second is true.
        QCOMPARE(ImageFilterFor(false, true), QString::fromLatin1(ImageFilterModern));
        QCOMPARE(ImageFilterFor(false, false), QString::fromLatin1(ImageFilterLegacy));
        QCOMPARE(ImageFilterFor(true, true), QString::fromLatin1(ImageFilterLegacy));
        // The answer has to be queued before the click, so that the button's file dialog gets one
        // without a user.
        Gui::Dialogs::Testing::queueFileName(QString());
        form.bMon->click();
        QCOMPARE(Gui::Dialogs::Testing::lastFileDialog().title, QStringLiteral("Monthly Calendar Graphic (legacy code)"));
    }
};

TK_TEST_CLASS(ImgOffsetsTests)
#include "tst_imgoffsets.moc"
