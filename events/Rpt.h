#pragma once
// The repeat window: copies one event (a bookmark of the messages window's
// record) to further dates by the rule chosen on its four tabs. It gathers
// the choices; the dates come from the repeat rules and go into the store in
// one batch, as one change through the document.
#include "events/RepeatRules.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabBar;
class QPushButton;

namespace Tarnwick {
using namespace Core;

class CalendarDocument;
using Repeat::Tab;

class TRptForm : public QDialog {
    Q_OBJECT
public:
    explicit TRptForm(QWidget *parent = nullptr);

    // Takes the record of the document's events that source names and sets
    // the boxes up as showing the window does; show() or exec() follows.
    // Apply changes the events through the document. False when the record is gone.
    bool prepare(CalendarDocument *document, EventBookmark source, int epoch, QSize rememberedSize = {});
    // The same on a store of its own (no document: the repeats go into it).
    void prepare(EventStore *store, const EventRecord &source, int epoch, QSize rememberedSize = {});
    // The record the window works on (0 on a store of its own).
    EventBookmark sourceBookmark() const { return m_sourceBookmark; }

    Tab tab() const { return Tab(m_tabIndex); }
    void setTab(Tab tab);
    bool datesEdited() const { return m_datesEdited; }

    // Apply: false (with a message) when the boxes do not make a repeat.
    bool apply();

signals:
    // After Apply or when closed by the frame (once per prepare()): the
    // messages window refreshes, leaves Multi mode and makes the source date current.
    void repeatClosed(StDate sourceDate);
    // The user resized the window (RptFormWidth/RptFormHeight).
    void resizedByUser(QSize size);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitDateBoxes();
    void setUpControls();
    void tabChanged(int index);
    void usingChanged();
    void dateBoxLeft(QLineEdit *box);
    void remember(StDate d);
    bool byWeekday() const;
    void showSuffix();
    void finish();

    void prepareOn(const EventRecord &source, int epoch, QSize rememberedSize);
    const EventStore *events() const;

    CalendarDocument *m_doc = nullptr;
    EventStore *m_store = nullptr; // a store of its own, when there is no document
    EventBookmark m_sourceBookmark = 0;
    QString m_storeFile; // the store's file when the window was prepared
    bool m_open = false;  // prepared and not yet closed
    EventRecord m_source;
    QString m_sourceDateText;
    int m_epoch = 1975;
    int m_tabIndex = 0;
    bool m_datesEdited = false;
    int m_day = 1; // the remembered day: the labels and the ordinal list show it
    bool m_preparing = false;

    QLabel *lblRecDate, *lblRecMsg, *Label1, *Label2, *Label3, *lblEvery, *lblDayWk, *lblDate;
    QLineEdit *eFromDate, *eToDate, *eInterval;
    QTabBar *tcInterval;
    QGroupBox *rgInterval;
    QRadioButton *rbDayNumber, *rbDayOfWeek;
    QComboBox *cbCardinal, *cbRelDOW;
    QCheckBox *cbLastDOW;
    QPushButton *bApply;
};

} // namespace Tarnwick
