/*
 * Keeps at most one zone editor and passes what it confirms to the keeper, along with a call for
 * the case that saving fails. edit() opens or raises the editor, and its finished signal ends the
 * round. Both, like showInPreview(), finish by working out the preview's tint anew.
 */
#include "zones/ZoneEditing.h"

#include "host/QtText.h"

#include <QMessageBox>

namespace varnok {

ZoneEditing::ZoneEditing(ZoneKeeper& keeper, const TPanel& preview, Tint tint, QWidget* parent)
    : keeper_(keeper), preview_(preview), tint_(std::move(tint)), parent_(parent)
{
}

ZoneEditing::~ZoneEditing()
{
    delete editor_;
}

void ZoneEditing::edit()
{
    if (!editor_) {
        editor_ = new IgnoreZoneEditor(frozenFrame(), keeper_.zones(), parent_);
        editor_->setAttribute(Qt::WA_DeleteOnClose);
        // The pointer is captured because editor_ is emptied first: tint() below must see the
        // editor as closed, while the dialog itself is still there to give its zones.
        QObject::connect(editor_, &QDialog::finished, editor_, [this, editor = editor_.data()](int result) {
            editor_ = nullptr;
            if (result == QDialog::Accepted)
                finish(editor->zones());
            tint();
        });
    }
    editor_->show();
    editor_->raise();
    editor_->activateWindow();
    tint();
}

void ZoneEditing::showInPreview(bool on)
{
    shownInPreview_ = on;
    tint();
}

// The frame is shared with the camera's thread and never changes; holding
// it here keeps it alive while it is drawn.
QImage ZoneEditing::frozenFrame() const
{
    const std::shared_ptr<const CameraFrame> frame = preview_.picture().frame;
    if (!frame)
        return {};
    const FrameSize size = frame->size();
    if (size.width <= 0 || size.height <= 0)
        return {};
    QImage image(size.width, size.height, QImage::Format_RGB32);
    frame->drawScaled(image.bits(), size.width, size.height, static_cast<int>(image.bytesPerLine()));
    return image;
}

void ZoneEditing::finish(const GreyPicture& zones)
{
    keeper_.choose(zones, [this] { tellNotSaved(); });
}

void ZoneEditing::tellNotSaved()
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("忽略區域"),
                                QStringLiteral("無法儲存忽略區域到 %1。\n這次執行仍會忽略這些區域，"
                                               "但下次啟動時不會記得。")
                                    .arg(keeper_.path()),
                                QMessageBox::Ok, parent_);
    box->setObjectName(QStringLiteral("zonesNotSaved"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so nothing waits here for the operator, and the box deletes itself
    // when closed.
    box->open();
}

void ZoneEditing::tint()
{
    // Either reason is enough: closing the editor leaves the tint on if the operator asked for it.
    if (tint_)
        tint_(editor_ || shownInPreview_ ? &keeper_.zones() : nullptr);
}

}  // namespace varnok
