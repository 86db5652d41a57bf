/*
 * Puts up the programs' modal prompts, or answers them from queues so that no window opens. A
 * prompt first takes the front entry of its queue: answers for message boxes, file names for file
 * and folder choices, texts for input and list choices. With nothing queued it gives a fixed reply
 * in unattended mode, and only otherwise builds and runs a real dialog. Message, input and list
 * prompts are recorded on all of these paths; file choices are not, though chooseFile keeps its
 * set-up. The state is global and unlocked, so queue entries must be pushed in the order the
 * prompts will come.
 */
#include "gui/Dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

namespace Gui::Dialogs {
namespace {
std::deque<Answer> g_answers;
std::deque<QString> g_fileNames;
// The bool is whether the prompt counts as accepted: inputText hands it on through `ok`, and
// chooseItem returns -1 when it is false.
std::deque<std::pair<QString, bool>> g_texts;
QList<Shown> g_shown;
FileDialogSetup g_lastFileDialog;

bool g_unattended = false;

bool unattended() { return g_unattended; }

// An empty optional means nothing was queued, which differs from a queued empty value: a queued ""
// still answers a file prompt, as a cancel, and no dialog opens.
template <typename T>
std::optional<T> take(std::deque<T> &queue)
{
    if (queue.empty())
        return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

void centre(QWidget *box)
{
    // The size must be settled first, as the position is worked out from it. On a free area 1920
    // wide starting at 0, a box 400 wide goes to x = 959 - 199 = 760.
    box->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        box->move(area.center() - box->rect().center());
    }
}

// Title bars draw their text in a font of their own, often bold and larger
// than the box's, and keep room for the window menu and three buttons.
constexpr double TitleFontScale = 1.25;
constexpr int TitleBarAllowance = 150;

// The width a window needs for its whole title in the title bar (at most
// most of the screen).
int titleBarWidth(const QWidget *window, const QString &title)
{
    QFont titleFont = window->font();
    titleFont.setBold(true);
    // A font set in pixels reports a point size of -1, so it is scaled by its pixel size instead.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * TitleFontScale);
    else
        titleFont.setPixelSize(int(titleFont.pixelSize() * TitleFontScale));
    // A title that measures 200 pixels in the enlarged bold font asks for 350. On a screen with
    // 1920 pixels available the result is capped at 1728.
    int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title) + TitleBarAllowance;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        titleWidth = std::min(titleWidth, screen->availableGeometry().width() * 9 / 10);
    return titleWidth;
}

std::unique_ptr<QMessageBox> makeBox(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton preselected,
                                     QMessageBox::Icon icon)
{
    auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
    box->setDefaultButton(preselected);
    // A box sized to a short text would cut its title in the middle
    // ("Tarnwick - the Fir...ndar"); it is made as wide as the title needs.
    const int titleWidth = titleBarWidth(box.get(), title);
    // A message box takes its size from its layout, so the width is forced from inside: a spacer
    // of no height in a new last row, spanning all columns. The layout owns the spacer. It has to
    // be in place before the box is centred, or the position would be worked out for the narrower
    // box.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    centre(box.get());
    return box;
}

Answer ask(QWidget *parent, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
           QMessageBox::StandardButton preselected, QMessageBox::Icon icon, const QStringList &labels = {})
{
    // Recorded before the box runs, so the entry is already there while the box is open. Callers
    // that answer without a box append their own entry, which keeps it to one per prompt.
    g_shown.append({title, text});
    const auto box = makeBox(parent, title, text, buttons, preselected, icon);
    const QMessageBox::StandardButton order[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    // Labels go by position to Yes, No and Cancel. A button the box lacks is passed over, and
    // labels past the third are ignored.
    for (qsizetype i = 0; i < labels.size() && i < 3; ++i)
        if (QAbstractButton *button = box->button(order[i]))
            button->setText(labels[i]);
    // Save and Discard fold into Yes and No, so callers handle one set of answers; anything not
    // listed, the OK button included, comes back as Ok.
    switch (box->exec()) {
    case QMessageBox::Yes:
    case QMessageBox::Save:
        return Answer::Yes;
    case QMessageBox::No:
    case QMessageBox::Discard:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return Answer::Ok;
    }
}
} // namespace

void information(QWidget *parent, const QString &title, const QString &text)
{
    // The queue is asked first, so even this plain message uses up one queued answer, whatever its
    // value. With a single Yes queued for a later confirm, an information shown before it would
    // take that Yes.
    if (take(g_answers) || unattended()) {
        g_shown.append({title, text});
        return;
    }
    ask(parent, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information);
}

bool confirm(QWidget *parent, const QString &title, const QString &text, bool defaultYes)
{
    if (auto a = take(g_answers)) {
        g_shown.append({title, text});
        // Ok counts as agreement as well as Yes; No and Cancel both give false.
        return *a == Answer::Yes || *a == Answer::Ok;
    }
    if (unattended()) {
        g_shown.append({title, text});
        return defaultYes;
    }
    return ask(parent, title, text, QMessageBox::Yes | QMessageBox::No,
               defaultYes ? QMessageBox::Yes : QMessageBox::No, QMessageBox::Question)
        == Answer::Yes;
}

bool okCancel(QWidget *parent, const QString &title, const QString &text)
{
    if (auto a = take(g_answers)) {
        g_shown.append({title, text});
        // Yes is accepted like Ok, the mirror of confirm.
        return *a == Answer::Ok || *a == Answer::Yes;
    }
    if (unattended()) {
        g_shown.append({title, text});
        return true;
    }
    return ask(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
               QMessageBox::Information)
        == Answer::Ok;
}

Answer confirmCancel(QWidget *parent, const QString &title, const QString &text, Answer preselected,
                     const QStringList &labels)
{
    if (auto a = take(g_answers)) {
        g_shown.append({title, text});
        // Passed on unchanged, so a queued Ok reaches the caller although the real box has no such
        // button.
        return *a;
    }
    if (unattended()) {
        g_shown.append({title, text});
        return preselected;
    }
    // Ok has no button of its own here and preselects Yes.
    const auto button = preselected == Answer::No ? QMessageBox::No
        : preselected == Answer::Cancel           ? QMessageBox::Cancel
                                                  : QMessageBox::Yes;
    return ask(parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, button,
               QMessageBox::Question, labels);
}

Answer saveDiscardCancel(QWidget *parent, const QString &title, const QString &text)
{
    if (auto a = take(g_answers)) {
        g_shown.append({title, text});
        return *a;
    }
    if (unattended()) {
        g_shown.append({title, text});
        // Matches the real box, where Save is preselected: an unattended run takes the saving
        // path.
        return Answer::Yes;
    }
    return ask(parent, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
               QMessageBox::Save, QMessageBox::Warning);
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    // The file and folder prompts share this one queue, so names must be queued in the order the
    // dialogs come up, whichever kind they are.
    if (auto f = take(g_fileNames))
        return *f;
    if (unattended())
        return QString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     bool askOverwrite)
{
    if (auto f = take(g_fileNames))
        return *f;
    if (unattended())
        return QString();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                        askOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (auto f = take(g_fileNames))
        return *f;
    if (unattended())
        return QString();
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString chooseFile(QWidget *parent, const FileDialogSetup &setup)
{
    // Kept before any answer is taken, so a test can check the set-up even though no dialog was
    // built.
    g_lastFileDialog = setup;
    if (auto f = take(g_fileNames))
        return *f;
    if (unattended())
        return QString();
    QFileDialog dialog(parent, setup.title, setup.start, setup.filter);
    dialog.setAcceptMode(setup.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Lets a name be typed that does not exist yet, when opening as well as when saving.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix(setup.defaultSuffix);
    const QStringList filters = setup.filter.split(QStringLiteral(";;"));
    // The index counts from 0 in the filter split at ";;": with "Text (*.txt);;All (*)", 1 selects
    // "All (*)". An index out of range leaves the dialog's own choice.
    if (setup.selectedFilter >= 0 && setup.selectedFilter < filters.size())
        dialog.selectNameFilter(filters[setup.selectedFilter]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString inputText(QWidget *parent, const QString &caption, const QString &prompt, const QString &initial, bool *ok)
{
    if (auto t = take(g_texts)) {
        g_shown.append({caption, prompt});
        if (ok)
            *ok = t->second;
        return t->first;
    }
    if (unattended()) {
        g_shown.append({caption, prompt});
        if (ok)
            *ok = false;
        // The initial text comes back here, while a cancelled dialog returns an empty string; in
        // both cases `ok` is false, and that is what tells a caller nothing was entered.
        return initial;
    }
    const auto dialog = Testing::inputBox(parent, caption, prompt, initial);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog->textValue() : QString();
}

int chooseItem(QWidget *parent, const QString &caption, const QString &prompt, const QStringList &items)
{
    if (auto t = take(g_texts)) {
        g_shown.append({caption, prompt});
        // A queued text that is not among the items gives -1, the same as a cancel. Where items
        // repeat, the index of the first match is returned, here and for the real dialog.
        return t->second ? int(items.indexOf(t->first)) : -1;
    }
    if (unattended()) {
        g_shown.append({caption, prompt});
        return -1;
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, caption, prompt, items, 0, false, &ok);
    return ok ? int(items.indexOf(chosen)) : -1;
}

void popupMenu(QMenu *menu, const QPoint &globalPos)
{
    if (unattended())
        return;
    // Returns at once without waiting for a choice, so the menu must outlive this call.
    menu->popup(globalPos);
}

namespace Testing {
std::unique_ptr<QMessageBox> informationBox(QWidget *parent, const QString &title, const QString &text)
{
    return makeBox(parent, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information);
}
// Also builds the dialog inputText runs, so a test that measures this box measures the real one.
// The caller owns it even when a parent is given.
std::unique_ptr<QInputDialog> inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                       const QString &initial)
{
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(caption);
    dialog->setLabelText(prompt);
    dialog->setTextValue(initial);
    dialog->setInputMode(QInputDialog::TextInput);
    // A short prompt makes a narrow box, whose title bar would cut the
    // title ("Export...lendar"). The box sizes itself to its layout, made
    // when its size is first asked for, so the width goes there.
    (void)dialog->minimumSizeHint();
    const int titleWidth = titleBarWidth(dialog.get(), caption);
    if (QLayout *layout = dialog->layout())
        layout->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    else
        dialog->setMinimumWidth(titleWidth);
    return dialog;
}
void setUnattended(bool on) { g_unattended = on; }
bool isUnattended() { return g_unattended; }
void queueAnswer(Answer answer) { g_answers.push_back(answer); }
void queueFileName(const QString &fileName) { g_fileNames.push_back(fileName); }
void queueText(const QString &text, bool ok) { g_texts.emplace_back(text, ok); }
// A reference to the live list: later prompts add to it and clear empties it, so copy it to keep a
// snapshot.
const QList<Shown> &shown() { return g_shown; }
const FileDialogSetup &lastFileDialog() { return g_lastFileDialog; }
// Unattended mode stays as it was, so calling this between tests does not bring real dialogs back.
void clear()
{
    g_answers.clear();
    g_fileNames.clear();
    g_texts.clear();
    g_shown.clear();
    g_lastFileDialog = {};
}
} // namespace Testing

} // namespace Gui::Dialogs
