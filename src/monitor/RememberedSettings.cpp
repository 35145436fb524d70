/*
 * Carries the operator's choices between the window's controls and a plain record, and tells
 * whether a record suits this window. rememberedOf reads and applyRemembered writes the same
 * fields, so a setting added to one belongs in the other too. applyRemembered checks no ranges
 * itself; that test is fitsTheWindow, which changes nothing.
 */
#include "monitor/RememberedSettings.h"

#include "capture/FfmpegInput.h"
#include "monitor/TForm1.h"

namespace varnok {
namespace {

bool inRange(const TTrackBar& bar, int position)
{
    return position >= bar.min() && position <= bar.max();
}

}  // namespace

RememberedSettings rememberedOf(const TForm1& form)
{
    RememberedSettings settings;
    settings.saveFolder = form.state.SavePath;
    settings.host = form.Edit1.text();
    settings.message = form.Edit2.text();
    settings.recordingSeconds = form.Edit3.text();
    settings.snapshotMs = form.Edit7.text();
    settings.previewRate = form.TrackBar1.position();
    settings.detectRate = form.TrackBar2.position();
    settings.sensitivity = form.TrackBar3.position();
    settings.camera = form.cameraChoice;
    return settings;
}

void applyRemembered(TForm1& form, const RememberedSettings& settings)
{
    // An empty folder means none was chosen, so the window keeps the one it has.
    if (!settings.saveFolder.empty())
        form.useSaveFolder(settings.saveFolder);
    form.Edit1.setText(settings.host);
    form.Edit2.setText(settings.message);
    form.Edit3.setText(settings.recordingSeconds);
    form.Edit7.setText(settings.snapshotMs);
    form.TrackBar1.setPosition(settings.previewRate);
    form.TrackBar2.setPosition(settings.detectRate);
    form.TrackBar3.setPosition(settings.sensitivity);
    form.cameraChoice = settings.camera;
}

bool fitsTheWindow(const RememberedSettings& settings, const TForm1& form)
{
    const CameraChoice& camera = settings.camera;
    const FrameSize size = camera.frameSize;
    // Either both sides are 0 or both lie from 1 to kMaxFrameSide; 640 x 0 fails both halves.
    const bool sizeFits = (size.width == 0 && size.height == 0) ||
                          (size.width > 0 && size.height > 0 && size.width <= kMaxFrameSide && size.height <= kMaxFrameSide);
    // A driver index of -1 passes, as does 0 to kDriverCount - 1. The four typed texts are not
    // judged here.
    return inRange(form.TrackBar1, settings.previewRate) && inRange(form.TrackBar2, settings.detectRate) &&
           inRange(form.TrackBar3, settings.sensitivity) && camera.driverIndex >= -1 && camera.driverIndex < kDriverCount &&
           camera.compression.quality >= 1 && camera.compression.quality <= 100 && sizeFits;
}

}  // namespace varnok
