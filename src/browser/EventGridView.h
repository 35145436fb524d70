#pragma once

#include <QListView>

#include <functional>

namespace varnok {

// The day's events as a grid of thumbnails, arrows moving between them; the
// Delete key asks to delete the current one (`deleteAsked`). Lives on the
// window's thread.
class EventGridView : public QListView {
public:
    explicit EventGridView(QWidget* parent = nullptr);

    std::function<void()> deleteAsked;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace varnok
