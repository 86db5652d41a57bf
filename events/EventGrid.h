#pragma once
// The messages window's data grid.
#include <QPointer>
#include <QTableView>

namespace Tarnwick {

// The data grid: a table view whose open cell editor can be posted or cancelled.
class TEventGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    using QTableView::edit;
    bool editorOpen() const { return state() == EditingState; }
    void postEditor();   // the typed value goes to the store, the editor closes
    void cancelEditor(); // the editor closes, the value stays as it was

    void reset() override;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    static bool hasFocusIn(const QWidget *editor);
    void released(QWidget *editor, bool hadFocus);

    QPointer<QWidget> m_openEditor;
    // An editor whose value re-sorted the store: the rebuilt table let go of
    // it while its delegate was still posting it, and will ask to close it.
    QPointer<QWidget> m_releasedEditor;
    bool m_releasedHadFocus = false;
};

} // namespace Tarnwick
