#pragma once

#include <QListView>

namespace tavenor::search {

// The list of search results. A screen reader hears a result when the reader
// moves to it in the list, not each time typing in the search field fills
// the list anew and puts its first result current.
class ResultList final : public QListView {
public:
    using QListView::QListView;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        if (hasFocus())
            QListView::currentChanged(current, previous); // tells assistive technology
        else
            QAbstractItemView::currentChanged(current, previous);
    }
};

} // namespace tavenor::search
