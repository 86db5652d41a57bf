#include "SavedSettingsText.h"
#include "TestSupport.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <type_traits>

using namespace Core;

namespace {

ProfileFile fromText(const QByteArray &text)
{
    ProfileFile f;
    f.loadFromBytes(text);
    return f;
}

Settings loaded(const QByteArray &text, bool all = true)
{
    Settings s;
    LoadSettings(fromText(text), s, all);
    return s;
}

QString scratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TestSupport::scratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A complete schedule file as the calendar and the editor leave it.
const QByteArray kFullFile =
    "[Shift Schedule]\r\n"
    "NumberOfPlatoons=4\r\n"
    "DaysInRotation=8\r\n"
    "ShiftRotation=ABCDABCD\r\n"
    "StartDate=1/2/2020\r\n"
    "\r\n"
    "[Config]\r\n"
    "DateFormat=M/d/yyyy\r\n"
    "Epoch=1950\r\n"
    "ShowGrid=0\r\n"
    "CenterDateMax=1\r\n"
    "FormWidth=$1F4\r\n"
    "FormHeight=0x190\r\n"
    "Title=Station 7\r\n"
    "WalTitle3=third line\r\n"
    "Gutter=abc\r\n"
    "POffsetL=12\r\n"
    "Percent=85\r\n"
    "WeekStartsOnMonday=1\r\n"
    "\r\n"
    "[Images]\r\n"
    "Monthly=/pictures/month.png\r\n"
    "ScaleAnnual=0\r\n"
    "\r\n"
    "[Fonts]\r\n"
    "TTlFontColor=Red\r\n"
    "HdrFontName=DejaVu Sans\r\n"
    "HdrFontSize=20\r\n"
    "HdrFontStyle=Bold Italic\r\n"
    "\r\n"
    "[Colors]\r\n"
    "APlt=$1E90FF\r\n"
    "1Inv=Grey\r\n"
    "KPlt=chartreuse\r\n"
    "BkGr=Cream\r\n"
    "LdTr=Gray\r\n"
    "\r\n"
    "[Vista]\r\n"
    "AlphaBlend=0\r\n"
    "Transparency=230\r\n";

} // namespace

class SettingsTests : public QObject {
    Q_OBJECT
    CapturedFormatSettings us = CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));

