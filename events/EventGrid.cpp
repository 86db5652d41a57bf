#include "events/EventGrid.h"

#include <QPointer>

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

} // namespace Tarnwick
