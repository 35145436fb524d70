/*
 * Implements the Dialogs interface with Qt's message boxes and folder chooser.
 */
#pragma once

#include "controls/Dialogs.h"

#include <QMessageBox>
#include <QPointer>

namespace varnok {

class QtDialogs : public Dialogs {
public:
    void messageBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
    // Does not wait; a further notice replaces the text of an open box.
    void noticeBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
    std::string chooseFolder(std::string_view title, std::string_view startFolder) override;

private:
    QPointer<QMessageBox> notice_;  // the notice box while it is open
};

}  // namespace varnok
