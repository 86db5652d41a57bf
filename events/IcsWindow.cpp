/*
 * Carries out the iCalendar import, the iCalendar export and the duty export as sequences of
 * dialogs started from menu actions. The import picks and reads a file, lets the user confirm the
 * choices in a form, collects the records and changes the document as its last step. Both exports
 * share the questions for the days and the file, then hand the writing to an export function and
 * show its outcome. Dates typed in any of them go through one check of format and year. Giving up
 * at a question ends the command there.
 */
#include "events/IcsWindow.h"

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"
#include "events/IcsExport.h"
#include "events/MyDutyExport.h"
#include "gui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QVBoxLayout>

#include <algorithm>

using namespace Core;

namespace Tarnwick {

namespace {

// Returned by reference to the one static object, so the setter at the end of this code and
// importIcs() see the same handler. While it is empty the form is shown as a dialog.
std::function<bool(TIcsImportForm &)> &importFormHandler()
{
    static std::function<bool(TIcsImportForm &)> handler;
    return handler;
}

QString title() { return QString::fromLatin1(EventMessageTitle); }

QString dateText(StDate d) { return d == BadDate ? QStringLiteral("-") : StDateToText(d); }

// A date typed in the short date format, within the years an import covers.
StDate typedDate(const QString &text)
{
    const StDate d = IntlTextToStDate(text.trimmed(), 0);
    // BadDate leaves before its year is asked for, and a real date outside the years is turned
    // into BadDate too. Callers therefore have one value to test: 12/31/1599 and a word that is no
    // date look the same to them.
    if (d == BadDate)
        return BadDate;
    const int year = StDateToDMY(d).year;
    return year >= Ics::FirstYear && year <= Ics::LastYear ? d : BadDate;
}

bool rangeFromText(QWidget *parent, const QString &fromText, const QString &toText, StDate &from, StDate &to)
{
    // Both dates are overwritten even when the answer is false, so the caller may use them only
    // after true. Equal dates pass and make a range of one day.
    from = typedDate(fromText);
    to = typedDate(toText);
    if (from == BadDate || to == BadDate || from > to) {
        Gui::Dialogs::information(parent, title(),
                             QStringLiteral("Give two dates (%1) from %2 to %3, the first not after the second.")
                                 .arg(FormatSettings().shortDateFormat)
                                 .arg(Ics::FirstYear)
                                 .arg(Ics::LastYear));
        return false;
    }
    return true;
}

// One day of the export range, asked again until it is a date the range
// can hold and, for the last day, not before the first: each box is checked
// as it is left, so a mistyped date is typed again, not the whole export.
bool askExportDay(QWidget *parent, const QString &caption, const QString &prompt, StDate proposed, StDate first,
                  StDate &day)
{
    // The typed text is kept from round to round, so a refused answer comes back in the box for
    // correction. A first of BadDate switches the order check off, as for the first day of a
    // range. day is set before it is judged and counts only when true is returned.
    QString text = StDateToText(proposed);
    for (;;) {
        bool ok = false;
        text = Gui::Dialogs::inputText(parent, caption, prompt, text, &ok);
        if (!ok)
            return false;
        day = typedDate(text);
        if (day == BadDate)
            Gui::Dialogs::information(parent, title(),
                                      QStringLiteral("\"%1\" is not a date (%2) from %3 to %4.")
                                          .arg(text.trimmed(), FormatSettings().shortDateFormat)
                                          .arg(Ics::FirstYear)
                                          .arg(Ics::LastYear));
        else if (first != BadDate && day < first)
            Gui::Dialogs::information(parent, title(),
                                      QStringLiteral("The last day, %1, is before the first, %2.")
                                          .arg(StDateToText(day), StDateToText(first)));
        else
            return true;
    }
}

Gui::Dialogs::FileDialogSetup icsDialog(const QString &title, const QString &folder, bool save)
{
    Gui::Dialogs::FileDialogSetup setup;
    setup.title = title;
    setup.start = folder;
    setup.filter = QStringLiteral("iCalendar files (*.ics *.ICS);;All files (*)");
    setup.defaultSuffix = QStringLiteral("ics");
    setup.save = save;
    return setup;
}

void importIcs(CalendarDocument &doc, QWidget &main)
{
    // Each return before changeEvents() leaves the events as they were. The read-only test comes
    // ahead of the file dialog, so nobody answers all the questions for an import that cannot be
    // kept.
    const EventStore &store = doc.events();
    if (EventFile::isReadOnly(store.fileName())) {
        Gui::Dialogs::information(&main, title(), QStringLiteral("Cannot import into a read-only file!"));
        return;
    }
    const QString chosen =
        Gui::Dialogs::chooseFile(&main, icsDialog(QStringLiteral("Import iCalendar (.ics) File"), doc.locations().EventFolder, false));
    if (chosen.isEmpty())
        return;
    // Reading and parsing a large file takes a while: progress from the
    // start, and Cancel between lines.
    Ics::Calendar calendar;
    QString error;
    bool cancelled = false;
    bool read;
    {
        // The inner block ends the life of this dialog before a message or the import form
        // appears. Its scale is thousandths, because the byte counts are 64-bit and the dialog
        // takes int.
        QProgressDialog reading(QStringLiteral("Reading %1...").arg(QFileInfo(chosen).fileName()),
                                QStringLiteral("Cancel"), 0, 1000, &main);
        reading.setObjectName(QStringLiteral("IcsReadProgress"));
        reading.setWindowTitle(title());
        reading.setWindowModality(Qt::WindowModal);
        reading.setMinimumDuration(500);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        read = Ics::ReadFile(
            chosen, calendar, &error,
            [&reading](qint64 done, qint64 total) {
                // 4 MiB done of 16 MiB gives 250. The lower bound of 1 keeps an empty file from
                // dividing by zero.
                reading.setValue(int(1000 * done / std::max<qint64>(1, total)));
                // The reading runs on the GUI thread, so a click on Cancel arrives only when
                // events are processed here. The dialog is window-modal, which keeps the user's
                // input away from the main window meanwhile.
                QCoreApplication::processEvents();
                return !reading.wasCanceled();
            },
            &cancelled);
        // Override cursors are stacked, so each set needs its own restore; it is done before any
        // message box, which would otherwise show the wait cursor.
        QApplication::restoreOverrideCursor();
    }
    // Tested ahead of read: a cancelled read is false as well, but comes without a reason, and the
    // next message would have nothing to say.
    if (cancelled) {
        Gui::Dialogs::information(&main, title(), QStringLiteral("Import cancelled; nothing was changed."));
        return;
    }
    if (!read) {
        Gui::Dialogs::information(&main, title(), error + QStringLiteral("\nNothing was imported."));
        return;
    }
    TIcsImportForm form(QFileInfo(chosen).fileName(), Ics::Describe(calendar), TodayStDate(), &main);
    // A handler takes the place of exec(), and its result stands for OK or Cancel.
    const bool ok = importFormHandler() ? importFormHandler()(form) : form.exec() == QDialog::Accepted;
    if (!ok)
        return;
    Ics::ImportOptions options;
    // Fetches the choices and checks them once more. OK in the dialog has already passed the same
    // check in accept(), but a handler need not go through accept().
    if (!form.readChoices(options.from, options.to, options.priority, options.userZone))
        return;

    // A large file shows its progress and can be cancelled; nothing is kept until the end.
    QProgressDialog progress(QStringLiteral("Importing events..."), QStringLiteral("Cancel"), 0, 1, &main);
    progress.setWindowTitle(title());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // The total is known only once the collecting runs, so the maximum is set on each call. It is
    // held at 1 or more because a range of 0 to 0 would turn the bar into a busy indicator. The
    // callback refers to the local dialog, so options must not be used after this function
    // returns.
    options.progress = [&progress](int done, int total) {
        progress.setMaximum(std::max(1, total));
        progress.setValue(done);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Ics::ImportResult result = Ics::Collect(calendar, store, options);
    QApplication::restoreOverrideCursor();
    // The dialog lives until the function returns, so it is reset here to be out of the way of the
    // messages. Whether the user cancelled is taken from the result, not from the dialog.
    progress.reset();
    if (result.cancelled) {
        Gui::Dialogs::information(&main, title(), QStringLiteral("Import cancelled; nothing was changed."));
        return;
    }
    if (!result.ok) {
        Gui::Dialogs::information(&main, title(), QFileInfo(chosen).fileName() + QStringLiteral(": ") + result.error
                                                 + QStringLiteral("\nNothing was imported."));
        return;
    }
    // The one place where the import changes the document. The callback answers whether a record
    // was added: when all of them are duplicates, Apply() gives 0 and the answer is false. The
    // summary is shown either way.
    doc.changeEvents([&result](EventStore &events) { return Ics::Apply(events, result) > 0; });
    Gui::Dialogs::information(&main, title(), Ics::SummaryText(result));
}

// An export's days and file, asked as File > Export iCalendar... asks: the
// range from this year on, then the file (an existing one only when
// confirmed). False: given up.
bool askExportRangeAndFile(QWidget &main, const QString &caption, const QString &folder, StDate &from, StDate &to,
                           QString &chosen)
{
    // The last day proposed is never before the first day just typed: if the default end is
    // 12/31/2028 and the user starts at 3/1/2030, the second box offers 3/1/2030. Giving up at the
    // first box skips the second. The output arguments may be partly filled on false, so callers
    // use them only after true.
    const auto [defaultFrom, defaultTo] = Ics::DefaultExportRange(TodayStDate());
    if (!askExportDay(&main, caption, QStringLiteral("From:"), defaultFrom, BadDate, from)
        || !askExportDay(&main, caption, QStringLiteral("To:"), std::max(defaultTo, from), from, to))
        return false;
    chosen = Gui::Dialogs::chooseFile(&main, icsDialog(caption + QStringLiteral(" (.ics) File"), folder, true));
    if (chosen.isEmpty())
        return false;
    // A name not yet in use passes without a question; declining to overwrite gives up the whole
    // export instead of asking for another name.
    return !QFileInfo::exists(chosen)
           || Gui::Dialogs::confirm(&main, title(), QFileInfo(chosen).fileName() + QStringLiteral(" exists! Overwrite?"),
                                    false);
}

void exportIcs(CalendarDocument &doc, QWidget &main)
{
    StDate from = BadDate, to = BadDate;
    QString chosen;
    if (!askExportRangeAndFile(main, QStringLiteral("Export iCalendar"), doc.locations().EventFolder, from, to, chosen))
        return;
    const QString shown = QFileInfo(chosen).fileName();
    int written = 0;
    QString error;
    // The events are taken from the store here, after the questions, for the days just confirmed,
    // both passed on as typed. On failure the exporter's own text is shown and no count.
    if (!Ics::ExportFile(EventsInRange(doc.events(), from, to), chosen, JustName(doc.locations().EventFile), Clock::now(),
                         &written, &error)) {
        Gui::Dialogs::information(&main, title(), error);
        return;
    }
    Gui::Dialogs::information(&main, title(), QStringLiteral("%1 event(s) written to %2").arg(written).arg(shown));
}

// Reports > Export My Duty...: the member's working days, asked for as
// File > Export iCalendar... asks, written by the job tarnwick --export-ics
// --my-duty runs.
void exportMyDuty(CalendarDocument &doc, QWidget &main)
{
    // Asked before the dialogs so that nobody picks days and a file for nothing; it does not
    // replace the test after them.
    if (doc.memberDuty().isEmpty()) {
        Gui::Dialogs::information(&main, title(), QString::fromLatin1(NoDutyPlanMessage));
        return;
    }
    StDate from = BadDate, to = BadDate;
    QString chosen;
    if (!askExportRangeAndFile(main, QStringLiteral("Export My Duty"), doc.locations().EventFolder, from, to, chosen))
        return;
    const QString shown = QFileInfo(chosen).fileName();
    // The plan as it is now: another program may have changed it while the
    // questions were open.
    const MemberDuty duty = doc.memberDuty();
    // This test and the export below use the same duty object, so the plan that was found not
    // empty is the one written.
    if (duty.isEmpty()) {
        Gui::Dialogs::information(&main, title(), QString::fromLatin1(NoDutyPlanMessage));
        return;
    }
    const DataLocations &files = doc.locations();
    int written = 0, days = 0;
    QString error;
    if (!MyDuty::ExportDuty(duty, from, to, chosen,
                            {{QStringLiteral("plan"), doc.memberPlanPath()},
                             {QStringLiteral("schedule file"), files.ScheduleFile},
                             {QStringLiteral("event file"), files.EventFile}},
                            Clock::now(), &written, &days, &error)) {
        Gui::Dialogs::information(&main, title(), error);
        return;
    }
    Gui::Dialogs::information(
        &main, title(),
        QStringLiteral("%1 event(s) on %2 working day(s) written to %3").arg(written).arg(days).arg(shown));
}

} // namespace

TIcsImportForm::TIcsImportForm(const QString &fileName, const Ics::Contents &contents, StDate today, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("IcsImportForm"));
    setWindowTitle(QStringLiteral("Import iCalendar"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    lblFile = new QLabel(fileName, this);
    lblCalendar = new QLabel(contents.calendarName.isEmpty() ? QStringLiteral("(no name)") : contents.calendarName, this);
    lblEvents = new QLabel(QString::number(contents.events), this);
    // A calendar without usable dates shows "- to -", since dateText() gives a dash for BadDate.
    QString dates = dateText(contents.first) + QStringLiteral(" to ") + dateText(contents.last);
    if (contents.repeatsWithoutEnd)
        dates += QStringLiteral(", some repeat without end");
    lblDates = new QLabel(dates, this);
    const auto [from, to] = Ics::DefaultImportRange(today);
    eFromDate = new QLineEdit(StDateToText(from), this);
    eToDate = new QLineEdit(StDateToText(to), this);
    ePriority = new QLineEdit(QLatin1String(NewEventPriority), this);
    ePriority->setMaxLength(EventPriWidth);
    cbZone = new QComboBox(this);
    const QByteArray system = QTimeZone::systemTimeZoneId();
    QList<QByteArray> zones = QTimeZone::availableTimeZoneIds();
    // The system zone may be absent from Qt's list. It is put in front then, because
    // setCurrentText() on a combo box that is not editable selects only an entry that exists; with
    // an empty system id the first zone stays selected.
    if (!system.isEmpty() && !zones.contains(system))
        zones.prepend(system);
    for (const QByteArray &id : zones)
        cbZone->addItem(QString::fromUtf8(id));
    cbZone->setCurrentText(QString::fromUtf8(system));
    // The object names match the member names, so a widget can be found with findChild(). A new
    // field needs its entry here as well as its row below.
    for (auto [w, name] : {std::pair<QWidget *, const char *>{lblFile, "lblFile"}, {lblCalendar, "lblCalendar"},
                           {lblEvents, "lblEvents"}, {lblDates, "lblDates"}, {eFromDate, "eFromDate"},
                           {eToDate, "eToDate"}, {ePriority, "ePriority"}, {cbZone, "cbZone"}})
        w->setObjectName(QLatin1String(name));
    form->addRow(QStringLiteral("File:"), lblFile);
    form->addRow(QStringLiteral("Calendar:"), lblCalendar);
    form->addRow(QStringLiteral("Events:"), lblEvents);
    form->addRow(QStringLiteral("Dates:"), lblDates);
    form->addRow(QStringLiteral("&From:"), eFromDate);
    form->addRow(QStringLiteral("&To:"), eToDate);
    form->addRow(QStringLiteral("&Priority:"), ePriority);
    form->addRow(QStringLiteral("Time &zone:"), cbZone);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() is virtual, so although the base class is named here, OK runs the form's own
    // accept() with its check of the dates.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool TIcsImportForm::readChoices(StDate &from, StDate &to, QString &priority, QTimeZone &zone)
{
    // Shows its own message when the dates are wrong. On false from and to may have been changed,
    // while priority and zone are left as they were.
    if (!rangeFromText(this, eFromDate->text(), eToDate->text(), from, to))
        return false;
    priority = ePriority->text();
    const QTimeZone chosen(cbZone->currentText().toUtf8());
    // An id that Qt cannot turn into a zone, such as an empty one, falls back to the system's zone
    // without a message.
    zone = chosen.isValid() ? chosen : QTimeZone::systemTimeZone();
    return true;
}

void TIcsImportForm::accept()
{
    StDate from, to;
    QString priority;
    QTimeZone zone;
    // QDialog::accept() is what closes the form, so with wrong dates it stays open with the text
    // as typed. The values read here are dropped; importIcs() reads them again.
    if (readChoices(from, to, priority, zone))
        QDialog::accept();
}

void AttachIcsCommands(CalendarDocument &doc, MainWindowHost &host, QAction *importAction, QAction *exportAction)
{
    // Both commands have the same signature, so one loop serves them. The lambda keeps references
    // to doc and host, which must live as long as the action can fire; the host widget as context
    // ends the connection when it is destroyed. postEdits() is called first, ahead of the
    // command's first look at the store.
    for (auto [action, command] : {std::pair{importAction, &importIcs}, std::pair{exportAction, &exportIcs}}) {
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, host.hostWidget(), [&doc, &host, command] {
            host.postEdits();
            command(doc, *host.hostWidget());
        });
    }
}

void AttachMyDutyExport(CalendarDocument &doc, MainWindowHost &host, QAction *action)
{
    action->setEnabled(true);
    // doc and host are held by reference here too and must outlive the connection, which ends with
    // the host widget.
    QObject::connect(action, &QAction::triggered, host.hostWidget(), [&doc, &host] { exportMyDuty(doc, *host.hostWidget()); });
}

namespace Testing {
// The handler stays for the rest of the process, so a test that sets one passes an empty function
// afterwards to get the dialog back.
void setImportFormHandler(std::function<bool(TIcsImportForm &)> handler) { importFormHandler() = std::move(handler); }
} // namespace Testing

} // namespace Tarnwick
