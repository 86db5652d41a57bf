// What the editor reads from a schedule file and what it writes back.
#include "TestSupport.h"
#include "core/ProfileFile.h"
#include "editor/EditorFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Core;

using namespace Vendal;

// Lets QTest::addColumn and QFETCH carry the enum as a column value. It has to stand at global
// scope and ahead of the first use of that column type.
Q_DECLARE_METATYPE(PlatoonLetterSet)

namespace {
// The macro must expand to a string literal, because it is joined to the path at compile time. The
// fixtures are thus read from the source tree, whatever directory the tests are started in.
QString dataFile(const QString &name)
{
    return QStringLiteral(TK_SOURCE_DIR "/tests/editor/data/") + name;
}

// Parses bytes in memory, so the reading tests need no file on disk. The en_US formats make
// "3/1/2025" the first of March on a machine of any locale, and the caller's `today` makes the
// fallback start date predictable. Pass `result` to learn whether that fallback was taken.
EditorDocument readBytes(const QByteArray &bytes, const QDate &today, EditorReadResult *result = nullptr)
{
    ProfileFile file;
    file.loadFromBytes(bytes);
    EditorDocument doc;
    const EditorReadResult r = ReadEditorDocument(file, doc, CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US"))), today);
    if (result)
        *result = r;
    return doc;
}
} // namespace

// Saving is checked by comparing whole files byte for byte, reading by the document that comes
// out. Both use the fixed locale and date below, so no expectation depends on the machine's
// settings or on the day the tests run.
class EditorFileTests : public QObject {
    Q_OBJECT
    CapturedFormatSettings us = CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));
    // A day in mid-month, so that the fallback start date, the first of this month, can't be
    // mistaken for today itself.
    const QDate today{2025, 6, 18};

    // Gives a path in the scratch directory at which no file is left from an earlier run. The
    // folder is created, the file is not: a test that needs content writes it first.
    QString scratch(const QString &name, const QString &folder = QStringLiteral("editor-file"))
    {
        const QString dir = TestSupport::scratchDir() + QLatin1Char('/') + folder;
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        // The read-only row of failedSaveLeavesTheFile leaves its file write-protected, and
        // Windows won't delete such a file, so the permission comes back before the removal. On a
        // first run both calls find nothing, which is why their results are ignored.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
        return path;
    }

