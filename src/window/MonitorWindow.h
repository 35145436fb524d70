#pragma once

#include "window/ControlViews.h"
#include "window/TrayIcon.h"
#include "window/TrayNotices.h"
#include "monitor/TForm1.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace varnok {

// The monitor window on screen: a fixed-size window holding a widget for
// every visible control of the form, and the tray icon. It only mirrors the
// form and forwards the operator's actions. Closing it ends the program.
// It listens to the form's events from its making to its end.
class MonitorWindow : public QWidget, public EventListener {
public:
    // `quit` ends the program, given why; without it the window only hides.
    explicit MonitorWindow(TForm1& form, std::function<void(std::string_view why)> quit = {});
    ~MonitorWindow() override;

    // Runs the show handler, whose notice comes first, then shows the
    // window, or, minimized, keeps it in the notification area (minimised
    // where there is none).
    void showFirstTime(bool minimized = false);
    // While hidden in the notification area, a change that starts a
    // recording is told there.
    void eventHappened(const MonitorEvent& event, const EventPicture& picture) override;
    // A notice in the notification area, when there is one.
    void notify(const QString& title, const QString& text);
    void restoreFromTray();
    // The preferences, opened from the notification area's menu and with
    // Ctrl+, in the window.
    void offerPreferences(std::function<void()> open);
    // The event browser, opened from the notification area's menu and with
    // Ctrl+H (history) in the window: Ctrl+E moves to a field's end on X11.
    void offerEventBrowser(std::function<void()> open);
    // The zones to ignore, tinted over the preview; nullptr for none.
    void showZonesInPreview(const GreyPicture* zones);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // A window of the program's own, from the tray menu's `entry` and `keys`.
    void offer(const QString& entry, const QKeySequence& keys, std::function<void()> open);
    void tellFormWhetherSeen();
    // Keeps the window reachable: into a notification area that appeared,
    // out of one that went away.
    void followTray();

    TForm1& form_;
    std::function<void(std::string_view)> quit_;
    std::vector<ControlView> views_;
    PanelWidget* preview_ = nullptr;  // owned by the window
    std::unique_ptr<TrayIcon> tray_;
    TrayNotices notices_;
    QElapsedTimer sinceStart_;
    QTimer trayRefresh_;
};

}  // namespace varnok
