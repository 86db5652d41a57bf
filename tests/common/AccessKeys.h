#pragma once
// Access keys (Alt+letter, the underlined letter of a caption) as a user meets
// them: within one open menu, and within one window (its menu bar titles, its
// buttons, labels with a buddy, group boxes, tabs and Alt+letter shortcuts),
// two visible, enabled items with the same letter mean one of them cannot be
// reached by its key, and a menu item without one cannot be reached at all.
// Pages of a tab bar are checked one at a time, since only one is visible.
#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace AccessKeys {

// The letter Alt+ takes to `caption` ("Save &As..." -> "A"), empty for none.
inline QString letterOf(const QString &caption)
{
    const QKeySequence key = QKeySequence::mnemonic(caption);
    if (key.isEmpty())
        return {};
    return QKeySequence(key[0].key()).toString().toUpper();
}

inline QString plain(QString caption) { return caption.remove(QLatin1Char('&')); }

// Every clash among one menu's items (`actions`), and every item without an
// access key; `path` names the menu.
inline QStringList itemClashes(const QList<QAction *> &actions, const QString &path)
{
    QStringList clashes;
    QMap<QString, QString> taken;
    for (QAction *a : actions) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
            continue;
        const QString letter = letterOf(a->text());
        if (letter.isEmpty()) {
            clashes << QStringLiteral("%1: \"%2\" has no access key").arg(path, plain(a->text()));
            continue;
        }
        if (taken.contains(letter))
            clashes << QStringLiteral("%1: \"%2\" and \"%3\" share %4").arg(path, taken[letter], plain(a->text()), letter);
        else
            taken.insert(letter, plain(a->text()));
    }
    return clashes;
}

// Every clash in `menu` and, recursively, in its submenus; `path` names it.
inline QStringList menuClashes(const QMenu *menu, const QString &path)
{
    QStringList clashes = itemClashes(menu->actions(), path);
    for (QAction *a : menu->actions()) {
        if (a->menu() && a->isVisible())
            clashes += menuClashes(a->menu(), path + QStringLiteral(" > ") + plain(a->text()));
    }
    return clashes;
}

// The menus of a window's menu bar, each on its own.
inline QStringList menuBarClashes(const QMenuBar *bar)
{
    QStringList clashes;
    for (QAction *a : bar->actions()) {
        if (a->menu() && a->isVisible())
            clashes += menuClashes(a->menu(), plain(a->text()));
    }
    return clashes;
}

namespace Detail {

inline QStringList controlClashes(QWidget *window)
{
    QStringList clashes;
    QMap<QString, QString> taken;
    QMap<QString, const QObject *> owners;
    // A second way to one control (a shortcut beside its caption's key) is no clash.
    auto add = [&](const QString &letter, const QString &what, const QObject *owner = nullptr) {
        if (letter.isEmpty())
            return;
        if (!taken.contains(letter)) {
            taken.insert(letter, what);
            owners.insert(letter, owner);
        } else if (!owner || owners.value(letter) != owner) {
            clashes << QStringLiteral("%1: %2 and %3 share %4").arg(window->objectName(), taken[letter], what, letter);
        }
    };
    auto shown = [window](const QWidget *w) { return w == window || (w->isVisibleTo(window) && w->isEnabled()); };
    auto named = [](const QWidget *w, const QString &caption) {
        return QStringLiteral("%1 \"%2\"").arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                           : w->objectName(),
                                               plain(caption));
    };
    // Only the window's own controls: a child window (a dialog) is a window of its own.
    auto own = [window](const QWidget *w) { return w->window() == window; };
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        if (!own(bar) || !shown(bar))
            continue;
        for (QAction *a : bar->actions()) {
            if (a->isVisible() && a->isEnabled())
                add(letterOf(a->text()), QStringLiteral("menu \"%1\"").arg(plain(a->text())));
        }
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (own(b) && shown(b))
            add(letterOf(b->text()), named(b, b->text()), b);
    }
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (own(l) && shown(l) && l->buddy() && l->textFormat() != Qt::RichText)
            add(letterOf(l->text()), named(l, l->text()));
    }
    for (QGroupBox *g : window->findChildren<QGroupBox *>()) {
        if (own(g) && shown(g))
            add(letterOf(g->title()), named(g, g->title()));
    }
    for (QTabBar *t : window->findChildren<QTabBar *>()) {
        if (!own(t) || !shown(t))
            continue;
        for (int i = 0; i < t->count(); ++i) {
            if (t->isTabEnabled(i) && t->isTabVisible(i))
                add(letterOf(t->tabText(i)), named(t, t->tabText(i)));
        }
    }
    for (QShortcut *s : window->findChildren<QShortcut *>()) {
        auto *parent = qobject_cast<QWidget *>(s->parent());
        if (!s->isEnabled() || !parent || !own(parent) || !shown(parent))
            continue;
        for (const QKeySequence &key : s->keys()) {
            if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier && key[0].key() >= Qt::Key_A
                && key[0].key() <= Qt::Key_Z)
                add(QKeySequence(key[0].key()).toString(), QStringLiteral("shortcut of ") + named(parent, QString()),
                    parent);
        }
    }
    return clashes;
}

} // namespace Detail

// The window's controls, once for every page of each of its tab bars (a tab
// widget's or one that swaps the controls itself); the pages shown are
// restored.
inline QStringList windowClashes(QWidget *window)
{
    QStringList clashes = Detail::controlClashes(window);
    for (QTabBar *tabs : window->findChildren<QTabBar *>()) {
        if (tabs->window() != window || !tabs->isVisibleTo(window))
            continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            for (const QString &c : Detail::controlClashes(window))
                clashes << QStringLiteral("%1 (tab \"%2\")").arg(c, plain(tabs->tabText(i)));
        }
        tabs->setCurrentIndex(current);
    }
    clashes.removeDuplicates();
    // Every menu the window owns (the menu bar's, submenus and context menus
    // alike), and the context menus made of a control's own actions.
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        const QString path = menu->title().isEmpty() ? menu->objectName() : plain(menu->title());
        clashes += itemClashes(menu->actions(), window->objectName() + QStringLiteral(" menu ") + path);
    }
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->contextMenuPolicy() == Qt::ActionsContextMenu)
            clashes += itemClashes(w->actions(), window->objectName() + QStringLiteral(" context menu of ") + w->objectName());
    }
    return clashes;
}

} // namespace AccessKeys
