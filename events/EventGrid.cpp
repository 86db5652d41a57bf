#include "events/EventGrid.h"

#include <QApplication>

namespace Tarnwick {

void TEventGrid::postEditor()
{
    if (!editorOpen())
        return;
    QPointer<QWidget> editor = indexWidget(currentIndex());
    if (!editor)
        return;
    commitData(editor);
    // The store re-sorts on a change and the table is rebuilt, which may
    // have taken the editor away already.
    if (editor && editorOpen() && indexWidget(currentIndex()) == editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TEventGrid::cancelEditor()
{
    if (!editorOpen())
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool TEventGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && state() == EditingState)
        m_openEditor = indexWidget(index);
    return opened;
}

void TEventGrid::reset()
{
    // A posted value can move its record or take it out of the filter: the
    // table is rebuilt while the editor's delegate is still posting, and the
    // editor goes with the old rows.
    QPointer<QWidget> editor = m_openEditor;
    const bool hadFocus = editor && hasFocusIn(editor);
    QTableView::reset();
    if (editor && editor->isHidden())
        released(editor, hadFocus);
}

void TEventGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The record moved while its value was posted: the grid followed it to
    // its new row and closed the editor then (or the rebuild let go of it),
    // and now the editor's delegate asks again. Only the keys go back to the
    // grid, as when an editor closes.
    if (editor && editor == m_releasedEditor && editor->isHidden()) {
        const bool hadFocus = m_releasedHadFocus;
        m_releasedEditor = nullptr;
        m_releasedHadFocus = false;
        if (hadFocus)
            setFocus();
        return;
    }
    const bool hadFocus = editor && hasFocusIn(editor);
    QTableView::closeEditor(editor, hint);
    if (editor && editor->isHidden())
        released(editor, hadFocus);
}

bool TEventGrid::hasFocusIn(const QWidget *editor)
{
    return editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget());
}

void TEventGrid::released(QWidget *editor, bool hadFocus)
{
    if (m_openEditor == editor)
        m_openEditor = nullptr;
    m_releasedEditor = editor;
    m_releasedHadFocus = hadFocus;
}

} // namespace Tarnwick
