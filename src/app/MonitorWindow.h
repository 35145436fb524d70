#pragma once

#include "app/ControlViews.h"
#include "app/TrayIcon.h"
#include "app/TrayNotices.h"
#include "monitor/TForm1.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace varnok {

// The monitor window on screen: a fixed-size window holding a widget for
// every visible control of the form, and the tray icon. It only mirrors the
// form and forwards the operator's actions.
class MonitorWindow : public QWidget {
public:
    explicit MonitorWindow(TForm1& form);
    ~MonitorWindow() override;

    // Runs the show handler, whose notice comes first, then shows the
    // window, or, minimized, keeps it in the notification area (minimised
    // where there is none).
    void showFirstTime(bool minimized = false);
    // An event of the event hook: while hidden in the notification area, a
    // change that starts a recording is told there.
    void eventHappened(const std::vector<std::string>& event);

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void restoreFromTray();

    TForm1& form_;
    std::vector<ControlView> views_;
    std::unique_ptr<TrayIcon> tray_;
    TrayNotices notices_;
    QElapsedTimer sinceStart_;
    QTimer toolTipRefresh_;
};

}  // namespace varnok
