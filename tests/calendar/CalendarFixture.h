#pragma once
// The calendar document and the main window on it, made the way main() makes
// them: data folder and files first, then the window. The document outlives
// the window. (ProgramFixture.h has the whole program.)
#include "calendar/Main.h"
#include "events/CalendarDocument.h"

#include <memory>

namespace CalendarTest {
struct DocumentHolder {
    std::unique_ptr<Tarnwick::CalendarDocument> document;
};
} // namespace CalendarTest

class TestMainForm : private CalendarTest::DocumentHolder, public Tarnwick::TMainForm {
public:
    TestMainForm(const Core::StartupOptions &options, const QString &programPath)
        : CalendarTest::DocumentHolder{Tarnwick::CalendarDocument::located(options, programPath,
                                                                            Core::StandardDataFolderCandidates())},
          Tarnwick::TMainForm(document.get())
    {
    }
};
