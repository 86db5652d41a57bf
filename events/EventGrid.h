#pragma once
// The messages window's data grid.
#include <QTableView>

namespace Tarnwick {

// The data grid: a table view whose open cell editor can be posted or cancelled.
class TEventGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    bool editorOpen() const { return state() == EditingState; }
    void postEditor();   // the typed value goes to the store, the editor closes
    void cancelEditor(); // the editor closes, the value stays as it was
};

} // namespace Tarnwick