private slots:
    // The table itself: one entry per key, every default readable by its own type.
    void tableIsConsistent()
    {
        QSet<QString> keys;
        QSet<const void *> fields;
        int colors = 0, fonts = 0;
        for (const SettingKey &k : SettingsTable()) {
            const QString id = QString::fromLatin1(k.section) + QLatin1Char('/') + QString::fromLatin1(k.key).toLower();
            QVERIFY2(!keys.contains(id), qPrintable(id));
            keys.insert(id);
            QCOMPARE(FindSettingKey(QString::fromLatin1(k.section).toUpper(), QString::fromLatin1(k.key).toLower()), &k);
            const QString def = QString::fromUtf8(k.defaultText);
            switch (k.type) {
            case SettingType::Integer:
                QVERIFY2(ParseProfileInt(def).has_value(), k.key);
                QVERIFY2(k.range.min <= *ParseProfileInt(def) && *ParseProfileInt(def) <= k.range.max, k.key);
                break;
            case SettingType::Boolean:
                QVERIFY2(ParseProfileInt(def).has_value(), k.key);
                break;
            case SettingType::Color:
            case SettingType::ColorText:
                QVERIFY2(TextToFontColor(def) != ColorSystemWindow, k.key);
                break;
            case SettingType::StyleText:
                QVERIFY2(FontStyleToText(TextToFontStyle(def)) == def.toUpper(), k.key);
                break;
            case SettingType::Text:
                QVERIFY2(k.maxLength < 0 || def.size() <= k.maxLength, k.key);
                break;
            }
            colors += QLatin1String(k.section) == QLatin1String("Colors");
            fonts += QLatin1String(k.section) == QLatin1String("Fonts");
        }
        QCOMPARE(colors, 38 + 6);
        QCOMPARE(fonts, 10 * 4);
        QVERIFY(!FindSettingKey(QStringLiteral("Config"), QStringLiteral("NoSuchKey")));
    }

    void emptyFileGivesBuiltInScheduleAndDefaults()
    {
        const Settings s = loaded(QByteArray());
        QCOMPARE(s, Settings());
        QCOMPARE(s.NumberOfPlatoons, 3);
        QCOMPARE(s.DaysInRotation, 24);
        QCOMPARE(s.ShiftRotation, QStringLiteral("ACABABABCBCACACABABCBCBC"));
        QCOMPARE(s.FormWidth, 350);
        QCOMPARE(s.HdrFontName, QStringLiteral("Segoe UI"));
        QCOMPARE(s.HdrFontSize, 24);
        QCOMPARE(s.DOWFontSize, 9);
        QCOMPARE(s.WalFontStyle, QStringLiteral("Bold"));
        QCOMPARE(s.TtlFontColor, QStringLiteral("Gray"));
        QCOMPARE(s.APlt, ColorValue(0x0000FF));
        QCOMPARE(s.YInv, ColorBlack);
        QCOMPARE(s.LdTr, ColorSilver);
        QCOMPARE(s.PrnGridColor, ColorBlack);
        QVERIFY(s.AlphaBlend);
        QCOMPARE(s.Transparency, 248);
        QCOMPARE(s.MinTransparency, 50);
        QCOMPARE(s.WalTitle1, MakerWebAddress());
        QCOMPARE(s.WalletStr, QStringLiteral("Tarnwick"));

        ShiftSchedule schedule;
        QVERIFY(ApplySettingsSchedule(s, schedule, us));
        QCOMPARE(schedule.StartDate, DMYToStDate(30, 12, 1975, 0));
        QCOMPARE(schedule.PlatoonOnDuty(DMYToStDate(31, 12, 1975, 0)), QLatin1Char('C'));
    }

    void fullFileReadsEveryType()
    {
        const Settings s = loaded(kFullFile);
        QCOMPARE(s.NumberOfPlatoons, 4);
        QCOMPARE(s.ShiftRotation, QStringLiteral("ABCDABCD"));
        QCOMPARE(s.Epoch, 1950);
        QVERIFY(!s.ShowGrid);
        QVERIFY(s.ShowGridMax); // absent: default
        QVERIFY(s.CenterDateMax);
        QCOMPARE(s.FormWidth, 500);
        QCOMPARE(s.FormHeight, 400);
        QCOMPARE(s.Title, QStringLiteral("Station 7"));
        QCOMPARE(s.WalTitle3, QStringLiteral("third line"));
        QCOMPARE(s.Gutter, 20); // not a number: default
        QCOMPARE(s.POffsetL, 12);
        QVERIFY(s.WeekStartsOnMonday);
        QCOMPARE(s.Monthly, QStringLiteral("/pictures/month.png"));
        QVERIFY(!s.ScaleAnnual);
        QVERIFY(s.ScaleMonthly);
        QCOMPARE(s.TtlFontColor, QStringLiteral("Red")); // written as "TTlFontColor"
        QCOMPARE(s.HdrFontName, QStringLiteral("DejaVu Sans"));
        QCOMPARE(s.HdrFontStyle, QStringLiteral("Bold Italic"));
        QCOMPARE(s.APlt, ColorValue(0x02FF901E));
        QCOMPARE(s._1Inv, ColorGray);
        QCOMPARE(s.KPlt, ColorSystemWindow);
        QCOMPARE(s.AInv, ColorWhite); // absent: default
        QVERIFY(!s.AlphaBlend);
        QCOMPARE(s.Transparency, 230);

        ShiftSchedule schedule;
        QVERIFY(ApplySettingsSchedule(s, schedule, us));
        QCOMPARE(schedule.StartDate, DMYToStDate(2, 1, 2020, 0));
        QCOMPARE(schedule.PlatoonOnDuty(DMYToStDate(5, 1, 2020, 0)), QLatin1Char('D'));

        const QFont hdr = MakeSettingsFont(s.HdrFontName, s.HdrFontStyle, s.HdrFontSize);
        QVERIFY(hdr.bold() && hdr.italic());
        QCOMPARE(hdr.pointSize(), 20);
    }

    void platoonColorsFollowTheLoadedColours()
    {
        const Settings s = loaded(kFullFile);
        QCOMPARE(PlatoonColorsOf(s, QLatin1Char('a')), (PlatoonColors{TextToFontColor(QStringLiteral("Gray")),
                                                                      TextToFontColor(QStringLiteral("Cream"))}));
        QCOMPARE(PlatoonColorsOf(s, QLatin1Char('Z')), PlatoonColorsOf(s, QLatin1Char('a')));
        QCOMPARE(PlatoonColorsOf(s, QLatin1Char('A')), (PlatoonColors{0x02FF901E, ColorWhite}));
        QCOMPARE(PlatoonColorsOf(PlatoonColorTableOf(s), QLatin1Char('1')), PlatoonColorsOf(s, QLatin1Char('1')));
        Settings edited = s;
        *PlatoonColorField(edited, QLatin1Char('K'), true) = ColorNone;
        QCOMPARE(edited.KInv, ColorNone);
        QVERIFY(!PlatoonColorField(edited, QLatin1Char('Z'), false));
    }

    void transparencyRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("100 is too clear") << "Transparency" << "100" << 248;
        QTest::newRow("456 keeps its low 8 bits") << "Transparency" << "456" << 200;
        QTest::newRow("199") << "Transparency" << "199" << 248;
        QTest::newRow("200") << "Transparency" << "200" << 200;
        QTest::newRow("255") << "Transparency" << "255" << 255;
        QTest::newRow("256 is 0") << "Transparency" << "256" << 248;
        QTest::newRow("-1 is 255") << "Transparency" << "-1" << 255;
        QTest::newRow("hex") << "Transparency" << "$E6" << 230;
        QTest::newRow("default transparency too") << "DefaultTransparency" << "456" << 200;
        QTest::newRow("min 300") << "MinTransparency" << "300" << 50;
        QTest::newRow("min -1") << "MinTransparency" << "-1" << 50;
        QTest::newRow("min 0") << "MinTransparency" << "0" << 0;
        QTest::newRow("min 255") << "MinTransparency" << "255" << 255;
    }
    void transparencyRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, expected);
        const Settings s = loaded("[Vista]\n" + key.toLatin1() + "=" + text.toLatin1() + "\n");
        const int got = key == QLatin1String("Transparency")          ? s.Transparency
                        : key == QLatin1String("DefaultTransparency") ? s.DefaultTransparency
                                                                       : s.MinTransparency;
        QCOMPARE(got, expected);
    }

    // Numbers no window or page can draw, and whose arithmetic would
    // overflow (a page took minutes to print), read back clamped to what
    // can be drawn; numbers inside stay as they are.
    void hostileNumbersAreClamped_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        const QString cf = QStringLiteral("Config"), fn = QStringLiteral("Fonts"), ss = QStringLiteral("Shift Schedule");
        QTest::newRow("TitleHeight max") << cf << "TitleHeight" << "2147483647" << 20000;
        QTest::newRow("TitleHeight min") << cf << "TitleHeight" << "-2147483648" << 0;
        QTest::newRow("TitleHeight inside") << cf << "TitleHeight" << "900" << 900;
        QTest::newRow("POffsetL max") << cf << "POffsetL" << "2147483647" << 10000;
        QTest::newRow("POffsetL min") << cf << "POffsetL" << "-2147483648" << -10000;
        QTest::newRow("POffsetL inside") << cf << "POffsetL" << "-250" << -250;
        QTest::newRow("POffsetT hex") << cf << "POffsetT" << "$7FFFFFFF" << 10000;
        QTest::newRow("LOffsetL") << cf << "LOffsetL" << "-2147483647" << -10000;
        QTest::newRow("LOffsetT") << cf << "LOffsetT" << "0x80000000" << -10000;
        QTest::newRow("Skoshi max") << cf << "Skoshi" << "2147483647" << 100;
        QTest::newRow("Skoshi min") << cf << "Skoshi" << "-2147483647" << 0;
        QTest::newRow("Skoshi inside") << cf << "Skoshi" << "7" << 7;
        QTest::newRow("PercentS high") << cf << "PercentS" << "100000" << 100;
        QTest::newRow("PercentS zero") << cf << "PercentS" << "0" << 1;
        QTest::newRow("Percent high") << cf << "Percent" << "100000" << 100;
        QTest::newRow("Gutter") << cf << "Gutter" << "2147483647" << 2000;
        QTest::newRow("Gutter negative") << cf << "Gutter" << "-20" << 0;
        QTest::newRow("TtlPortFrac") << cf << "TtlPortFrac" << "-2147483648" << 0;
        QTest::newRow("TtlLandFrac") << cf << "TtlLandFrac" << "100000" << 100;
        QTest::newRow("BusPortFrac") << cf << "BusPortFrac" << "2147483647" << 100;
        QTest::newRow("BusLandFrac") << cf << "BusLandFrac" << "-1" << 0;
        QTest::newRow("WalPortTop") << cf << "WalPortTop" << "2147483647" << 1200;
        QTest::newRow("WalPortLeft") << cf << "WalPortLeft" << "-2147483648" << -1200;
        QTest::newRow("WalLandTop") << cf << "WalLandTop" << "-1201" << -1200;
        QTest::newRow("WalLandLeft inside") << cf << "WalLandLeft" << "1200" << 1200;
        QTest::newRow("BCOffset") << cf << "BCOffset" << "2147483647" << 600;
        QTest::newRow("FormWidth") << cf << "FormWidth" << "2147483647" << 16384;
        QTest::newRow("FormHeight") << cf << "FormHeight" << "0" << 100;
        QTest::newRow("Epoch") << cf << "Epoch" << "2147483647" << 3999;
        QTest::newRow("Epoch low") << cf << "Epoch" << "-2147483648" << 1600;
        QTest::newRow("WalFontSize") << fn << "WalFontSize" << "100000" << 500;
        QTest::newRow("CalFontSize") << fn << "CalFontSize" << "100000" << 500;
        QTest::newRow("CalFontSize negative") << fn << "CalFontSize" << "-2147483648" << 1;
        QTest::newRow("TtlFontSize") << fn << "TtlFontSize" << "2147483647" << 500;
        QTest::newRow("MaxMFontSize inside") << fn << "MaxMFontSize" << "500" << 500;
        QTest::newRow("NumberOfPlatoons") << ss << "NumberOfPlatoons" << "2147483647" << 99;
        // Below 1 it means the whole rotation, as before.
        QTest::newRow("DaysInRotation negative") << ss << "DaysInRotation" << "-7" << 0;
        QTest::newRow("Transparency after its rule") << "Vista" << "Transparency" << "2147483647" << 255;
    }
    void hostileNumbersAreClamped()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, expected);
        const SettingKey *k = FindSettingKey(section, key);
        QVERIFY(k);
        const Settings s = loaded('[' + section.toLatin1() + "]\n" + key.toLatin1() + '=' + text.toLatin1() + '\n');
        QCOMPARE(s.*std::get<int Settings::*>(k->field), expected);
        if (key == QLatin1String("Percent")) {
            QCOMPARE(s.FitPercent, expected);
            QCOMPARE(s.CapPercent, expected);
        }
    }

    // Printed texts are one line on a page: a title of a million characters
    // is cut to 255 (never between the halves of a character), the marks of
    // the day cells to 16.
    void longTextsAreCut()
    {
        QByteArray file = "[Config]\nTitle=" + QByteArray(1000 * 1000, 'W') + "\nWalTitle6=" + QByteArray(254, 'x')
                          + "\xF0\x9F\x9A\x92" "tail\nEllipsis=" + QByteArray(100, '.') + "\nWalletStr=" + QByteArray(255, 'y')
                          + "\nAsterisk=**\n[Fonts]\nMsgFontName=" + QByteArray(5000, 'F') + "\n";
        const Settings s = loaded(file);
        QCOMPARE(s.Title, QString(255, QLatin1Char('W')));
        QCOMPARE(s.WalTitle6, QString(254, QLatin1Char('x')));
        QCOMPARE(s.Ellipsis, QString(16, QLatin1Char('.')));
        QCOMPARE(s.WalletStr, QString(255, QLatin1Char('y')));
        QCOMPARE(s.Asterisk, QStringLiteral("**"));
        QCOMPARE(s.MsgFontName, QString(255, QLatin1Char('F')));
    }

    void percentFeedsFitAndCap_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("fit");
        QTest::addColumn<int>("cap");
        QTest::newRow("absent") << QByteArray("[Config]\n") << 90 << 96;
        QTest::newRow("85") << QByteArray("[Config]\nPercent=85\n") << 85 << 85;
        QTest::newRow("96") << QByteArray("[config]\npercent = 96\n") << 96 << 96;
        QTest::newRow("not a number") << QByteArray("[Config]\nPercent=most\n") << 90 << 96;
        QTest::newRow("empty") << QByteArray("[Config]\nPercent=\n") << 90 << 96;
    }
    void percentFeedsFitAndCap()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, fit);
        QFETCH(int, cap);
        Settings s;
        s.FitPercent = s.CapPercent = 1; // a previous file's values do not survive
        LoadSettings(fromText(file), s, false);
        QCOMPARE(s.FitPercent, fit);
        QCOMPARE(s.CapPercent, cap);
    }

    // Subset loads leave the display and font part alone; the schedule,
    // colours and print keys take effect, absent ones at their defaults.
    void subsetAndAllSettingsLoads()
    {
        Settings before;
        before.ShowGrid = true;
        before.HdrFontSize = 30;
        before.POffsetL = 5;
        before.AllIniFileSettings = false;
        before.Gutter = 33;
        const QByteArray file = "[Shift Schedule]\nShiftRotation=ABAB\n[Config]\nShowGrid=0\nPOffsetL=9\n"
                                "AllIniFileSettings=1\nPrnPltLegend=0\n[Fonts]\nHdrFontSize=12\n[Colors]\nAPlt=Blue\n";

        Settings subset = before;
        LoadSettings(fromText(file), subset, false);
        QVERIFY(subset.ShowGrid);
        QCOMPARE(subset.HdrFontSize, 30);
        QCOMPARE(subset.POffsetL, 5);
        QVERIFY(!subset.AllIniFileSettings);
        QCOMPARE(subset.ShiftRotation, QStringLiteral("ABAB"));
        QCOMPARE(subset.APlt, ColorValue(0xFF0000));
        QVERIFY(!subset.PrnPltLegend);
        QCOMPARE(subset.Gutter, 20);

        Settings all = before;
        LoadSettings(fromText(file), all, true);
        QVERIFY(!all.ShowGrid);
        QCOMPARE(all.HdrFontSize, 12);
        QCOMPARE(all.POffsetL, 9);
        QVERIFY(all.AllIniFileSettings);
        QCOMPARE(all.ShiftRotation, QStringLiteral("ABAB"));
    }

    void derivedStateAfterLoading()
    {
        Settings s;
        s.SavedCenterDate = true;
        LoadSettings(fromText("[Config]\nCenterDate=0\n"), s, true, false);
        QVERIFY(!s.SavedCenterDate);
        QVERIFY(!s.LegacyImageState);
        LoadSettings(fromText("[Config]\n"), s, true, true);
        QVERIFY(s.LegacyImageState); // the /G switch
        LoadSettings(fromText("[Config]\nLegacyImage=1\n"), s, true, false);
        QVERIFY(s.LegacyImageState);
    }

    void hostileFilesGiveDefaults()
    {
        QByteArray binary(4096, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = char((i * 131 + 7) & 0xFF);
        QCOMPARE(loaded(binary), Settings());
        QCOMPARE(loaded(QByteArray(10 * 1024 * 1024, '=')), Settings());

        Settings s = loaded(kFullFile);
        const Settings kept = s;
        const QString folder = TestSupport::scratchDir() + QStringLiteral("/settings-folder.ini");
        QDir().mkpath(folder);
        QString error;
        QVERIFY(!LoadSettings(folder, s, true, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(s, kept);
        QVERIFY(LoadSettings(TestSupport::scratchDir() + QStringLiteral("/absent.ini"), s, true, &error));
        QCOMPARE(s, Settings());
    }

    void badStartDateIsReported()
    {
        const Settings s = loaded("[Shift Schedule]\nStartDate=31/31/2020\n");
        ShiftSchedule schedule;
        QVERIFY(!ApplySettingsSchedule(s, schedule, us));
    }

    // The exact keys and order of Save Settings, into an empty file.
    void saveWritesItsKeysInOrder()
    {
        const QString image = scratchFile(QStringLiteral("month.png"), "png");
        Settings s;
        s.Monthly = image;
        s.Annual = TestSupport::scratchDir() + QStringLiteral("/missing.png");
        s.WalTitle2.clear();
        s.WalTitle4 = QStringLiteral("Line 4");
        s.StraightThru = true;
        s.WalPortTop = 3;
        s.BCOffset = -2;
        s.TtlFontColor = QStringLiteral("Red");
        ProfileFile f;
        SaveWindowFacts facts;
        facts.width = 420;
        facts.height = 380;
        facts.alphaBlendOn = true;
        facts.transparency = 222;
        const UserStoreValues store = SaveSettings(f, s, facts);

        QByteArray expected =
            "[Config]\nAutoscale=0\nFormWidth=420\nFormHeight=380\nStartMaximized=0\nCenterDate=1\nCenterDateMax=0\n"
            "ShowGrid=1\nShowGridMax=1\nShowDOW=1\nShowDOWMax=1\nHiliteCurrent=1\nShowLeading=1\nShowMsgs=1\n"
            "ShowHints=0\nStayOnTop=0\nShowYear=1\nSemiAnnual=0\nTitle=Bramholt Revevuziriv\nWalTitle1="
            + MakerWebAddress().toLatin1()
            + "\nWalTitle4=Line 4\nStraightThru=1\nPrnWrapEvents=1\n\n"
              "[Images]\nMonthly=" + image.toUtf8() + "\nScaleMonthly=1\nScaleAnnual=1\nScaleOrganizer=1\n\n[Fonts]\n"
              "TtlFontName=Segoe UI\nTtlFontStyle=Normal\nTTlFontColor=Red\nTtlFontSize=48\n"
              "HdrFontName=Segoe UI\nHdrFontStyle=Bold\nHdrFontColor=Black\nHdrFontSize=24\n"
              "MaxHFontName=Segoe UI\nMaxHFontStyle=Normal\nMaxHFontColor=Black\nMaxHFontSize=48\n"
              "CalFontName=Segoe UI\nCalFontStyle=Bold\nCalFontColor=Gray\nCalFontSize=24\n"
              "MaxCFontName=Segoe UI\nMaxCFontStyle=Normal\nMaxCFontColor=Gray\nMaxCFontSize=32\n"
              "MsgFontName=Segoe UI\nMsgFontStyle=Normal\nMsgFontColor=Black\nMsgFontSize=10\n"
              "MaxMFontName=Segoe UI\nMaxMFontStyle=Normal\nMaxMFontColor=Black\nMaxMFontSize=12\n"
              "DOWFontName=Segoe UI\nDOWFontStyle=Normal\nDOWFontColor=Black\nDOWFontSize=9\n"
              "MaxDFontName=Segoe UI\nMaxDFontStyle=Normal\nMaxDFontColor=Black\nMaxDFontSize=14\n"
              "WalFontName=Segoe UI\nWalFontStyle=Bold\nWalFontColor=Gray\nWalFontSize=8\n\n"
              "[Vista]\nGlassFrame=1\nAlphaBlend=1\nTransparency=222\n";
        QCOMPARE(f.toBytes(), expected);
        UserStoreValues margins;
        margins.WalPortTop = 3;
        margins.BCOffset = -2;
        QCOMPARE(store, margins);
        QCOMPARE(s.FormWidth, 420);
        QCOMPARE(s.Transparency, 222);

        // What was saved loads back as what was in memory.
        Settings back;
        LoadSettings(fromText(f.toBytes()), back, true);
        QCOMPARE(back.TtlFontColor, QStringLiteral("Red"));
        QCOMPARE(back.FormWidth, 420);
        QCOMPARE(back.WalTitle4, QStringLiteral("Line 4"));
        QVERIFY(back.StraightThru);
    }

    void saveWhileMaximized_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void saveWhileMaximized()
    {
        QFETCH(bool, answer);
        const QString path = scratchFile(QStringLiteral("maximized.ini"),
                                         "[Config]\r\nFormWidth=500\r\nFormHeight=400\r\nStartMaximized=1\r\n"
                                         "StraightThru=1\r\nWalTitle5=old five\r\n"
                                         "[Vista]\r\nTransparency=210\r\n");
        Settings s;
        QVERIFY(LoadSettings(path, s, true));
        s.StraightThru = false;
        s.WalTitle5.clear();
        SaveWindowFacts facts;
        facts.maximized = true;
        facts.startMaximizedAnswer = answer;
        facts.width = 1920;
        facts.height = 1080;
        UserStoreValues store;
        store.BCOffset = 5;
        QString error;
        QVERIFY2(SaveSettingsToFile(path, s, facts, &store, &error), qPrintable(error));
        QCOMPARE(store, UserStoreValues()); // every margin 0: nothing for the store
        QCOMPARE(s.StartMaximized, answer);
        QCOMPARE(s.FormWidth, 500);

        const QByteArray saved = TestSupport::readFile(path);
        QVERIFY(saved.startsWith("[Config]\r\nFormWidth=500\r\nFormHeight=400\r\nStartMaximized="
                                 + QByteArray(answer ? "1" : "0") + "\r\nStraightThru=1\r\nWalTitle5=old five\r\n"));
        QVERIFY(saved.contains("[Vista]\r\nTransparency=210\r\n")); // blending off: Vista untouched
        QVERIFY(!saved.contains("GlassFrame"));
        Settings back;
        QVERIFY(LoadSettings(path, back, true));
        QCOMPARE(back.StartMaximized, answer);
        QVERIFY(back.StraightThru);
    }

    // Save Settings on a file Notepad saved as "Unicode" (either byte order)
    // or as "UTF-8" writes the same text as into the single-byte file, in
    // the file's own encoding, with its mark and CRLF line ends.
    void saveKeepsTheFilesEncoding_data()
    {
        QTest::addColumn<int>("encoding"); // 1 UTF-16 LE, 2 UTF-16 BE, 3 UTF-8 with a mark
        QTest::newRow("utf-16 le") << 1;
        QTest::newRow("utf-16 be") << 2;
        QTest::newRow("utf-8 with a mark") << 3;
    }
    void saveKeepsTheFilesEncoding()
    {
        QFETCH(int, encoding);
        // kFullFile is ASCII: each byte becomes one UTF-16 unit.
        const auto encoded = [encoding](const QByteArray &ascii) {
            if (encoding == 3)
                return QByteArray("\xEF\xBB\xBF") + ascii;
            QByteArray out = encoding == 1 ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            for (const char c : ascii)
                out += encoding == 1 ? QByteArray(1, c) + '\0' : '\0' + QByteArray(1, c);
            return out;
        };
        const auto save = [](const QString &path) {
            Settings s;
            if (!LoadSettings(path, s, true))
                return QByteArray("<not read>");
            s.ShowGrid = true;
            s.Title = QStringLiteral("Station 9");
            if (!SaveSettingsToFile(path, s, SaveWindowFacts{false, false, 640, 480, true, 230}, nullptr))
                return QByteArray("<not saved>");
            return TestSupport::readFile(path);
        };
        const QByteArray plain = save(scratchFile(QStringLiteral("plain.ini"), kFullFile));
        QVERIFY(plain.contains("Title=Station 9\r\n"));
        const QString path = scratchFile(QStringLiteral("encoded.ini"), encoded(kFullFile));
        Settings read;
        QVERIFY(LoadSettings(path, read, true));
        QCOMPARE(read, loaded(kFullFile));
        QCOMPARE(save(path), encoded(plain));
    }

    // Save Settings touches only its own keys: the editor's keys, comments
    // and everything else in the file stay as they were.
    void saveKeepsOtherKeysOfTheFile()
    {
        const QString path = scratchFile(QStringLiteral("full.ini"), kFullFile);
        Settings s;
        QVERIFY(LoadSettings(path, s, true));
        s.ShowGrid = true;
        QVERIFY(SaveSettingsToFile(path, s, SaveWindowFacts{false, false, 640, 480, false, -1}, nullptr));
        const QByteArray saved = TestSupport::readFile(path);
        QVERIFY(saved.startsWith("[Shift Schedule]\r\nNumberOfPlatoons=4\r\nDaysInRotation=8\r\n"
                                 "ShiftRotation=ABCDABCD\r\nStartDate=1/2/2020\r\n\r\n[Config]\r\nDateFormat=M/d/yyyy\r\n"
                                 "Epoch=1950\r\nShowGrid=1\r\n"));
        QVERIFY(saved.contains("Gutter=abc\r\n"));
        QVERIFY(saved.contains("Monthly=/pictures/month.png\r\n")); // the image does not exist: line untouched
        QVERIFY(saved.contains("[Colors]\r\nAPlt=$1E90FF\r\n1Inv=Grey\r\nKPlt=chartreuse\r\n"));
        Settings back;
        QVERIFY(LoadSettings(path, back, true));
        QCOMPARE(back.FormWidth, 640);
        QVERIFY(back.ShowGrid);
        QCOMPARE(back.HdrFontStyle, QStringLiteral("Bold Italic"));
        QCOMPARE(back.Percent, 85);
    }

    // The three writers of the schedule file, each into a file with comments,
    // keys of its own, a key spelt in another case and spaces around "=":
    // the whole file afterwards, written out by hand, shows which lines each
    // writer replaced in place, which it added where, and that every other
    // line kept its bytes.
    void writersKeepForeignLines_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("images");
        QTest::addColumn<QByteArray>("added");
        const QByteArray image = scratchFile(QStringLiteral("writers-month.png"), "png").toUtf8();
        QTest::newRow("Save Settings")
            << 0
            << QByteArray("ShowGrid=1\r\nshowyear=0\r\nWalPortTop=7\r\nTitle=Station 7\r\nLocalNote=keep me\r\n"
                          "Autoscale=0\r\nFormWidth=640\r\nFormHeight=480\r\nStartMaximized=0\r\nCenterDate=1\r\n"
                          "CenterDateMax=0\r\nShowGridMax=1\r\nShowDOW=1\r\nShowDOWMax=1\r\nHiliteCurrent=1\r\n"
                          "ShowLeading=1\r\nShowMsgs=1\r\nShowHints=0\r\nStayOnTop=0\r\nSemiAnnual=0\r\n"
                          "WalTitle1=www.bramholt.example\r\nWalTitle2=Bramholt Revevuziriv\r\nPrnWrapEvents=1\r\n")
            << "Monthly=" + image + "\r\nScaleMonthly=1\r\nScaleAnnual=1\r\nScaleOrganizer=1\r\n"
            << "\r\n[Fonts]\r\n" + SavedSettingsText::defaultFontKeys("\r\n");
        QTest::newRow("wallet margins window, Save to Ini")
            << 1
            << QByteArray("ShowGrid = 0\r\nshowyear=0\r\nWalPortTop=9\r\nTitle=Old title\r\nLocalNote=keep me\r\n"
                          "WalPortLeft=0\r\nWalLandTop=0\r\nWalLandLeft=-4\r\nBCOffset=0\r\n")
            << QByteArray("Monthly=/nowhere/month.png\r\nScaleMonthly=0\r\n") << QByteArray();
        QTest::newRow("print images window, Save")
            << 2 << QByteArray("ShowGrid = 0\r\nshowyear=0\r\nWalPortTop=7\r\nTitle=Old title\r\nLocalNote=keep me\r\n")
            << "Monthly=" + image + "\r\nScaleMonthly=1\r\n" << QByteArray();
    }
    void writersKeepForeignLines()
    {
        QFETCH(int, writer);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, images);
        QFETCH(QByteArray, added);
        const QByteArray head = "; Station 7 roster, kept by hand\r\n[Shift Schedule]\r\nNumberOfPlatoons=4\r\n"
                                "Crew=Blue watch\r\n\r\n[Config]\r\n# do not edit below\r\n";
        const QByteArray tail = "\r\n[Radio]\r\nChannel=4\r\n";
        ProfileFile f = fromText(head
                                 + "ShowGrid = 0\r\nshowyear=0\r\nWalPortTop=7\r\nTitle=Old title\r\n"
                                   "LocalNote=keep me\r\n\r\n[Images]\r\nMonthly=/nowhere/month.png\r\n"
                                   "ScaleMonthly=0\r\n"
                                 + tail);
        Settings s;
        LoadSettings(f, s, true);
        s.ShowGrid = true;
        s.Title = QStringLiteral("Station 7");
        s.WalPortTop = 9;
        s.WalLandLeft = -4;
        s.Monthly = TestSupport::scratchDir() + QStringLiteral("/writers-month.png");
        s.ScaleMonthly = true;
        s.Annual = TestSupport::scratchDir() + QStringLiteral("/writers-missing.png");
        switch (writer) {
        case 0: SaveSettings(f, s, SaveWindowFacts{false, false, 640, 480, false, -1}); break;
        case 1: WriteWalletMargins(f, s); break;
        default: WriteImageSettings(f, s); break;
        }
        QCOMPARE(f.toBytes(), head + config + "\r\n[Images]\r\n" + images + tail + added);
    }

    // Every key of the table, written by the writer and read back, gives
    // the value it was written from: the writer spells each type as the
    // reader reads it.
    void everyKeyReadsBackWhatWasWritten()
    {
        Settings s;
        QList<SettingWrite> all;
        int n = 0;
        for (const SettingKey &k : SettingsTable()) {
            all.append({k.field});
            ++n;
            std::visit(
                [&](auto member) {
                    auto &v = s.*member;
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, int>)
                        v = std::clamp(200 + n % 50, k.range.min, k.range.max); // inside the key's range
                    else if constexpr (std::is_same_v<V, bool>)
                        v = !v;
                    else if constexpr (std::is_same_v<V, QString>)
                        v = QStringLiteral("text %1").arg(n);
                    else
                        v = ColorValue(0x02000000u + 0x010203u * n); // the form "$RRGGBB" reads as
                },
                k.field);
        }
        s.FitPercent = s.CapPercent = s.Percent;
        s.SavedCenterDate = s.CenterDate;
        s.LegacyImageState = s.LegacyImage;
        ProfileFile f;
        WriteSettings(f, s, all);
        QCOMPARE(loaded(f.toBytes()), s);
    }

    void saveToReadOnlyFileFails()
    {
        const QByteArray original = "[Config]\nShowGrid=0\n";
        const QString path = scratchFile(QStringLiteral("locked-settings.ini"), original);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
        Settings s;
        QString error;
        QVERIFY(!SaveSettingsToFile(path, s, SaveWindowFacts{}, nullptr, &error));
        QVERIFY(error.contains(QStringLiteral("read-only")));
        QCOMPARE(TestSupport::readFile(path), original);
    }
};

TK_TEST_CLASS(SettingsTests)
#include "tst_settings.moc"
