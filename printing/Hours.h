#pragma once
// Reports > Hours...: the member's hours per work period over a range, a bar
// per period against its overtime threshold, and the trade balance per
// colleague; Save as CSV, Print and Print Preview. The window only shows the
// document's plan (MemberDuty) and follows its changes; the numbers, the
// CSV and the pages come from core/MemberPlan and printing/HoursReport, the
// same that `tarnwick --hours` writes.
#include "events/CalendarDocument.h"
#include "printing/HoursReport.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Tarnwick {
using namespace Core;

class TPrintCommands;

class THoursForm : public QDialog {
    Q_OBJECT
public:
    THoursForm(CalendarDocument &doc, TPrintCommands &print, QWidget *parent = nullptr);

    QLineEdit *eFrom, *eTo;
    QLabel *lblProblem; // the plan that is missing, a range not understood
    QLabel *lblSubtitle;
    QTableWidget *tblHours;   // one row per work period, the bar in its last column
    QTableWidget *tblBalance; // one row per colleague
    QPushButton *bSaveCsv, *bPrint, *bPreview, *bClose;

    // The menu item: the window on the document's plan (the year of the
    // current date at its first opening), or the message that there is no
    // plan yet.
    void MReportsHoursClick();
    void bSaveCsvClick();
    void bPrintClick();
    void bPreviewClick();

    // What the table, the bars and the balance show now.
    const HoursReport &report() const { return m_report; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The range boxes, read when one is left or Return is pressed; a range
    // not understood keeps the rows shown and says why.
    void takeRange();
    void refresh();
    void showReport();
    // The first opening's size: the columns, a readable bar and a year of rows.
    void fitToContents();
    int minimumBarWidth() const;
    void fitBarColumn();
    bool hasPlan() const { return !m_doc.memberDuty().isEmpty(); }

    CalendarDocument &m_doc;
    TPrintCommands &m_print;
    HoursRange m_range;
    bool m_sized = false;
    HoursReport m_report;
};

} // namespace Tarnwick
