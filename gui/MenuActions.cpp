/*
 * Appends named items to a menu and sets action hints; both functions return the action for
 * further set-up.
 */
#include "gui/MenuActions.h"

namespace Gui {

QAction *addMenuAction(QMenu *menu, const char *objectName, const QString &caption,
                       const QList<QKeySequence> &shortcuts)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(objectName));
    // With an empty list the action's shortcuts stay untouched.
    if (!shortcuts.isEmpty())
        action->setShortcuts(shortcuts);
    return action;
}

QAction *setActionHint(QAction *action, const QString &hint)
{
    action->setStatusTip(hint);
    action->setToolTip(hint);
    return action;
}

} // namespace Gui
