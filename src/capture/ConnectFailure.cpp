/*
 * Turns an FFmpeg error code and the address it concerns into one Chinese sentence for the
 * operator. connectFailure() first settles the codes that mean the same for both sources or need a
 * sentence of their own, then leaves the rest to networkReason() or fileReason(), which word them
 * for a camera or a file. cannot() puts the verb and the address in front of most reasons.
 */
#include "capture/ConnectFailure.h"

#include "record/FfmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace varnok {
namespace {

std::string cannot(ConnectSource source, const std::string& shownAddress, const std::string& reason)
{
    const char* verb = source == ConnectSource::NetworkCamera ? "無法連接網路攝影機 " : "無法開啟 ";
    return verb + shownAddress + "：" + reason;
}

// A user name in the address: the camera refused it, rather than asked for
// one it was never given.
bool hasUserName(const std::string& shownAddress)
{
    const auto schemeEnd = shownAddress.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    // The user name can only stand in the authority, which ends at the first slash, question mark
    // or hash. With cam/a@b after the scheme, the slash comes before the @, so that @ belongs to
    // the path and the answer is false. When neither mark is found both positions are npos, and
    // npos < npos is false too.
    const auto authorityEnd = shownAddress.find_first_of("/?#", schemeEnd + 3);
    return shownAddress.find('@', schemeEnd + 3) < authorityEnd;
}

std::string scheme(const std::string& shownAddress)
{
    const auto schemeEnd = shownAddress.find("://");
    // The scheme goes into the login hint, so that the operator sees the form of the address they
    // typed; one without "://" gets rtsp.
    return schemeEnd == std::string::npos ? "rtsp" : shownAddress.substr(0, schemeEnd);
}

std::string networkReason(const std::string& shownAddress, int code)
{
    switch (code) {
    case AVERROR(ECONNREFUSED):
        return "對方拒絕連線（連接埠可能不對，或攝影機沒有開啟串流服務）";
    case AVERROR(ENETUNREACH):
    case AVERROR(EHOSTUNREACH):
        return "網路不通，到不了這台主機";
    case AVERROR_HTTP_NOT_FOUND:
        return "攝影機上沒有這個位址（404），請檢查路徑";
    case AVERROR_HTTP_UNAUTHORIZED:
        // The same 401 has two causes: with a user name in the address the login was refused,
        // without one it was missing.
        if (hasUserName(shownAddress))
            return "使用者名稱或密碼不對";
        return "攝影機要求登入，請把使用者名稱和密碼寫進位址（" + scheme(shownAddress) + "://名稱:密碼@…）";
    case AVERROR_HTTP_FORBIDDEN:
        return "沒有觀看這個串流的權限（403）";
    case AVERROR_HTTP_SERVER_ERROR:
        return "攝影機的伺服器出錯（5XX），請稍後再試";
    case AVERROR_EOF:
    case AVERROR(ECONNRESET):
    case AVERROR(EPIPE):
        return "攝影機還沒送出影像就中斷了連線";
    case AVERROR_PROTOCOL_NOT_FOUND:
        return "不支援這種位址";
    }
    // A code with no wording above still reaches the operator, as the text ffmpegError() gives for
    // it.
    return "連線失敗（" + ffmpegError(code) + "）";
}

std::string fileReason(int code)
{
    switch (code) {
    case AVERROR(ENOENT):
        return "檔案不存在";
    case AVERROR(EACCES):
    case AVERROR(EPERM):
        return "沒有讀取的權限";
    case AVERROR(EISDIR):
        return "這是資料夾，不是檔案";
    case AVERROR_PROTOCOL_NOT_FOUND:
        return "不支援這種位址";
    }
    return "讀取失敗（" + ffmpegError(code) + "）";
}

}  // namespace

std::string connectFailure(ConnectSource source, const std::string& shownAddress, int code)
{
    switch (code) {
    // With these four codes the input was reached but holds nothing decodable, so they share the
    // notAVideo() sentence.
    case AVERROR_INVALIDDATA:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_STREAM_NOT_FOUND:
        return notAVideo(source, shownAddress);
    case AVERROR_EOF:
        // A file that ends before any picture; a camera that hangs up.
        if (source == ConnectSource::File)
            return notAVideo(source, shownAddress);
        // For a network camera, networkReason() words this as a connection dropped before any
        // picture.
        break;
    case AVERROR(ETIMEDOUT):
        if (source == ConnectSource::NetworkCamera)
            return "網路攝影機 " + shownAddress + " 沒有回應";
        // A file that times out has no case in fileReason() and gets its general read failure.
        break;
    case AVERROR_EXIT:
        return cannot(source, shownAddress, "已中止");
    case AVERROR(ENOMEM):
        return cannot(source, shownAddress, "記憶體不足");
    }
    if (source == ConnectSource::NetworkCamera)
        return cannot(source, shownAddress, networkReason(shownAddress, code));
    return cannot(source, shownAddress, fileReason(code));
}

std::string networkCameraName(const std::string& shownAddress)
{
    return "網路攝影機 " + shownAddress;
}

std::string noAnswerWithin(const std::string& shownName, int seconds)
{
    return shownName + " 沒有在 " + std::to_string(seconds) + " 秒內回應";
}

std::string unknownHost(const std::string& shownAddress)
{
    return cannot(ConnectSource::NetworkCamera, shownAddress, "找不到這個主機名稱，請檢查位址");
}

std::string notAVideo(ConnectSource source, const std::string& shownAddress)
{
    if (source == ConnectSource::NetworkCamera)
        return cannot(source, shownAddress, "收到的不是可以解碼的影像，請檢查位址是不是攝影機的串流");
    return cannot(source, shownAddress, "不是可以解碼的影片或圖片");
}

}  // namespace varnok
