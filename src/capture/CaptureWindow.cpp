#include "capture/CaptureWindow.h"

namespace varnok {

CaptureWindow::CaptureWindow(SourceCatalog& sources, Bounds bounds) : sources_(sources), bounds_(bounds) {}

CaptureWindow::~CaptureWindow()
{
    driverDisconnect();
}

bool CaptureWindow::driverConnect(int driverIndex)
{
    driverDisconnect();
    auto source = sources_.sourceAt(driverIndex);
    if (!source || !source->open())
        return false;
    source_ = std::move(source);
    driverIndex_ = driverIndex;
    return true;
}

void CaptureWindow::driverDisconnect()
{
    if (source_)
        source_->close();
    source_.reset();
    driverIndex_ = -1;
}

void CaptureWindow::getVideoFormat(BitmapInfo& format) const
{
    if (!source_)
        return;
    const FrameSize size = source_->frameSize();
    BitmapInfoHeader& header = format.bmiHeader;
    header.biSize = sizeof(BitmapInfoHeader);
    header.biWidth = size.width;
    header.biHeight = size.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = 0;
    header.biSizeImage = static_cast<std::uint32_t>(Frame24::strideFor(size.width) * size.height);
}

std::optional<Frame24> CaptureWindow::grabFrame()
{
    if (!source_)
        return std::nullopt;
    return source_->grabNext();
}

}  // namespace varnok
