// Why a network camera or a file would not open, as the operator reads it:
// real connections to small local servers that refuse in each way a camera
// does, and files that are not what they should be.
#include "capture/FfmpegInput.h"
#include "capture/NetworkAddress.h"
#include "support/TinyServer.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>

namespace varnok::test {
namespace {

std::string httpReply(const std::string& status, const std::string& headers, const std::string& body = "")
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string local(const std::string& scheme, int port, const std::string& path)
{
    return scheme + "://127.0.0.1:" + std::to_string(port) + path;
}

// FFmpeg's English may only stand in full-width parentheses after the
// Chinese: what is left without them and the address has no Latin word (the
// x of 9000x9000 is no word).
bool onlyChineseAround(std::string reason, const std::string& shown)
{
    if (const auto at = reason.find(shown); at != std::string::npos)
        reason.erase(at, shown.size());
    for (auto open = reason.find("（"); open != std::string::npos; open = reason.find("（")) {
        const auto close = reason.find("）", open);
        if (close == std::string::npos)
            return false;
        reason.erase(open, close + std::string("）").size() - open);
    }
    auto latin = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return std::adjacent_find(reason.begin(), reason.end(),
                              [&](char a, char b) { return latin(a) && latin(b); }) == reason.end();
}

std::string reasonOpening(const std::string& address, FfmpegInput::Kind kind)
{
    const std::atomic<bool> stop{false};
    std::string why;
    auto input = FfmpegInput::open(address, kind, stop, &why);
    EXPECT_EQ(input, nullptr) << address << " opened";
    return why;
}

TEST(ConnectFailure, EachWayANetworkCameraRefusesIsSaidInChinese)
{
    const std::string login = "WWW-Authenticate: Basic realm=\"camera\"\r\n";
    TinyServer wantsLogin([&](const std::string&) { return httpReply("401 Unauthorized", login); });
    TinyServer forbids([](const std::string&) { return httpReply("403 Forbidden", ""); });
    TinyServer broken([](const std::string&) { return httpReply("500 Internal Server Error", ""); });
    TinyServer hangsUp([](const std::string&) { return std::string(); });
    TinyServer noSuchPath([](const std::string&) { return httpReply("404 Not Found", ""); });
    TinyServer webPage([](const std::string&) {
        return httpReply("200 OK", "Content-Type: text/html\r\n",
                         "<!DOCTYPE html>\n<html><head><title>Camera</title></head><body>Log in</body></html>\n");
    });
    TinyServer rtspWantsLogin(
        [&](const std::string& request) {
            return "RTSP/1.0 401 Unauthorized\r\n" + cseqLine(request) + login + "\r\n";
        },
        TinyServer::Connection::KeepOpen);
    TinyServer rtspNoSuchStream(
        [](const std::string& request) {
            if (request.starts_with("OPTIONS"))
                return "RTSP/1.0 200 OK\r\n" + cseqLine(request) + "Public: OPTIONS, DESCRIBE, SETUP, PLAY\r\n\r\n";
            return "RTSP/1.0 404 Not Found\r\n" + cseqLine(request) + "\r\n";
        },
        TinyServer::Connection::KeepOpen);
    ClosedPort closed;

    struct Case {
        std::string address;
        std::string reason;  // after the address as shown
    };
    const Case cases[] = {
        {local("http", wantsLogin.port(), "/video.mjpg"),
         "：攝影機要求登入，請把使用者名稱和密碼寫進位址（http://名稱:密碼@…）"},
        {"http://user:pa%3Fss@127.0.0.1:" + std::to_string(wantsLogin.port()) + "/video.mjpg",
         "：使用者名稱或密碼不對"},
        {local("http", forbids.port(), "/video.mjpg"), "：沒有觀看這個串流的權限（403）"},
        {local("http", noSuchPath.port(), "/video.mjpg"), "：攝影機上沒有這個位址（404），請檢查路徑"},
        {local("http", broken.port(), "/video.mjpg"), "：攝影機的伺服器出錯（5XX），請稍後再試"},
        {local("http", hangsUp.port(), "/video.mjpg"), "：攝影機還沒送出影像就中斷了連線"},
        {local("http", webPage.port(), "/"), "：收到的不是可以解碼的影像，請檢查位址是不是攝影機的串流"},
        {local("http", closed.port(), "/video.mjpg"),
         "：對方拒絕連線（連接埠可能不對，或攝影機沒有開啟串流服務）"},
        {local("rtsp", closed.port(), "/stream1"), "：對方拒絕連線（連接埠可能不對，或攝影機沒有開啟串流服務）"},
        {local("rtsp", rtspWantsLogin.port(), "/stream1"),
         "：攝影機要求登入，請把使用者名稱和密碼寫進位址（rtsp://名稱:密碼@…）"},
        {local("rtsp", rtspNoSuchStream.port(), "/stream9"), "：攝影機上沒有這個位址（404），請檢查路徑"},
        {"http://camera.invalid/video.mjpg", "：找不到這個主機名稱，請檢查位址"},
        {"rtsp://admin:pa%3Fss@camera.invalid/stream1", "：找不到這個主機名稱，請檢查位址"},
    };
    for (const Case& c : cases) {
        const std::string shown = withoutPassword(c.address);
        const std::string why = reasonOpening(c.address, FfmpegInput::Kind::Network);
        EXPECT_EQ(why, "無法連接網路攝影機 " + shown + c.reason) << why;
        EXPECT_TRUE(onlyChineseAround(why, shown)) << why;
        EXPECT_EQ(why.find("pa%3Fss"), std::string::npos) << why;
        EXPECT_EQ(why.find("pa?ss"), std::string::npos) << why;
    }
}

// FFmpeg gives up after the five seconds it is allowed for each wait.
TEST(ConnectFailure, ACameraThatFallsSilentHasNotAnswered)
{
    // Connected, asked, and never a word back.
    TinyServer silent([](const std::string&) { return std::nullopt; });
    // An MPEG transport stream that begins (with nothing in it) and stops:
    // the wait runs out while FFmpeg looks for the streams.
    const std::string emptyPacket = "\x47\x1f\xff\x10" + std::string(184, '\xff');
    std::string stalledStream;
    for (int i = 0; i < 20; ++i)
        stalledStream += emptyPacket;
    TinyServer stalls(
        [&](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\n\r\n" + stalledStream; },
        TinyServer::Connection::KeepOpen);
    for (const std::string& address :
         {local("http", silent.port(), "/video.mjpg"), local("http", stalls.port(), "/live.ts")}) {
        const std::string why = reasonOpening(address, FfmpegInput::Kind::Network);
        EXPECT_EQ(why, "網路攝影機 " + address + " 沒有在 5 秒內回應") << why;
    }
}

TEST(ConnectFailure, AFileSaysWhyAndAnOversizedPictureItsSizeAndTheLimit)
{
    TempFolder folder;
    const std::string big = (folder.path() / "big.jpg").string();
    const std::string many = (folder.path() / "many.png").string();
    for (const std::string& made : {"ffmpeg -v error -y -f lavfi -i color=size=9000x9000 -frames:v 1 " + big,
                                    "ffmpeg -v error -y -f lavfi -i color=size=8000x6000 -frames:v 1 " + many})
        ASSERT_EQ(std::system(made.c_str()), 0) << made;
    const std::string notes = (folder.path() / "notes.txt").string();
    std::ofstream(notes) << "not a picture\n";
    const std::string missing = (folder.path() / "missing.mp4").string();

    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {big, big + " 的畫面 9000x9000 太大（上限 8192x8192、4000 萬像素）"},
        {many, many + " 的畫面 8000x6000 太大（上限 8192x8192、4000 萬像素）"},
        {notes, "無法開啟 " + notes + "：不是可以解碼的影片或圖片"},
        {missing, "無法開啟 " + missing + "：檔案不存在"},
        {folder.path().string(), "無法開啟 " + folder.path().string() + "：這是資料夾，不是檔案"},
    };
    for (const Case& c : cases) {
        const std::string why = reasonOpening(c.path, FfmpegInput::Kind::File);
        EXPECT_EQ(why, c.reason) << why;
        EXPECT_TRUE(onlyChineseAround(why, c.path)) << why;
    }
}

}  // namespace
}  // namespace varnok::test
