#pragma once

#include "zones/IgnoreZoneEditor.h"
#include "host/ZoneKeeper.h"
#include "controls/Controls.h"

#include <QPointer>

#include <functional>

namespace varnok {

// Opens the zone editor on the frame the preview shows now and applies what
// is confirmed, saying so in a box when it could not be saved. The preview
// shows the zones in effect, tinted, while the editor is open or while the
// operator asks for them. On the window's thread.
class ZoneEditing {
public:
    // `tint` lays the zones over the preview, or takes them off for nullptr.
    using Tint = std::function<void(const GreyPicture* zones)>;
    ZoneEditing(ZoneKeeper& keeper, const TPanel& preview, Tint tint, QWidget* parent);
    ~ZoneEditing();

    // An editor already open is raised.
    void edit();
    void showInPreview(bool on);
    // The editor open, for tests to paint in.
    IgnoreZoneEditor* editor() const { return editor_; }

private:
    QImage frozenFrame() const;
    void finish(const GreyPicture& zones);
    void tellNotSaved();
    void tint();

    ZoneKeeper& keeper_;
    const TPanel& preview_;
    Tint tint_;
    QWidget* parent_;
    QPointer<IgnoreZoneEditor> editor_;
    bool shownInPreview_ = false;
};

}  // namespace varnok
