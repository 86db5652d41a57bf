#pragma once
// Menu items as the three programs build them: found by object name (tests
// and the access-key check look them up so), the caption with its access key,
// and the keys shown beside it.
#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QString>

namespace Gui {

// An item at the end of `menu`; whoever provides the command connects it.
QAction *addMenuAction(QMenu *menu, const char *objectName, const QString &caption,
                       const QList<QKeySequence> &shortcuts = {});

// An item whose command is `slot` of `receiver`.
template <typename Receiver, typename Slot>
QAction *addMenuAction(QMenu *menu, const char *objectName, const QString &caption, Receiver *receiver, Slot slot,
                       const QList<QKeySequence> &shortcuts = {})
{
    QAction *action = addMenuAction(menu, objectName, caption, shortcuts);
    QObject::connect(action, &QAction::triggered, receiver, slot);
    return action;
}

// One text for the status bar and the tool tip of `action`; returns it.
QAction *setActionHint(QAction *action, const QString &hint);

} // namespace Gui
