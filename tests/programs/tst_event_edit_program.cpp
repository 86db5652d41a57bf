// The calendar as a user edits events: started on an event file of its own
// on a virtual X display, the messages window opened with Edit > Messages...,
// a message overwritten in place, a record inserted with Insert and one
// deleted with Ctrl+Delete, or one made with the month grid's New Record,
// and the program left through File > Exit. The
// event file it leaves is the real end-of-program write; its bytes are
// compared with a file laid out here by hand: the fixed header with the four
// field descriptors, then per record a status byte, the null bits and the
// values, in date order.
#include "Desktop.h"
#include "ProgramHome.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <optional>
#include <vector>

using namespace Desktop;

namespace {

// One record as the file holds it. A repeat flag that is not set at all
// (records made in the messages window) is stored as null.
struct Rec {
    int y;
    unsigned m, d;
    QByteArray msg;
    QByteArray pri;
    std::optional<bool> rpt;
};

void putLe(QByteArray &out, quint32 v, int size)
{
    for (int i = 0; i < size; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// Stored dates count days from 1 January 0001 (day 1); the standard
// library's calendar counts from 1 January 1970, which is day 719163.
quint32 storedDays(const Rec &r)
{
    using namespace std::chrono;
    return quint32(sys_days{year{r.y} / month{r.m} / day{r.d}}.time_since_epoch().count() + 719163);
}

QByteArray fieldName(const char *name)
{
    const QByteArray n(name);
    return char(n.size()) + n;
}

// The event file: 24 bytes of fixed header, the four field descriptors
// (cdsEvtDate: date of 4 bytes; cdsEvtMsg and cdsEvtPri: varying
// single-byte text with a 1-byte length and a WIDTH property of 40 and 1;
// cdsEvtRpt: Boolean of 2 bytes), no dataset properties; then the records.
QByteArray eventFile(const std::vector<Rec> &records)
{
    QByteArray fields;
    fields += fieldName("cdsEvtDate") + QByteArray("\x04\x00\x06\x00\x00\x00\x00\x00", 8);
    fields += fieldName("cdsEvtMsg") + QByteArray("\x01\x00\x49\x00\x00\x00\x01\x00", 8) + fieldName("WIDTH")
        + QByteArray("\x02\x00\x02\x00\x28\x00", 6);
    fields += fieldName("cdsEvtPri") + QByteArray("\x01\x00\x49\x00\x00\x00\x01\x00", 8) + fieldName("WIDTH")
        + QByteArray("\x02\x00\x02\x00\x01\x00", 6);
    fields += fieldName("cdsEvtRpt") + QByteArray("\x02\x00\x03\x00\x00\x00\x00\x00", 8);
    fields += QByteArray("\x00\x00", 2); // dataset properties

    QByteArray out("\x96\x19\xE0\xBD", 4);
    putLe(out, 1, 4);
    putLe(out, 24, 4);
    putLe(out, 4, 2);                             // fields
    putLe(out, quint32(records.size()), 4);       // records
    putLe(out, 3, 4);
    putLe(out, quint32(24 + fields.size()), 2); // where the first record starts
    out += fields;
    for (const Rec &r : records) {
        out += char(0);                     // status: a plain record, no change log
        out += char(r.rpt ? 0x00 : 0x40);   // two bits a field: only the flag can be null here
        putLe(out, storedDays(r), 4);
        out += char(r.msg.size()) + r.msg;
        out += char(r.pri.size()) + r.pri;
        if (r.rpt)
            putLe(out, *r.rpt ? 1 : 0, 2);
    }
    return out;
}

// The file the calendar starts on: a creation marker and three events.
const std::vector<Rec> StartRecords = {
    {2025, 1, 2, "Created: events.cds", "~", false},
    {2025, 3, 3, "Drill", "1", std::nullopt},
    {2025, 3, 15, "Crew meeting", "1", std::nullopt},
    {2025, 3, 28, "Hose test", "1", std::nullopt},
};

} // namespace

using ProgramHome::freshHome;
using ProgramHome::freshRoot;

class EventEditProgramTests : public QObject {
    Q_OBJECT

    QString m_xvfb;
    QString m_xdotool;

private slots:
    void initTestCase()
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
            QSKIP("the calendar is driven on a virtual X display: install the xvfb and xdotool packages "
                  "(scripts/common.sh lists them)");
    }

    void editThenExitWritesTheEventFile_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QByteArray>("expected");
        // The message of 15 March overwritten; 20 March "Hydrant check" of
        // priority 2 inserted; 3 March deleted. Date order puts the new
        // record between the two that stay.
        QTest::newRow("edited") << true
                                << eventFile({
                                       {2025, 1, 2, "Created: events.cds", "~", false},
                                       {2025, 3, 15, "Crew meeting moved", "1", std::nullopt},
                                       {2025, 3, 20, "Hydrant check", "2", std::nullopt},
                                       {2025, 3, 28, "Hose test", "1", std::nullopt},
                                   });
        // Opened and closed without a change: the file stays as it was.
        QTest::newRow("only viewed") << false << eventFile(StartRecords);
    }

