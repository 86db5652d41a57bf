#pragma once
// File > Import iCalendar... and Export iCalendar...: the small window that
// shows what a file holds and asks for the range and priority, and the two
// commands. The work is done by events/IcsImport and events/IcsExport, the
// same functions `tarnwick --import-ics` and `--export-ics` call; Reports >
// Export My Duty... asks as the export does and runs the job of
// `--export-ics --my-duty` (events/MyDutyExport).
#include "core/DayNumbers.h"
#include "events/CalendarDocument.h"
#include "events/IcsImport.h"
#include "events/MainHost.h"

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Tarnwick {
using namespace Core;

class TIcsImportForm : public QDialog {
    Q_OBJECT
public:
    TIcsImportForm(const QString &fileName, const Ics::Contents &contents, StDate today, QWidget *parent = nullptr);

    QLabel *lblFile, *lblCalendar, *lblEvents, *lblDates;
    QLineEdit *eFromDate, *eToDate, *ePriority;
    // The zone whose clock timed events are shown on: the system's until changed.
    QComboBox *cbZone;

    // The range, priority and zone chosen; false (with a message shown) when
    // a date is not understood, lies outside the calendar's years or runs
    // backwards.
    bool readChoices(StDate &from, StDate &to, QString &priority, QTimeZone &zone);

    void accept() override;
};

// Enables File > Import iCalendar... and Export iCalendar... of the main
// window on the document. The host's postEdits is called first: text still
// in a cell editor of the messages window goes to the store, so the import
// sees it and the export writes it.
void AttachIcsCommands(CalendarDocument &doc, MainWindowHost &host, QAction *importAction, QAction *exportAction);

// Enables Reports > Export My Duty... on the document: the member's working
// days over a range asked for, written as tarnwick --export-ics --my-duty
// writes them.
void AttachMyDutyExport(CalendarDocument &doc, MainWindowHost &host, QAction *action);

namespace Testing {
using namespace Core;
// Runs instead of the import window's exec(): fill the boxes, return true for OK.
void setImportFormHandler(std::function<bool(TIcsImportForm &)> handler);
} // namespace Testing

} // namespace Tarnwick
