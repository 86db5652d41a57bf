#pragma once
// The standard prompts of the three programs, in one place, so that tests can
// answer them without a modal window: queue the answers (or file names, or
// typed texts) first, then run the command. Once a test has switched on
// unattended mode, a prompt with nothing queued takes its preselected answer
// instead of blocking. Every prompt shown is recorded.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QInputDialog;
class QMessageBox;
class QMenu;
class QPoint;
class QWidget;

namespace Gui::Dialogs {

enum class Answer { Ok, Yes, No, Cancel };

struct Shown {
    QString title;
    QString text;
};

// Message box with OK, centred on the screen.
void information(QWidget *parent, const QString &title, const QString &text);
// Yes/No question; `defaultYes` picks the preselected button.
bool confirm(QWidget *parent, const QString &title, const QString &text, bool defaultYes);
// Information box with OK (preselected) and Cancel, e.g. between the two
// sides of a two-sided print job; true for OK.
bool okCancel(QWidget *parent, const QString &title, const QString &text);
// Yes/No/Cancel question (e.g. "Save changes?"). With labels, the three
// buttons read those texts instead ("&Retry", "Save &As...", "&Quit").
Answer confirmCancel(QWidget *parent, const QString &title, const QString &text,
                     Answer preselected = Answer::Yes, const QStringList &labels = {});

// Save/Discard/Cancel question about unsaved changes, Save preselected and
// Escape as Cancel: Yes for Save, No for Discard, Cancel.
Answer saveDiscardCancel(QWidget *parent, const QString &title, const QString &text);

// File and folder choices; an empty result means cancelled.
QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
// The save dialog asks before overwriting unless `askOverwrite` is false.
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     bool askOverwrite = true);
QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);
// A file dialog set up the way a command asks for it: title, starting folder
// and name (`start` may be a folder or a file), filter ("Text (*.txt);;All
// (*)"), which filter is selected, and the extension added to a typed name
// without one. The file need not exist; overwrite questions are the caller's.
struct FileDialogSetup {
    QString title;
    QString start;
    QString filter;
    int selectedFilter = 0;
    QString defaultSuffix;
    bool save = false;
};
QString chooseFile(QWidget *parent, const FileDialogSetup &setup);

// Input box; `ok` false when cancelled.
QString inputText(QWidget *parent, const QString &caption, const QString &prompt,
                  const QString &initial, bool *ok);

// A choice from a list (a drop-down, the first item preselected); the
// index chosen, or -1 when cancelled. Tests answer with queueText naming the
// item's text.
int chooseItem(QWidget *parent, const QString &caption, const QString &prompt, const QStringList &items);

// A context menu popped up at a screen position (not shown when unattended).
void popupMenu(QMenu *menu, const QPoint &globalPos);

namespace Testing {
// The box `information` shows, built but not shown.
std::unique_ptr<QMessageBox> informationBox(QWidget *parent, const QString &title, const QString &text);
// The box `inputText` shows, built but not shown.
std::unique_ptr<QInputDialog> inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                       const QString &initial);
// Unanswered prompts take their preselected answer and menus stay closed;
// test programs switch this on before any test runs.
void setUnattended(bool on);
bool isUnattended();
void queueAnswer(Answer answer);
void queueFileName(const QString &fileName); // "" answers as Cancel
void queueText(const QString &text, bool ok = true);
const QList<Shown> &shown();
// The set-up of the last chooseFile dialog (answered from queueFileName).
const FileDialogSetup &lastFileDialog();
void clear(); // forget queued answers and shown prompts
} // namespace Testing

} // namespace Gui::Dialogs