    void editThenExitWritesTheEventFile()
    {
        QFETCH(bool, edit);
        QFETCH(QByteArray, expected);

        const QString root = freshRoot(edit ? "edit-tarnwick" : "view-tarnwick");
        const QString file = root + QStringLiteral("/events.cds");
        const QByteArray start = eventFile(StartRecords);
        QVERIFY(TestSupport::writeFile(file, start));
        const QDateTime written = QFileInfo(file).lastModified();

        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(m_xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &tarnwick = session.program();
        tarnwick.setWorkingDirectory(root);
        // On 15 March 2025, whatever today is.
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK), {QStringLiteral("/D") + file, QStringLiteral("3/15/2025")},
                               &error),
                 qPrintable(error));
        Xdo xdo(m_xdotool, session.env(), tarnwick);
        // The caption names the file and counts its records: a change shows
        // there once the program has taken the keys that made it.
        auto caption = [](int records) { return QStringLiteral("events - %1 records (edit)").arg(records); };
        auto waitForCaption = [&](int records) {
            return !xdo.waitForWindow(caption(records), {}, StepTimeoutMs).isEmpty();
        };

        const QString window = xdo.waitForWindow(QStringLiteral("Tarnwick"), {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(),
                 qPrintable(QStringLiteral("no calendar window; windows: ") + xdo.describeWindows()
                            + QStringLiteral("; ") + ended(tarnwick, session.said())));
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+e"), QStringLiteral("m")}), qPrintable(xdo.lastError()));
        const QString messages = xdo.waitForWindow(caption(4), {}, StepTimeoutMs);
        QVERIFY2(!messages.isEmpty(), qPrintable(QStringLiteral("no messages window; windows: ")
                                                 + xdo.describeWindows() + QStringLiteral("; ")
                                                 + ended(tarnwick, session.said())));
        QVERIFY2(xdo.focus(messages), qPrintable(xdo.lastError()));

        if (edit) {
            // The window opens on the current date's record, in its message:
            // F2 opens the editor, the text is replaced and Return posts it.
            QVERIFY2(xdo.keys({QStringLiteral("F2"), QStringLiteral("ctrl+a")}), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.type(QStringLiteral("Crew meeting moved")), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
            // Insert, while editing is on, adds an empty record and opens its
            // date; Tab moves to the message, then to the priority.
            QVERIFY2(xdo.keys({QStringLiteral("F2"), QStringLiteral("Insert")}), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.type(QStringLiteral("3/20/2025")), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("Tab")}), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.type(QStringLiteral("Hydrant check")), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("Tab")}), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.type(QStringLiteral("2")), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
            QVERIFY2(waitForCaption(5), qPrintable(QStringLiteral("the record was not inserted; windows: ")
                                                   + xdo.describeWindows()));
            // The new record (20 March) is current; two rows up is 3 March.
            // The grid asks before it deletes; Yes is preselected.
            QVERIFY2(xdo.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("ctrl+Delete")}),
                     qPrintable(xdo.lastError()));
            const QString question = xdo.waitForWindow(QStringLiteral("Tarnwick - the Firefighter Calendar"), {},
                                                       StepTimeoutMs);
            QVERIFY2(!question.isEmpty(), qPrintable(QStringLiteral("no question before the delete; windows: ")
                                                     + xdo.describeWindows()));
            QVERIFY2(xdo.focus(question), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.waitUntilGone(QStringLiteral("Tarnwick - the Firefighter Calendar"), StepTimeoutMs),
                     qPrintable(ended(tarnwick, session.said())));
            QVERIFY2(waitForCaption(4), qPrintable(QStringLiteral("the record was not deleted; windows: ")
                                                   + xdo.describeWindows()));
            // Nothing is written before the end.
            QCOMPARE(TestSupport::readFile(file), start);
            QVERIFY2(xdo.focus(messages), qPrintable(xdo.lastError()));
        }
        QVERIFY2(xdo.keys({QStringLiteral("alt+c")}), qPrintable(xdo.lastError())); // Close
        QVERIFY2(xdo.waitUntilGone(caption(4), StepTimeoutMs),
                 qPrintable(QStringLiteral("the messages window stayed open; windows: ") + xdo.describeWindows()));

        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}), qPrintable(xdo.lastError()));
        QVERIFY2(tarnwick.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the calendar did not end after File > Exit; windows: ")
                            + xdo.describeWindows()));
        QVERIFY2(tarnwick.exitStatus() == QProcess::NormalExit && tarnwick.exitCode() == 0,
                 qPrintable(ended(tarnwick, session.said())));

        QCOMPARE(TestSupport::readFile(file), expected);
        if (!edit)
            QCOMPARE(QFileInfo(file).lastModified(), written);
        // No temporary file of the save is left beside it.
        QCOMPARE(QDir(root).entryList({QStringLiteral("events*")}, QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("events.cds")}));
    }

    // New Record from the month grid's menu (the Menu key, then "n"): the
    // messages window opens on the new "-" record of the day with its editor
    // open, and what is typed next replaces that "-". A later record starts
    // with the same letter: keys that reached the grid's type-to-find would
    // jump to it and overwrite it ("eam drill").
    void newRecordTakesTheTypedText()
    {
        const QString root = freshRoot("newrecord-tarnwick");
        const QString file = root + QStringLiteral("/events.cds");
        QVERIFY(TestSupport::writeFile(file, eventFile({
                                                 {2025, 1, 2, "Created: events.cds", "~", false},
                                                 {2025, 3, 20, "Team meeting", "1", std::nullopt},
                                             })));
        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(m_xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &tarnwick = session.program();
        tarnwick.setWorkingDirectory(root);
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK), {QStringLiteral("/D") + file, QStringLiteral("3/15/2025")},
                               &error),
                 qPrintable(error));
        Xdo xdo(m_xdotool, session.env(), tarnwick);
        const QString window = xdo.waitForWindow(QStringLiteral("Tarnwick"), {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(),
                 qPrintable(QStringLiteral("no calendar window; windows: ") + xdo.describeWindows()
                            + QStringLiteral("; ") + ended(tarnwick, session.said())));
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        // The menu is a window without a title: it shows as one more mapped window.
        const auto mapped = [&xdo] {
            QByteArray out;
            xdo.run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                     QStringLiteral(".")},
                    &out);
            return QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts);
        };
        const QStringList before = mapped();
        QVERIFY2(xdo.keys({QStringLiteral("Menu")}), qPrintable(xdo.lastError()));
        QTRY_VERIFY2_WITH_TIMEOUT(mapped().size() > before.size(), "no menu on the Menu key", StepTimeoutMs);
        QVERIFY2(xdo.keys({QStringLiteral("n")}), qPrintable(xdo.lastError()));
        const QString caption = QStringLiteral("events - 3 records (edit)");
        const QString messages = xdo.waitForWindow(caption, {}, StepTimeoutMs);
        QVERIFY2(!messages.isEmpty(), qPrintable(QStringLiteral("no messages window after New Record; windows: ")
                                                 + xdo.describeWindows() + QStringLiteral("; ")
                                                 + ended(tarnwick, session.said())));
        // The window is activated after New Record has opened the editor.
        QVERIFY2(xdo.focus(messages), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.type(QStringLiteral("Team drill")), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("Return"), QStringLiteral("alt+c")}), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.waitUntilGone(caption, StepTimeoutMs),
                 qPrintable(QStringLiteral("the messages window stayed open; windows: ") + xdo.describeWindows()));
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}), qPrintable(xdo.lastError()));
        QVERIFY2(tarnwick.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the calendar did not end after File > Exit; windows: ")
                            + xdo.describeWindows()));
        QVERIFY2(tarnwick.exitStatus() == QProcess::NormalExit && tarnwick.exitCode() == 0,
                 qPrintable(ended(tarnwick, session.said())));
        QCOMPARE(TestSupport::readFile(file), eventFile({
                                                  {2025, 1, 2, "Created: events.cds", "~", false},
                                                  {2025, 3, 15, "Team drill", "1", std::nullopt},
                                                  {2025, 3, 20, "Team meeting", "1", std::nullopt},
                                              }));
    }
};

TK_TEST_CLASS(EventEditProgramTests)
#include "tst_event_edit_program.moc"
