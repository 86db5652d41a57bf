#pragma once
// The print windows on a real calendar document, and the main window's side
// of them as a stand-in that counts what it was asked.
#include "events/CalendarDocument.h"
#include "events/MainHost.h"

#include <QWidget>

#include <functional>

namespace Tarnwick {
using namespace Core;

struct FakePrintHost : MainWindowHost {
    QWidget widget;
    bool maximized = false;
    int grid = 0;
    int hidden = 0; // times the messages window was hidden
    std::function<void()> onHideMessages;
    QWidget *hostWidget() override { return &widget; }
    bool hostMaximized() const override { return maximized; }
    int hostTransparency() const override { return 255; }
    void setHostTransparency(int) override {}
    int gridHeight() const override { return grid; }
    int screenPixelsPerInch() const override { return 96; }
    void focusGrid() override {}
    void repaintGrid() override {}
    void hideMessages() override
    {
        ++hidden;
        if (onHideMessages)
            onHideMessages();
    }
    void postEdits() override {} // no messages window here
};

// A changed copy of the document's settings or print options, handed back
// through its setter at the end of the statement: fx.job()->FromMonth = 3;
template <typename Value, const Value &(CalendarDocument::*Get)() const, void (CalendarDocument::*Set)(const Value &)>
class DocEdit {
public:
    explicit DocEdit(CalendarDocument &doc) : m_doc(doc), m_value((doc.*Get)()) {}
    DocEdit(const DocEdit &) = delete;
    ~DocEdit() { (m_doc.*Set)(m_value); }
    Value *operator->() { return &m_value; }

private:
    CalendarDocument &m_doc;
    Value m_value;
};
using SettingsEdit = DocEdit<Settings, &CalendarDocument::settings, &CalendarDocument::setSettings>;
using JobEdit = DocEdit<PrintJobSettings, &CalendarDocument::printJob, &CalendarDocument::setPrintJob>;

struct PrintDocFixture {
    CalendarDocument doc{StartupOptions{}};
    FakePrintHost host;
    SettingsEdit S() { return SettingsEdit(doc); }
    JobEdit job() { return JobEdit(doc); }
};

} // namespace Tarnwick