private slots:
    // The same file as Windows Notepad saves it as "Unicode", "Unicode big
    // endian" and "UTF-8": the editor writes it back in its encoding.
    void savingIntoACalendarFileChangesOnlyTheEditorsKeys_data()
    {
        QTest::addColumn<int>("encoding"); // 0 as it is, 1 UTF-16 LE, 2 UTF-16 BE, 3 UTF-8 with a mark
        QTest::newRow("windows-1252") << 0;
        QTest::newRow("utf-16 le") << 1;
        QTest::newRow("utf-16 be") << 2;
        QTest::newRow("utf-8 with a mark") << 3;
    }
    void savingIntoACalendarFileChangesOnlyTheEditorsKeys()
    {
        QFETCH(int, encoding);
        // The fixtures are ASCII: each byte becomes one UTF-16 unit.
        const auto encoded = [encoding](const QByteArray &ascii) {
            if (encoding == 3)
                return QByteArray("\xEF\xBB\xBF") + ascii;
            if (encoding == 0)
                return ascii;
            // The byte order mark comes first. After it "A" (0x41) becomes 41 00 in little endian
            // and 00 41 in big endian. The zero is added as a single char, since an empty C string
            // would add nothing.
            QByteArray out = encoding == 1 ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            for (const char c : ascii)
                out += encoding == 1 ? QByteArray(1, c) + '\0' : '\0' + QByteArray(1, c);
            return out;
        };
        // A CRLF, Windows-1252 file as the calendar writes it, with comments,
        // unknown keys, other sections and a Gold colour.
        const QString path = scratch(QStringLiteral("calendar.ini"));
        QVERIFY(TestSupport::writeFile(path, encoded(TestSupport::readFile(dataFile(QStringLiteral("calendar_crlf.ini"))))));

        ProfileFile file;
        QVERIFY(file.load(path));
        EditorDocument doc;
        ReadEditorDocument(file, doc, us, today);
        QCOMPARE(doc.Colors.of(QLatin1Char('B'))->Plt, ColorSystemWindow); // Gold has no name here
        // A date far from the fallback of June 2025, so it can only have come from the file.
        QCOMPARE(doc.StartDate, QDate(1975, 12, 30));
        QVERIFY(doc.Options.ReverseUpDown);

        EditorSaveValues v;
        v.NumberOfPlatoonsText = QStringLiteral("4");
        v.DaysInRotationText = QStringLiteral("8");
        v.ShiftRotation = QStringLiteral("ABCDABCD");
        v.StartDate = QDate(2025, 3, 1);
        v.LetterSet = PlatoonLetterSet::LetterPlatoons;
        v.Colors = doc.Colors;
        QString error;
        QVERIFY2(SaveEditorFile(path, v, us, &error), qPrintable(error));
        // The expected file goes through the same encoding as the input. Comparing all bytes
        // catches a lost mark, a changed line ending and a dropped comment or unknown key, which a
        // comparison of parsed values would miss.
        QCOMPARE(TestSupport::readFile(path),
                 encoded(TestSupport::readFile(dataFile(QStringLiteral("calendar_crlf_4platoons.ini")))));
    }

    // The number of pairs written follows the platoon count, held between two and six: 1 gives two
    // pairs, 4 gives four, 8 gives six. The colour platoons don't follow it and get all six pairs
    // even with a count of 2.
    void colourKeysBySetAndCount_data()
    {
        QTest::addColumn<PlatoonLetterSet>("set");
        QTest::addColumn<QString>("platoons");
        QTest::addColumn<bool>("coloursChanged");
        QTest::addColumn<QString>("colourKeys");
        const auto L = PlatoonLetterSet::LetterPlatoons;
        QTest::newRow("4 letters") << L << "4" << false << "APlt AInv BPlt BInv CPlt CInv DPlt DInv";
        QTest::newRow("1 letter still writes A and B") << L << "1" << false << "APlt AInv BPlt BInv";
        QTest::newRow("8 digits write six") << PlatoonLetterSet::NumberPlatoons << "8" << false
                                            << "1Plt 1Inv 2Plt 2Inv 3Plt 3Inv 4Plt 4Inv 5Plt 5Inv 6Plt 6Inv";
        QTest::newRow("colours always all twelve") << PlatoonLetterSet::ColorPlatoons << "2" << false
                                                   << "KPlt KInv LPlt LInv RPlt RInv GPlt GInv YPlt YInv PPlt PInv";
        QTest::newRow("changed background adds BkGr and LdTr") << L << "2" << true
                                                               << "APlt AInv BPlt BInv BkGr LdTr";
    }
    void colourKeysBySetAndCount()
    {
        QFETCH(PlatoonLetterSet, set);
        QFETCH(QString, platoons);
        QFETCH(bool, coloursChanged);
        QFETCH(QString, colourKeys);
        EditorSaveValues v;
        v.NumberOfPlatoonsText = platoons;
        v.DaysInRotationText = QStringLiteral("3");
        // The same rotation in every row, also for digit and colour platoons: which keys are
        // written follows LetterSet, not the letters found in the rotation.
        v.ShiftRotation = QStringLiteral("ABC");
        v.StartDate = QDate(2025, 3, 1);
        v.LetterSet = set;
        v.Colors = BuiltInEditorColors();
        v.ColorsChanged = coloursChanged;
        bool ok = false;
        const QList<EditorKey> keys = EditorSaveKeys(v, us, &ok);
        QVERIFY(ok);
        QStringList head, colours;
        // Splits the keys in two lists, each in the order returned. A key from any section but
        // Colors lands in `head`, so an unexpected one fails the comparison there.
        for (const EditorKey &k : keys)
            (k.section == QLatin1String("Colors") ? colours : head) << k.section + QLatin1Char('/') + k.key;
        QCOMPARE(head, (QStringList{"Shift Schedule/NumberOfPlatoons", "Shift Schedule/DaysInRotation",
                                    "Shift Schedule/ShiftRotation", "Shift Schedule/StartDate", "Config/DateFormat"}));
        QCOMPARE(colours.join(QLatin1Char(' ')).remove(QStringLiteral("Colors/")), colourKeys);
    }

    void savedValuesAsTyped()
    {
        const QString path = scratch(QStringLiteral("new.ini"));
        EditorSaveValues v;
        // The spaces are dropped on saving: the file below gets "NumberOfPlatoons=2".
        v.NumberOfPlatoonsText = QStringLiteral(" 2 ");
        v.DaysInRotationText = QStringLiteral("4");
        v.ShiftRotation = QStringLiteral("abab"); // the field's text as it stands
        v.StartDate = QDate(2025, 3, 1);
        v.LetterSet = PlatoonLetterSet::LetterPlatoons;
        v.Colors = BuiltInEditorColors();
        // The value holds its channels as blue, green, red from the high end, the text as red,
        // green, blue: 0x0080FF becomes "$FF8000". The top byte 02 is what reading a "$" text
        // gives, as goldIsUnknownHere shows, and it isn't written.
        v.Colors.BkGr = 0x020080FF; // no name: kept as its "$" text, not lost as "Unknown"
        // Without this flag BkGr and LdTr would not be among the keys, and the colour set above
        // would not reach the file.
        v.ColorsChanged = true;
        QVERIFY(SaveEditorFile(path, v, us));
        // The save creates the file, with plain line feeds and a blank line between sections. Two
        // platoons give the pairs of A and B and no others.
        QCOMPARE(TestSupport::readFile(path), QByteArray("[Shift Schedule]\nNumberOfPlatoons=2\nDaysInRotation=4\n"
                                           "ShiftRotation=abab\nStartDate=3/1/2025\n\n[Config]\nDateFormat=M/d/yyyy\n\n"
                                           "[Colors]\nAPlt=Gray\nAInv=White\nBPlt=Gray\nBInv=White\n"
                                           "BkGr=$FF8000\nLdTr=Silver\n"));
    }

    // The first two rows fail on the typed text, the third has good values and fails on the file
    // itself.
    void failedSaveLeavesTheFile_data()
    {
        QTest::addColumn<QString>("platoons");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("platoons not a number") << "3x" << "3" << false;
        QTest::newRow("days empty") << "3" << "" << false;
        QTest::newRow("read-only file") << "3" << "3" << true;
    }
    void failedSaveLeavesTheFile()
    {
        QFETCH(QString, platoons);
        QFETCH(QString, days);
        QFETCH(bool, readOnly);
        // A folder of its own, to see that no temporary file is left behind.
        const QString path = scratch(QStringLiteral("kept.ini"),
                                     QStringLiteral("failed-%1").arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        // Five platoons, where the read-only row tries to save three, and CRLF line ends, where a
        // new file gets line feeds: even a partial rewrite would show in the comparison.
        const QByteArray before = "[Shift Schedule]\r\nNumberOfPlatoons=5\r\n";
        QVERIFY(TestSupport::writeFile(path, before));
        // The folder stays writable, so replacing the file by renaming another over it could still
        // work on some systems. The save has to refuse because of the file's own permission.
        if (readOnly)
            QFile::setPermissions(path, QFile::ReadOwner);
        EditorSaveValues v;
        v.NumberOfPlatoonsText = platoons;
        v.DaysInRotationText = days;
        v.ShiftRotation = QStringLiteral("ABC");
        v.StartDate = QDate(2025, 3, 1);
        QString error;
        QVERIFY(!SaveEditorFile(path, v, us, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(TestSupport::readFile(path), before);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.ini")});
    }

    // These defaults are not the built-in schedule of builtInScheduleKeepsOptions: a file without
    // keys gives 24 days, the built-in schedule gives 3 days and "ABC". The colours have two sets
    // of defaults in the same way.
    void emptyFileGivesTheEditorsDefaults()
    {
        EditorReadResult r;
        const EditorDocument doc = readBytes(QByteArray(), today, &r);
        QCOMPARE(doc.NumberOfPlatoons, 3);
        QCOMPARE(doc.DaysInRotation, 24);
        QCOMPARE(doc.ShiftRotation, QString::fromLatin1(DefaultShiftRotation));
        // The flag tells the caller that the date is a substitute and not what the file said.
        QVERIFY(r.startDateReset);
        QCOMPARE(doc.StartDate, QDate(2025, 6, 1));
        QCOMPARE(doc.Options, PreviewOptions());
        QCOMPARE(doc.Fonts, EditorFonts());
        QVERIFY(!doc.ExtendedColors);
        QCOMPARE(doc.Colors, FileDefaultEditorColors());
        QCOMPARE(doc.Colors.of(QLatin1Char('F'))->Plt, ColorValue(0x808000)); // teal
        QCOMPARE(doc.Colors.of(QLatin1Char('G'))->Inv, ColorBlack);
    }

    // Both ends of the range 1/1/1700 to 12/31/3000 are allowed. A date outside it, an empty text
    // and a text that is no date are treated alike: the first of the current month, with the flag
    // set.
    void startDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<bool>("reset");
        QTest::newRow("ordinary") << "3/1/2025" << QDate(2025, 3, 1) << false;
        QTest::newRow("first allowed day") << "1/1/1700" << QDate(1700, 1, 1) << false;
        QTest::newRow("last allowed day") << "12/31/3000" << QDate(3000, 12, 31) << false;
        QTest::newRow("1650") << "6/15/1650" << QDate(2025, 6, 1) << true;
        QTest::newRow("3001") << "1/1/3001" << QDate(2025, 6, 1) << true;
        QTest::newRow("empty") << "" << QDate(2025, 6, 1) << true;
        QTest::newRow("not a date") << "soon" << QDate(2025, 6, 1) << true;
    }
    void startDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        QFETCH(bool, reset);
        EditorReadResult r;
        const EditorDocument doc
            = readBytes("[Shift Schedule]\nStartDate=" + text.toUtf8() + "\n", today, &r);
        QCOMPARE(doc.StartDate, expected);
        QCOMPARE(r.startDateReset, reset);
    }

    void goldIsUnknownHere_data()
    {
        // A row's values must have exactly the column's type, hence the casts and the u suffixes.
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("value");
        QTest::newRow("Gold") << "Gold" << uint(ColorSystemWindow);
        QTest::newRow("GOLD") << "GOLD" << uint(ColorSystemWindow);
        QTest::newRow("Yellow") << "Yellow" << 0x00FFFFu;
        QTest::newRow("grey") << "grey" << 0x808080u;
        QTest::newRow("dollar text") << "$FF8000" << 0x020080FFu;
    }
    void goldIsUnknownHere()
    {
        QFETCH(QString, text);
        QFETCH(uint, value);
        QCOMPARE(EditorTextToColor(text), ColorValue(value));
        // Reading and writing back doesn't restore the name: Gold is read as the system window
        // colour, and that is written as "Window".
        QCOMPARE(FontColorToText(EditorTextToColor(QStringLiteral("Gold"))), QStringLiteral("Window"));
    }

    void letterSetAndOptionsFromTheFile()
    {
        // The section and one key are in lower case on purpose, as names are matched without
        // regard to case. No key names the letter set: it is worked out from the digits in
        // ShiftRotation.
        const EditorDocument doc = readBytes("[Shift Schedule]\nShiftRotation=1212\n"
                                             "[config]\nweekstartsonmonday=1\nExtendedColors=1\nHiliteCurrent=0\n"
                                             "[Fonts]\nCalFontName=Serif\n",
                                             today);
        QCOMPARE(doc.LetterSet, PlatoonLetterSet::NumberPlatoons);
        QVERIFY(doc.Options.WeekStartsOnMonday);
        QVERIFY(!doc.Options.HiliteCurrent);
        QVERIFY(doc.ExtendedColors);
        QCOMPARE(doc.Fonts.CalFontName, QStringLiteral("Serif"));
        QCOMPARE(doc.Fonts.HdrFontName, QStringLiteral("Arial"));
    }

    void builtInScheduleKeepsOptions()
    {
        // Each value set here differs from the built-in schedule's or from the default, so the
        // checks can tell what was kept from what was replaced. The options and ExtendedColors
        // stay; rotation, letter set, start date and colours are replaced.
        EditorDocument current;
        current.Options.ShowYear = false;
        current.ExtendedColors = true;
        current.LetterSet = PlatoonLetterSet::ColorPlatoons;
        current.ShiftRotation = QStringLiteral("KLR");
        const EditorDocument doc = BuiltInDocument(today, current);
        QCOMPARE(doc.ShiftRotation, QStringLiteral("ABC"));
        QCOMPARE(doc.DaysInRotation, 3);
        QCOMPARE(doc.StartDate, QDate(2025, 6, 1));
        QCOMPARE(doc.LetterSet, PlatoonLetterSet::LetterPlatoons);
        QCOMPARE(doc.Colors, BuiltInEditorColors());
        QVERIFY(!doc.Options.ShowYear);
        QVERIFY(doc.ExtendedColors);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        QTest::newRow("none") << QStringList() << "";
        QTest::newRow("plain name") << QStringList{"bshift"} << "/work/plans/bshift.ini";
        QTest::newRow("extension replaced") << QStringList{"bshift.txt"} << "/work/plans/bshift.ini";
        QTest::newRow("absolute path") << QStringList{"/srv/crew/a.ini"} << "/srv/crew/a.ini";
        // What follows the switch is resolved like a plain name: "../c" against /work/plans gives
        // /work/c, then the extension is added.
        QTest::newRow("/I switch") << QStringList{"/I../c"} << "/work/c.ini";
        QTest::newRow("-i switch") << QStringList{"-i/srv/x"} << "/srv/x.ini";
        QTest::newRow("last wins") << QStringList{"a", "b"} << "/work/plans/b.ini";
        QTest::newRow("a name with I second stays whole") << QStringList{"BIG"} << "/work/plans/BIG.ini";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QCOMPARE(EditorCommandLineFile(args, QStringLiteral("/work/plans")), file);
    }
};

TK_TEST_CLASS(EditorFileTests)
#include "tst_file.moc"
