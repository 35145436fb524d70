#pragma once

#include "controls/Dialogs.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

namespace varnok {

// Boxes and the folder browser as Qt widgets, on the window's thread.
class QtDialogs : public Dialogs {
public:
    void messageBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
    void noticeBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
    std::string chooseFolder(std::string_view title, std::string_view startFolder) override;
    void desktopNotice(std::string_view title, std::string_view text) override;

    // For a program that ends: every box and dialog open is closed, its
    // nested event loop ended, and none opens any more.
    void closeAll();

    // Shows a desktop notice; unset, they go nowhere.
    std::function<void(const QString& title, const QString& text)> showDesktopNotice;

private:
    QPointer<QMessageBox> notice_;  // the notice box while it is open
    bool closed_ = false;
};

}  // namespace varnok
