/*
 * Takes one still picture from the capture window into the holder, throwing CaptureError when no
 * camera is running or no new frame came.
 */
#include "capture/CaptureError.h"
#include "monitor/TForm1.h"

namespace varnok {

void TForm1::GrabFrame(TImage& holder, bool /*to24bit*/)
{
    CaptureWindow* window = state.CaptureWnd.get();
    if (!IsWindow(window))
        throw CaptureError("擷取影像失敗：攝影機尚未啟動");
    std::optional<Frame24> frame = SendCapture(window, &CaptureWindow::grabFrame);
    if (!frame)
        throw CaptureError("擷取影像失敗：攝影機沒有送出新的影像");
    holder.picture = std::move(*frame);
}

}  // namespace varnok
