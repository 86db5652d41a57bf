#pragma once
// Settings > My Duty...: the member's own plan over the rotation (name,
// platoon, shift length, work period, Kelly rule) and the table of their
// trades, leave, overtime, holdovers and Kelly moves. The window edits a
// copy of the document's plan; OK checks it and hands it to the document,
// Cancel, Esc and closing leave the plan as it was.
#include "calendar/MyDutyModel.h"
#include "events/CalendarDocument.h"
#include "events/EventGrid.h"

#include <QDialog>
#include <QPersistentModelIndex>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Tarnwick {
using namespace Core;

class TMyDutyForm : public QDialog {
    Q_OBJECT
public:
    explicit TMyDutyForm(CalendarDocument *document, QWidget *parent = nullptr);

    // The document's plan (or, without one, the plan a member starts from)
    // in the controls, then the window shown and activated, not blocking.
    void showPlan();

    // The plan the controls hold, over the plan it was opened on (fields this
    // version does not know are kept). The problems of typed fields and cells
    // go to `problems`, one line each, naming the field or row.
    MemberPlan editedPlan(QStringList *problems) const;

    // Controls (object names as the members).
    QLineEdit *eName;
    QComboBox *cbPlatoon;
    QDoubleSpinBox *seShiftHours;
    QSpinBox *seWorkDays;
    QLineEdit *eWorkStart;
    QCheckBox *cbKelly;
    QSpinBox *seKellyEvery;
    QLineEdit *eKellyFirst;
    TEventGrid *dgChanges;
    TDutyChangeModel *changes;
    QPushButton *bInsert, *bDelete, *bOK, *bCancel;
    // Why the plan file could not be read, above the fields; hidden when it was.
    QLabel *lPlanError;

    // Insert: a row on the calendar's current date, its date being edited;
    // Delete: the current row goes.
    void insertRow();
    void deleteRow();

    void accept() override; // OK: checked, then kept by the document

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void load(const MemberPlan &plan);
    void syncKelly();
    void say(const QString &text);

    CalendarDocument *m_doc;
    MemberPlan m_opened; // as opened: what the controls do not show is kept from it
    // A row inserted whose editor has not yet been left: Esc there takes it
    // away again, as Insert by mistake is undone in the messages window.
    QPersistentModelIndex m_inserted;
};

} // namespace Tarnwick
