#pragma once
// The calendar document and the main window on it, made the way main() makes
// them: data folder and files first, then the window. The document outlives
// the window.
#include "calendar/CalendarDocument.h"
#include "calendar/Main.h"

#include <memory>

namespace CalendarTest {
struct DocumentHolder {
    std::unique_ptr<Tarnwick::CalendarDocument> document;
};
} // namespace CalendarTest

class TestMainForm : private CalendarTest::DocumentHolder, public Tarnwick::TMainForm {
public:
    TestMainForm(const StartupOptions &options, const QString &programPath)
        : CalendarTest::DocumentHolder{located(options, programPath)}, Tarnwick::TMainForm(document.get())
    {
    }

private:
    static std::unique_ptr<Tarnwick::CalendarDocument> located(const StartupOptions &options,
                                                                const QString &programPath)
    {
        auto d = std::make_unique<Tarnwick::CalendarDocument>(options);
        d->locate(programPath, StandardDataFolderCandidates());
        return d;
    }
};
