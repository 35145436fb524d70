// Addresses of network cameras as the operator may see them: secrets never.
#include "capture/CameraCatalog.h"
#include "capture/NetworkAddress.h"
#include "capture/ThreadedSource.h"
#include "support/CameraMonitor.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

struct Masked {
    const char* address;
    const char* shown;
};

// Each secret here is spelled "s3cret" somewhere, so that no place may show it.
const Masked kAddresses[] = {
    {"rtsp://admin:s3cret@10.0.0.5:554/stream1", "rtsp://***@10.0.0.5:554/stream1"},
    {"rtsp://admin:se?s3cret@10.0.0.5/h264", "rtsp://***@10.0.0.5/h264"},
    {"rtsp://admin:a#s3cret@10.0.0.5/h264", "rtsp://***@10.0.0.5/h264"},
    {"rtsp://admin:a/s3cret@10.0.0.5/h264", "rtsp://***@10.0.0.5/h264"},
    {"http://ad@min:p@s3cret@cam.local/video.mjpg", "http://***@cam.local/video.mjpg"},
    {"https://s3cret@cam/x", "https://***@cam/x"},
    {"http://cam/snap.cgi?user=a&pwd=s3cret", "http://cam/snap.cgi?user=a&pwd=***"},
    {"http://cam/videostream.cgi?loginuse=admin&loginpas=s3cret&Password=s3cret#x",
     "http://cam/videostream.cgi?loginuse=admin&loginpas=***&Password=***#x"},
    {"https://cam/live?token=s3cret;resolution=640", "https://cam/live?token=***;resolution=640"},
    {"http://cam/live?api_key=s3cret&auth=s3cret&sig=s3cret&fps=10", "http://cam/live?api_key=***&auth=***&sig=***&fps=10"},
    {"http://cam/snap.cgi?usr=admin&psw=s3cret&p=s3cret&pw=s3cret&page=1",
     "http://cam/snap.cgi?usr=admin&psw=***&p=***&pw=***&page=1"},
    {"rtsp://u:s3cret@[fe80::1%eth0:554/broken", "rtsp://***@[fe80::1%eth0:554/broken"},
    {"http://cam.local/video.mjpg", "http://cam.local/video.mjpg"},
    {"rtsp://cam.local:554/stream?channel=1", "rtsp://cam.local:554/stream?channel=1"},
    {"/dev/video0", "/dev/video0"},
};

TEST(NetworkAddress, SecretsAreMaskedHoweverTheyAreWritten)
{
    for (const Masked& c : kAddresses)
        EXPECT_EQ(withoutPassword(c.address), c.shown) << c.address;
    EXPECT_TRUE(isNetworkAddress("rtsps://cam/1"));
    EXPECT_FALSE(isNetworkAddress("clip.mp4"));
}

// Every place a camera that cannot be reached shows its address: the source
// dialog's list, the failure box, the activity log (and so its file).
TEST(NetworkAddress, NoSecretReachesTheOperator)
{
    for (const Masked& c : kAddresses) {
        std::string address = c.address;
        if (!isNetworkAddress(address))
            continue;
        // Nobody listens on port 1 of this machine: the start fails at once.
        const auto host = address.rfind('@') != std::string::npos ? address.rfind('@') + 1 : address.find("://") + 3;
        const auto hostEnd = address.find_first_of("/?#", host);
        address = address.substr(0, host) + "127.0.0.1:1" + (hostEnd == std::string::npos ? "" : address.substr(hostEnd));
        CameraMonitor m(address);
        EXPECT_EQ(m.cameras.nameAt(0)->find("s3cret"), std::string::npos) << address;
        m.startCamera();
        ASSERT_EQ(m.dialogs.boxes.size(), 2u) << address;
        EXPECT_EQ(m.dialogs.boxes[1].text.find("s3cret"), std::string::npos) << m.dialogs.boxes[1].text;
        EXPECT_EQ(m.form->Memo1.text().find("s3cret"), std::string::npos) << m.form->Memo1.text();
        EXPECT_NE(m.form->Memo1.text().find(withoutPassword(address)), std::string::npos)
            << "the address is named, masked: " << m.form->Memo1.text();
    }
}

}  // namespace
}  // namespace varnok::test
