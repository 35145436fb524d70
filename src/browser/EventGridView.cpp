#include "browser/EventGridView.h"

#include "browser/EventGridModel.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace varnok {
namespace {

// Every tile the same size, told without reading the tile: the view lays
// out all tiles, and reading one would ask for its thumbnail.
class FixedTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        constexpr int kMargin = 8;
        constexpr int kTextLines = 3;
        return {kThumbnailSize.width() + 2 * kMargin,
                kThumbnailSize.height() + kTextLines * fontMetrics().lineSpacing() + 2 * kMargin};
    }

private:
    QFontMetrics fontMetrics() const
    {
        return static_cast<const QWidget*>(parent())->fontMetrics();
    }
};

}  // namespace

EventGridView::EventGridView(QWidget* parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setWordWrap(true);
    setSpacing(4);
    setIconSize(kThumbnailSize);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new FixedTileDelegate(this));
}

void EventGridView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && currentIndex().isValid() && deleteAsked) {
        deleteAsked();
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace varnok
